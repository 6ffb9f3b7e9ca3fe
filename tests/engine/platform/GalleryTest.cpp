/*
 * Exercises saving pictures into albums, first with the desktop gallery on a real temporary
 * folder, then with the fake that just records calls. The fixture writes a small source file and
 * points XDG_PICTURES_DIR into its own folder, so saves land there and not in the user's pictures.
 * Tests then read the album back from disk to see names and contents. The variables belong to the
 * whole process, so scoped objects put them back in reverse order.
 */
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Gallery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name(name) {
        // Copied into a string before the change, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name))
            previous = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { previous ? ::setenv(name, previous->c_str(), 1) : ::unsetenv(name); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Held as a bare pointer and used again in the destructor, so the text must outlive the
    // object; string literals do.
    const char* name;
    std::optional<std::string> previous;
};

class DesktopGalleryTest : public ::testing::Test {
protected:
    // The process id and test name keep parallel runs and neighbouring tests apart. The members
    // are initialised before this body runs, but they just compute paths; the pictures folder
    // itself is not created here.
    DesktopGalleryTest()
        : root(fs::temp_directory_path() / ("gallery-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(root);
        fs::create_directories(root);
        EXPECT_TRUE(WriteFileAtomic(Source(), "jpeg bytes"));
    }
    ~DesktopGalleryTest() override { fs::remove_all(root); }

    std::string Source() const { return (root / "source.jpg").string(); }
    fs::path Pictures() const { return root / "pictures"; }
    std::vector<std::string> AlbumFiles(const std::string& album) const {
        std::vector<std::string> names;
        std::error_code ec;
        // With an error code, a missing album gives an empty list instead of an exception.
        for (const auto& entry : fs::directory_iterator(Pictures() / album, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    // Must stay declared after root, since members are initialised in declaration order and
    // Pictures() reads root.
    ScopedEnv pictures{"XDG_PICTURES_DIR", Pictures().string()};
    DesktopGallery gallery;
};

} // namespace

TEST_F(DesktopGalleryTest, CopiesIntoTheAlbumAndNeverReplacesAnExistingFile) {
    EXPECT_EQ(gallery.PermissionState(), GalleryPermission::Granted);
    ASSERT_TRUE(gallery.SaveImage(Source(), "Brimora", "level7.jpg"));
    EXPECT_EQ(ReadWholeFile((Pictures() / "Brimora" / "level7.jpg").string()).value_or(""), "jpeg bytes");

    // New source bytes make it possible to tell which save produced which file.
    ASSERT_TRUE(WriteFileAtomic(Source(), "second"));
    ASSERT_TRUE(gallery.SaveImage(Source(), "Brimora", "level7.jpg"));
    ASSERT_TRUE(gallery.SaveImage(Source(), "Brimora", "level7.jpg"));
    // Numbering starts at 2 for the first clash. A space sorts before a dot, so the numbered names
    // come ahead of "level7.jpg".
    EXPECT_EQ(AlbumFiles("Brimora"), (std::vector<std::string>{"level7 (2).jpg", "level7 (3).jpg", "level7.jpg"}));
    EXPECT_EQ(ReadWholeFile((Pictures() / "Brimora" / "level7.jpg").string()).value_or(""), "jpeg bytes");
    EXPECT_EQ(ReadWholeFile((Pictures() / "Brimora" / "level7 (2).jpg").string()).value_or(""), "second");
}

TEST_F(DesktopGalleryTest, RefusesNamesThatLeaveTheAlbumAndMissingSources) {
    struct Case {
        std::string source, album, fileName;
    };
    fs::create_directories(root / "dir");
    // The first nine rows have a good source but a bad name: separators, dot names, empty names
    // and control characters. The last two have good names, and fail because the source is absent
    // or is a folder.
    const Case cases[] = {
        {Source(), "Brimora", "../x.jpg"},
        {Source(), "a/b", "x.jpg"},
        {Source(), "..", "x.jpg"},
        {Source(), ".", "x.jpg"},
        {Source(), "", "x.jpg"},
        {Source(), "Brimora", ""},
        {Source(), "Brimora", "a\\b.jpg"},
        {Source(), "Bri\nmora", "x.jpg"},
        {Source(), "Brimora", std::string("x\x7f.jpg")},
        {(root / "missing.jpg").string(), "Brimora", "x.jpg"},
        {(root / "dir").string(), "Brimora", "x.jpg"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so a message from an earlier row cannot satisfy the check.
        LogCapture log;
        EXPECT_FALSE(gallery.SaveImage(c.source, c.album, c.fileName)) << c.album << " / " << c.fileName;
        EXPECT_TRUE(log.Contains("[DesktopGallery] ")) << c.album << " / " << c.fileName;
    }
    // The fixture never makes this folder, so its absence shows that a refused save leaves no
    // empty album behind, even when just the source was bad.
    EXPECT_FALSE(fs::exists(Pictures()));
    // Album ".." with "x.jpg" would have landed exactly here, one level above the pictures folder.
    EXPECT_FALSE(fs::exists(root / "x.jpg"));
}

TEST_F(DesktopGalleryTest, AnAlbumNameTakenByAFileFails) {
    // The pictures folder does not exist yet, so this write also has to create the parent.
    ASSERT_TRUE(WriteFileAtomic((Pictures() / "Brimora").string(), "not a folder"));
    LogCapture log;
    EXPECT_FALSE(gallery.SaveImage(Source(), "Brimora", "x.jpg"));
    EXPECT_EQ(ReadWholeFile((Pictures() / "Brimora").string()).value_or(""), "not a folder");
}

TEST_F(DesktopGalleryTest, PicturesFolderComesFromTheUserDirsFileThenHome) {
    const fs::path home = root / "home";
    // Hides the fixture's own value, which would otherwise name the folder directly. On leaving
    // the test this object restores it before the fixture restores the original.
    ScopedEnv noPictures("XDG_PICTURES_DIR", std::nullopt);
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    // With XDG_CONFIG_HOME unset, the settings are looked up in .config below this home, which
    // keeps the user's real file out of the test.
    ScopedEnv fakeHome("HOME", home.string());
    EXPECT_EQ(DesktopGallery::PicturesDir(), (home / "Pictures").string());

    ASSERT_TRUE(WriteFileAtomic((home / ".config" / "user-dirs.dirs").string(),
                                "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                "XDG_PICTURES_DIR=\"$HOME/Bilder und Fotos\"\n"));
    // The comment and the desktop entry are passed over, $HOME is expanded, and the spaces within
    // the quotes survive.
    EXPECT_EQ(DesktopGallery::PicturesDir(), (home / "Bilder und Fotos").string());

    ASSERT_TRUE(WriteFileAtomic((home / ".config" / "user-dirs.dirs").string(), "XDG_PICTURES_DIR=\"/srv/photos\"\n"));
    EXPECT_EQ(DesktopGallery::PicturesDir(), "/srv/photos");

    ASSERT_TRUE(WriteFileAtomic((home / ".config" / "user-dirs.dirs").string(), "XDG_PICTURES_DIR=\"relative\"\n"));
    // A relative entry is not used, so the result is the same as with no file at all.
    EXPECT_EQ(DesktopGallery::PicturesDir(), (home / "Pictures").string());
}

TEST(FakeGalleryTest, RequestMovesToTheConfiguredAnswerAndSavesAreRecorded) {
    FakeGallery gallery;
    gallery.stateAfterRequest = GalleryPermission::Denied;
    EXPECT_EQ(gallery.PermissionState(), GalleryPermission::NotDetermined);
    gallery.RequestPermission();
    EXPECT_EQ(gallery.permissionRequests, 1);
    EXPECT_EQ(gallery.PermissionState(), GalleryPermission::Denied);

    EXPECT_TRUE(gallery.SaveImage("/p/a.jpg", "Brimora", "a.jpg"));
    gallery.failSaves = true;
    EXPECT_FALSE(gallery.SaveImage("/p/b.jpg", "Brimora", "b.jpg"));
    // The failed save is recorded too, so a test can see what was attempted.
    ASSERT_EQ(gallery.saves.size(), 2u);
    EXPECT_EQ(gallery.saves[1].imagePath, "/p/b.jpg");
    EXPECT_EQ(gallery.saves[1].album, "Brimora");
    EXPECT_EQ(gallery.saves[1].fileName, "b.jpg");
}
