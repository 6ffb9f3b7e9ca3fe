/*
 * Checks how the list of pictures in a category is built, dated, downloaded and refreshed. A
 * request answers at once with whatever is known locally and may start a download in the
 * background; when that changes the list, a ReloadLevel message names the category and the next
 * request returns the new content. The server is a folder of files, the clock is set by the tests,
 * and RunUntil drives pending work until a condition holds. What a picture's release day means
 * depends on the first launch date in the player's statistics.
 */
#include "support/AppFixture.h"

#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/net/HttpClient.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;
using Brimora::Utility::Serialize;

namespace {

// Keeps the category of each message in order of arrival, repeats included, so a test can tell one
// reload from two.
struct ReloadProbe {
    std::vector<std::string> categories;
    void On(const Engine::Object*, const EventArgs& e) {
        categories.push_back(std::get<std::string>(dynamic_cast<const OneEventArgs&>(e).arg));
    }
};

// The directories must be set before LoadAllArchive, which reads from them. On an empty folder
// that load records the current time of the test clock as first launch, so tests begin on day 0
// unless they move it.
class LevelListTest : public TestSupport::AppFixture {
protected:
    LevelListTest() {
        player = PlayerMgr::Instance();
        player->archiveDir = GameMgr::Instance()->GameProgressDir();
        player->configDir = GameMgr::Instance()->GameConfigDir();
        player->LoadAllArchive();
        EventMgr::Instance()->AddMessageHandler(Msg::ReloadLevel, EventHandler::Of(&reloads, &ReloadProbe::On));
    }
    // Changes the record in memory only. The number of past days is worked out from it when a list
    // is generated.
    void FirstLaunchDaysAgo(int days) { player->statArchive->flt = clock.LocalNow().AddDays(-days); }
    static std::vector<std::string> Ids(const std::vector<LevelData>& list) {
        std::vector<std::string> ids;
        for (const auto& d : list)
            ids.push_back(d.n);
        return ids;
    }
    // The check text is free and need not belong to the list, which lets a test offer a new list
    // under an old check.
    void Serve(const std::string& cate, const LevelConfig& lc, const std::string& check) {
        Write(ServerDir() + "/config/lc/" + cate + ".dat", *Serialize(lc));
        Write(ServerDir() + "/config/lc/" + cate + ".ck", check);
    }
    // Puts the same pair of files where an earlier download would have left them, so the category
    // starts with a local list.
    void StoreLocal(const LevelConfig& lc, const std::string& check) {
        IOUtility::SaveJson(lc, player->configDir, lc.cid + ".dat");
        IOUtility::SaveString(player->configDir, lc.cid + ".ck", check);
    }
    bool Idle() { return Engine::HttpClient::Instance().InFlight() == 0; }

    PlayerMgr* player;
    ReloadProbe reloads;
};

} // namespace

TEST_F(LevelListTest, ReleasedPicturesAreListedUnfinishedFirst) {
    FirstLaunchDaysAgo(5);
    player->progressArchive.Set("B", 100);
    player->progressArchive.Set("D", 40);
    // The third value is the release day. With 5 days past, C (day 6) is left out, while B (day 5)
    // and E (day -2) are in. The rest keep the configured order, except that the finished B moves
    // behind A, D and E.
    player->GenerateAvailableLevels({"c", {{"A", 0, 0}, {"B", 0, 5}, {"C", 0, 6}, {"D", 0, 3}, {"E", 0, -2}}});
    EXPECT_EQ(Ids(player->levelDataDict["c"]), (std::vector<std::string>{"A", "D", "E", "B"}));
    EXPECT_EQ(player->pastDays, 5);
    EXPECT_FALSE(player->NeedLevelGenerate("c"));

    player->GenerateAvailableLevels({"later", {{"X", 0, 9}}});
    EXPECT_TRUE(player->levelDataDict["later"].empty());
    EXPECT_TRUE(player->NeedLevelGenerate("later")) << "an empty build records no date";
}

// With release day 5 the tag shows from day 5 to day 12, since 12 - 5 = 7 still counts and 13 - 5
// = 8 does not. A picture with release day 0 has no tag even on day 3, and any started picture
// loses it.
TEST_F(LevelListTest, TheNewTagLastsFromTheReleaseDayForAWeekUntilStarted) {
    struct Case {
        int pastDays, day;
        const char* level;
        bool tagged;
    } cases[] = {
        {5, 5, "fresh", true}, {12, 5, "fresh", true}, {13, 5, "fresh", false}, {4, 5, "fresh", false},
        {3, 0, "fresh", false}, {5, 5, "", false},     {5, 5, "started", false},
    };
    player->UpdateProgress("started", 10);
    for (const auto& c : cases) {
        player->pastDays = c.pastDays;
        EXPECT_EQ(player->IsLevelTagNew(c.day, c.level), c.tagged) << c.pastDays << " " << c.day << " " << c.level;
    }
}

TEST_F(LevelListTest, AFirstRequestDownloadsOnceAndTellsTheScreens) {
    Serve("c1", {"c1", {{"p1", 0, 0}, {"p2", 0, 0}}}, "check-1");
    EXPECT_TRUE(player->GetLevelListByCategory("c1").empty());
    EXPECT_TRUE(player->GetLevelListByCategory("c1").empty());
    EXPECT_EQ(Engine::HttpClient::Instance().InFlight(), 1u) << "the second call found the download running";
    ASSERT_TRUE(RunUntil([&] { return !reloads.categories.empty(); }));
    EXPECT_EQ(reloads.categories, (std::vector<std::string>{"c1"}));
    // The stored check is computed from the downloaded list; the server's own text, "check-1", is
    // not what is saved.
    EXPECT_EQ(IOUtility::LoadString(player->configDir + "/c1.ck"), *IOUtility::MD5(*Serialize(LevelConfig{"c1", {{"p1", 0, 0}, {"p2", 0, 0}}})));
    EXPECT_FALSE(player->IsRemoteLoading("c1"));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c1")), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(Idle()) << "confirmed today: no further request";
}

TEST_F(LevelListTest, AFailedFirstDownloadLeavesTheCategoryEmptyForTheRun) {
    EXPECT_TRUE(player->GetLevelListByCategory("gone").empty());
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    // The loading flag stays set after the failure, and that is what holds back another request in
    // this run.
    EXPECT_TRUE(player->IsRemoteLoading("gone"));
    EXPECT_TRUE(player->GetLevelListByCategory("gone").empty());
    EXPECT_TRUE(Idle()) << "no retry until the next boot";
    EXPECT_TRUE(reloads.categories.empty());
}

TEST_F(LevelListTest, TheDailyUpdateDownloadsOnlyWhenTheCheckDiffers) {
    LevelConfig local{"c2", {{"old", 0, 0}}};
    StoreLocal(local, "same");
    Serve("c2", {"c2", {{"new", 0, 0}}}, "same");
    // The local list is returned before the server has answered.
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c2")), (std::vector<std::string>{"old"}));
    ASSERT_TRUE(RunUntil([&] { return !player->IsRemoteLoading("c2") && Idle(); }));
    EXPECT_TRUE(reloads.categories.empty()) << "a matching check keeps the local list";
    // A matching check also confirms the category for today, so no further comparison is due.
    EXPECT_FALSE(player->CheckLevelListUpdateDate("c2"));

    // Without its date the category counts as unconfirmed again, which has the effect of a new day
    // without moving the clock.
    player->dateArchive.Remove("c2");
    Serve("c2", {"c2", {{"new", 0, 0}}}, "changed");
    player->GetLevelListByCategory("c2");
    ASSERT_TRUE(RunUntil([&] { return !reloads.categories.empty(); }));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c2")), (std::vector<std::string>{"new"}));
}

TEST_F(LevelListTest, ANewDayRebuildsTheListFromTheLocalFile) {
    StoreLocal({"c3", {{"a", 0, 0}, {"b", 0, 1}}}, "x");
    // Dating the category today keeps the network out of this test; the same is done again after
    // the clock moves.
    player->dateArchive.Set("c3", clock.LocalNow());
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c3")), (std::vector<std::string>{"a"}));
    clock.SetLocalNow(clock.LocalNow().AddDays(1));
    player->dateArchive.Set("c3", clock.LocalNow());
    // One day after the first launch, b with release day 1 becomes available although the file has
    // not changed.
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c3")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reloads.categories, (std::vector<std::string>{"c3"}));
    EXPECT_TRUE(Idle());
}

TEST_F(LevelListTest, UnsafeIdsNeverReachAPath) {
    // The category id is refused before a request is made. Inside a downloaded list only the bad
    // entries are dropped, so the category itself stays usable.
    EXPECT_TRUE(player->GetLevelListByCategory("../../etc").empty());
    EXPECT_TRUE(Idle());
    Serve("c4", {"c4", {{"ok", 0, 0}, {"../x", 0, 0}, {"a/b", 0, 0}, {"", 0, 0}}}, "k");
    player->GetLevelListByCategory("c4");
    ASSERT_TRUE(RunUntil([&] { return !reloads.categories.empty(); }));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c4")), (std::vector<std::string>{"ok"}));
}
