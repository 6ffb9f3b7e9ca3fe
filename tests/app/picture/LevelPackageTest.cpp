/*
 * Checks the two gates a picture's files pass: Refusal judges files lying in a folder, and Unpack
 * opens an enciphered outer package, then the inner one it holds, and hands back four files in
 * memory. The fixture gives the tests a temporary folder that is removed afterwards. Failures are
 * tables of cases, each naming a piece of the warning it expects, so a file refused for the wrong
 * reason fails the test. The packages are made from small generated pictures, which single cases
 * then spoil in one respect.
 */
#include "app/picture/DrawMarkData.h"
#include "app/picture/LevelPackage.h"

#include "support/PictureFixture.h"
#include "support/TestSettings.h"

#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Brimora;
using namespace Brimora::GamePlay;
namespace fs = std::filesystem;

namespace {

// Goes into the file names and the folder inside the inner package. The expected messages spell it
// out, and the damaged-file case counts on its length, so it can't be changed alone.
constexpr const char* Id = "pic";

std::string Png(int w, int h) {
    std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4, 255);
    return Engine::EncodePng(argb.data(), w, h, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
}

// A PNG that declares w x h and holds no pixels: enough for a header check, and cheap for
// sizes no test should decode.
std::string PngHeader(int w, int h) {
    // A PNG starts with an 8-byte signature, then a 4-byte length and the 4-byte type of its first
    // chunk, so the width lies at byte 16 and the height at byte 20, highest byte first. For 8192
    // the loop writes 00 00 20 00.
    std::string png = Png(1, 1);
    for (int i = 0; i < 4; ++i) {
        png[size_t(16 + i)] = char(uint32_t(w) >> (24 - 8 * i));
        png[size_t(20 + i)] = char(uint32_t(h) >> (24 - 8 * i));
    }
    return png;
}

class LevelPackageTest : public ::testing::Test {
protected:
    // The process id keeps runs at the same time apart, and clearing the folder first removes what
    // an aborted run with the same id left.
    LevelPackageTest() : dir(fs::temp_directory_path() / ("level-package-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
    }
    ~LevelPackageTest() override { fs::remove_all(dir); }

    // A failed ASSERT in here returns from this helper only; the calling test carries on.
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
    // Sizes differ by a single pixel where a mismatch is meant. The three 8192 headers agree with
    // each other, so only the limit on a side can refuse them, and the oversized mark data is one
    // byte over.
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
            // The fallback to an empty string turns a missing refusal into a failed search, where
            // reading the empty optional would throw.
            EXPECT_NE(refusal.value_or("").find(c.reason), std::string::npos) << refusal.value_or("");
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[LevelPackage] refusing picture pic: "));
        }
    }
}

namespace {

// Built on first use and then shared, so packing and unpacking work with the same passwords.
const Brimora::Utility::DeploymentSettings& Passwords() {
    static const auto settings = TestSupport::TestSettings("");
    return settings;
}

Studio::PictureFiles SmallFiles(int w = 30, int h = 20) {
    return TestSupport::EncodeFiles(TestSupport::ZoneMapBuilder(w, h).Voronoi(3, 2, 5).Outline().Build(2));
}

// 128 shifted by 20 bits is 134217728 bytes, or 128 MiB, ample for these small pictures. Only the
// case about the limit sets a lower one.
constexpr uint64_t Limit = uint64_t{128} << 20;

} // namespace

TEST_F(LevelPackageTest, UnpacksIntoMemoryTheFilesThePackageWasMadeOf) {
    const Studio::PictureFiles files = SmallFiles();
    ASSERT_TRUE(Studio::WritePackage(dir.string(), Id, files, Passwords()));
    const auto unpacked = LevelPackage::Unpack((dir / LevelPackage::OuterName(Id)).string(), Id, Passwords().OutterPw,
                                               Passwords().InnerPw, Limit);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->colour, files.colour);
    EXPECT_EQ(unpacked->zone, files.zoneMap);
    EXPECT_EQ(unpacked->grey, files.lineArt);
    EXPECT_EQ(unpacked->mark, files.mark);
    // Nothing was written beside the package.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(LevelPackageTest, APackageThatCannotBeHadWholeUnpacksToNothingWithTheReasonLogged) {
    const std::string outer = (dir / LevelPackage::OuterName(Id)).string();
    const std::string folder = std::string(Id) + "/";
    // Writes an outer package around an inner one of these entries.
    const auto wrap = [&](const std::vector<Engine::Zip::Entry>& inner, const std::string& innerPw,
                          const std::string& outerPw = Passwords().OutterPw) {
        // Zip::Write works on a path, so the inner package takes a detour through a file, is read
        // back as bytes and becomes the only entry of the outer one. The file is removed so that
        // only the outer package remains. An empty password leaves a package in clear, which two
        // cases use.
        const std::string innerPath = (dir / "inner.zip").string();
        ASSERT_TRUE(Engine::Zip::Write(innerPath, inner, innerPw));
        ASSERT_TRUE(Engine::Zip::Write(outer, {{LevelPackage::InnerName(Id), Engine::ReadWholeFile(innerPath).value()}},
                                       outerPw));
        fs::remove(innerPath);
    };
    // The order counts: one case drops the last entry to lose the mark data, another damages the
    // first to hit the colour picture.
    const auto entries = [&](const Studio::PictureFiles& f) {
        return std::vector<Engine::Zip::Entry>{{folder + LevelPackage::ColorName(Id), f.colour},
                                               {folder + LevelPackage::ZoneName(Id), f.zoneMap},
                                               {folder + LevelPackage::GreyName(Id), f.lineArt},
                                               {folder + LevelPackage::MarkName(Id), f.mark}};
    };
    struct Case {
        const char* name;
        // Run from the loop and not while the table is built, because the folder is emptied before
        // each case.
        std::function<void()> write;
        const char* logged;
        uint64_t limit = Limit;
    };
    const std::vector<Case> cases = {
        {"no package", [] {}, "cannot open"},
        {"not a zip", [&] { ASSERT_TRUE(Engine::WriteFileAtomic(outer, "PK not a zip")); }, "cannot open"},
        {"the inner package enciphered with another password", [&] { wrap(entries(SmallFiles()), "another password"); },
         "cannot read entry"},
        {"a picture file missing",
         [&] {
             auto e = entries(SmallFiles());
             e.pop_back();
             wrap(e, Passwords().InnerPw);
         },
         "lacks pic/pic_mark.json"},
        {"a picture file damaged inside the inner package",
         [&] {
             // A sound inner package is written first, then one bit is flipped 30 + 17 + 12 + 8 =
             // 67 bytes after the start of its first entry. The 17 is the length of
             // "pic/pic_color.jpg", so another id or entry order would move the spot.
             const std::string innerPath = (dir / "inner.zip").string();
             ASSERT_TRUE(Engine::Zip::Write(innerPath, entries(SmallFiles()), Passwords().InnerPw));
             std::string inner = Engine::ReadWholeFile(innerPath).value();
             // Past the entry's local header and name and ZipCrypto's header, into its data.
             inner[inner.find("PK\x03\x04") + 30 + 17 + 12 + 8] ^= 0x20;
             fs::remove(innerPath);
             ASSERT_TRUE(Engine::Zip::Write(outer, {{LevelPackage::InnerName(Id), inner}}, Passwords().OutterPw));
         },
         "cannot read entry \"pic/pic_color.jpg\""},
        {"mark data declaring more than its limit",
         [&] {
             auto f = SmallFiles();
             f.mark.resize(DrawMarkData::MaxBytes + 1, ' ');
             wrap(entries(f), Passwords().InnerPw);
         },
         "its mark data of"},
        {"a line art of another size",
         [&] {
             // Only the line art comes from the picture one pixel wider; the other three files
             // still agree on 30 x 20.
             auto f = SmallFiles();
             f.lineArt = SmallFiles(31, 20).lineArt;
             wrap(entries(f), Passwords().InnerPw);
         },
         "the line art is 31 x 20 pixels, the zone map 30 x 20"},
        {"an inner package declaring more than the limit",
         [&] {
             auto f = SmallFiles();
             // Spaces deflate to almost nothing: the inner package stays far smaller than
             // what its entries declare.
             f.mark += std::string(200'000, ' ');
             wrap(entries(f), Passwords().InnerPw);
         },
         "more than the limit of 100000", 100'000},
        {"a package in clear", [&] { wrap(entries(SmallFiles()), Passwords().InnerPw, ""); }, "pic.dat is not enciphered"},
        {"an inner package in clear", [&] { wrap(entries(SmallFiles()), ""); }, "pic/pic_color.jpg is not enciphered"},
        {"a colour picture with data after its end marker",
         [&] {
             auto f = SmallFiles();
             f.colour += std::string(100, '\0');
             wrap(entries(f), Passwords().InnerPw);
         },
         "pic/pic_color.jpg holds data after its end marker"},
        {"a line art zero-padded",
         [&] {
             // Unlike the 100 zeros of the case before, these 400,000 shrink to very little when
             // deflated, and the refusal expected is the one about how far the entry inflates.
             auto f = SmallFiles();
             f.lineArt += std::string(400'000, '\0');
             wrap(entries(f), Passwords().InnerPw);
         },
         "pic/pic_grey.jpg inflates from"},
        {"a zone map far larger than its pixels need",
         [&] {
             auto f = SmallFiles();
             // Random bytes hardly compress, so the entry is large without inflating suspiciously,
             // and the fixed seed repeats them in each run. They go in before the last two bytes,
             // which keeps the file's ending in place; 300,000 of them alone exceed the 262744
             // allowed.
             std::mt19937 rng(7);
             for (int i = 0; i < 300'000; ++i)
                 f.zoneMap.insert(f.zoneMap.end() - 2, char(rng()));
             wrap(entries(f), Passwords().InnerPw);
         },
         "more than the 262744 a 30 x 20 picture needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A package left by the previous case would spoil "no package", so each starts in an empty
        // folder. The log is captured only after the package is written, which leaves Unpack's own
        // messages to be searched.
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.write();
        Engine::LogCapture log;
        EXPECT_FALSE(LevelPackage::Unpack(outer, Id, Passwords().OutterPw, Passwords().InnerPw, c.limit));
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, c.logged)) << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
}
