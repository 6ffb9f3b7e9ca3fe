// Boot from a warm data directory to PlayerMgr::IsInited (the library may open) with a
// catalogue of 50 categories of 200 pictures served from file URLs or by a server that never
// answers, beside what one enciphered record load costs (the key derivation runs on every
// load and save of an enciphered record). The daily list boots at
// the length builds shipped before (45 days) and at the ten years they ship now, on a day
// a thousand days after its start.
//
// And the whole launch: from nothing to the first frame that shows the boot screen, with the
// shipped catalogue of the build tree, headless with the CPU renderer (the frame read back as
// a screen would show it), on a warm data directory, by where the glyph atlas comes from.

#include "app/boot/AppComponents.h"
#include "app/boot/AppHost.h"
#include "app/boot/SceneBuilders.h"
#include "app/colouring/ColouringShaders.h"
#include "app/core/AppFont.h"
#include "app/core/DefineUtility.h"
#include "app/core/Scenes.h"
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
#include "engine/assets/FileRequest.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "support/StalledServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The day has turned and the configuration server accepts connections but never answers:
// the player waits for the stored catalogue only. Read against BM_BootWarmSameDay.
void BM_BootNextDayStalledServer(benchmark::State& state) {
    BootWorld world;
    TestSupport::StalledServer stalled;
    Utility::DeploymentSettings settings = Utility::DefineUtility::Settings();
    settings.CfgUrl = stalled.Url("/config");
    Utility::DefineUtility::SetSettings(settings);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlayerMgr::Instance()->dateArchive.Clear();
        PlayerMgr::Instance()->SaveDate();
        state.ResumeTiming();
        frames = world.Boot();
    }
    state.counters["frames"] = frames;
    state.counters["refreshing"] = PlayerMgr::Instance()->IsRefreshing() ? 1 : 0;
}
BENCHMARK(BM_BootNextDayStalledServer)->Unit(benchmark::kMillisecond);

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

// The launch as the headless app runs it (RunApp), on a data directory an earlier run left.
// Atlas: Rasterised starts as every build did before the atlas was kept (printable ASCII
// rasterised at the start); Shipped is a first start on the build's baked atlas; Cached a
// later start on the data directory's.
using Atlas = AppFont::Atlas;

struct LaunchWorld {
    fs::path root = fs::temp_directory_path() / ("brimora-launchbench-" + std::to_string(::getpid()));
    fs::path assets = root / "assets", data = root / "data";
    std::unique_ptr<Engine::ManualClock> clock;
    std::unique_ptr<Engine::Runtime> runtime;
    AppFont font;

    explicit LaunchWorld(Atlas atlas) {
        fs::remove_all(root);
        // The build's shipped assets, less the baked atlas when there is to be none.
        const fs::path built = FindAssetsDir("");
        fs::create_directories(assets / "fonts");
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "fonts")
                fs::create_symlink(entry.path(), assets / entry.path().filename());
        for (const auto& entry : fs::directory_iterator(built / "fonts"))
            if (atlas != Atlas::Rasterised || entry.path() != AppFont::ShippedAtlasFile(built.string()))
                fs::create_symlink(entry.path(), assets / "fonts" / entry.path().filename());
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        Start();
        Frames(120); // warms the data directory: the catalogue, the preferences
        Stop();
        if (atlas != Atlas::Cached)
            fs::remove(AppFont::CachedAtlasFile(data.string()));
    }
    ~LaunchWorld() {
        Stop();
        fs::remove_all(root);
    }

    void Start() {
        auto settings = Utility::DefineUtility::LoadSettings(assets.string());
        Utility::DefineUtility::SetSettings(*settings);
        fs::create_directories(data);
        const Engine::ScreenMetrics screen = ScreenFor(DeviceProfile::Phone);
        Engine::Platform::SetPaths({data.string(), assets.string()});
        Engine::Platform::SetDevice(std::make_unique<Engine::DesktopDeviceInfo>(Engine::DesktopDeviceConfig{
            screen, false, {settings->PDFUrl, settings->CfgUrl}, "1.0.0", "Brimora", settings->PackageId}));
        Engine::Platform::SetPrefs(std::make_unique<Engine::FilePreferenceStore>((data / "preferences.json").string()));
        Engine::Platform::SetAnalytics(std::make_unique<Engine::DesktopAnalytics>());
        clock = std::make_unique<Engine::ManualClock>(Engine::DateTime(2024, 3, 3, 10, 0, 0));
        runtime = std::make_unique<Engine::Runtime>(*clock);
        Engine::Renderer::Install(std::make_unique<Engine::NullRenderer>());
        GamePlay::RegisterColouringShaders(Engine::Renderer::Current());
        Engine::HttpClient::Instance().SetTimeoutSeconds(settings->RequestTimeoutSeconds);
        Engine::Screen::Set(screen.width, screen.height, screen.dpi);
        Engine::FileRequest::SetWaitOnPoll(true);
        Engine::EventSystem::Instance();
        Engine::UiRenderSystem::Instance();
        font = AppFont::Load(assets.string(), data.string());
        Engine::Text::SetDefaultFont(font.Font());
        RegisterComponents();
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneIndex::Boot);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock->Advance(1.0 / 60);
            runtime->Step();
        }
    }
    // What a process does at its end: keeps the atlas, lets everything go.
    void Stop() {
        if (!runtime)
            return;
        font.Keep();
        runtime->Shutdown();
        runtime.reset();
        Engine::Text::SetDefaultFont(nullptr);
        font = {};
        Engine::Platform::Reset();
    }
};

void BM_LaunchToFirstFrame(benchmark::State& state) {
    const auto atlas = Atlas(state.range(0));
    LaunchWorld world(atlas);
    size_t glyphs = 0;
    bool wrongAtlas = false;
    for (auto _ : state) {
        world.Start();
        // The first frame loads the boot scene; the second shows it.
        world.Frames(2);
        auto frame = Engine::Renderer::Current().LastFrame();
        benchmark::DoNotOptimize(frame.rgba.data());
        state.PauseTiming();
        wrongAtlas = wrongAtlas || world.font.Source() != atlas;
        glyphs = world.font.Font()->GlyphCount();
        if (atlas != Atlas::Cached)
            world.font = {}; // as if this run had not kept it
        world.Stop();
        state.ResumeTiming();
    }
    if (wrongAtlas)
        state.SkipWithError("the atlas did not come from where the case says");
    state.counters["glyphs"] = double(glyphs);
    state.SetLabel(atlas == Atlas::Rasterised ? "rasterised" : atlas == Atlas::Shipped ? "shipped atlas" : "cached atlas");
}
BENCHMARK(BM_LaunchToFirstFrame)->Arg(int(Atlas::Rasterised))->Arg(int(Atlas::Shipped))->Arg(int(Atlas::Cached))
    ->Unit(benchmark::kMillisecond)->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

} // namespace
