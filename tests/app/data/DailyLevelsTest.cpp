/*
 * Checks how PlayerMgr turns a start date and a list of pictures into the rows of the daily page,
 * and how daily lookups, the visit date and reminders behave. An entry's index is the number of
 * days since the start date, so rows, lookups and today's picture rest on the same arithmetic.
 * Build puts a made-up configuration straight into the player and returns the generated rows; the
 * last test goes through parsing and the local file instead. The results depend on the fixture's
 * clock.
 */
#include "support/AppFixture.h"

#include "app/data/CatalogueRules.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"

#include <filesystem>

using namespace Brimora::Module;

namespace {

using Row = DailyLevelData;
// Three pairs of list index and day of the month, with -1, -1 for an unused pair. With a start on
// 27 February 2024, Pic(4, 2, -1, -1, 3, 1) shows entry 4 for 2 March and entry 3 for 1 March.
Row Pic(int l, int ld, int m, int md, int r, int rd) { return {l, ld, m, md, r, rd}; }
// A heading is marked by 10000 plus the month, so March is 10003, well apart from the small
// indices of pictures.
Row Heading(int month) { return {10000 + month, -1, -1, -1, -1, -1}; }
Row Today(int l) { return {l, -1, -1, -1, -1, -1}; }

class DailyLevelsTest : public TestSupport::AppFixture {
protected:
    DailyLevelsTest() {
        player = PlayerMgr::Instance();
        // The directory has to be set before the archives are loaded from it. The visit date below
        // is kept in one of them.
        player->archiveDir = GameMgr::Instance()->GameProgressDir();
        player->LoadAllArchive();
    }
    // Entry i is named d followed by i and belongs to the day i days after sd. The pad flag picks
    // three pictures a row instead of two.
    std::vector<Row> Build(const std::string& sd, int n, bool pad) {
        DailyConfig config;
        config.sd = sd;
        for (int i = 0; i < n; ++i)
            config.data.push_back({"d" + std::to_string(i), 0, 0});
        player->dailyConfig = config;
        GameMgr::Instance()->isPad = pad;
        player->GenerateDailyAvailableLevels();
        return player->dailyLevels;
    }
    PlayerMgr* player;
};

} // namespace

// The fixture's clock stands at 3 March 2024.
TEST_F(DailyLevelsTest, WorkedExamplesOnAPhoneAndATablet) {
    // Days run backwards from today, and a new month starts a new row under its own heading even
    // if the previous row is not full. In the last phone row the day before the start still gets
    // its number, 26, but the index -1 says there is no picture.
    EXPECT_EQ(Build("27/02/2024", 100, false),
              (std::vector<Row>{Today(5), Heading(3), Pic(4, 2, -1, -1, 3, 1), Heading(2), Pic(2, 29, -1, -1, 1, 28),
                                Pic(0, 27, -1, -1, -1, 26)}));
    EXPECT_EQ(Build("27/02/2024", 100, true),
              (std::vector<Row>{Today(5), Heading(3), Pic(4, 2, 3, 1, -1, -1), Heading(2), Pic(2, 29, 1, 28, 0, 27)}));
}

TEST_F(DailyLevelsTest, EdgesOfTheList) {
    // The start lies two days ahead, so the index is held at 0 and no earlier days are listed.
    EXPECT_EQ(Build("05/03/2024", 10, false), (std::vector<Row>{Today(0), Heading(3)})) << "before the start";
    // 3 March is 62 days after 1 January, far past three entries, so the index is held at 2.
    auto exhausted = Build("01/01/2024", 3, false);
    EXPECT_EQ(exhausted.front(), Today(2)) << "today stays the last entry";
    // Wrong order, a day that does not exist, no text, and a month without its leading zero: none
    // is taken as a date, and the list is empty rather than partly built.
    for (const char* bad : {"2024-02-27", "31/02/2024", "", "27/2/2024"})
        EXPECT_TRUE(Build(bad, 5, false).empty()) << bad;
    EXPECT_TRUE(Build("27/02/2024", 0, false).empty());
    player->dailyConfig.reset();
    player->GenerateDailyAvailableLevels();
    EXPECT_TRUE(player->dailyLevels.empty());

    // On 1 April no earlier day of that month exists, so the first heading is March. Today is
    // index 31, which makes 31 March index 30 and 30 March index 29.
    clock.SetLocalNow(Engine::DateTime(2024, 4, 1, 8, 0, 0));
    auto first = Build("01/03/2024", 60, false);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[1], Heading(3)) << "on the 1st the heading names the previous month";
    EXPECT_EQ(first[2], Pic(30, 31, -1, -1, 29, 30));
}

TEST_F(DailyLevelsTest, DailyLookupsTheVisitDateAndReminders) {
    Build("27/02/2024", 4, false);
    EXPECT_EQ(player->GetDailyLevelDataAt(3)->n, "d3");
    // Four entries end at index 3, so 4 is the first index past the end; like a negative one it
    // gives an empty result.
    EXPECT_FALSE(player->GetDailyLevelDataAt(4));
    EXPECT_FALSE(player->GetDailyLevelDataAt(-1));

    EXPECT_TRUE(player->CheckDailyDate());
    player->UpdateDailyTime();
    EXPECT_FALSE(player->CheckDailyDate());
    // The visit is stored as a date without a time of day, so later calls on the same day compare
    // equal.
    EXPECT_EQ(player->statArchive->ldt, Engine::DateTime(2024, 3, 3));
    const std::string sa = GameMgr::Instance()->GameProgressDir() + "/sa.dat";
    // With the file removed, another save would show by bringing it back.
    std::filesystem::remove(sa);
    player->UpdateDailyTime();
    EXPECT_FALSE(std::filesystem::exists(sa)) << "a second visit on the same day saves nothing";

    // Without a game config there is nothing to point to, so the result is null.
    EXPECT_EQ(player->GetNotify(), nullptr);
    player->gameConfig = GameConfig{{{9, 30, "T", "B"}}};
    ASSERT_NE(player->GetNotify(), nullptr);
    EXPECT_EQ(player->GetNotify()->front().h, 9);
}

// Category lists drop an unusable id, but here position means date. Removing the second entry
// would move d2 to 2 March and each later picture a day forward, so the slot stays and shows
// nothing.
TEST_F(DailyLevelsTest, AnUnsafeIdKeepsItsDayEmptySoLaterDaysStayInPlace) {
    auto parsed = ParseCatalogue<DailyConfig>(
        R"({"sd":"01/03/2024","data":[{"n":"d0"},{"n":"../d1"},{"n":"d2"},{"n":"d3"}]})");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->data.size(), 4u);
    // The slot survives the local copy's round trip as well.
    const std::string dir = GameMgr::Instance()->GameConfigDir();
    Brimora::Utility::IOUtility::SaveJson(*parsed, dir, "da.dat");
    player->dailyConfig = LoadCatalogue<DailyConfig>(dir + "/da.dat");
    ASSERT_TRUE(player->dailyConfig);
    player->GenerateDailyAvailableLevels();
    ASSERT_FALSE(player->dailyLevels.empty());
    const int today = player->dailyLevels.front().l;
    // 3 March is two days after the start on 1 March.
    EXPECT_EQ(today, 2);
    EXPECT_EQ(player->GetDailyLevelDataAt(today)->n, "d2") << "3 March is the third day";
    EXPECT_FALSE(player->GetDailyLevelDataAt(1)) << "the left-out day shows nothing";
    EXPECT_EQ(player->GetDailyLevelDataAt(0)->n, "d0");
}
