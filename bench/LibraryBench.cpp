// The library as a user meets it, headless with the CPU renderer and the real scenes, paced
// at 60 Hz of wall time so that thumbnail loads and decodes get the time they would get:
//
// - a gallery page of 400 pictures (and one of 60, about the size of the catalogue's
//   categories: its largest has 78) flung from top to bottom at full speed (24,000 units a
//   second, a screen and a half per frame), the main thread's CPU time per frame (median,
//   worst; the worst frame's wall time beside it), heap
//   allocations on the main thread per frame once warm, and the most thumbnail loads seen in
//   flight; the same gallery at rest is the baseline;
// - the favourites tab of the works panel holding 400 pictures flung the same way (its rows are
//   rebuilt from the player's own list and its cells are the works cells), beside the gallery;
// - the return from the colouring scene to a gallery page restored at its row with its level
//   list dialog open, from the scene load to the first complete frame (panel, page and
//   dialog laid out at their offsets and drawn), and until every picture in view has its
//   thumbnail; the return to a Home with nothing to restore is the baseline.
//
// Allocations are counted by wrapping malloc (the program's operator new, replaced in
// ScrollBench.cpp, allocates through it, and so do the C libraries), only on the main thread
// and only inside frames. Sanitizer builds keep their own malloc and count nothing.

#include "app/boot/AppComponents.h"
#include "app/boot/AppHost.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/library/PictureCell.h"
#include "app/library/GalleryPanel.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "app/library/WorksPanel.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"
#include "support/TestSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
thread_local bool countAllocations = false;
long long mallocCalls = 0;
} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIMORA_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRIMORA_BENCH_SANITIZED 1
#endif

#ifndef BRIMORA_BENCH_SANITIZED
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) noexcept {
    if (countAllocations)
        ++mallocCalls;
    return __libc_malloc(size);
}
#endif

namespace fs = std::filesystem;
using namespace Brimora;
using Module::GameMgr;
using Module::ImageMgr;
using Module::PlayerMgr;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Pictures = 400;
constexpr int Categories = 8;
constexpr float FlingSpeed = 24000;
constexpr auto FramePeriod = std::chrono::microseconds(16667);

// The main thread's CPU time: what a frame costs, whatever else the machine runs.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct FrameStats {
    std::vector<double> ms;   // CPU
    double wallWorst = 0;     // wall time of the slowest frame, preemption included
    long long allocations = 0;
    long long quietAllocations = 0; // on frames that started and finished no thumbnail load
    int quietFrames = 0;
    size_t mostInFlight = 0;

    double Median() {
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    void Report(benchmark::State& state) {
        state.counters["median ms"] = Median();
        state.counters["worst ms"] = Worst();
        state.counters["wall worst ms"] = wallWorst;
        state.counters["frames"] = double(ms.size());
        state.counters["allocs/frame"] = ms.empty() ? 0 : double(allocations) / double(ms.size());
        state.counters["allocs/quiet frame"] = quietFrames ? double(quietAllocations) / quietFrames : 0;
        state.counters["most loads in flight"] = double(mostInFlight);
    }
};

struct LibraryWorld {
    fs::path root = fs::temp_directory_path() / ("brimora-librarybench-" + std::to_string(::getpid()));
    Engine::ManualClock clock{Engine::DateTime(2024, 3, 3, 10, 0, 0)};
    std::unique_ptr<Engine::Runtime> runtime;
    Clock::time_point nextFrame = Clock::now();
    int pictures; // in every category

    explicit LibraryWorld(int perCategory = Pictures) : pictures(perCategory) {
        runtime = std::make_unique<Engine::Runtime>(clock);
        runtime->RegisterScene(0, "Zero", [](Engine::Scene&) {});
        runtime->LoadScene(0);
        runtime->Step();
        fs::remove_all(root);
        const std::string assets = FindAssetsDir("");
        fs::create_directories(root / "data");
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        Engine::Platform::SetPaths({(root / "data").string(), assets});
        Engine::Platform::SetDevice(std::make_unique<Engine::FakeDeviceInfo>());
        Engine::Platform::SetPrefs(std::make_unique<Engine::MemoryPreferenceStore>());
        Engine::Platform::SetNotifications(std::make_unique<Engine::FakeLocalNotifications>());
        Utility::DefineUtility::SetSettings(TestSupport::TestSettings("file://" + (root / "server").string()));
        Module::EventMgr::Instance()->Init();
        RegisterComponents();
        ServeThumbnails(assets);

        Engine::Screen::Set(1080, 1920, 420);
        Engine::Renderer::Install(std::make_unique<Engine::NullRenderer>());
        if (auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(assets),
                                           Engine::Font::DefaultFaceFiles(assets, Engine::FontStyle::Bold)))
            Engine::Text::SetDefaultFont(*font);
        Engine::EventSystem::Instance();
        Engine::UiRenderSystem::Instance();
        Module::ObjectMgr::Instance()->Init();
        Module::LocaleMgr::Instance()->Init();
        ImageMgr::Instance()->Init();
        Catalogue();
        RegisterScenes(*runtime);
    }
    ~LibraryWorld() {
        runtime.reset();
        Engine::Renderer::Install(nullptr);
        Engine::Platform::Reset();
        fs::remove_all(root);
    }

    static std::string Id(int c, int i) { return "c" + std::to_string(c) + "p" + std::to_string(i); }

    // The sample content's thumbnails (400 px JPEGs), each served under many ids.
    void ServeThumbnails(const std::string& assets) {
        std::vector<fs::path> samples;
        for (const auto& dir : fs::directory_iterator(fs::path(assets) / ".." / "content" / "levels"))
            if (fs::exists(dir.path() / (dir.path().filename().string() + ".jpg")))
                samples.push_back(dir.path() / (dir.path().filename().string() + ".jpg"));
        std::sort(samples.begin(), samples.end());
        for (int c = 0; c < Categories; ++c)
            for (int i = 0; i < pictures; ++i) {
                const std::string id = Id(c, i);
                fs::create_directories(root / "server/levels" / id);
                if (!samples.empty())
                    fs::copy_file(samples[size_t(c * pictures + i) % samples.size()], root / "server/levels" / id / (id + ".jpg"));
            }
    }

    void Catalogue() {
        PlayerMgr* player = PlayerMgr::Instance();
        player->archiveDir = GameMgr::Instance()->GameProgressDir();
        player->configDir = GameMgr::Instance()->GameConfigDir();
        player->LoadAllArchive();
        player->triggerPause = true;
        Module::CategoryConfig cc;
        for (int c = 0; c < Categories; ++c) {
            Module::LevelConfig lc{"cat" + std::to_string(c), {}};
            for (int i = 0; i < pictures; ++i)
                lc.data.push_back({Id(c, i), 0, 0});
            player->GenerateAvailableLevels(lc);
            player->dateArchive.Set(lc.cid, clock.LocalNow());
            cc.data.push_back({lc.cid});
        }
        Module::LevelConfig latest{"latest", {}};
        for (int i = 0; i < 12; ++i)
            latest.data.push_back({Id(i % Categories, i), 0, 0});
        player->GenerateAvailableLevels(latest);
        player->dateArchive.Set(latest.cid, clock.LocalNow());
        player->categoryConfig = cc;
        player->topConfig = Module::TopConfig{{{"top_birds", 2, "cat1"}, {"top_ocean", 2, "cat2"}}};
        player->promoteConfig = Module::PromoteConfig{{{"cat1", 1}, {"cat2", 1}, {"cat3", 1}, {"cat4", 0}}};
        GameMgr::Instance()->InitOffsetData(player->CategoryCount());
    }

    // One frame at the 60 Hz pace: waits for the frame's slot of wall time, then runs it.
    double Frame(FrameStats* stats = nullptr) {
        std::this_thread::sleep_until(nextFrame);
        nextFrame = std::max(nextFrame + FramePeriod, Clock::now());
        clock.Advance(1.0 / 60);
        const size_t runningBefore = ImageMgr::Instance()->runningTaskList.size();
        const long long before = mallocCalls;
        const auto start = Clock::now();
        const double cpuStart = ThreadCpuMs();
        countAllocations = true;
        runtime->Step();
        countAllocations = false;
        const double ms = ThreadCpuMs() - cpuStart;
        if (stats) {
            const long long n = mallocCalls - before;
            stats->ms.push_back(ms);
            stats->wallWorst = std::max(stats->wallWorst, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            stats->allocations += n;
            const size_t running = ImageMgr::Instance()->runningTaskList.size();
            stats->mostInFlight = std::max({stats->mostInFlight, running, Engine::HttpClient::Instance().InFlight()});
            if (running == runningBefore && running == 0) {
                stats->quietAllocations += n;
                ++stats->quietFrames;
            }
        }
        return ms;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    template <class T>
    T* Find() {
        auto found = runtime->FindObjectsOfType<T>();
        return found.empty() ? nullptr : found.front();
    }

    Album::GalleryPanel* OpenGallery() {
        GameMgr::Instance()->curScene = 0;
        runtime->LoadScene(SceneIndex::Library);
        Frames(3);
        Module::EventMgr::Instance()->PostMessage(Module::Msg::SwitchLibraryPanel);
        Frames(3);
        return Find<Album::GalleryPanel>();
    }

    // From the page's top to its bottom, the throw kept at full speed every frame. False when
    // the bottom was not reached in a minute of frames: a figure of a stuck list is no figure.
    bool Fling(Engine::RecycledScroller& page, FrameStats* stats) {
        page.SetScrollPosition(0);
        Frames(30);
        auto* scroll = page.GetNode().GetComponent<Engine::ScrollRect>();
        if (!scroll)
            return false;
        for (int frames = 0; page.ScrollPosition() < page.ScrollSize() - 1; ++frames) {
            if (frames == 3600)
                return false;
            scroll->velocity = {0, FlingSpeed};
            Frame(stats);
        }
        // The last rows' thumbnails arrive after the list stops.
        for (int i = 0; i < 30; ++i)
            Frame(stats);
        return true;
    }
};

void BM_GalleryPageAtRest(benchmark::State& state) {
    LibraryWorld world;
    Album::GalleryPanel* gallery = world.OpenGallery();
    if (!gallery || !gallery->galleryPageView->CurrentList()) {
        state.SkipWithError("no gallery page");
        return;
    }
    world.Frames(120);
    FrameStats stats;
    for (auto _ : state)
        for (int i = 0; i < 60; ++i)
            world.Frame(&stats);
    stats.Report(state);
}
BENCHMARK(BM_GalleryPageAtRest)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void FlingGalleryPage(benchmark::State& state, int pictures) {
    LibraryWorld world(pictures);
    Album::GalleryPanel* gallery = world.OpenGallery();
    Engine::RecycledScroller* page = gallery ? gallery->galleryPageView->CurrentList() : nullptr;
    if (!page || page->NumberOfCells() != pictures / 2) {
        state.SkipWithError(("no gallery page of " + std::to_string(pictures) + " pictures").c_str());
        return;
    }
    FrameStats cold; // the first fling fills the pools: rows, cells, the texture pool, buffers
    if (!world.Fling(*page, &cold)) {
        state.SkipWithError("the fling never reached the bottom");
        return;
    }
    FrameStats warm;
    for (auto _ : state)
        if (!world.Fling(*page, &warm)) {
            state.SkipWithError("the fling never reached the bottom");
            return;
        }
    warm.Report(state);
    state.counters["cold worst ms"] = cold.Worst();
    state.counters["cold allocs/frame"] = cold.ms.empty() ? 0 : double(cold.allocations) / double(cold.ms.size());
    if (warm.mostInFlight > size_t(ImageMgr::Instance()->maxLoadTask))
        state.SkipWithError("more thumbnail loads in flight than the loader allows");
}

void BM_GalleryPageOf400FlungTopToBottom(benchmark::State& state) { FlingGalleryPage(state, Pictures); }
BENCHMARK(BM_GalleryPageOf400FlungTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A category of 60 pictures, about a shipped category's size (the 400-picture page covers the largest).
void BM_GalleryPageOf60FlungTopToBottom(benchmark::State& state) { FlingGalleryPage(state, 60); }
BENCHMARK(BM_GalleryPageOf60FlungTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Frames from the scene load until the restored screen is complete, and until its thumbnails
// are in: what the user sees after leaving a picture.
struct ReturnTimes {
    double firstComplete = 0, thumbnails = 0;
};

bool DialogComplete(LibraryWorld& world, float offset) {
    auto* dialog = world.Find<Album::LevelListDialog>();
    if (!dialog || !dialog->levelDialogListView || !dialog->levelDialogListView->vScroller)
        return false;
    Engine::RecycledScroller& grid = *dialog->levelDialogListView->vScroller;
    return grid.StartDataIndex() >= 0 && std::abs(grid.NormalizedScrollPosition() - offset) < 1e-3f;
}

bool GalleryComplete(LibraryWorld& world, int category, float offset) {
    auto* gallery = world.Find<Album::GalleryPanel>();
    Engine::RecycledScroller* page = gallery ? gallery->galleryPageView->CurrentList() : nullptr;
    return page && gallery->galleryPageView->curIndex == category && std::abs(page->NormalizedScrollPosition() - offset) < 1e-3f;
}

bool ThumbnailsIn(Engine::RecycledScroller& grid) {
    for (int r = grid.StartDataIndex(); r >= 0 && r <= grid.EndDataIndex(); ++r)
        if (auto* row = dynamic_cast<Album::PictureRow*>(grid.GetCellViewAtDataIndex(r)))
            for (size_t i = 0; i < row->cells.size(); ++i)
                if (row->levels[i] && !row->cells[i]->Loaded())
                    return false;
    return true;
}

template <class Complete, class Grid>
ReturnTimes Return(LibraryWorld& world, Complete complete, Grid grid) {
    ImageMgr::Instance()->Clear(); // as the colouring scene does when it starts
    GameMgr::Instance()->curScene = 2;
    world.runtime->LoadScene(SceneIndex::Library);
    ReturnTimes t;
    const auto start = Clock::now();
    auto since = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    for (int frame = 0; frame < 600; ++frame) {
        world.Frame();
        if (t.firstComplete == 0 && complete())
            t.firstComplete = since();
        if (t.firstComplete > 0) {
            Engine::RecycledScroller* g = grid();
            if (g && ThumbnailsIn(*g)) {
                t.thumbnails = since();
                break;
            }
        }
    }
    return t;
}

// Each iteration sets the state a picture was entered in, returns, and times it.
template <class SetUp, class Complete, class Grid>
void TimeReturns(benchmark::State& state, LibraryWorld& world, SetUp setUp, Complete complete, Grid grid) {
    ReturnTimes sum;
    for (auto _ : state) {
        setUp(*GameMgr::Instance());
        ReturnTimes t = Return(world, complete, grid);
        if (t.firstComplete == 0) {
            state.SkipWithError("the screen was not restored");
            return;
        }
        sum.firstComplete += t.firstComplete;
        sum.thumbnails += t.thumbnails;
        state.SetIterationTime(t.firstComplete / 1000);
    }
    state.counters["first complete frame ms"] = sum.firstComplete / double(state.iterations());
    state.counters["thumbnails in ms"] = sum.thumbnails / double(state.iterations());
}

void BM_ReturnToGalleryPageWithItsDialog(benchmark::State& state) {
    LibraryWorld world;
    world.OpenGallery();
    TimeReturns(
        state, world,
        [](GameMgr& game) {
            game.curAlbumType = Module::AlbumType::Gallery;
            game.curCategory = 3;
            game.cateOffset[3] = 0.5f;
            game.curPop = "cat5";
            game.curPopName = "cat5";
            game.curPopOffset = 0.4f;
        },
        [&] { return GalleryComplete(world, 3, 0.5f) && DialogComplete(world, 0.4f); },
        [&]() -> Engine::RecycledScroller* {
            auto* dialog = world.Find<Album::LevelListDialog>();
            return dialog ? dialog->levelDialogListView->vScroller.Get() : nullptr;
        });
}
BENCHMARK(BM_ReturnToGalleryPageWithItsDialog)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

void BM_ReturnToHomeNothingToRestore(benchmark::State& state) {
    LibraryWorld world;
    world.OpenGallery();
    TimeReturns(
        state, world,
        [](GameMgr& game) {
            game.curAlbumType = Module::AlbumType::Home;
            game.curPop.clear();
            game.homeOffset = 0;
        },
        [&] { return world.Find<Album::HomePanel>() != nullptr; },
        [&]() -> Engine::RecycledScroller* {
            auto* home = world.Find<Album::HomePanel>();
            return home ? home->homeListView->vScroller.Get() : nullptr;
        });
}
BENCHMARK(BM_ReturnToHomeNothingToRestore)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The same fling over the works panel's favourites: 400 of the gallery's pictures, favourites
// in the order they were ticked.
void BM_WorksFavouritesOf400FlungTopToBottom(benchmark::State& state) {
    LibraryWorld world;
    PlayerMgr* player = PlayerMgr::Instance();
    for (int i = 0; i < Pictures; ++i)
        player->ModifyFav(LibraryWorld::Id(0, i));
    GameMgr::Instance()->curWorksType = Module::WorksType::Favorite;
    GameMgr::Instance()->curScene = 0;
    world.runtime->LoadScene(SceneIndex::Library);
    world.Frames(3);
    for (Engine::Button* button : world.runtime->FindObjectsOfType<Engine::Button>())
        if (button->GetNode().Name() == "WorksBtn")
            button->Click();
    world.Frames(3);
    auto* works = world.Find<Album::WorksPanel>();
    Engine::RecycledScroller* grid = works ? works->worksListView->vScroller.Get() : nullptr;
    if (!grid || grid->NumberOfCells() != Pictures / 2) {
        state.SkipWithError("no favourites grid of 400 pictures");
        return;
    }
    FrameStats cold;
    if (!world.Fling(*grid, &cold)) {
        state.SkipWithError("the fling never reached the bottom");
        return;
    }
    FrameStats warm;
    for (auto _ : state)
        if (!world.Fling(*grid, &warm)) {
            state.SkipWithError("the fling never reached the bottom");
            return;
        }
    warm.Report(state);
    state.counters["cold worst ms"] = cold.Worst();
    if (warm.mostInFlight > size_t(ImageMgr::Instance()->maxLoadTask))
        state.SkipWithError("more thumbnail loads in flight than the loader allows");
}
BENCHMARK(BM_WorksFavouritesOf400FlungTopToBottom)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
