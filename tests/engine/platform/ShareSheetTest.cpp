/*
 * Checks that the desktop share sheet opens an image as a file URL, and that paths turn into such
 * URLs correctly. The fixture installs a fake URL opener in Platform, which the sheet reaches
 * without being handed it, so no real viewer starts.
 */
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "engine/platform/ShareSheet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

class DesktopShareSheetTest : public ::testing::Test {
protected:
    DesktopShareSheetTest() : dir(fs::temp_directory_path() / ("share-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto fake = std::make_unique<FakeUrlOpener>();
        // Taken before the move, since Platform owns the opener afterwards; the pointer is good
        // until Reset.
        urls = fake.get();
        Platform::SetUrls(std::move(fake));
    }
    ~DesktopShareSheetTest() override {
        Platform::Reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    FakeUrlOpener* urls = nullptr;
    DesktopShareSheet sheet;
};

} // namespace

TEST_F(DesktopShareSheetTest, OpensThePercentEncodedFileUrlOfTheImage) {
    const std::string path = (dir / "my picture \xC3\xA9 #1 100%?.jpg").string();
    ASSERT_TRUE(WriteFileAtomic(path, "jpeg"));
    EXPECT_TRUE(sheet.ShareImage(path, "", ""));
    ASSERT_EQ(urls->opened.size(), 1u);
    // Encoding works byte by byte, so the two UTF-8 bytes C3 A9 become %C3%A9. A bare # or ? would
    // end the path early. The temporary folder is compared as it stands, so its own path must need
    // no encoding.
    EXPECT_EQ(urls->opened[0], "file://" + dir.string() + "/my%20picture%20%C3%A9%20%231%20100%25%3F.jpg");

    urls->result = false;
    EXPECT_FALSE(sheet.ShareImage(path, "", ""));
}

TEST_F(DesktopShareSheetTest, AMissingImageOpensNothing) {
    EXPECT_FALSE(sheet.ShareImage((dir / "missing.jpg").string(), "", ""));
    EXPECT_FALSE(sheet.ShareImage("", "", ""));
    EXPECT_TRUE(urls->opened.empty());
}

TEST(FileUrlFromPathTest, RelativePathsBecomeAbsoluteAndNormalised) {
    const std::string cwd = fs::current_path().string();
    // Dot segments are resolved from the text, without the files having to exist: "a/./b/../c.jpg"
    // becomes "a/c.jpg" under the working directory.
    EXPECT_EQ(FileUrlFromPath("a/./b/../c.jpg"), FileUrlFromPath(cwd + "/a/c.jpg"));
    EXPECT_EQ(FileUrlFromPath("/x-y_z~.png"), "file:///x-y_z~.png");
}

TEST(FakeShareSheetTest, RecordsEveryRequest) {
    FakeShareSheet sheet;
    sheet.result = false;
    EXPECT_FALSE(sheet.ShareImage("/p/a.jpg", "subject", "text"));
    ASSERT_EQ(sheet.shared.size(), 1u);
    EXPECT_EQ(sheet.shared[0].imagePath, "/p/a.jpg");
    EXPECT_EQ(sheet.shared[0].subject, "subject");
    EXPECT_EQ(sheet.shared[0].text, "text");
}
