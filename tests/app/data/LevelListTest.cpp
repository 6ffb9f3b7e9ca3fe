/*
 * Drives PlayerMgr's level lists by category: which pictures a list shows on a given day and in
 * what order, when a list is fetched from the content server, and how an answer that does not fit
 * is refused. A test puts files on the server with Serve or beside the game with StoreLocal, asks
 * GetLevelListByCategory, and pumps the loop with RunUntil until the download settles. A call
 * returns what is at hand at once; a newly downloaded list is announced by a ReloadLevel message,
 * which ReloadProbe collects, and the next call returns it. The fixture constructor sets the
 * directories before the archives are loaded.
 */
#include "support/AppFixture.h"

#include "app/data/CatalogueRules.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;
using Brimora::Utility::Serialize;

namespace {

// Keeps the category of each ReloadLevel message in order of arrival, so a test can also prove
// that none was sent. The cast is to a reference: an event of another class throws std::bad_cast
// instead of passing unnoticed.
struct ReloadProbe {
    std::vector<std::string> categories;
    void On(const Engine::Object*, const EventArgs& e) {
        categories.push_back(std::get<std::string>(dynamic_cast<const OneEventArgs&>(e).arg));
    }
};

class LevelListTest : public TestSupport::AppFixture {
protected:
    LevelListTest() {
        player = PlayerMgr::Instance();
        player->archiveDir = GameMgr::Instance()->GameProgressDir();
        player->configDir = GameMgr::Instance()->GameConfigDir();
        player->LoadAllArchive();
        EventMgr::Instance()->AddMessageHandler(Msg::ReloadLevel, EventHandler::Of(&reloads, &ReloadProbe::On));
    }
    // Moves the first launch back, the day from which release days are counted. It must run before
    // the list is generated.
    void FirstLaunchDaysAgo(int days) { player->statArchive->flt = clock.LocalNow().AddDays(-days); }
    static std::vector<std::string> Ids(const std::vector<LevelData>& list) {
        std::vector<std::string> ids;
        for (const auto& d : list)
            ids.push_back(d.n);
        return ids;
    }
    // The file name comes from cate and the id inside from lc.cid, so a test can make the two
    // disagree. The check is written as given and need not be the MD5 of the list.
    void Serve(const std::string& cate, const LevelConfig& lc, const std::string& check) {
        Write(ServerDir() + "/config/lc/" + cate + ".dat", *Serialize(lc));
        Write(ServerDir() + "/config/lc/" + cate + ".ck", check);
    }
    // Here the file is named after the id it carries, so the two agree; a misnamed local file has
    // to be written by hand.
    void StoreLocal(const LevelConfig& lc, const std::string& check) {
        IOUtility::SaveJson(lc, player->configDir, lc.cid + ".dat");
        IOUtility::SaveString(player->configDir, lc.cid + ".ck", check);
    }
    // Counts requests of the shared client, for all categories together. It is not the same as
    // IsRemoteLoading, which stays true after a failed first download although nothing is in
    // flight.
    bool Idle() { return Engine::HttpClient::Instance().InFlight() == 0; }

    PlayerMgr* player;
    ReloadProbe reloads;
};

} // namespace

TEST_F(LevelListTest, ReleasedPicturesAreListedUnfinishedFirst) {
    FirstLaunchDaysAgo(5);
    player->progressArchive.Set("B", 100);
    player->progressArchive.Set("D", 40);
    // The last number is the release day. With 5 days past, B (5) is just out, C (6) is not yet,
    // and E (-2) counts as out. B is finished and goes to the end, while D, at 40, keeps its place
    // among the unfinished.
    player->GenerateAvailableLevels({"c", {{"A", 0, 0}, {"B", 0, 5}, {"C", 0, 6}, {"D", 0, 3}, {"E", 0, -2}}});
    EXPECT_EQ(Ids(player->levelDataDict["c"]), (std::vector<std::string>{"A", "D", "E", "B"}));
    EXPECT_EQ(player->pastDays, 5);
    EXPECT_FALSE(player->NeedLevelGenerate("c"));

    player->GenerateAvailableLevels({"later", {{"X", 0, 9}}});
    EXPECT_TRUE(player->levelDataDict["later"].empty());
    EXPECT_TRUE(player->NeedLevelGenerate("later")) << "an empty build records no date";
}

TEST_F(LevelListTest, TheNewTagLastsFromTheReleaseDayForAWeekUntilStarted) {
    // The window is 0 to 7 days after release, both included: 12 - 5 = 7 is tagged, 13 - 5 = 8 and
    // 4 - 5 = -1 are not. Day 0 gets no tag even 3 days in, nor does an empty id or a picture with
    // progress.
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
    // The stored check is the MD5 of the list received, not the "check-1" served beside it.
    EXPECT_EQ(IOUtility::LoadString(player->configDir + "/c1.ck"), *IOUtility::MD5(*Serialize(LevelConfig{"c1", {{"p1", 0, 0}, {"p2", 0, 0}}})));
    EXPECT_FALSE(player->IsRemoteLoading("c1"));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c1")), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(Idle()) << "confirmed today: no further request";
}

TEST_F(LevelListTest, AFailedFirstDownloadLeavesTheCategoryEmptyForTheRun) {
    EXPECT_TRUE(player->GetLevelListByCategory("gone").empty());
    // Waits on the request alone: the loading mark is not cleared by a failure, and it is still
    // set when the second call below sends nothing.
    ASSERT_TRUE(RunUntil([&] { return Idle(); }));
    EXPECT_TRUE(player->IsRemoteLoading("gone"));
    EXPECT_TRUE(player->GetLevelListByCategory("gone").empty());
    EXPECT_TRUE(Idle()) << "no retry until the next boot";
    EXPECT_TRUE(reloads.categories.empty());
}

TEST_F(LevelListTest, TheDailyUpdateDownloadsOnlyWhenTheCheckDiffers) {
    LevelConfig local{"c2", {{"old", 0, 0}}};
    StoreLocal(local, "same");
    // The lists differ but the checks agree, so keeping "old" shows that the check decides, not
    // the content.
    Serve("c2", {"c2", {{"new", 0, 0}}}, "same");
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c2")), (std::vector<std::string>{"old"}));
    ASSERT_TRUE(RunUntil([&] { return !player->IsRemoteLoading("c2") && Idle(); }));
    EXPECT_TRUE(reloads.categories.empty()) << "a matching check keeps the local list";
    EXPECT_FALSE(player->CheckLevelListUpdateDate("c2"));

    // Without a date the category is due again, as on a new day; with today's date kept, the next
    // call would send no request.
    player->dateArchive.Remove("c2");
    Serve("c2", {"c2", {{"new", 0, 0}}}, "changed");
    player->GetLevelListByCategory("c2");
    ASSERT_TRUE(RunUntil([&] { return !reloads.categories.empty(); }));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c2")), (std::vector<std::string>{"new"}));
}

TEST_F(LevelListTest, ANewDayRebuildsTheListFromTheLocalFile) {
    StoreLocal({"c3", {{"a", 0, 0}, {"b", 0, 1}}}, "x");
    // Today's date stands for a confirmed list, so both builds use the local file alone. A day
    // later b, released on day 1, joins a.
    player->dateArchive.Set("c3", clock.LocalNow());
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c3")), (std::vector<std::string>{"a"}));
    clock.SetLocalNow(clock.LocalNow().AddDays(1));
    player->dateArchive.Set("c3", clock.LocalNow());
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c3")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reloads.categories, (std::vector<std::string>{"c3"}));
    EXPECT_TRUE(Idle());
}

TEST_F(LevelListTest, UnsafeIdsNeverReachAPath) {
    EXPECT_TRUE(player->GetLevelListByCategory("../../etc").empty());
    EXPECT_TRUE(Idle());
    // One bad id does not cost the list: the three that could not be file names are dropped and
    // "ok" stays.
    Serve("c4", {"c4", {{"ok", 0, 0}, {"../x", 0, 0}, {"a/b", 0, 0}, {"", 0, 0}}}, "k");
    player->GetLevelListByCategory("c4");
    ASSERT_TRUE(RunUntil([&] { return !reloads.categories.empty(); }));
    EXPECT_EQ(Ids(player->GetLevelListByCategory("c4")), (std::vector<std::string>{"ok"}));
}

TEST_F(LevelListTest, AnAnswerCountsOnlyForTheCategoryAskedForAndUnderThatName) {
    // A server's answer for one category must not write another category's file, nor the
    // catalogue's own files, whatever id it carries or however long it is.
    std::vector<LevelData> huge(MaxListPictures + 1, LevelData{"p", 0, 0});
    const struct {
        const char* asked;
        LevelConfig served;
        const char* log;
    } cases[] = {
        {"c5", {"ka", {{"bogus", 0, 0}}}, "refused a level list whose category id is not a level list id"},
        {"c6", {"c7", {{"bogus", 0, 0}}}, "refused the level list asked for as c6: it names category c7"},
        {"c8", {"c8", huge}, "refused a list of 20001 pictures, more than the 20000 allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Engine::LogCapture log;
        Serve(c.asked, c.served, "k");
        player->GetLevelListByCategory(c.asked);
        // Unlike a failed download, a refused answer clears the loading mark, so both conditions
        // can be awaited.
        ASSERT_TRUE(RunUntil([&] { return !player->IsRemoteLoading(c.asked) && Idle(); }));
        EXPECT_FALSE(player->levelDataDict.contains(c.asked));
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, std::string("[PlayerMgr] ") + c.log));
        // Neither the name asked for nor the one in the answer may have got a file.
        for (const std::string& name : {std::string(c.asked), c.served.cid})
            EXPECT_FALSE(fs::exists(player->configDir + "/" + name + ".dat")) << name;
    }
    EXPECT_TRUE(reloads.categories.empty());
    for (const char* reserved : {"ka", "ga", "da"})
        EXPECT_TRUE(player->GetLevelListByCategory(reserved).empty()) << reserved;
    EXPECT_TRUE(Idle()) << "the catalogue's own names are never asked for as level lists";

    // A local file already stored under the wrong name (by an older build) is moved aside.
    IOUtility::SaveJson(LevelConfig{"other", {{"x", 0, 0}}}, player->configDir, "c9.dat");
    // Dated today, so no download can replace the misnamed file before it is examined.
    player->dateArchive.Set("c9", clock.LocalNow());
    Engine::LogCapture log;
    EXPECT_TRUE(player->GetLevelListByCategory("c9").empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[PlayerMgr] level list c9.dat names category other; moved aside"));
    EXPECT_TRUE(fs::exists(player->configDir + "/c9.dat.bad"));
}
