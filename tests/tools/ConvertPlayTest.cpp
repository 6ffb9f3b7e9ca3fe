// Converted pictures in the real app, headless: each package opens and colours itself to
// the end, leaving the picture finished in the player's data.

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "engine/platform/Platform.h"
#include "support/ConvertInputs.h"
#include "support/RuntimeFixture.h"
#include "tools/studio/Convert.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

// Gives each test process its own scratch directory, holding both the assets the app reads and the
// player data it writes.
class ConvertPlay : public TestSupport::RuntimeFixture {
protected:
    fs::path dir = fs::temp_directory_path() / ("brimora-convert-play-" + std::to_string(::getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override {
        // The runtime goes first, since its teardown hooks may still write files; removing the
        // directory earlier could let them bring it back.
        RuntimeFixture::TearDown();
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(ConvertPlay, ConvertedPicturesOpenAndColourToTheEnd) {
    const fs::path built = fs::path(BRIMORA_EXE).parent_path() / "assets";
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "Level");
    // Everything but Level is linked to the built assets. Level is a real directory here, so the
    // converted packages land in the scratch copy and the build's own pictures stay untouched.
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.path().filename() != "Level")
            fs::create_symlink(entry.path(), assets / entry.path().filename());
    auto settings = Utility::DefineUtility::LoadSettings(built.string());
    ASSERT_TRUE(settings) << settings.ErrorMessage();

    // Three kinds of source, a photo as JPEG, flat shapes as PNG and an SVG drawing, each under
    // the id its package gets.
    const std::pair<const char*, std::string> inputs[] = {
        {"cvphoto", TestSupport::JpegOf(TestSupport::PhotoLike(256, 11))},
        {"cvflat", TestSupport::PngOf(TestSupport::FlatShapes(true))},
        {"cvsvg", TestSupport::ClipArtSvg()},
    };
    for (const auto& [id, bytes] : inputs) {
        auto source = Studio::DecodeSource(bytes, 256);
        ASSERT_TRUE(source) << id << ": " << source.ErrorMessage();
        Studio::ConvertRequest request;
        request.size = 256;
        auto conversion = Studio::ConvertImage(*source, request);
        ASSERT_TRUE(conversion) << id << ": " << conversion.ErrorMessage();
        ASSERT_TRUE(Studio::WritePackageAndThumbnail((assets / "Level").string(), id, conversion->picture, *settings));
    }

    const std::string data = (dir / "data").string();
    // The runs follow one another and share one data directory, so the progress of all three
    // pictures gathers there. The dummy audio driver lets SDL start on a machine without sound.
    for (const auto& [id, bytes] : inputs) {
        const std::string cmd = "SDL_AUDIODRIVER=dummy '" + std::string(BRIMORA_EXE) + "' --headless --log-level warning --assets-dir '" +
                                assets.string() + "' --data-dir '" + data + "' --level " + id + " --autopaint --frames 4000";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    // From here this process reads what the app wrote: the paths must point at the same data
    // directory before the progress directory is asked for and the archives are loaded.
    Utility::DefineUtility::SetSettings(*settings);
    Engine::Platform::SetPaths({data, assets.string()});
    Module::PlayerMgr& player = *Module::PlayerMgr::Instance();
    // Set before loading, so that LoadAllArchive finds the saved progress.
    player.archiveDir = Module::GameMgr::Instance()->GameProgressDir();
    player.LoadAllArchive();
    for (const auto& [id, bytes] : inputs)
        EXPECT_EQ(player.GetState(id), Module::LevelState::Finished) << id;
}
