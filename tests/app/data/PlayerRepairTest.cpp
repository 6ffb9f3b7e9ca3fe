/*
 * Tests how PlayerMgr's start-up mends a data folder that a stopped process left half written. The
 * first test plants temporary files under a process number that cannot be running, calls Init, and
 * compares each target with the bytes planted for it. The second damages two archives, leaves
 * three progress files behind and checks that the works list comes back through the savedProgress
 * callback, called off the main thread. Both tests write their files and set savedProgress before
 * Init, because Init starts the work being checked.
 */
#include "support/AppFixture.h"

#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/SavedWork.h"
#include "engine/gfx/ImageCodec.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;

namespace {

// Planted archives go through the same cipher as real ones, so a row marked as promoted is a whole
// archive and cutting its text short makes a damaged one.
std::string Encipher(const std::string& json) { return IOUtility::DESEncryp(json, "ABCDEFGH12345678"); }

// Every byte is 200, so the picture is a plain square. What matters is that the JPEG is complete,
// since the test also cuts it in half to get a damaged one.
std::string Jpeg() {
    std::vector<uint8_t> argb(16 * 16 * 4, 200);
    return Engine::EncodeJpeg(argb.data(), 16, 16, Engine::PixelLayout::ARGB, Engine::RowOrder::BottomUp);
}

// No process has a pid above the kernel's limit: its temporary files were left by a kill.
const std::string Killed = ".tmp999999999";

} // namespace

class PlayerRepairTest : public TestSupport::AppFixture {};

TEST_F(PlayerRepairTest, WritesAKillInterruptedAreSweptAtBootAndAnOnlyCopyIsRead) {
    GameMgr* game = GameMgr::Instance();
    const std::string archive = game->GameProgressDir() + "/";
    const std::string saves = game->GameSaveDir();
    const std::string thumbs = game->GameThumbnailDir();
    const std::string config = game->GameConfigDir() + "/";
    // The suffix has the same form as Killed but carries the pid of the running test, so the sweep
    // has to tell the two apart by the process number.
    const std::string own = ".tmp" + std::to_string(::getpid());
    const std::string jpeg = Jpeg();
    Write(archive + "fa.dat", Encipher(R"(["w1"])"));
    // A promoted row must end up under its target name with exactly these bytes. For the others
    // the target must not hold them, whether it is absent or has contents of its own.
    struct Leftover {
        std::string path;
        std::string bytes;
        bool promoted;
    } leftovers[] = {
        {archive + "pa.dat" + Killed, Encipher(R"({"w1":40})"), true},
        {archive + "sa.dat" + Killed, Encipher(R"({"fc":3})").substr(0, 10), false},
        {archive + "fa.dat" + Killed, Encipher(R"(["other"])"), false}, // its target is there
        {saves + "w1_p.sv" + Killed, Encipher(R"({"finishZones":[1,2]})"), true},
        {saves + "w2_p.sv" + Killed, Encipher(R"({"finishZones":[1,2]})").substr(0, 12), false},
        {thumbs + "w1_t.jpg" + Killed, jpeg, true},
        {thumbs + "w2_t.jpg" + Killed, jpeg.substr(0, jpeg.size() / 2), false},
        {config + "da.dat" + Killed, Encipher(R"({"sd":"27/02/2024","data":[{"n":"d0"}]})"), true},
        {config + "latest.dat" + Killed, Encipher(R"({"cid":"latest","data":[{"n":"an01"}]})"), true},
        {config + "latest.ck" + Killed, "0123456789abcdef0123456789abcdef", true},
        {config + "ka.ck" + Killed, "not a digest", false},
        {game->ZipCacheDir() + "an04.pdf" + Killed, "PK\x03\x04", false},
        {game->ThumbnailCacheDir() + "an04.jpg" + Killed, jpeg, false},
    };
    for (const Leftover& l : leftovers)
        Write(l.path, l.bytes);
    Write(archive + "notes.dat" + own, "this run's own write");

    PlayerMgr& p = *PlayerMgr::Instance();
    p.savedProgress = Brimora::GamePlay::SavedPercent;
    p.Init();

    // Cutting the suffix gives the target, so "pa.dat.tmp999999999" is checked against "pa.dat".
    // The temporary name must be gone in either case.
    for (const Leftover& l : leftovers) {
        const std::string target = l.path.substr(0, l.path.size() - Killed.size());
        EXPECT_FALSE(fs::exists(l.path)) << l.path;
        if (l.promoted)
            EXPECT_EQ(IOUtility::LoadString(target), l.bytes) << target;
        else
            EXPECT_NE(IOUtility::LoadString(target), l.bytes) << target;
    }
    EXPECT_TRUE(fs::exists(archive + "notes.dat" + own));
    // The archive read after the sweep is the write the kill interrupted.
    EXPECT_EQ(p.GetProgress("w1"), 40);
    // The favourites come from the fa.dat written first, not from the whole but older-named
    // leftover that listed "other".
    EXPECT_EQ(p.GetFav(), std::vector<std::string>{"w1"});
    // The leftover statistics held 3 but were cut to 10 characters, so they are dropped and the
    // count starts from 0.
    EXPECT_EQ(p.statArchive->fc, 0);
}

TEST_F(PlayerRepairTest, ALostWorksListIsRebuiltOnAWorkerBeforeTheLibraryOpens) {
    GameMgr* game = GameMgr::Instance();
    const std::string archive = game->GameProgressDir() + "/";
    Write(archive + "pa.dat", "damaged");
    Write(archive + "sa.dat", "damaged");
    // Two works at 100 and one at 40 give the two finished, one in progress and the finished count
    // of 2 expected below.
    const std::map<std::string, int> recorded = {{"w1", 100}, {"w2", 40}, {"w3", 100}};
    // The percentages come from the callback below, not from these bytes.
    for (const auto& [id, percent] : recorded)
        Write(game->GameSaveDir() + id + "_p.sv", "x");
    const auto mainThread = std::this_thread::get_id();
    // The counters are atomic because the callback raises them on another thread while the test
    // thread reads them.
    std::atomic<int> onMain{0}, asked{0};
    PlayerMgr& p = *PlayerMgr::Instance();
    // The lambda holds references to locals of this test, so the test must wait for IsInited
    // before it returns. An id outside the map would make at() throw, so only the three planted
    // works may be asked for.
    p.savedProgress = [&](const std::string& level, const std::string&) -> std::optional<int> {
        ++asked;
        if (std::this_thread::get_id() == mainThread)
            ++onMain;
        return recorded.at(level);
    };
    p.Init();
    ASSERT_TRUE(RunUntil([&] { return p.IsInited(); }));
    EXPECT_EQ(asked.load(), 3);
    EXPECT_EQ(onMain.load(), 0) << "the progress files are read off the main thread";
    EXPECT_EQ(p.GetFinished().size(), 2u);
    EXPECT_EQ(p.GetInProgress(), std::vector<std::string>{"w2"});
    EXPECT_EQ(p.statArchive->fc, 2) << "the statistics follow the rebuilt works";
    EXPECT_EQ(LoadPlayer().GetProgress("w2"), 40) << "saved";
}
