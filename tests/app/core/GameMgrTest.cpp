/*
 * Drives the GameMgr singleton through Init and checks the state, directories and preferences it
 * ends up with. The fixture puts a temporary data directory, a fake device and an in-memory
 * preference store into Engine::Platform, and the tests change those before calling Init, which is
 * when GameMgr takes them up. Several tests call Init repeatedly on the one instance, so each pass
 * has to prepare its own starting state.
 */
#include "support/RuntimeFixture.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::DefineUtility;

namespace {

// Keeps raw pointers to the fakes it hands over, so tests can alter the device or inspect stored
// preferences afterwards.
class GameMgrTest : public TestSupport::RuntimeFixture {
protected:
    GameMgrTest() {
        // The process id and the test name keep test processes running side by side out of each
        // other's files.
        dataDir = fs::temp_directory_path() / ("gamemgr-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be reused, so leftovers under the same name are removed before the test
        // counts files.
        fs::remove_all(dataDir);
        Engine::Platform::SetPaths({dataDir.string(), "/nonexistent"});
        auto fake = std::make_unique<Engine::FakeDeviceInfo>();
        // The pointer has to be taken before the move, which leaves the unique_ptr empty. Platform
        // owns the object from then on, so the pointer is good only while this fake stays
        // installed.
        device = fake.get();
        Engine::Platform::SetDevice(std::move(fake));
        auto store = std::make_unique<Engine::MemoryPreferenceStore>();
        prefs = store.get();
        Engine::Platform::SetPrefs(std::move(store));
    }
    ~GameMgrTest() override { fs::remove_all(dataDir); }

    // Creates one-byte files and empty subdirectories. The directory must end in "/", since names
    // are appended directly: ".../lvl/" gives ".../lvl/0.pdf". A failed ASSERT leaves only this
    // helper, and the calling test carries on.
    static void FillDir(const std::string& dir, int files, int subdirs) {
        fs::create_directories(dir);
        for (int i = 0; i < files; ++i)
            ASSERT_TRUE(Engine::WriteFileAtomic(dir + std::to_string(i) + ".pdf", "x"));
        for (int i = 0; i < subdirs; ++i)
            fs::create_directories(dir + "unpacked" + std::to_string(i));
    }

    fs::path dataDir;
    // Not owned; Engine::Platform holds the device and the preference store.
    Engine::FakeDeviceInfo* device;
    Engine::MemoryPreferenceStore* prefs;
};

} // namespace

TEST_F(GameMgrTest, InitResetsPerRunStateAndKeepsTheRest) {
    GameMgr* gm = GameMgr::Instance();
    // The fields that Init must reset get values different from the ones expected afterwards, so a
    // forgotten reset shows up.
    gm->curScene = 2;
    gm->curLevel = "j04242";
    gm->curAlbumType = AlbumType::Works;
    gm->curCategory = 3;
    gm->homeOffset = gm->dailyOffset = 0.5f;
    gm->curWorksType = WorksType::Favorite;
    gm->curPop = "c1";
    gm->curPopName = "Animals";
    gm->curPopOffset = 0.25f;
    gm->cateOffset = {0.1f};
    gm->loadDrawError = -1;
    gm->Init();
    EXPECT_EQ(gm->curScene, 0);
    EXPECT_EQ(gm->curLevel, "");
    EXPECT_EQ(gm->curAlbumType, AlbumType::Gallery);
    EXPECT_EQ(gm->curCategory, 0);
    EXPECT_EQ(gm->homeOffset, 0);
    EXPECT_EQ(gm->dailyOffset, 0);
    EXPECT_EQ(gm->curWorksType, WorksType::InProgress);
    // From here on the values must have survived Init: the chosen pop entry, its offset, the
    // category offsets and the drawing error.
    EXPECT_EQ(gm->curPop, "c1");
    EXPECT_EQ(gm->curPopName, "Animals");
    EXPECT_EQ(gm->curPopOffset, 0.25f);
    EXPECT_EQ(gm->cateOffset, std::vector<float>{0.1f});
    EXPECT_EQ(gm->loadDrawError, -1);
}

TEST_F(GameMgrTest, SettingsDefaultsAndStoredValues) {
    // The first two cases have nothing stored and show the memory threshold: 2048 MB is not
    // low-end, while 2047 MB is and starts with the fill animation off. The third keeps 2047 MB
    // but stores values, and its stored fill animation wins over the low-end default.
    struct Case {
        int memoryMB;
        bool storeValues;
        bool sound, vibration, fillAnim;
        int theme;
        bool firstEnter, lowEnd;
    } cases[] = {
        {2048, false, true, true, true, 0, true, false},
        {2047, false, true, true, false, 0, true, true},
        {2047, true, false, false, true, 3, false, true},
    };
    for (const auto& c : cases) {
        // Defaults show only while no value is stored, so each case begins with an empty store.
        prefs->DeleteAll();
        if (c.storeValues) {
            prefs->SetInt(DefineUtility::SoundSettingKey, 0);
            // Tells a test for a positive number from a test for non-zero: -1 must read as off,
            // while the 2 stored for the fill animation must read as on.
            prefs->SetInt(DefineUtility::VibrateSettingKey, -1);
            prefs->SetInt(DefineUtility::FillAnimationSettingKey, 2);
            prefs->SetInt(DefineUtility::ThemeSettingKey, 3);
            prefs->SetInt(DefineUtility::FirstEnterLevelKey, 0);
        }
        // Has to be set before Init, which derives lowEnd and the fill animation default from it.
        device->memoryMB = c.memoryMB;
        GameMgr* gm = GameMgr::Instance();
        gm->Init();
        EXPECT_EQ(gm->sound, c.sound) << c.memoryMB;
        EXPECT_EQ(gm->vibration, c.vibration);
        EXPECT_EQ(gm->fillAnim, c.fillAnim) << c.memoryMB;
        EXPECT_EQ(gm->theme, c.theme);
        EXPECT_EQ(gm->firstEnterLevel, c.firstEnter);
        EXPECT_EQ(gm->lowEnd, c.lowEnd);
    }
}

TEST_F(GameMgrTest, ATabletIsAScreenWhoseDiagonalExceedsSixPointNineInches) {
    // 414 x 552 pixels have a diagonal of exactly 690 pixels.
    EXPECT_FALSE(GameMgr::IsPadScreen(414, 552, 100));
    // One more pixel of height gives a diagonal of about 690.8 pixels, or 6.908 inches at 100 per
    // inch. The line before sits exactly on 6.9 and must not count.
    EXPECT_TRUE(GameMgr::IsPadScreen(414, 553, 100));
    EXPECT_FALSE(GameMgr::IsPadScreen(1080, 1920, 420));
    // The diagonal is 2560 pixels, about 9.7 inches at 264 per inch; the phone above reaches only
    // about 5.2.
    EXPECT_TRUE(GameMgr::IsPadScreen(1536, 2048, 264));
    device->screen = {1536, 2048, 264};
    GameMgr::Instance()->Init();
    EXPECT_TRUE(GameMgr::Instance()->isPad);
}

TEST_F(GameMgrTest, CachesAreEmptiedAtBootOnlyAboveTheirFileOrByteLimits) {
    GameMgr* gm = GameMgr::Instance();
    // Both limits are inclusive. The small file made by FillDir adds one byte, so an extra file of
    // limit - 1 bytes brings the total to exactly the limit and the cache survives, while an extra
    // file of limit bytes exceeds it by one.
    struct Case {
        std::string dir;
        int files;
        uint64_t extraBytes; // one more file of this size (sparse), when not 0
        bool survives;
    } cases[] = {
        {gm->ZipCacheDir(), DefineUtility::PdfCacheLimit, 0, true},
        {gm->ZipCacheDir(), DefineUtility::PdfCacheLimit + 1, 0, false},
        {gm->ZipCacheDir(), 1, DefineUtility::PdfCacheByteLimit - 1, true},
        {gm->ZipCacheDir(), 1, DefineUtility::PdfCacheByteLimit, false},
        {gm->ThumbnailCacheDir(), DefineUtility::ThumbCacheLimit, 0, true},
        {gm->ThumbnailCacheDir(), DefineUtility::ThumbCacheLimit + 1, 0, false},
        {gm->ThumbnailCacheDir(), 1, DefineUtility::ThumbCacheByteLimit, false},
    };
    for (const auto& c : cases) {
        // Several cases share a directory, and files left by the one before would be counted
        // again.
        fs::remove_all(c.dir);
        // With the file count exactly at its limit, three counted subdirectories would push it
        // over and empty the cache.
        FillDir(c.dir, c.files, 3); // subdirectories do not count
        if (c.extraBytes > 0) {
            ASSERT_TRUE(Engine::WriteFileAtomic(c.dir + "big.pdf", ""));
            // Sets the length without writing the bytes, which keeps cases near the byte limit
            // quick.
            fs::resize_file(c.dir + "big.pdf", c.extraBytes);
        }
        gm->Init();
        // Emptying removes the directory itself, so its existence tells the two outcomes apart.
        EXPECT_EQ(fs::exists(c.dir), c.survives) << c.dir << " with " << c.files << " files";
    }
}

TEST_F(GameMgrTest, PathsOffsetsAndTheFirstEntry) {
    GameMgr* gm = GameMgr::Instance();
    const std::string d = dataDir.string();
    EXPECT_EQ(gm->CacheDir(), d + "/cache/");
    EXPECT_EQ(gm->ZipCacheDir(), d + "/cache/lvl/");
    EXPECT_EQ(gm->ThumbnailCacheDir(), d + "/cache/thumb/");
    EXPECT_EQ(gm->GameSaveDir(), d + "/data/sv/");
    EXPECT_EQ(gm->GameThumbnailDir(), d + "/data/thumb/");
    // This path and the next have no trailing slash, unlike those above, so a caller must add one
    // before a file name.
    EXPECT_EQ(gm->GameProgressDir(), d + "/data/puro");
    EXPECT_EQ(gm->GameConfigDir(), d + "/data/kon");

    gm->InitOffsetData(PlayerMgr::DefaultCategoryCount);
    EXPECT_EQ(gm->cateOffset.size(), 50u) << "no category list";
    EXPECT_EQ(gm->worksOffset.size(), 3u);

    gm->Init();
    // Holds because the new preference store has no entry for it yet; the write checked below
    // depends on that.
    ASSERT_TRUE(gm->firstEnterLevel);
    gm->OnEnterLevel();
    // The second call must find the flag already cleared and store nothing.
    gm->OnEnterLevel();
    EXPECT_FALSE(gm->firstEnterLevel);
    // Compares the whole list of writes, so a write made by Init or by the second OnEnterLevel
    // would fail it too.
    EXPECT_EQ(prefs->writes, (std::vector<std::string>{"SetInt firstenterlevel=0"}));
}
