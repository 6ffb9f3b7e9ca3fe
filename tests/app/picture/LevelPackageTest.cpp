#include "app/picture/DrawMarkData.h"
#include "app/picture/LevelPackage.h"

#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Brimora::GamePlay;
namespace fs = std::filesystem;

namespace {

constexpr const char* Id = "pic";

std::string Png(int w, int h) {
    std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4, 255);
    return Engine::EncodePng(argb.data(), w, h, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
}

// A PNG that declares w x h and holds no pixels: enough for a header check, and cheap for
// sizes no test should decode.
std::string PngHeader(int w, int h) {
    std::string png = Png(1, 1);
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = char(uint32_t(w) >> (24 - 8 * i));
        png[size_t(20 + i)] = char(uint32_t(h) >> (24 - 8 * i));
    }
    return png;
}

class LevelPackageTest : public ::testing::Test {
protected:
    LevelPackageTest() : dir(fs::temp_directory_path() / ("level-package-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~LevelPackageTest() override { fs::remove_all(dir); }

    void WriteFiles(const std::string& zone, const std::string& colour, const std::string& grey, const std::string& mark) {
        for (auto [name, bytes] : {std::pair{LevelPackage::ZoneName(Id), zone}, std::pair{LevelPackage::ColorName(Id), colour},
                                   std::pair{LevelPackage::GreyName(Id), grey}, std::pair{LevelPackage::MarkName(Id), mark}})
            ASSERT_TRUE(Engine::WriteFileAtomic((dir / name).string(), bytes));
    }
    fs::path dir;
};

} // namespace

TEST_F(LevelPackageTest, UnpackedFilesAreRefusedOnTheirHeadersWithTheReason) {
    const std::string mark = R"({"zones":[],"sketches":[]})";
    const auto jpeg = [](int w, int h) {
        std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4, 128);
        return Engine::EncodeJpeg(argb.data(), w, h, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
    };
    struct Case {
        const char* name;
        std::string zone, colour, grey, mark;
        const char* reason; // null: accepted
    };
    const Case cases[] = {
        {"three images of one size", Png(37, 11), jpeg(37, 11), jpeg(37, 11), mark, nullptr},
        {"a colour picture of another size", Png(37, 11), jpeg(38, 11), jpeg(37, 11), mark, "colour picture is 38 x 11 pixels"},
        {"a line art of another size", Png(37, 11), jpeg(37, 11), jpeg(37, 12), mark, "line art is 37 x 12 pixels"},
        {"pictures of 8192 x 8192", PngHeader(8192, 8192), PngHeader(8192, 8192), PngHeader(8192, 8192), mark,
         "zone map is 8192 x 8192 pixels, more than 4096 a side"},
        {"a line art that is no image", Png(37, 11), jpeg(37, 11), "GIF89a", mark, "line art has no readable image header"},
        {"mark data over its byte limit", Png(37, 11), jpeg(37, 11), jpeg(37, 11), std::string(DrawMarkData::MaxBytes + 1, ' '),
         "mark data of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFiles(c.zone, c.colour, c.grey, c.mark);
        Engine::LogCapture log;
        const auto refusal = LevelPackage::Refusal(dir.string() + "/", Id);
        EXPECT_EQ(refusal.has_value(), c.reason != nullptr);
        if (c.reason) {
            EXPECT_NE(refusal.value_or("").find(c.reason), std::string::npos) << refusal.value_or("");
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[LevelPackage] refusing picture pic: "));
        }
    }
}
