/*
 * Checks the record of finished zones of a level: how ids are added and counted, how the record is
 * stored, and what happens to a file that cannot be used. DrawProgress keeps a list in finishing
 * order and a set for lookups; the list alone is saved, as enciphered JSON, and the set is rebuilt
 * on loading. The file tests write into the game's save directory and follow one path through Load
 * and the next Save, which must not destroy the old bytes.
 */
#include "support/AppFixture.h"
#include "support/ReadFault.h"

#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawProgress.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <filesystem>

using namespace Brimora::GamePlay;
using Brimora::Module::GameMgr;
using Brimora::Utility::IOUtility;

namespace {

class DrawProgressTest : public TestSupport::AppFixture {
protected:
    // Creates the save directory as well, so that a test can put a file there before anything has
    // been saved.
    static std::string SavePath(const std::string& level) {
        std::filesystem::create_directories(GameMgr::Instance()->GameSaveDir());
        return GameMgr::Instance()->GameSaveDir() + DrawProgress::FileName(level);
    }
};

// The uids run from 1 to n, but for IsComplete only their number matters.
DrawMarkData ZonesOfCount(int n) {
    DrawMarkData mark;
    for (int i = 0; i < n; ++i)
        mark.zones.push_back({0, 0, 1, 1, i + 1});
    return mark;
}

} // namespace

TEST(DrawProgressRecordTest, FinishingKeepsTheFirstOrderOnce) {
    DrawProgress prog;
    for (int id : {12, 7, 12, 30, 7})
        prog.AddFinish(id);
    EXPECT_EQ(prog.finishZones, (std::vector<int>{12, 7, 30}));
    EXPECT_TRUE(prog.IsFinish(30));
    EXPECT_FALSE(prog.IsFinish(8));

    std::unordered_set<int> all{7, 8, 12, 31};
    // The ids are erased from the caller's own set, and the returned reference is that same set.
    // The finished 30 is not in it, which does no harm.
    EXPECT_EQ(&prog.UnFinishZones(all), &all);
    EXPECT_EQ(all, (std::unordered_set<int>{8, 31}));

    prog.Clear();
    EXPECT_TRUE(prog.finishZones.empty());
    EXPECT_FALSE(prog.IsFinish(12));
}

TEST(DrawProgressRecordTest, CompleteCountsRecordedIdsAgainstTheZoneObjects) {
    DrawProgress prog;
    EXPECT_FALSE(prog.IsComplete(nullptr));
    const DrawMarkData none = ZonesOfCount(0);
    // With no zones, 0 recorded ids match 0 zones, so an empty record is complete; a null mark is
    // not.
    EXPECT_TRUE(prog.IsComplete(&none));
    const DrawMarkData three = ZonesOfCount(3);
    prog.AddFinish(1);
    prog.AddFinish(2);
    EXPECT_FALSE(prog.IsComplete(&three));
    prog.AddFinish(3);
    EXPECT_TRUE(prog.IsComplete(&three));
}

TEST_F(DrawProgressTest, IsStoredAsTheFinishListAlone) {
    DrawProgress prog;
    for (int id : {12, 7, 30})
        prog.AddFinish(id);
    prog.Save("j042");
    const std::string stored = IOUtility::LoadString(SavePath("j042"));
    EXPECT_EQ(IOUtility::DESDecryp(stored, "ABCDEFGH12345678"), R"({"finishZones":[12,7,30]})");

    const DrawProgress loaded = DrawProgress::Load("j042");
    EXPECT_EQ(loaded.finishZones, (std::vector<int>{12, 7, 30}));
    EXPECT_TRUE(loaded.IsFinish(7)) << "the set is rebuilt after loading";
}

TEST_F(DrawProgressTest, ALoadedDuplicateIsKeptInTheListAndCounted) {
    // The stored hashZones of [1] is ignored: the set is made from the list and comes out as {5,
    // 9}.
    Write(SavePath("dup"),
          IOUtility::DESEncryp(R"({"finishZones":[5,9,5],"hashZones":[1],"other":2})", "ABCDEFGH12345678"));
    const DrawProgress loaded = DrawProgress::Load("dup");
    EXPECT_EQ(loaded.finishZones, (std::vector<int>{5, 9, 5}));
    EXPECT_EQ(loaded.hashZones, (std::unordered_set<int>{5, 9}));
    const DrawMarkData three = ZonesOfCount(3);
    // The list's 3 entries are compared with 3 zones, although they hold only two distinct ids and
    // neither is a uid of those zones.
    EXPECT_TRUE(loaded.IsComplete(&three));
}

TEST_F(DrawProgressTest, AMissingFileStartsEmptyAndSilently) {
    Engine::LogCapture log;
    EXPECT_TRUE(DrawProgress::Load("missing").finishZones.empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DrawProgressTest, ADamagedFileIsLoggedAndKeptAsideFromTheNextSave) {
    // In turn: text that was never enciphered, valid JSON left in the clear, a wrong type under
    // the right key, and good JSON under another key.
    const std::string damaged[] = {
        "garbage",
        R"({"finishZones":[1,2]})",
        IOUtility::DESEncryp(R"({"finishZones":[1,"2"]})", "ABCDEFGH12345678"),
        IOUtility::DESEncryp(R"({"finishZones":[1,2]})", "ZZZZZZZZ12345678"),
    };
    const std::string path = SavePath("bad");
    int copy = 0;
    for (const std::string& text : damaged) {
        Write(path, text);
        Engine::LogCapture log;
        const DrawProgress loaded = DrawProgress::Load("bad");
        EXPECT_TRUE(loaded.finishZones.empty()) << text;
        EXPECT_TRUE(loaded.hashZones.empty()) << text;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[DrawProgress] damaged progress file bad_p.sv moved aside")) << text;
        DrawProgress fresh;
        fresh.AddFinish(3);
        fresh.Save("bad");
        // Copies are numbered from the second on, as .bad, .bad1, .bad2 and .bad3, so a later
        // damaged file does not replace an earlier copy.
        EXPECT_EQ(IOUtility::LoadString(path + ".bad" + (copy ? std::to_string(copy) : "")), text);
        ++copy;
    }
    EXPECT_EQ(DrawProgress::Load("bad").finishZones, std::vector<int>{3});
}

TEST_F(DrawProgressTest, AFileThatCannotBeReadStaysUntilASaveKeepsItAside) {
    DrawProgress prog;
    prog.AddFinish(4);
    prog.Save("eio");
    const std::string path = SavePath("eio");
    const std::string intact = IOUtility::LoadString(path);
    {
        // The fault lasts for this block only, so it covers both Load and Save, while the checks
        // after it read the real files.
        TestSupport::ReadFaultScope fault({"eio_p.sv"}, EIO);
        Engine::LogCapture log;
        EXPECT_TRUE(DrawProgress::Load("eio").finishZones.empty());
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[DrawProgress] cannot read progress file eio_p.sv"));
        DrawProgress fresh;
        fresh.AddFinish(9);
        fresh.Save("eio");
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".bad"));
    // A failed read does not prove damage, so the old file goes to .kept and not to .bad, with its
    // bytes unchanged.
    EXPECT_EQ(IOUtility::LoadString(path + ".kept"), intact);
    EXPECT_EQ(DrawProgress::Load("eio").finishZones, std::vector<int>{9});
}
