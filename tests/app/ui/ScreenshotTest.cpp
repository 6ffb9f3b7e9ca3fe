// Renders the real app's dialogs and toasts in a window under Xvfb and looks at the pixels.

#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Rgba {
    int r, g, b;
};

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xvfb-run is not installed: no display server to render into";
        dir = fs::temp_directory_path() / ("brimora-shot-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The frame at `frames` of the UI gallery (or of the given mode), decoded (A,R,G,B bottom-up).
    Engine::DecodedImage Shoot(int frames, const std::string& mode = "--ui-gallery") {
        const std::string shot = (dir / "shot.png").string();
        const std::string cmd = "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x1024x24' '" +
                                std::string(BRIMORA_EXE) + "' " + mode + " --frames " + std::to_string(frames) +
                                " --log-level error --data-dir '" + (dir / "data").string() + "' --screenshot '" + shot + "'";
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "the app failed: " << cmd;
        auto bytes = Engine::ReadWholeFile(shot);
        if (!bytes)
            return {};
        auto image = Engine::DecodeImage(*bytes);
        return image ? std::move(*image) : Engine::DecodedImage{};
    }
    // A pixel at a position given in the 1080 x 1920 design space, from the screen centre.
    static Rgba At(const Engine::DecodedImage& img, float designX, float designY) {
        const float scale = std::sqrt((img.width / 1080.0f) * (img.height / 1920.0f)); // the canvas matches both sides
        int x = int(img.width / 2.0f + designX * scale), y = int(img.height / 2.0f + designY * scale);
        const uint8_t* p = &img.argb[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
        return {p[1], p[2], p[3]};
    }
    fs::path dir;
};

} // namespace

TEST_F(ScreenshotTest, AWarningDialogAndAToastLookAsDesigned) {
    auto img = Shoot(40); // the warning dialog has opened; the toast is sliding and fading in
    ASSERT_GT(img.width, 0);
    Rgba panel = At(img, 0, -60);
    EXPECT_GT(panel.r, 240) << "the dialog's white panel at the centre";
    EXPECT_GT(panel.g, 240);
    Rgba dimmed = At(img, -500, -900);
    EXPECT_LT(dimmed.r, 150) << "the splash is dimmed behind the dialog";
    EXPECT_GT(dimmed.r, 80);
    Rgba button = At(img, 0, -210);
    EXPECT_GT(button.b, button.r + 40) << "the violet OK button";
    Rgba toast = At(img, -300, 680);
    EXPECT_LT(toast.r, 110) << "the dark toast near the top";
}

TEST_F(ScreenshotTest, AConfirmationShowsItsTwoButtons) {
    auto img = Shoot(200); // the second page: a confirmation and a toast at the bottom
    ASSERT_GT(img.width, 0);
    Rgba cancel = At(img, -200, -180);
    Rgba ok = At(img, 200, -180);
    EXPECT_GT(cancel.r, 200) << "the pale cancel button";
    EXPECT_LT(ok.r, 140) << "the violet confirm button";
    EXPECT_GT(ok.b, 200);
}

TEST_F(ScreenshotTest, TheColouringScreenMarksTheSelectedColoursZones) {
    auto img = Shoot(300, "--level an01"); // five seconds: time to open the picture even in a sanitizer build
    ASSERT_GT(img.width, 0);
    // The picture in the middle of the screen is line art, grey on white, except where the
    // highlight stripes the selected colour's zones in the first theme's blues (on the GPU).
    int blue = 0;
    for (int y = img.height * 3 / 10; y < img.height * 7 / 10; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = &img.argb[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
            blue += p[3] > p[1] + 40 && p[3] > p[2] + 10;
        }
    EXPECT_GT(blue, 20) << "blue pixels: " << blue;
    Rgba bar = At(img, 0, -900);
    EXPECT_GT(bar.r, 230) << "the white palette bar at the bottom";
}
