// Boot from a warm data directory to PlayerMgr::IsInited with a catalogue of 50 categories of
// 200 pictures served from file URLs, beside what one enciphered record load costs (the key
// derivation runs on every load and save of an enciphered record). The daily list boots at
// the length builds shipped before (45 days) and at the ten years they ship now, on a day
// a thousand days after its start.

#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/SavedWork.h"
#include "support/PictureFixture.h"
#include "tools/studio/Package.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;
using namespace Brimora::Module;

namespace {

struct BootWorld {
    fs::path root = fs::temp_directory_path() / ("brimora-bootbench-" + std::to_string(::getpid()));
    Engine::ManualClock clock{Engine::DateTime(2024, 3, 3, 10, 0, 0)};
    std::unique_ptr<Engine::Runtime> runtime;

    explicit BootWorld(int dailyDays = 2) {
        fs::remove_all(root);
        std::vector<Engine::Zip::Entry> shipped;
        std::string ka = R"({"data":[)";
        for (int c = 0; c < 50; ++c) {
            std::string id = "cat" + std::to_string(c);
            ka += (c ? "," : "") + std::string(R"({"n":")") + id + "\"}";
            std::string list = R"({"cid":")" + id + R"(","data":[)";
            for (int p = 0; p < 200; ++p)
                list += (p ? "," : "") + std::string(R"({"n":"p)") + std::to_string(c * 1000 + p) + R"(","b":0,"u":)" +
                        std::to_string(p % 30) + "}";
            list += "]}";
            shipped.push_back({id + ".json", list});
            Engine::WriteFileAtomic((root / "server/config/lc" / (id + ".dat")).string(), list);
        }
        ka += "]}";
        shipped.push_back({"ka.json", ka});
        shipped.push_back({"ga.json", R"({"nc":[{"h":9,"m":0,"t":"T","b":"B"}]})"});
        std::string da = R"({"sd":"07/06/2021","data":[)";
        for (int d = 0; d < dailyDays; ++d)
            da += (d ? "," : "") + std::string(R"({"n":"p)") + std::to_string(d % 10000) + R"(","b":0,"u":0})";
        shipped.push_back({"da.json", da + "]}"});
        fs::create_directories(root / "assets");
        Engine::Zip::Write((root / "assets/kon.assetbundle").string(), shipped);
        Engine::WriteFileAtomic((root / "server/config/gc/gc.dat").string(), R"({"nc":[]})");
        Engine::WriteFileAtomic((root / "server/config/cc/cc.dat").string(), ka);
        Engine::WriteFileAtomic((root / "server/config/cc/cc.ck").string(), *Utility::IOUtility::MD5(ka));

        Engine::Log::SetLevel(Engine::LogLevel::Error);
        Engine::Platform::SetPaths({(root / "data").string(), (root / "assets").string()});
        Utility::DeploymentSettings s;
        s.PDFUrl = "file://" + (root / "server/levels/").string();
        s.CfgUrl = "file://" + (root / "server/config").string();
        s.RecordKey = "ABCDEFGH12345678";
        Utility::DefineUtility::SetSettings(s);
        runtime = std::make_unique<Engine::Runtime>(clock);
        EventMgr::Instance()->Init();
        Boot(); // the first boot makes the data directory warm
    }
    ~BootWorld() {
        runtime.reset();
        Engine::Platform::Reset();
        fs::remove_all(root);
    }
    int Boot() {
        PlayerMgr* p = PlayerMgr::Instance();
        p->Init();
        int frames = 0;
        while (!p->IsInited()) {
            clock.Advance(1.0 / 60);
            runtime->Step();
            ++frames;
        }
        return frames;
    }
};

void BM_BootWarmSameDay(benchmark::State& state) {
    BootWorld world;
    int frames = 0;
    for (auto _ : state)
        frames = world.Boot();
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BootWarmSameDay)->Unit(benchmark::kMillisecond);

void BM_BootWarmNextDay(benchmark::State& state) {
    BootWorld world;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlayerMgr::Instance()->dateArchive.Clear(); // as if the day had turned: both refreshes ask the server
        PlayerMgr::Instance()->SaveDate();
        state.ResumeTiming();
        frames = world.Boot();
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BootWarmNextDay)->Unit(benchmark::kMillisecond);

void BM_BootWarmDailyList(benchmark::State& state) {
    BootWorld world(int(state.range(0)));
    for (auto _ : state)
        world.Boot();
    state.counters["rows"] = double(PlayerMgr::Instance()->dailyLevels.size());
}
BENCHMARK(BM_BootWarmDailyList)->Arg(45)->Arg(3653)->Unit(benchmark::kMillisecond);

// The first start also seeds the local copy of the daily list from the shipped archive.
void BM_BootFirstStartDailyList(benchmark::State& state) {
    BootWorld world(int(state.range(0)));
    const fs::path data = world.root / "data";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(data);
        state.ResumeTiming();
        world.Boot();
    }
}
BENCHMARK(BM_BootFirstStartDailyList)->Arg(45)->Arg(3653)->Unit(benchmark::kMillisecond);

// One enciphered record read: the key derivation plus a small decipher and parse.
void BM_EncipheredRecordLoad(benchmark::State& state) {
    BootWorld world;
    const std::string sa = GameMgr::Instance()->GameProgressDir() + "/sa.dat";
    for (auto _ : state)
        benchmark::DoNotOptimize(Utility::IOUtility::LoadT<StatArchive>(sa, true));
}
BENCHMARK(BM_EncipheredRecordLoad)->Unit(benchmark::kMicrosecond);

void BM_PlainRecordLoad(benchmark::State& state) {
    BootWorld world;
    const std::string ua = GameMgr::Instance()->GameProgressDir() + "/ua.dat";
    for (auto _ : state)
        benchmark::DoNotOptimize(Utility::IOUtility::LoadT<Engine::OrderedMap<std::string, Engine::DateTime>>(ua, false));
}
BENCHMARK(BM_PlainRecordLoad)->Unit(benchmark::kMicrosecond);

// A warm boot of a player with many works: every boot sweeps the player's folders for the
// temporary files a killed write leaves. Works = 0 is the plain warm boot.
void BM_BootWarmWithWorks(benchmark::State& state) {
    BootWorld world;
    GameMgr* game = GameMgr::Instance();
    const std::string progress = *Utility::IOUtility::MD5("x");
    for (int i = 0; i < state.range(0); ++i) {
        const std::string id = "w" + std::to_string(i);
        Engine::WriteFileAtomic(game->GameSaveDir() + id + "_p.sv", progress);
        Engine::WriteFileAtomic(game->GameThumbnailDir() + id + "_t.jpg", progress);
    }
    for (auto _ : state)
        world.Boot();
}
BENCHMARK(BM_BootWarmWithWorks)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

// A boot that finds the progress archive lost (Arg 1) rebuilds the works list from the
// progress files, unpacking each picture's cached package for its zone count; beside the
// same boot with the archive intact (Arg 0). Packages of 512 x 512 with 64 zones.
void BM_BootRebuildingWorks(benchmark::State& state) {
    BootWorld world;
    GameMgr* game = GameMgr::Instance();
    const auto picture = TestSupport::ZoneMapBuilder(512, 512).Voronoi(8, 8, 3).Outline().Build(6);
    const auto files = TestSupport::EncodeFiles(picture);
    const Utility::DeploymentSettings& settings = Utility::DefineUtility::Settings();
    const int works = int(state.range(1));
    for (int i = 0; i < works; ++i) {
        const std::string id = "w" + std::to_string(i);
        benchmark::DoNotOptimize(Studio::WritePackage(game->ZipCacheDir(), id, files, settings));
        GamePlay::DrawProgress prog;
        for (int uid = 1; uid <= 1 + i % 64; ++uid)
            prog.AddFinish(uid);
        prog.Save(id);
    }
    PlayerMgr* player = PlayerMgr::Instance();
    player->savedProgress = GamePlay::SavedPercent;
    player->progressArchive.Clear();
    for (int i = 0; i < works; ++i)
        player->progressArchive.Set("w" + std::to_string(i), 1);
    player->SaveProgress();
    const std::string archive = game->GameProgressDir() + "/" + PlayerMgr::ProgressArchiveFile;
    const std::string intact = Engine::ReadWholeFile(archive).value_or("");
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0))
            fs::remove(archive);
        else
            Engine::WriteFileAtomic(archive, intact);
        state.ResumeTiming();
        world.Boot();
    }
    state.counters["works"] = double(player->GetInProgressCount() + player->GetFinishedCount());
}
BENCHMARK(BM_BootRebuildingWorks)->Args({0, 20})->Args({1, 20})->Unit(benchmark::kMillisecond);

} // namespace
