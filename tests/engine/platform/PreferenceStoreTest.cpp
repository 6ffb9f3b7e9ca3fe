/*
 * Tests the file-backed preference store by writing values, then opening a second store on the
 * same path to see what reached the disk. It also covers damaged files, which are set aside under
 * a new name, and a path that cannot be written. Each test gets a folder of its own.
 */
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/PreferenceStore.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    PreferenceStoreTest() : dir(fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~PreferenceStoreTest() override { fs::remove_all(dir); }
    std::string File() const { return (dir / "preferences.json").string(); }
    fs::path dir;
};

} // namespace

TEST_F(PreferenceStoreTest, ValuesSurviveARestartAndNoTemporaryFileIsLeft) {
    {
        FilePreferenceStore prefs(File());
        EXPECT_EQ(prefs.GetInt("sound", 1), 1);
        prefs.SetInt("sound", 0);
        prefs.SetString("name", "x");
        prefs.SetInt("gone", 5);
        prefs.DeleteKey("gone");
    }
    // The first store is gone by now, so these values can come from the file alone.
    FilePreferenceStore again(File());
    EXPECT_EQ(again.GetInt("sound", 1), 0);
    EXPECT_EQ(again.GetString("name"), "x");
    EXPECT_FALSE(again.HasKey("gone"));
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "preferences.json");
}

TEST_F(PreferenceStoreTest, ADamagedFileReadsAsEmptyIsKeptAsBadAndIsRewrittenOnTheNextChange) {
    int copy = 0; // every damaged file is kept, numbered after the first
    // The rows are a wrongly typed value, text that is not JSON, an array at the top, and a number
    // where an object belongs.
    for (const char* damage : {"{\"ints\": {\"sound\": \"loud\"}}", "not json", "[1,2]", "{\"ints\": 3}"}) {
        ASSERT_TRUE(WriteFileAtomic(File(), damage));
        LogCapture log;
        FilePreferenceStore prefs(File());
        EXPECT_EQ(prefs.GetInt("sound", 1), 1) << damage;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[PreferenceStore] damaged preference file")) << damage;
        // The suffix is ".bad" for the first file, then ".bad1", ".bad2" and ".bad3".
        EXPECT_EQ(ReadWholeFile(File() + ".bad" + (copy ? std::to_string(copy) : "")).value_or(""), damage);
        ++copy;
        // The damaged file was moved, not copied, so nothing is here until the next change writes
        // it.
        EXPECT_FALSE(fs::exists(File()));
        prefs.SetInt("sound", 0);
        EXPECT_EQ(FilePreferenceStore(File()).GetInt("sound", 1), 0);
    }
}

TEST_F(PreferenceStoreTest, AnUnwritableDirectoryLogsAndKeepsValuesInMemory) {
    fs::path blocker = dir / "blocker";
    // A regular file in the place of a folder blocks the write even for root, which permission
    // bits would not.
    ASSERT_TRUE(WriteFileAtomic(blocker.string(), "x"));
    LogCapture log;
    FilePreferenceStore prefs((blocker / "preferences.json").string());
    prefs.SetInt("vibrate", 0);
    EXPECT_EQ(prefs.GetInt("vibrate", 1), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[AtomicFile]"));
}
