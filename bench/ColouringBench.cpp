// The colouring session on 2048x2048 pictures, in the whole colouring scene (picture board and
// screen), driven frame by frame on a manual clock with the platform fakes:
//   - a tap: DrawColor on one zone plus the next frame drawn (the board's touched rows
//     uploaded), beside a copy of those rows (the floor of updating the board);
//   - a frame with about 3,000 number labels in view, beside appending the same quads to a
//     draw list;
//   - opening the cached package until touch is enabled, by loading step and with its longest
//     frame, beside the raw unzips and decodes of the same package one after the other;
//   - the resident memory of a session after opening and after 200 taps.
// Each runs with the CPU NullRenderer (it records the frame; nothing is rasterised) and,
// when an offscreen GL context can be made, with GlRenderer. Tap and label frames are
// submitted only, the GPU drained outside the timing; opening and the memory run drain it at
// the end of every frame, as a buffer swap would, since frames stepped back to back would
// otherwise queue in the driver without end. On a software GL (llvmpipe) the driver's work
// runs on the main thread too, so GL figures there overstate a device's submission cost.

#include "tests/support/PictureFixture.h"
#include "tests/support/TestSettings.h"
#include "tests/support/ZoneMapGenerator.h"

#include "app/boot/AppComponents.h"
#include "app/colouring/ColouringScene.h"
#include "app/colouring/ColouringShaders.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawEffect.h"
#include "app/colouring/PaletteListView.h"
#include "app/boot/AppHost.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/FileRequest.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlWindow.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"
#include "tools/studio/Package.h"
#include "tools/studio/Picture.h"
#include "tools/studio/PictureFiles.h"

#include <SDL2/SDL_video.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <malloc.h>
#include <map>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;
using namespace Brimora::GamePlay;
using Module::GameMgr;
using Module::PlayerMgr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* Id = "pic";
constexpr int Side = 2048;
constexpr double FrameSeconds = 1.0 / 60.0;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Utility::DeploymentSettings Settings(const fs::path& root) { return TestSupport::TestSettings("file://" + (root / "server").string()); }

// ---- pictures ------------------------------------------------------------------------

struct Package {
    Studio::PictureFiles files;
    std::string thumbnail; // for the thumbnail cache; empty: none
    int tapX = 0, tapY = 0; // raster point of the zone a tap fills
    int tapUid = 0;
    const char* name = "";
};

Package FromGenerated(TestSupport::GeneratedPicture pic, int tapX, int tapY, const char* name) {
    Package p;
    p.tapX = tapX, p.tapY = tapY, p.name = name;
    p.files = TestSupport::EncodeFiles(pic);
    const int v = pic.zoneMap[(size_t(tapY) * size_t(pic.width) + size_t(tapX)) * 4 + 1] +
                  256 * pic.zoneMap[(size_t(tapY) * size_t(pic.width) + size_t(tapX)) * 4 + 2] +
                  65536 * pic.zoneMap[(size_t(tapY) * size_t(pic.width) + size_t(tapX)) * 4 + 3];
    p.tapUid = v / 3000;
    return p;
}

// About 3,000 zones in 30 colours holding one 200x200 zone at the centre.
Package SmallZonePicture() {
    constexpr int SmallUid = 5000;
    TestSupport::ZoneMapBuilder b(Side, Side);
    // 201 on a side: the outline takes the zone's top row and rightmost column.
    b.Voronoi(61, 50, 7).Rect(900, 900, 1101, 1101, SmallUid).Centre(SmallUid, 1000, 1000).Outline();
    return FromGenerated(b.Build(30), 1000, 1000, "200x200 zone");
}

// One zone covering about 89 % of the picture around 420 small discs of other zones.
Package BigZonePicture() {
    TestSupport::ZoneMapBuilder b(Side, Side, 1);
    std::mt19937 rng{uint32_t(Side)};
    for (int uid = 2; uid < 2 + 420; ++uid) {
        const int r = 14 + int(rng() % 10);
        b.Disc(int(rng() % uint32_t(Side)), int(rng() % uint32_t(Side)), r, uid);
    }
    b.Outline();
    int x = Side / 2, y = Side / 2;
    while (b.UidAt(x, y) != 1)
        ++x;
    return FromGenerated(b.Centre(1, x, y).Build(30), x, y, "89% zone");
}

// The camera of the label frame: centred on the picture, orthographic size 700, below the
// size at which the smallest labels show (800). On a 1080x1920 screen it sees the picture's
// middle 787x1400 pixels.
constexpr float LabelViewSize = 700;
constexpr int LabelColumns = 50, LabelRows = 60;

// LabelColumns x LabelRows cells of 15x23 pixels (14x22 inside their outline) inside that
// view, on one background zone: every label but the background's is on screen.
Package LabelPicture() {
    TestSupport::ZoneMapBuilder b(Side, Side, 1);
    const int x0 = Side / 2 - LabelColumns * 15 / 2, y0 = Side / 2 - LabelRows * 23 / 2;
    for (int j = 0; j < LabelRows; ++j)
        for (int i = 0; i < LabelColumns; ++i) {
            const int uid = 2 + j * LabelColumns + i, x = x0 + i * 15, y = y0 + j * 23;
            b.Rect(x, y, x + 15, y + 23, uid).Centre(uid, x + 7, y + 11);
        }
    b.Outline();
    TestSupport::GeneratedPicture pic = b.Build(30);
    for (DrawZone& z : pic.mark.zones)
        z.diameter = z.uid == 1 ? 400 : 14;
    return FromGenerated(std::move(pic), x0 + 5, y0 + 5, "3,000 labels");
}

// What the studio ships: a stained-glass picture, its colour picture JPEG.
Package StudioPicture() {
    Package p;
    auto picture = Studio::GeneratePicture({Studio::Style::StainedGlass, Side, 3, 0});
    p.files = Studio::EncodePicture(*picture);
    p.thumbnail = Studio::EncodeThumbnail(Studio::ToRgb(picture->lineArt));
    p.name = "studio picture";
    return p;
}

enum class Pic { SmallZone, BigZone, Labels, Studio };

const Package& PackageOf(Pic which) {
    static std::map<Pic, Package> made;
    auto it = made.find(which);
    if (it == made.end()) {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        Package p = which == Pic::SmallZone ? SmallZonePicture()
                    : which == Pic::BigZone ? BigZonePicture()
                    : which == Pic::Labels  ? LabelPicture()
                                            : StudioPicture();
        it = made.emplace(which, std::move(p)).first;
        // The generation's garbage goes back to the system before any session is measured.
        ::malloc_trim(0);
    }
    return it->second;
}

// ---- renderers -----------------------------------------------------------------------

enum class Backend { Cpu = 0, Gl = 1 };

// The window only provides the context; it is not a system of the runtimes below (it would
// size the screen to its own drawable).
struct Gpu {
    std::unique_ptr<Engine::SdlWindow> window;
    SDL_GLContext context = nullptr;
    std::string error;
    std::string name;
};

Gpu& SharedGpu() {
    static Gpu gpu = [] {
        Gpu g;
        // The window looks at the current renderer when it goes: that slot must outlive it.
        (void)Engine::Renderer::Current();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto w = Engine::SdlWindow::Create({"ColouringBench", 64, 64, false});
        if (!w) {
            g.error = w.ErrorMessage();
            return g;
        }
        g.window = std::move(w.Value());
        g.context = SDL_GL_GetCurrentContext();
        if (const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
            g.name = r;
        return g;
    }();
    // Another benchmark's window may have made its own context current since.
    if (gpu.window)
        SDL_GL_MakeCurrent(gpu.window->Handle(), gpu.context);
    return gpu;
}

std::string BackendLabel(Backend b) {
    return b == Backend::Gl ? "GlRenderer (" + SharedGpu().name + ")" : "cpu NullRenderer";
}

void DrainGpu(Backend b) {
    if (b == Backend::Gl)
        glFinish();
}

// ---- the session ---------------------------------------------------------------------

long KbOf(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}

double RssMb() { return double(KbOf("VmRSS")) / 1024; }
double HwmMb() { return double(KbOf("VmHWM")) / 1024; }
double MaxRssMb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;
}
// Starts VmHWM again from the current resident size (Linux 4.0 and later).
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A data directory with the package in its download cache, the app's platform fakes, a
// runtime on a manual clock with the app's scenes 0 (empty), 1 (the library, empty) and 2
// (the colouring scene), and the renderer asked for.
class World {
public:
    // present: GL only; drains the GPU at the end of every frame, as a buffer swap with one
    // frame in flight would, so that frames stepped back to back do not queue up without end.
    enum class Present { None, Drain };

    World(Backend backend, const Package& package, bool fillAnim, Present present = Present::None)
        : backend(backend), root(fs::temp_directory_path() / ("brimora-colourbench-" + std::to_string(::getpid()))) {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "assets");
        // The screen's templates and texts, and the labels' font, as the build packs them.
        const std::string shipped = FindAssetsDir("");
        for (const char* archive : {"pure.assetbundle", "roke.assetbundle"}) {
            std::error_code ec;
            fs::copy_file(shipped + "/" + archive, root / "assets" / archive, ec);
            if (ec) {
                error = std::string("no ") + archive + " beside the executable: build brimora_ui_assets and brimora_assets";
                return;
            }
        }
        if (!Engine::Text::DefaultFont())
            if (auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(shipped),
                                               Engine::Font::DefaultFaceFiles(shipped, Engine::FontStyle::Bold)))
                Engine::Text::SetDefaultFont(*font);
        if (!Engine::Text::DefaultFont()) {
            error = "no font for the labels";
            return;
        }

        if (backend == Backend::Gl) {
            Engine::GlSurface surface;
            if (present == Present::Drain)
                surface.present = [] { glFinish(); };
            auto gl = Engine::GlRenderer::Create(std::move(surface));
            if (!gl) {
                error = gl.ErrorMessage();
                return;
            }
            Engine::Renderer::Install(std::move(gl.Value()));
        } else {
            Engine::Renderer::Install(std::make_unique<Engine::NullRenderer>());
        }
        // As the app does at start.
        GamePlay::RegisterColouringShaders(Engine::Renderer::Current());
        GamePlay::WarmUpColouringShaders(Engine::Renderer::Current());
        Engine::Screen::Set(1080, 1920, 420);
        Engine::FileRequest::SetWaitOnPoll(false);

        runtime = std::make_unique<Engine::Runtime>(clock);
        runtime->RegisterScene(0, "Zero", [](Engine::Scene&) {});
        runtime->RegisterScene(SceneIndex::Library, "Library", [](Engine::Scene&) {});
        runtime->RegisterScene(SceneIndex::Colouring, "Colouring", [](Engine::Scene& s) { BuildColouringScene(s); });
        runtime->LoadScene(0);
        runtime->Step();

        Engine::Platform::SetPaths({(root / "data").string(), (root / "assets").string()});
        auto device = std::make_unique<Engine::FakeDeviceInfo>();
        fakeDevice = device.get();
        Engine::Platform::SetDevice(std::move(device));
        Engine::Platform::SetPrefs(std::make_unique<Engine::MemoryPreferenceStore>());
        Engine::Platform::SetGallery(std::make_unique<Engine::FakeGallery>());
        Engine::Platform::SetShare(std::make_unique<Engine::FakeShareSheet>());
        Engine::Platform::SetNotifications(std::make_unique<Engine::FakeLocalNotifications>());
        auto analytics = std::make_unique<Engine::FakeAnalytics>();
        analytics->initialized = true;
        fakeAnalytics = analytics.get();
        Engine::Platform::SetAnalytics(std::move(analytics));
        Utility::DefineUtility::SetSettings(Settings(root));
        Module::EventMgr::Instance()->Init();
        Module::LocaleMgr::Instance()->Init();
        RegisterComponents();
        Engine::EventSystem::Instance();
        Engine::UiRenderSystem::Instance();

        GameMgr* game = GameMgr::Instance();
        game->curLevel = Id;
        game->fillAnim = fillAnim;
        game->sound = false;
        game->vibration = false;
        PlayerMgr* player = PlayerMgr::Instance();
        player->archiveDir = game->GameProgressDir();
        player->LoadAllArchive();

        fs::create_directories(game->ZipCacheDir());
        auto written = Studio::WritePackage(game->ZipCacheDir(), Id, package.files, Settings(root));
        if (!written) {
            error = "cannot write the package: " + written.ErrorMessage();
            return;
        }
        if (!package.thumbnail.empty())
            Engine::WriteFileAtomic(game->ThumbnailCacheDir() + Id + ".jpg", package.thumbnail);
    }

    ~World() {
        runtime.reset();
        Engine::Platform::Reset();
        Engine::Renderer::Install(nullptr);
        fs::remove_all(root);
    }

    bool Ok() const { return error.empty(); }

    void Frame() {
        clock.Advance(FrameSeconds);
        runtime->Step();
        // The fakes record every query; a long run must not measure their logs.
        fakeDevice->queries.clear();
        fakeAnalytics->calls.clear();
    }

    // Back to back: each frame starts when the last one ends. Paced: each starts at the next
    // 1/60 s boundary after the last one ends, as a display's vsync lets the app's loop run,
    // so the workers' time between frames is what an opening really overlaps.
    enum class Pacing { BackToBack, Paced60 };

    // Loads the colouring scene and runs frames until the picture takes touch; the number of
    // frames, or -1 when the session gave up.
    int Open(Pacing pacing = Pacing::BackToBack) {
        runtime->LoadScene(SceneIndex::Colouring);
        int frames = 0;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FrameSeconds));
        auto vsync = Clock::now();
        longestFrameMs = 0;
        for (;;) {
            if (pacing == Pacing::Paced60 && frames > 0) {
                const auto now = Clock::now();
                while (vsync <= now)
                    vsync += period;
                std::this_thread::sleep_until(vsync);
            }
            const auto frameStart = Clock::now();
            Frame();
            longestFrameMs = std::max(longestFrameMs, MsSince(frameStart));
            ++frames;
            if (GameMgr::Instance()->loadDrawError == -1)
                return -1;
            if (!session)
                if (auto found = runtime->FindObjectsOfType<DrawCtrl>(); !found.empty())
                    session = found.front();
            if (session && session->isInited && session->TouchEnabled())
                return frames;
            if (frames > 100000)
                return -1;
        }
    }

    // Leaves the scene (nothing was coloured, so nothing is written).
    void Close() {
        runtime->LoadScene(0);
        Frame();
        Frame();
        session.Reset();
    }

    DrawCtrl* Session() const { return session.Get(); }

    Backend backend;
    fs::path root;
    Engine::ManualClock clock{Engine::DateTime(2024, 3, 3, 10, 0, 0)};
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Ref<DrawCtrl> session;
    double longestFrameMs = 0; // of the last Open: the frame a player sees freeze
    Engine::FakeDeviceInfo* fakeDevice = nullptr;
    Engine::FakeAnalytics* fakeAnalytics = nullptr;
    std::string error;
};

bool Prepare(benchmark::State& state, Backend backend) {
    if (backend == Backend::Gl && !SharedGpu().window) {
        state.SkipWithError(("no offscreen GL context: " + SharedGpu().error).c_str());
        return false;
    }
    return true;
}

bool OpenOrSkip(benchmark::State& state, World& w) {
    if (!w.Ok()) {
        state.SkipWithError(w.error.c_str());
        return false;
    }
    if (w.Open() < 0 || !w.Session()) {
        state.SkipWithError("the picture did not open");
        return false;
    }
    return true;
}

// Builds the world in `world` and opens the picture; false (the benchmark skipped) when either fails.
bool OpenWorld(benchmark::State& state, Backend backend, Pic pic, bool fillAnim, std::optional<World>& world) {
    if (!Prepare(state, backend))
        return false;
    world.emplace(backend, PackageOf(pic), fillAnim);
    return OpenOrSkip(state, *world);
}

// Selects a colour as the palette bar does, and lets its animations end.
void SelectPalette(World& w, int paletteId) {
    Module::EventMgr::Instance()->PostMessage(Module::Msg::PaletteSelect, nullptr, Module::OneEventArgs(paletteId));
    for (int i = 0; i < 90; ++i)
        w.Frame();
}

// The label InitNums gives a zone, for putting back one a tap took away.
void AddLabel(DrawCtrl& c, const DrawZone& zone) {
    Engine::Node* parent = zone.diameter > 70 ? c.numCntr1.Get() : zone.diameter > 20 ? c.numCntr2.Get() : c.numCntr3.Get();
    if (!c.numTmpl || !parent)
        return;
    auto clone = c.numTmpl->GetNode().Clone();
    clone->SetName(std::to_string(zone.uid));
    Engine::Node* label = parent->AddChild(std::move(clone));
    label->GetComponent<Engine::Text>()->SetText(std::to_string(zone.sketchId));
    auto& t = label->GetTransform();
    const float scale = float(zone.diameter) / 250.0f;
    t.localScale = {scale, scale, 1};
    t.SetLocalPosition({float(zone.centerX - c.texWidth / 2), float(c.texHeight / 2 - zone.centerY), 1});
    label->SetActive(true);
    c.numDict[zone.uid] = label;
}

void EndEffects(DrawCtrl& c) {
    if (!c.drawEffect)
        return;
    for (const auto& child : c.drawEffect->GetNode().Children())
        if (child->GetComponent<::DrawEffect>())
            Engine::Object::Destroy(child.get());
}

// Drops the files under dir from the page cache (written back first: only clean pages go)
// and gives the allocator's free memory back, so an opening reads the disk and faults in
// fresh rasters as the first one after a launch does.
void EmptyCaches(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    ::malloc_trim(0);
}

// ---- a tap ---------------------------------------------------------------------------

// A tap on the package's zone and the frame that shows it, each added to its sum; the timing
// is paused after them and the GPU drained. False when the tap filled nothing.
// Texture bytes the GL renderer has sent so far (none on the CPU).
uint64_t UploadedBytes() {
    const auto* gl = dynamic_cast<const Engine::GlRenderer*>(&Engine::Renderer::Current());
    return gl ? gl->UploadedBytes() : 0;
}

bool TimedTap(benchmark::State& state, World& w, const Package& pkg, double& fillMs, double& stepMs, double& uploaded) {
    const uint64_t before = UploadedBytes();
    const auto t0 = Clock::now();
    const bool ok = w.Session()->DrawColor(pkg.tapX, pkg.tapY, {540, 960});
    const auto t1 = Clock::now();
    w.Frame();
    const auto t2 = Clock::now();
    state.PauseTiming();
    DrainGpu(w.backend);
    fillMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    stepMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    uploaded += double(UploadedBytes() - before);
    return ok;
}

// Arguments: picture (0: 200x200 zone, 1: 89 % zone), fill animation (0 off, 1 on: the
// app's default on devices that are not low-end), backend.
void BM_TapToFrame(benchmark::State& state) {
    const Pic which = state.range(0) == 0 ? Pic::SmallZone : Pic::BigZone;
    const bool fillAnim = state.range(1) != 0;
    const auto backend = Backend(state.range(2));
    const Package& pkg = PackageOf(which);
    std::optional<World> opened;
    if (!OpenWorld(state, backend, which, fillAnim, opened))
        return;
    World& w = *opened;
    DrawCtrl& c = *w.Session();
    const DrawZone* zone = c.drawMarkData.GetZone(pkg.tapUid);
    if (!zone) {
        state.SkipWithError("no tap zone");
        return;
    }
    const DrawZone tapZone = *zone;
    SelectPalette(w, tapZone.sketchId);
    DrainGpu(backend);

    const std::vector<uint8_t> savedBuffer = c.drawEngine->fillPlane;
    const DrawProgress savedProg = c.drawProg;
    const auto savedPaletteProg = c.paletteProgDict;
    const int savedPaletteIdx = c.curPaletteIdx;
    const size_t rowBytes = size_t(c.texWidth);
    int firstRow = -1, lastRow = -1;
    size_t filled = 0;
    double fillMs = 0, stepMs = 0, uploaded = 0;
    std::vector<uint8_t> copyTarget;

    for (auto _ : state) {
        if (!TimedTap(state, w, pkg, fillMs, stepMs, uploaded) || c.curPaletteIdx != savedPaletteIdx) {
            state.SkipWithError("the tap did not fill the zone alone");
            break;
        }
        const auto& buffer = c.drawEngine->fillPlane;
        if (firstRow < 0) {
            for (size_t i = 0; i < buffer.size(); ++i)
                if (buffer[i] != savedBuffer[i]) {
                    const int row = int(i / rowBytes);
                    firstRow = firstRow < 0 ? row : std::min(firstRow, row);
                    lastRow = std::max(lastRow, row);
                    ++filled;
                }
            copyTarget.resize(size_t(lastRow - firstRow + 1) * rowBytes);
        }
        // Put back the picture as it was before the tap: plane, board rows, progress, label.
        const size_t first = size_t(firstRow) * rowBytes, count = size_t(lastRow - firstRow + 1) * rowBytes;
        std::copy_n(savedBuffer.data() + first, count, c.drawEngine->fillPlane.data() + first);
        c.drawBoard->ApplyRows(firstRow, lastRow - firstRow + 1); // the board shows the plane
        c.drawProg = savedProg;
        c.paletteProgDict = savedPaletteProg;
        if (c.paletteListView)
            c.paletteListView->UpdateProgress(c.curPaletteIdx, savedPaletteProg.at(tapZone.sketchId));
        if (!c.numDict.contains(tapZone.uid))
            AddLabel(c, tapZone);
        EndEffects(c);
        c.timer = Utility::DefineUtility::SaveInterval; // the 60-second save stays out of the figures
        w.Frame(); // uploads the restored rows, ends the effect
        DrainGpu(backend);
        state.ResumeTiming();
    }
    if (firstRow < 0)
        return;
    // The floor: copying the touched rows once, as the board update must at least do.
    std::vector<double> copies;
    for (int i = 0; i < 15; ++i) {
        const auto t = Clock::now();
        std::memcpy(copyTarget.data(), savedBuffer.data() + size_t(firstRow) * rowBytes, copyTarget.size());
        benchmark::DoNotOptimize(copyTarget.data());
        copies.push_back(MsSince(t));
    }
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fillMs / n;
    state.counters["frame_ms"] = stepMs / n;
    state.counters["upload_MB/tap"] = uploaded / n / 1e6;
    state.counters["rows"] = lastRow - firstRow + 1;
    state.counters["px"] = double(filled);
    state.counters["rowcopy_ms"] = Median(copies);
    state.SetLabel(std::string(pkg.name) + (fillAnim ? ", fill anim on, " : ", fill anim off, ") + BackendLabel(backend));
}
BENCHMARK(BM_TapToFrame)
    ->ArgNames({"zone", "anim", "gl"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The first tap after opening: each iteration leaves the picture, empties the caches, opens
// it again, selects the zone's colour and times the first tap plus the frame that shows it,
// fill animation on. Nothing the fill engine or the effect keeps between taps exists yet.
// Arguments: picture (0: 200x200 zone, 1: 89 % zone), backend.
void BM_FirstTapOfSession(benchmark::State& state) {
    const Pic which = state.range(0) == 0 ? Pic::SmallZone : Pic::BigZone;
    const auto backend = Backend(state.range(1));
    const Package& pkg = PackageOf(which);
    std::optional<World> opened;
    if (!OpenWorld(state, backend, which, true, opened))
        return;
    World& w = *opened;
    double fillMs = 0, stepMs = 0, uploaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Close();
        EmptyCaches(w.root);
        if (w.Open() < 0 || !w.Session()) {
            state.SkipWithError("the picture did not open");
            break;
        }
        DrawCtrl& c = *w.Session();
        const DrawZone* zone = c.drawMarkData.GetZone(pkg.tapUid);
        if (!zone) {
            state.SkipWithError("no tap zone");
            break;
        }
        SelectPalette(w, zone->sketchId);
        c.timer = Utility::DefineUtility::SaveInterval;
        DrainGpu(backend);
        // The frames above ran back to back; a player's first tap comes later than this after
        // the picture appears, and the session's workers go on meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
        if (!TimedTap(state, w, pkg, fillMs, stepMs, uploaded)) {
            state.SkipWithError("the tap did not fill the zone");
            break;
        }
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["fill_ms"] = fillMs / n;
    state.counters["frame_ms"] = stepMs / n;
    state.counters["upload_MB/tap"] = uploaded / n / 1e6;
    state.SetLabel(std::string(pkg.name) + ", first tap of a session, fill anim on, " + BackendLabel(backend));
}
BENCHMARK(BM_FirstTapOfSession)
    ->ArgNames({"zone", "gl"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// ---- replay --------------------------------------------------------------------------

// Frames of the replay of the finished 3,000-zone picture at 60 Hz, each one a zone step or
// two, the board's upload included (GL: submitted, the GPU drained outside the timing),
// beside an idle frame of the same session once the replay is over.
void BM_ReplayFrame(benchmark::State& state) {
    const auto backend = Backend(state.range(0));
    std::optional<World> opened;
    if (!OpenWorld(state, backend, Pic::SmallZone, true, opened))
        return;
    World& w = *opened;
    DrawCtrl& c = *w.Session();
    c.drawProg.finishZones.clear();
    for (const DrawZone& z : c.drawMarkData.zones)
        c.drawProg.finishZones.push_back(z.uid);
    c.timer = Utility::DefineUtility::SaveInterval;
    c.Replay();
    w.Frame();
    DrainGpu(backend);
    for (auto _ : state) {
        if (!c.IsReplaying()) {
            state.SkipWithError("the replay ended before the measured frames");
            break;
        }
        w.Frame();
        state.PauseTiming();
        DrainGpu(backend);
        c.timer = Utility::DefineUtility::SaveInterval;
        state.ResumeTiming();
    }
    std::vector<double> idle;
    c.StopAllCoroutines();
    for (int i = 0; i < 30; ++i) {
        const auto t = Clock::now();
        w.Frame();
        idle.push_back(MsSince(t));
        DrainGpu(backend);
    }
    state.counters["idle_frame_ms"] = Median(idle);
    state.counters["zones"] = double(c.drawProg.finishZones.size());
    state.SetLabel("3,000-zone picture, " + BackendLabel(backend));
}
BENCHMARK(BM_ReplayFrame)->ArgName("gl")->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

// ---- a frame with 3,000 labels in view -----------------------------------------------

void BM_LabelFrame(benchmark::State& state) {
    const auto backend = Backend(state.range(0));
    std::optional<World> opened;
    if (!OpenWorld(state, backend, Pic::Labels, false, opened))
        return;
    World& w = *opened;
    DrawCtrl& c = *w.Session();
    c.mainCamera->GetNode().GetTransform().SetLocalPosition({0, 0, -100});
    c.mainCamera->orthographicSize = LabelViewSize;
    for (int i = 0; i < 30; ++i)
        w.Frame();
    DrainGpu(backend);
    const Engine::Vec3 eye = c.mainCamera->GetNode().GetTransform().Position();
    const float halfH = c.mainCamera->orthographicSize;
    const float halfW = halfH * float(Engine::Screen::Width()) / float(Engine::Screen::Height());
    int inView = 0;
    for (const auto& [uid, label] : c.numDict)
        if (label && label->ActiveInHierarchy()) {
            const Engine::Vec3 p = label->GetTransform().Position();
            inView += std::abs(p.x - eye.x) <= halfW && std::abs(p.y - eye.y) <= halfH;
        }
    c.timer = 1e9f; // no save in the middle

    for (auto _ : state) {
        w.Frame();
        state.PauseTiming();
        DrainGpu(backend);
        state.ResumeTiming();
    }
    // The floor: the frame's quads appended to a draw list from precomputed corners.
    const size_t quads = Engine::UiRenderSystem::Instance().LastList().Vertices().size() / 4;
    Engine::DrawList list;
    const Engine::Vec2 corners[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const Engine::Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<double> floors;
    for (int r = 0; r < 21; ++r) {
        const auto t = Clock::now();
        list.Clear();
        for (size_t i = 0; i < quads; ++i)
            list.AddQuad(corners, uvs, {255, 255, 255, 255}, nullptr);
        benchmark::DoNotOptimize(list.Vertices().data());
        floors.push_back(MsSince(t));
    }
    state.counters["labels_in_view"] = inView;
    state.counters["labels"] = double(c.numDict.size());
    state.counters["quads"] = double(quads);
    state.counters["append_floor_ms"] = Median(floors);
    state.SetLabel(BackendLabel(backend));
}
BENCHMARK(BM_LabelFrame)->ArgName("gl")->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);

// ---- opening -------------------------------------------------------------------------

// The raw parts of opening the package: both unzips, then the reads and decodes of the three
// images, one after the other (median of a few runs each).
struct RawParts {
    double unzipOuter = 0, unzipInner = 0, decodeColour = 0, decodeZone = 0, decodeLineArt = 0;
    double Sum() const { return unzipOuter + unzipInner + decodeColour + decodeZone + decodeLineArt; }
};

RawParts MeasureRawParts(const Package& pkg) {
    const fs::path dir = fs::temp_directory_path() / ("brimora-colourbench-raw-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto settings = Settings(dir);
    const std::string outer = *Studio::WritePackage(dir.string(), Id, pkg.files, settings);
    const std::string out = (dir / "open").string();
    std::vector<double> parts[5];
    Engine::DecodedImage image;
    for (int r = 0; r < 5; ++r) {
        auto t = Clock::now();
        Engine::Zip::ExtractAll(outer, out, settings.OutterPw);
        parts[0].push_back(MsSince(t));
        t = Clock::now();
        Engine::Zip::ExtractAll(out + "/" + LevelPackage::InnerName(Id), out, settings.InnerPw);
        parts[1].push_back(MsSince(t));
        const std::string pictureDir = out + "/" + Id + "/";
        const std::string names[] = {LevelPackage::ColorName(Id), LevelPackage::ZoneName(Id), LevelPackage::GreyName(Id)};
        for (int i = 0; i < 3; ++i) {
            t = Clock::now();
            auto bytes = Engine::ReadWholeFile(pictureDir + names[i]);
            if (bytes)
                (void)Engine::DecodeImageInto(*bytes, image);
            parts[2 + i].push_back(MsSince(t));
        }
        fs::remove_all(out);
    }
    fs::remove_all(dir);
    return {Median(parts[0]), Median(parts[1]), Median(parts[2]), Median(parts[3]), Median(parts[4])};
}

// Arguments: picture (0: the studio picture, 1: the 3,000-zone picture), pacing (0: frames
// back to back, 1: paced at 60 Hz), caches (0: warm, 1: emptied before each opening),
// backend.
void BM_OpenCachedPicture(benchmark::State& state) {
    const Package& pkg = PackageOf(state.range(0) == 0 ? Pic::Studio : Pic::SmallZone);
    const auto pacing = state.range(1) != 0 ? World::Pacing::Paced60 : World::Pacing::BackToBack;
    const bool cold = state.range(2) != 0;
    const auto backend = Backend(state.range(3));
    if (!Prepare(state, backend))
        return;
    World w(backend, pkg, true, World::Present::Drain);
    if (!w.Ok()) {
        state.SkipWithError(w.error.c_str());
        return;
    }
    // A first opening warms the file cache as the baseline's first run does.
    if (w.Open() < 0) {
        state.SkipWithError("the picture did not open");
        return;
    }
    const RawParts raw = MeasureRawParts(pkg);
    std::map<std::string, double> steps;
    std::vector<std::string> order;
    double wallMs = 0, frames = 0, longestFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Close();
        DrainGpu(backend);
        if (cold)
            EmptyCaches(w.root);
        state.ResumeTiming();
        const auto t = Clock::now();
        const int n = w.Open(pacing);
        const double ms = MsSince(t);
        state.PauseTiming();
        if (n < 0) {
            state.SkipWithError("the picture did not open");
            break;
        }
        wallMs += ms;
        frames += n;
        longestFrame = std::max(longestFrame, w.longestFrameMs);
        for (const auto& [step, stepMs] : w.Session()->loadTimes) {
            if (!steps.contains(step))
                order.emplace_back(step);
            steps[step] += stepMs;
        }
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    double stepSum = 0;
    for (const std::string& step : order) {
        std::string name = step;
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name + "_ms"] = steps[step] / iterations;
        stepSum += steps[step] / iterations;
    }
    state.counters["scene_ms"] = wallMs / iterations - stepSum; // building the scene, frames before the first step
    state.counters["frames"] = frames / iterations;
    state.counters["longest_frame_ms"] = longestFrame;
    state.counters["raw_unzip_ms"] = raw.unzipOuter + raw.unzipInner;
    state.counters["raw_decode_ms"] = raw.decodeColour + raw.decodeZone + raw.decodeLineArt;
    state.counters["raw_sum_ms"] = raw.Sum();
    state.counters["x_raw_sum"] = wallMs / iterations / raw.Sum();
    state.SetLabel(std::string(state.range(0) == 0 ? pkg.name : "3,000-zone picture") + (pacing == World::Pacing::Paced60 ? ", paced 60 Hz, " : ", back to back, ") +
                   (cold ? "caches emptied, " : "warm, ") + BackendLabel(backend));
}
BENCHMARK(BM_OpenCachedPicture)
    ->ArgNames({"pic", "paced", "cold", "gl"})
    ->Args({0, 0, 0, 0})
    ->Args({0, 1, 0, 0})
    ->Args({0, 1, 1, 0})
    ->Args({1, 1, 0, 0})
    ->Args({1, 1, 1, 0})
    ->Args({0, 0, 0, 1})
    ->Args({0, 1, 0, 1})
    ->Args({0, 1, 1, 1})
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The raw parts alone, for their own spread.
void BM_OpenBaselineRawParts(benchmark::State& state) {
    const Package& pkg = PackageOf(Pic::Studio);
    RawParts raw;
    for (auto _ : state)
        raw = MeasureRawParts(pkg);
    state.counters["unzip_outer_ms"] = raw.unzipOuter;
    state.counters["unzip_inner_ms"] = raw.unzipInner;
    state.counters["decode_colour_ms"] = raw.decodeColour;
    state.counters["decode_zone_ms"] = raw.decodeZone;
    state.counters["decode_line_art_ms"] = raw.decodeLineArt;
    state.counters["sum_ms"] = raw.Sum();
    state.counters["files_kb"] =
        double(pkg.files.colour.size() + pkg.files.zoneMap.size() + pkg.files.lineArt.size() + pkg.files.mark.size()) / 1024;
}
BENCHMARK(BM_OpenBaselineRawParts)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both unzips of the studio package into files (each written whole and flushed to disk), its
// entries enciphered with ZipCrypto as shipped (our table-driven reader) or with AES-256
// (argument 1, read through libzip): what changing the studio's cipher would save. The app
// reads either without a change; the session itself unpacks into memory (OpenPictureBench).
void BM_UnzipPackageByCipher(benchmark::State& state) {
    const auto cipher = state.range(0) == 0 ? Engine::Zip::Encryption::ZipCrypto : Engine::Zip::Encryption::Aes256;
    const Package& pkg = PackageOf(Pic::Studio);
    const fs::path dir = fs::temp_directory_path() / ("brimora-colourbench-zip-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto settings = Settings(dir);
    const std::string folder = std::string(Id) + "/";
    const std::string inner = (dir / LevelPackage::InnerName(Id)).string();
    const std::string outer = (dir / LevelPackage::OuterName(Id)).string();
    const std::vector<Engine::Zip::Entry> innerEntries = {{folder, {}},
                                                          {folder + LevelPackage::ColorName(Id), pkg.files.colour},
                                                          {folder + LevelPackage::ZoneName(Id), pkg.files.zoneMap},
                                                          {folder + LevelPackage::GreyName(Id), pkg.files.lineArt},
                                                          {folder + LevelPackage::MarkName(Id), pkg.files.mark}};
    bool written = Engine::Zip::Write(inner, innerEntries, settings.InnerPw, cipher);
    if (written) {
        const std::vector<Engine::Zip::Entry> outerEntries = {
            {LevelPackage::InnerName(Id), Engine::ReadWholeFile(inner).value_or("")}};
        written = Engine::Zip::Write(outer, outerEntries, settings.OutterPw, cipher);
    }
    if (!written) {
        state.SkipWithError("libzip cannot write this cipher here");
        fs::remove_all(dir);
        return;
    }
    const std::string out = (dir / "out").string();
    for (auto _ : state) {
        const auto a = Engine::Zip::ExtractAll(outer, out, settings.OutterPw);
        const auto b = Engine::Zip::ExtractAll(out + "/" + LevelPackage::InnerName(Id), out, settings.InnerPw);
        state.PauseTiming();
        if (a.extracted != 1 || b.extracted != 5) {
            state.SkipWithError("the package did not unpack");
            break;
        }
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["package_kb"] = double(fs::file_size(outer)) / 1024;
    state.SetLabel(state.range(0) == 0 ? "ZipCrypto (as shipped)" : "AES-256");
    fs::remove_all(dir);
}
BENCHMARK(BM_UnzipPackageByCipher)->ArgName("aes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The inner unzip of the studio package three ways, ZipCrypto as shipped: extracted to files
// (written, flushed), each entry read into memory one after the other, and each entry read
// into memory on its own thread, as the session reads them.
// Argument: 0 files, 1 memory in turn, 2 memory, a thread per entry.
void BM_UnzipInnerEntries(benchmark::State& state) {
    const Package& pkg = PackageOf(Pic::Studio);
    const fs::path dir = fs::temp_directory_path() / ("brimora-colourbench-inner-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto settings = Settings(dir);
    const std::string outer = *Studio::WritePackage(dir.string(), Id, pkg.files, settings);
    const std::string out = (dir / "out").string();
    Engine::Zip::ExtractAll(outer, out, settings.OutterPw);
    const std::string inner = out + "/" + LevelPackage::InnerName(Id);
    const std::string folder = std::string(Id) + "/";
    const std::string names[] = {folder + LevelPackage::ColorName(Id), folder + LevelPackage::ZoneName(Id),
                                 folder + LevelPackage::GreyName(Id), folder + LevelPackage::MarkName(Id)};
    const std::string target = (dir / "files").string();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        if (state.range(0) == 0) {
            bytes = size_t(Engine::Zip::ExtractAll(inner, target, settings.InnerPw).extracted);
            state.PauseTiming();
            fs::remove_all(target);
            state.ResumeTiming();
        } else if (state.range(0) == 1) {
            for (const std::string& name : names)
                bytes += Engine::Zip::ReadEntry(inner, name, settings.InnerPw).value_or("").size();
        } else {
            std::vector<std::thread> workers;
            size_t got[4] = {};
            for (size_t i = 0; i < 4; ++i)
                workers.emplace_back([&, i] { got[i] = Engine::Zip::ReadEntry(inner, names[i], settings.InnerPw).value_or("").size(); });
            for (auto& t : workers)
                t.join();
            for (size_t n : got)
                bytes += n;
        }
    }
    if (bytes == 0)
        state.SkipWithError("the inner package did not read");
    state.SetLabel(state.range(0) == 0 ? "to files" : state.range(0) == 1 ? "to memory, in turn" : "to memory, a thread per entry");
    fs::remove_all(dir);
}
BENCHMARK(BM_UnzipInnerEntries)->ArgName("way")->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- memory --------------------------------------------------------------------------

// One session: opened, then 200 taps.
void RunSession(benchmark::State& state, Backend backend, const Package& pkg, double before) {
    World w(backend, pkg, true, World::Present::Drain);
    if (!OpenOrSkip(state, w))
        return;
    DrawCtrl& c = *w.Session();
    for (int i = 0; i < 60; ++i)
        w.Frame();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_open_mb"] = RssMb();
    state.counters["peak_open_mb"] = HwmMb();
    state.counters["maxrss_open_mb"] = MaxRssMb();
    state.counters["zones"] = double(c.drawMarkData.ZoneCount());
    auto tap = [&] {
        for (int guard = 0; guard < 600 && !c.TouchEnabled(); ++guard)
            w.Frame();
        if (c.curPaletteIdx < 0 || c.curPaletteIdx >= int(c.curPalettes.size()))
            return false;
        const auto* zones = c.drawMarkData.GetPaletteZones(c.curPalettes[size_t(c.curPaletteIdx)]);
        if (!zones)
            return false;
        for (int uid : *zones)
            if (!c.drawProg.IsFinish(uid)) {
                auto [x, y] = c.drawMarkData.GetZonePoint(uid, c.texHeight);
                if (!c.DrawColor(x, y, {540, 960}))
                    continue;
                for (int f = 0; f < 6; ++f)
                    w.Frame();
                return true;
            }
        return false;
    };
    auto settle = [&] {
        for (int f = 0; f < 120; ++f)
            w.Frame();
        ::malloc_trim(0);
    };
    int taps = 0;
    for (; taps < 50 && tap(); ++taps) {
    }
    settle();
    const double at50 = RssMb();
    for (; taps < 200 && tap(); ++taps) {
    }
    settle();
    state.counters["taps"] = taps;
    state.counters["rss_taps_mb"] = RssMb();
    state.counters["peak_taps_mb"] = HwmMb();
    state.counters["maxrss_taps_mb"] = MaxRssMb();
    state.counters["growth_per_tap_kb"] = (RssMb() - at50) * 1024 / std::max(1, taps - 50);
    state.SetLabel(BackendLabel(backend));
}

// Resident memory of a session on the studio picture. VmHWM is restarted before the session
// (the picture's generation and earlier benchmarks stay out); ru_maxrss is the process's own
// peak since it started. Taps go zone by zone through the selected colour, six frames apart,
// the fill animation on as the app's default. rss_closed_mb is what stays once the session is
// gone. Run it alone and without repetitions for a clean rss_before_mb: with glibc's dynamic
// mmap threshold, a picture-sized buffer freed by one session sends the next ones to the heap,
// which keeps their pages after they are freed.
void BM_SessionMemory(benchmark::State& state) {
    const auto backend = Backend(state.range(0));
    if (!Prepare(state, backend))
        return;
    const Package& pkg = PackageOf(Pic::Studio);
    for (auto _ : state) {
        ::malloc_trim(0);
        ResetPeakRss();
        const double before = RssMb();
        RunSession(state, backend, pkg, before);
        ::malloc_trim(0);
        state.counters["rss_closed_mb"] = RssMb();
    }
}
BENCHMARK(BM_SessionMemory)->ArgName("gl")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
