// App start to Home's first complete frame, headless, on a warm data directory (the
// catalogue and the thumbnails of an earlier run on disk), with 50 categories of 200
// pictures and with the catalogue the build ships. "Complete" is the first frame after which
// Home is shown and every picture cell in it shows its thumbnail. Each run is a fresh
// runtime, as a fresh process would be. The baseline is the same start stopped at
// PlayerMgr::IsInited, before the library exists.
// Frames are run back to back; the "paced_ms" counter is what the frames would take at
// least in a window that waits for 60 Hz.

#include "app/boot/AppComponents.h"
#include "app/boot/AppHost.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/library/HomePanel.h"
#include "app/library/PictureCell.h"
#include "engine/assets/FileRequest.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Screen.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;
using namespace Brimora::Module;

namespace {

constexpr int Categories = 50;
constexpr int PerCategory = 200;
constexpr int Latest = 60;

// The factor 1000 leaves each category its own range, so ids stay unique while PerCategory is at
// most 1000: Id(3, 7) is "p3007" and Id(0, 7) is "p7".
std::string Id(int c, int p) { return "p" + std::to_string(c * 1000 + p); }

// A 400 x 400 thumbnail like the studio's: line art on white, JPEG.
std::string Thumbnail() {
    // Filling with 255 gives opaque white. The loop below darkens only the three colour bytes of a
    // pixel, so alpha stays 255.
    std::vector<uint8_t> rgba(400 * 400 * 4, 255);
    // Three patterns overlap: rings around the top left corner, 3 pixel columns every 50 and 3
    // pixel rows every 70. Pixel (100, 10) is dark because 100 % 50 is 0.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if ((x * x + y * y) % 997 < 40 || x % 50 < 3 || y % 70 < 3)
                for (int k = 0; k < 3; ++k)
                    rgba[(size_t(y) * 400 + size_t(x)) * 4 + size_t(k)] = 30;
    return Engine::EncodeJpeg(rgba.data(), 400, 400, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 85);
}

enum class Catalogue { Synthetic, Shipped };

struct LibraryWorld {
    fs::path root = fs::temp_directory_path() / ("brimora-librarybench-" + std::to_string(::getpid()));
    // Declared before the runtime, which is built on a reference to it, so that it is destroyed
    // after the runtime.
    std::unique_ptr<Engine::ManualClock> clock;
    std::unique_ptr<Engine::Runtime> runtime;

    Engine::ScreenMetrics screen;
    std::string error; // why the world could not be set up

    LibraryWorld(Engine::ScreenMetrics metrics, Catalogue catalogue) : screen(metrics) {
        fs::remove_all(root);
        const std::string built = FindAssetsDir("");
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        if (catalogue == Catalogue::Synthetic) {
            WriteSynthetic(built);
        } else if (!UseShipped(built)) {
            return;
        }
        static const auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(built),
                                                    Engine::Font::DefaultFaceFiles(built, Engine::FontStyle::Bold));
        if (font)
            Engine::Text::SetDefaultFont(*font);
        Engine::Screen::Set(screen.width, screen.height, screen.dpi);
        Engine::FileRequest::SetWaitOnPoll(true); // as the headless app runs
        Start(); // the first start makes the data directory warm
        if (Run([] { return HomeComplete(); }) >= FrameCap)
            error = "the first start never completed Home";
    }

    // The build's own catalogue: its shipped archives, and its server tree where the settings
    // beside them point.
    bool UseShipped(const std::string& built) {
        auto settings = Utility::DefineUtility::LoadSettings(built);
        if (built.empty() || !settings) {
            error = "no built assets with their settings beside the benchmark";
            return false;
        }
        fs::create_directories(root / "assets");
        for (const char* archive : {"kon.assetbundle", "pure.assetbundle", "roke.assetbundle"})
            fs::copy_file(fs::path(built) / archive, root / "assets" / archive);
        Utility::DefineUtility::SetSettings(*settings);
        return true;
    }

    void WriteSynthetic(const std::string& built) {
        std::vector<Engine::Zip::Entry> shipped;
        std::string ka = R"({"data":[)";
        for (int c = 0; c < Categories; ++c) {
            const std::string id = "cat" + std::to_string(c);
            ka += (c ? "," : "") + std::string(R"({"n":")") + id + "\"}";
            std::string list = R"({"cid":")" + id + R"(","data":[)";
            for (int p = 0; p < PerCategory; ++p)
                list += (p ? "," : "") + std::string(R"({"n":")") + Id(c, p) + R"(","b":0,"u":)" + std::to_string(p % 30) + "}";
            list += "]}";
            shipped.push_back({id + ".json", list});
            Engine::WriteFileAtomic((root / "server/config/lc" / (id + ".dat")).string(), list);
        }
        ka += "]}";
        std::string latest = R"({"cid":"latest","data":[)";
        const std::string thumbnail = Thumbnail();
        for (int i = 0; i < Latest; ++i) {
            const std::string id = Id(i % Categories, i / Categories);
            latest += (i ? "," : "") + std::string(R"({"n":")") + id + R"(","b":0,"u":0})";
            Engine::WriteFileAtomic((root / "server/levels" / id / (id + ".jpg")).string(), thumbnail);
        }
        latest += "]}";
        shipped.push_back({"latest.json", latest});
        Engine::WriteFileAtomic((root / "server/config/lc/latest.dat").string(), latest);
        shipped.push_back({"ka.json", ka});
        shipped.push_back({"ga.json", R"({"nc":[{"h":9,"m":0,"t":"T","b":"B"}]})"});
        shipped.push_back({"da.json", R"({"sd":"01/01/2024","data":[{"n":"p1"},{"n":"p2"}]})"});
        shipped.push_back({"pa.json", R"({"data":[{"n":"mandala","t":1},{"n":"flowers","t":1},{"n":"vehicles","t":1},{"n":"animals","t":0}]})"});
        shipped.push_back({"ta.json", R"({"data":[{"n":"top_birds","t":2,"p":"cat1"},{"n":"top_ocean","t":2,"p":"cat2"}]})"});
        fs::create_directories(root / "assets");
        Engine::Zip::Write((root / "assets/kon.assetbundle").string(), shipped);
        for (const char* archive : {"pure.assetbundle", "roke.assetbundle"})
            fs::copy_file(fs::path(built) / archive, root / "assets" / archive);
        Engine::WriteFileAtomic((root / "server/config/gc/gc.dat").string(), R"({"nc":[]})");
        Engine::WriteFileAtomic((root / "server/config/cc/cc.dat").string(), ka);
        Engine::WriteFileAtomic((root / "server/config/cc/cc.ck").string(), *Utility::IOUtility::MD5(ka));

        Utility::DeploymentSettings s;
        s.PDFUrl = "file://" + (root / "server/levels/").string();
        s.CfgUrl = "file://" + (root / "server/config").string();
        s.RecordKey = "ABCDEFGH12345678";
        Utility::DefineUtility::SetSettings(s);
    }
    ~LibraryWorld() {
        runtime.reset();
        Engine::Platform::Reset();
        fs::remove_all(root);
    }

    // What a process start sets up before its first frame.
    void Start() {
        runtime.reset();
        Engine::Platform::Reset();
        Engine::Platform::SetPaths({(root / "data").string(), (root / "assets").string()});
        auto device = std::make_unique<Engine::FakeDeviceInfo>();
        device->screen = screen;
        Engine::Platform::SetDevice(std::move(device));
        Engine::Platform::SetPrefs(std::make_unique<Engine::MemoryPreferenceStore>());
        Engine::Platform::SetNotifications(std::make_unique<Engine::FakeLocalNotifications>());
        clock = std::make_unique<Engine::ManualClock>(Engine::DateTime(2024, 3, 3, 10, 0, 0));
        runtime = std::make_unique<Engine::Runtime>(*clock);
        Engine::EventSystem::Instance();
        Engine::UiRenderSystem::Instance();
        RegisterComponents(); // the templates name them: without them Home is empty frames
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneIndex::Boot);
    }

    static constexpr int FrameCap = 100'000;
    // Frames until done; FrameCap when it never was.
    int Run(const std::function<bool()>& done) {
        int frames = 0;
        do {
            clock->Advance(1.0 / 60);
            runtime->Step();
            ++frames;
        } while (!done() && frames < FrameCap);
        return frames;
    }

    static bool HomeComplete() {
        ImageMgr* images = ImageMgr::Instance();
        Engine::Runtime& rt = Engine::Runtime::Get();
        Engine::Scene* scene = rt.ActiveScene();
        if (!scene || scene->Index() != SceneIndex::Library || rt.FindObjectsOfType<Album::HomePanel>().empty() || !images ||
            images->texturePool.empty() || !images->runningTaskList.empty() || !images->waitingTaskList.empty())
            return false;
        // A cell still in its request delay has asked for nothing yet.
        for (const Album::PictureCell* cell : rt.FindObjectsOfType<Album::PictureCell>())
            if (cell->GetNode().ActiveInHierarchy() && !cell->Id().empty() && !cell->Loaded())
                return false;
        return true;
    }
};

void Measure(benchmark::State& state, const std::function<bool()>& done, DeviceProfile device = DeviceProfile::Phone,
             Catalogue catalogue = Catalogue::Synthetic) {
    Engine::LogCapture log; // errors and warnings end the run: a figure of a broken start is no figure
    LibraryWorld world(ScreenFor(device), catalogue);
    if (!world.error.empty() || !log.Lines().empty()) {
        state.SkipWithError((world.error.empty() ? "the first start logged: " + log.Lines()[0].text : world.error).c_str());
        return;
    }
    int frames = 0;
    size_t thumbnails = 0;
    for (auto _ : state) {
        world.Start();
        frames = world.Run(done);
        state.PauseTiming();
        if (frames >= LibraryWorld::FrameCap || !log.Lines().empty()) {
            state.SkipWithError(frames >= LibraryWorld::FrameCap ? "the start never got there"
                                                                  : ("the start logged: " + log.Lines()[0].text).c_str());
            break;
        }
        thumbnails = ImageMgr::Instance()->texturePool.size();
        world.runtime.reset(); // a process would exit here
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["paced_ms"] = frames * 1000.0 / 60;
    state.counters["thumbnails"] = double(thumbnails);
}

void BM_StartToPlayerDataReady(benchmark::State& state) {
    Measure(state, [] {
        // A null manager counts as not ready, so the frames go on until it exists and reports that
        // it is initialised.
        PlayerMgr* p = PlayerMgr::Instance();
        return p && p->IsInited();
    });
}
// Wall time is used because CPU time of the main thread would leave out waiting and work done on
// other threads.
BENCHMARK(BM_StartToPlayerDataReady)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToHomeFirstCompleteFrame(benchmark::State& state) { Measure(state, [] { return LibraryWorld::HomeComplete(); }); }
BENCHMARK(BM_StartToHomeFirstCompleteFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tablet shows three pictures a row and more rows: more thumbnails before Home is complete.
void BM_StartToHomeFirstCompleteFrameTablet(benchmark::State& state) {
    // The profile sets the screen for the warming start as well, so the thumbnails already on disk
    // are those this layout asks for.
    Measure(state, [] { return LibraryWorld::HomeComplete(); }, DeviceProfile::Tablet);
}
BENCHMARK(BM_StartToHomeFirstCompleteFrameTablet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The catalogue this build ships and serves, pictures, banners and thumbnails as they are.
void BM_StartToHomeFirstCompleteFrameShippedCatalogue(benchmark::State& state) {
    Measure(state, [] { return LibraryWorld::HomeComplete(); }, DeviceProfile::Phone, Catalogue::Shipped);
}
BENCHMARK(BM_StartToHomeFirstCompleteFrameShippedCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
