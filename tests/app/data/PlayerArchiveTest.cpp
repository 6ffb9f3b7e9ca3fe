/*
 * Checks that PlayerMgr's four records in the progress folder (sa.dat, pa.dat, fa.dat, ua.dat)
 * outlive restarts, damage and files that cannot be read. Load stands for a boot: it runs
 * LoadAllArchive on the one shared PlayerMgr, so memory is replaced by what the disk holds, and a
 * second Load shows whether a change was really saved. The first, second and third records are
 * enciphered, while ua.dat is plain JSON. When pa.dat is lost, the works come back from the
 * pictures' progress files through the savedProgress callback; a damaged sa.dat is likewise
 * refilled from the works and the age of those files.
 */
#include "support/AppFixture.h"
#include "support/ReadFault.h"

#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;

namespace {

class PlayerArchiveTest : public TestSupport::AppFixture {
protected:
    // The folder must be set before LoadAllArchive reads from it. Each call returns the same
    // object, so a reference from an earlier Load sees the reloaded state as well.
    PlayerMgr& Load() {
        PlayerMgr& p = *PlayerMgr::Instance();
        p.archiveDir = GameMgr::Instance()->GameProgressDir();
        p.LoadAllArchive();
        return p;
    }
    std::string File(const char* name) const { return GameMgr::Instance()->GameProgressDir() + "/" + name; }
    // Gives the deciphered JSON text itself, to compare what was written and not what a loader
    // makes of it. Not for ua.dat, which is stored in the clear.
    std::string Plain(const char* name) const { return IOUtility::DESDecryp(IOUtility::LoadString(File(name)), "ABCDEFGH12345678"); }
};

} // namespace

TEST_F(PlayerArchiveTest, AFirstStartWritesFreshRecords) {
    PlayerMgr& p = Load();
    // Read back from the file, not from p, so this proves that the fresh record was saved during
    // the load.
    auto stat = IOUtility::LoadT<StatArchive>(File("sa.dat"), true);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->flt.ToString(), clock.LocalNow().ToString());
    // The count starts at 1, so the first run is already in it.
    EXPECT_EQ(stat->oc, 1);
    EXPECT_EQ(stat->fc, 0);
    EXPECT_EQ(stat->hints, 3);
    EXPECT_EQ(Plain("pa.dat"), "{}");
    EXPECT_EQ(Plain("fa.dat"), "[]");
    EXPECT_EQ(IOUtility::LoadString(File("ua.dat")), "{}");
    EXPECT_EQ(p.GetState(""), LevelState::Normal);
}

TEST_F(PlayerArchiveTest, ProgressListsFollowTheStoredOrderAndTheOperations) {
    IOUtility::SaveT(*Brimora::Utility::Deserialize<Engine::OrderedMap<std::string, int>>(R"({"c":100,"a":40,"b":100,"d":7})"),
                     GameMgr::Instance()->GameProgressDir(), "pa.dat", true);
    PlayerMgr& p = Load();
    // Both lists keep the order of the stored object, not that of ids or values: 100 means
    // finished, and 40 and 7 are in progress.
    EXPECT_EQ(p.GetFinished(), (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(p.GetInProgress(), (std::vector<std::string>{"a", "d"}));

    // UpdateProgress takes neither 0 nor 100, so e still has no progress after both calls. A
    // finish has to go through CompleteLevel, which also raises fc.
    p.UpdateProgress("e", 0);
    p.UpdateProgress("e", 100);
    EXPECT_EQ(p.GetProgress("e"), 0);
    p.UpdateProgress("e", 1);
    EXPECT_EQ(p.GetState("e"), LevelState::InProgress);
    p.CompleteLevel("new");
    EXPECT_EQ(p.GetProgress("new"), 100);
    EXPECT_EQ(p.GetState("new"), LevelState::Finished);
    // Only the finish recorded here is counted; c and b came in at 100 from pa.dat and added
    // nothing.
    EXPECT_EQ(p.statArchive->fc, 1);
    p.CompleteLevel("a");
    EXPECT_EQ(p.GetInProgress(), (std::vector<std::string>{"d", "e"}));
    p.SaveProgress();

    PlayerMgr& again = Load();
    // A finish changes the entry in place. The stored order is c, a, b, d, e, new, so a stands
    // between c and b although it was finished last; d and e, at 7 and 1, are left out.
    EXPECT_EQ(again.GetFinished(), (std::vector<std::string>{"c", "a", "b", "new"}));
    EXPECT_EQ(again.statArchive->fc, 2);
}

// Every way a finish is recorded reaches the disk by itself (each read back as a boot reads
// it), and a picture is counted once however often its finish is found again.
TEST_F(PlayerArchiveTest, AFinishIsSavedWhenRecordedAndCountedOnce) {
    PlayerMgr& p = Load();
    p.UpdateProgress("a", 40);
    p.CompleteLevel("a");
    // No save call comes before this Load, so the count and its entry were written by
    // CompleteLevel itself.
    EXPECT_EQ(Load().statArchive->fc, 1);
    p.RepairProgress("a"); // reopened later: its progress file shows every zone, as it should
    p.RepairProgress("b"); // finished by its progress file; the archive entry was lost to a kill
    p.RepairProgress("b");
    PlayerMgr& again = Load();
    EXPECT_EQ(again.GetFinished(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(again.GetInProgress().empty());
    // One for a and one for b: the repair of a found it finished already, and the second repair of
    // b found the entry made by the first.
    EXPECT_EQ(again.statArchive->fc, 2);
}

// A count on disk without its entry would count the picture again when its progress file
// repairs the entry. A folder in the way of "pa.dat" fails that one write, even for root.
TEST_F(PlayerArchiveTest, ACountIsSavedOnlyWithItsEntry) {
    PlayerMgr& p = Load();
    fs::remove(File("pa.dat"));
    fs::create_directory(File("pa.dat"));
    p.CompleteLevel("a");
    // The entry could not be written, so the count on disk stays at 0 while memory already holds
    // 1.
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(File("sa.dat"), true)->fc, 0);
    EXPECT_EQ(p.statArchive->fc, 1) << "kept for the next save point";
    fs::remove(File("pa.dat"));
    // The entry goes out before the count, so a stop between the two calls leaves no count without
    // its entry.
    p.SaveProgress();
    p.SaveStat();
    EXPECT_EQ(Load().statArchive->fc, 1);
    EXPECT_EQ(p.GetState("a"), LevelState::Finished);
}

TEST_F(PlayerArchiveTest, AFinishItsProgressFileDoesNotHoldIsTakenBack) {
    PlayerMgr& p = Load();
    p.CompleteLevel("a");
    p.CompleteLevel("c");
    p.ReopenLevel("a", 0);  // the file holds nothing: the stored minimum
    p.ReopenLevel("b", 30); // never finished: nothing to take back
    // ReopenLevel has saved by itself. Two finishes less the one taken back leave fc at 1, and b
    // gained no entry although 30 was passed for it.
    PlayerMgr& again = Load();
    EXPECT_EQ(again.GetProgress("a"), 1);
    EXPECT_EQ(again.GetInProgress(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(again.GetFinished(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(again.GetProgress("b"), 0);
    EXPECT_EQ(again.statArchive->fc, 1);
}

TEST_F(PlayerArchiveTest, FavouritesToggleNewestFirstAndSurviveDeletion) {
    PlayerMgr& p = Load();
    // Each call flips one id. After three calls the list is c, b, a; the second b takes it out,
    // and the third puts it in front, not back in its old place.
    p.ModifyFav("a");
    p.ModifyFav("b");
    p.ModifyFav("c");
    p.ModifyFav("b");
    EXPECT_EQ(p.GetFav(), (std::vector<std::string>{"c", "a"}));
    p.ModifyFav("b");
    EXPECT_EQ(p.GetFav(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_TRUE(p.IsFav("b"));

    p.UpdateProgress("b", 50);
    GameMgr* game = GameMgr::Instance();
    Write(game->GameSaveDir() + "b_p.sv", "x");
    Write(game->GameThumbnailDir() + "b_t.jpg", "x");
    Write(game->ZipCacheDir() + "b.pdf", "x");
    // With false, the progress entry, the save and the thumbnail go but the cached PDF stays; true
    // removes that too. Neither touches the favourites.
    p.DeleteArchive("b", false);
    EXPECT_EQ(p.GetState("b"), LevelState::Normal);
    EXPECT_FALSE(fs::exists(game->GameSaveDir() + "b_p.sv"));
    EXPECT_FALSE(fs::exists(game->GameThumbnailDir() + "b_t.jpg"));
    EXPECT_TRUE(fs::exists(game->ZipCacheDir() + "b.pdf"));
    p.DeleteArchive("b", true);
    EXPECT_FALSE(fs::exists(game->ZipCacheDir() + "b.pdf"));
    EXPECT_TRUE(p.IsFav("b"));
    EXPECT_EQ(Load().GetFav(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(PlayerArchiveTest, ADamagedArchiveIsKeptAsBadEveryTimeAndStartedAfresh) {
    const std::string dir = GameMgr::Instance()->GameProgressDir();
    Write(dir + "/pa.dat", "this is not a record");
    // This is valid JSON, but a list where the record is an object, so the whole file counts as
    // damaged. A single bad date inside an object costs only its own entry.
    Write(dir + "/ua.dat", R"(["ga","yesterday"])");
    Engine::LogCapture log;
    PlayerMgr& p = Load();
    EXPECT_TRUE(p.progressArchive.empty());
    EXPECT_EQ(IOUtility::LoadString(dir + "/pa.dat.bad"), "this is not a record");
    EXPECT_EQ(IOUtility::LoadString(dir + "/ua.dat.bad"), R"(["ga","yesterday"])");
    EXPECT_EQ(Plain("pa.dat"), "{}");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[PlayerMgr] damaged archive pa.dat"));

    // Damaged again on a later boot: the older copy stays beside the newer one.
    Write(dir + "/pa.dat", "damaged again");
    // The name pa.dat.bad is taken by now, so the second copy gets a number instead of replacing
    // the first.
    Load();
    EXPECT_EQ(IOUtility::LoadString(dir + "/pa.dat.bad"), "this is not a record");
    EXPECT_EQ(IOUtility::LoadString(dir + "/pa.dat.bad1"), "damaged again");
}

TEST_F(PlayerArchiveTest, AnArchiveThatCannotBeReadIsNeverMovedOrOverwrittenAtLoad) {
    const std::string dir = GameMgr::Instance()->GameProgressDir();
    PlayerMgr& first = Load();
    first.UpdateProgress("a1", 40);
    first.SaveProgress();
    first.ModifyFav("a1");
    first.OpenCount(6);
    std::map<std::string, std::string> intact;
    for (const char* name : {"sa.dat", "pa.dat", "fa.dat", "ua.dat"})
        intact[name] = IOUtility::LoadString(File(name));

    Write(GameMgr::Instance()->GameSaveDir() + "a1_p.sv", "x");
    // Answers 40 for whatever work is asked about; together with a1_p.sv this lets a1 be listed
    // although pa.dat cannot be read.
    PlayerMgr::Instance()->savedProgress = [](const std::string&, const std::string&) { return std::optional(40); };

    Engine::LogCapture log;
    {
        // The reads fail only inside this block, so the comparisons after it see the real files.
        TestSupport::ReadFaultScope fault({"sa.dat", "pa.dat", "fa.dat", "ua.dat"}, EACCES);
        PlayerMgr& p = Load();
        EXPECT_EQ(p.GetInProgress(), std::vector<std::string>{"a1"}) << "the run shows the works its progress files hold";
        EXPECT_TRUE(p.GetFav().empty());
        // A fresh record's count, not the 6 stored earlier. It lives in memory only: sa.dat must
        // still hold its old bytes below.
        EXPECT_EQ(p.OpenCount(), 1);
        // A real change is saved while the old file still cannot be read.
        p.ModifyFav("b2");
    }
    // fa.dat is left out because ModifyFav did replace it. The others were not written, so there
    // is neither a .bad copy, which is for damage, nor a .kept one, which is for a replaced file.
    for (const char* name : {"sa.dat", "pa.dat", "ua.dat"}) {
        EXPECT_EQ(IOUtility::LoadString(File(name)), intact[name]) << name;
        EXPECT_FALSE(fs::exists(File(name) + ".bad")) << name;
        EXPECT_FALSE(fs::exists(File(name) + ".kept")) << name;
    }
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[PlayerMgr] cannot read archive pa.dat: Permission denied"));
    EXPECT_EQ(IOUtility::LoadString(File("fa.dat") + ".kept"), intact["fa.dat"]) << "the file it replaced is kept beside it";
    // The run began with no favourites, so only b2 is here; a1 is found in the .kept copy.
    EXPECT_EQ(Plain("fa.dat"), R"(["b2"])");
}

TEST_F(PlayerArchiveTest, ChmodDeniedArchiveStaysIntact) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode; the seam above covers this";
    Load().UpdateProgress("a1", 40);
    PlayerMgr::Instance()->SaveProgress();
    const std::string intact = IOUtility::LoadString(File("pa.dat"));
    fs::permissions(File("pa.dat"), fs::perms::none);
    Load();
    // The mode is restored before the comparison, since LoadString would be refused by it just as
    // the load was.
    fs::permissions(File("pa.dat"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(IOUtility::LoadString(File("pa.dat")), intact);
    EXPECT_FALSE(fs::exists(File("pa.dat") + ".bad"));
}

TEST_F(PlayerArchiveTest, TheWorksListIsRebuiltFromTheProgressFilesWhenItsArchiveIsLost) {
    const std::string saves = GameMgr::Instance()->GameSaveDir();
    // What the picture layer reads from each progress file; absent ones hold nothing usable.
    const std::map<std::string, int> recorded = {{"late", 30}, {"done", 100}, {"early", 1}, {"over", 250}};
    const char* files[] = {"early_p.sv", "done_p.sv", "late_p.sv", "over_p.sv", "empty_p.sv",
                           "bad id_p.sv", "early_p.sv.bad", "late_t.jpg"};
    // Each file is dated one minute after the one before it, so the array runs from oldest to
    // newest and fixes the order in which the works must be rebuilt.
    auto when = fs::file_time_type::clock::now() - std::chrono::hours(10);
    for (const char* name : files) {
        Write(saves + name, "x");
        fs::last_write_time(saves + name, when += std::chrono::minutes(1));
    }
    PlayerMgr& p = *PlayerMgr::Instance();
    std::vector<std::string> asked;
    p.savedProgress = [&](const std::string& level, const std::string& file) -> std::optional<int> {
        asked.push_back(level);
        EXPECT_EQ(file, saves + level + "_p.sv");
        auto it = recorded.find(level);
        return it != recorded.end() ? std::optional(it->second) : std::nullopt;
    };
    struct Loss {
        const char* what;
        std::function<void()> make;
    } losses[] = {
        {"damaged", [&] { Write(File("pa.dat"), "damaged"); }},
        {"missing", [&] { fs::remove(File("pa.dat")); }},
    };
    for (const Loss& loss : losses) {
        // Each pass has to lose the file anew, because the load before it wrote a rebuilt pa.dat.
        loss.make();
        asked.clear();
        Load();
        // Works are asked about oldest first. The name with a space, the .bad copy and the
        // thumbnail are not asked about at all.
        EXPECT_EQ(asked, (std::vector<std::string>{"early", "done", "late", "over", "empty"})) << loss.what;
        EXPECT_EQ(p.GetInProgress(), (std::vector<std::string>{"early", "late"})) << loss.what;
        EXPECT_EQ(p.GetFinished(), (std::vector<std::string>{"done", "over"})) << loss.what;
        // 250 is cut to 100 and so counts as finished, while "empty", for which the callback has
        // no value, gets no entry.
        EXPECT_EQ(Plain("pa.dat"), R"({"early":1,"done":100,"late":30,"over":100})") << loss.what;
    }

    // While the archive reads, the progress files are not consulted.
    asked.clear();
    Load();
    EXPECT_TRUE(asked.empty());
}

TEST_F(PlayerArchiveTest, RecordsAnEditorTouchedStillLoad) {
    const std::string dir = GameMgr::Instance()->GameProgressDir();
    auto encipher = [](const std::string& json) { return IOUtility::DESEncryp(json, "ABCDEFGH12345678"); };
    // A copy tool's trailing newline, a count written as a float, and one date in another form.
    Write(dir + "/fa.dat", encipher(R"(["b2","a1"])") + "\n");
    // 40.0 here and 3.0 below are whole numbers in float form and load as 40 and 3.
    Write(dir + "/pa.dat", encipher(R"({"a1":40.0,"b2":100})"));
    Write(dir + "/sa.dat", encipher(R"({"flt":"02/01/2024 08:00:00","lrt":"2024-02-01","fc":3.0,"oc":5})"));
    Write(dir + "/ua.dat", R"({"ga":"03/03/2024 09:00:00","ka":"today"})");
    PlayerMgr& p = Load();
    EXPECT_EQ(p.GetFav(), (std::vector<std::string>{"b2", "a1"}));
    EXPECT_EQ(p.GetProgress("a1"), 40);
    EXPECT_EQ(p.GetState("b2"), LevelState::Finished);
    ASSERT_TRUE(p.statArchive);
    EXPECT_EQ(p.statArchive->flt, Engine::DateTime(2024, 2, 1, 8, 0, 0)) << "the first launch stays";
    // Only the date in the unknown form falls back to the default value; flt and both counts of
    // the same record are kept.
    EXPECT_EQ(p.statArchive->lrt, Engine::DateTime());
    EXPECT_EQ(p.statArchive->fc, 3);
    EXPECT_EQ(p.OpenCount(), 5);
    // The entry "today" is dropped by itself, and ga keeps its date.
    EXPECT_EQ(p.dateArchive.Keys(), std::vector<std::string>{"ga"});
    for (const char* name : {"fa.dat", "pa.dat", "sa.dat", "ua.dat"})
        EXPECT_FALSE(fs::exists(dir + "/" + name + ".bad")) << name;
}

TEST_F(PlayerArchiveTest, TheRatePromptRule) {
    PlayerMgr& p = Load();
    struct Step {
        int fc;
        std::optional<int> rate;
        bool due;
        // The steps share one set of preferences, so their order matters. With rate 0 and lastrate
        // 5, a count of 9 is not due and 10 is; a rate of 5 stops the prompt even at 30.
        std::optional<int> lastrateAfter;
    } steps[] = {
        {1, {}, false, {}}, {2, {}, true, {}},  {5, 0, true, 5},   {9, 0, false, 5},
        {10, 0, true, 10},  {30, 5, false, 10},
    };
    for (const auto& s : steps) {
        p.statArchive->fc = s.fc;
        if (s.rate)
            prefs->SetInt("rate", *s.rate);
        // More than a question: when the prompt is due at rate 0, the call also stores the current
        // count as lastrate, which later steps build on.
        EXPECT_EQ(p.NeedShowRate(), s.due) << "fc=" << s.fc;
        if (s.lastrateAfter) {
            EXPECT_EQ(prefs->GetInt("lastrate", -1), *s.lastrateAfter) << "fc=" << s.fc;
        }
    }
}

TEST_F(PlayerArchiveTest, DamageCostsOnlyTheDamagedFile) {
    const std::string key = "ABCDEFGH12345678";
    Write(File("pa.dat"), IOUtility::DESEncryp(R"({"a":100,"b":100,"c":40})", key));
    const std::string saves = GameMgr::Instance()->GameSaveDir();
    Write(saves + "a_p.sv", "x");
    fs::last_write_time(saves + "a_p.sv", fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    std::string favs = "[";
    // Builds "pic01" to "pic10", padded so that every id has the same length.
    for (int i = 1; i <= 10; ++i)
        favs += std::string(i > 1 ? "," : "") + "\"pic" + (i < 10 ? "0" : "") + std::to_string(i) + "\"";
    favs += "]";
    const std::string sound = IOUtility::DESEncryp(favs, key);
    struct Damage {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"cut short", sound.substr(0, sound.size() - 12)},
        {"a byte flipped", [&] {
             std::string b = sound;
             // Picks whichever letter is not there already, so the byte is sure to change.
             b[40] = b[40] == 'A' ? 'B' : 'A';
             return b;
         }()},
    };
    // pa.dat stays sound in both passes; only the favourites and the statistics are damaged again.
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Write(File("fa.dat"), d.bytes);
        Write(File("sa.dat"), "damaged");
        PlayerMgr& p = Load();
        const auto fav = p.GetFav();
        // Ids from the start and near the end must survive both kinds of damage. The test leaves
        // open which of the others are lost.
        for (const char* id : {"pic01", "pic02", "pic09"})
            EXPECT_NE(std::find(fav.begin(), fav.end(), id), fav.end()) << id;
        EXPECT_EQ(fav, Load().GetFav()) << "saved as read back";
        // Nothing of sa.dat is usable, so the count comes from pa.dat, where a and b stand at 100
        // and c at 40.
        EXPECT_EQ(p.statArchive->fc, 2) << "the finished works";
        // The first launch is taken from a_p.sv, dated 40 days back; 39 whole days are enough to
        // pass.
        EXPECT_GE(clock.LocalNow().Date().DaysSince(p.statArchive->flt.Date()), 39) << "the oldest progress file";
    }
}

TEST_F(PlayerArchiveTest, AnOpenedPicturesProgressFileSetsItsWorksEntry) {
    PlayerMgr& p = Load();
    struct Case {
        const char* level;
        std::optional<int> recorded;
        int file;
        std::optional<int> after;
    } cases[] = {
        {"restarted", 14, 0, std::nullopt}, // the progress file was lost: the work starts over
        {"unknown", 0, 25, 25},             // rebuilt without its package
        {"behind", 30, 31, 31},
        {"finished", 100, 0, 100},          // ReopenLevel's business
        {"new", std::nullopt, 0, std::nullopt},
    };
    for (const Case& c : cases)
        if (c.recorded)
            p.progressArchive.Set(c.level, *c.recorded);
    p.SaveProgress();
    // The cases start from entries read back from disk, as after a boot.
    Load();
    for (const Case& c : cases) {
        p.AlignProgress(c.level, c.file);
        // Find tells a missing entry from one that holds 0, which GetProgress would both give as
        // 0. That matters for "restarted", whose entry must be gone, and "new", which must not get
        // one.
        const int* value = p.progressArchive.Find(c.level);
        EXPECT_EQ(value ? std::optional(*value) : std::nullopt, c.after) << c.level;
    }
    // AlignProgress saves by itself, as no save call comes between. "restarted" is gone and
    // "finished" is still at 100, which leaves two works in progress.
    EXPECT_EQ(Load().GetInProgress(), (std::vector<std::string>{"unknown", "behind"}));
}
