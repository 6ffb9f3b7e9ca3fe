// A recycled vertical list of 2,000 rows of three heights, thrown at full speed (24,000
// units a second: a screen and a half per frame) through whole frames with the headless
// renderer and the UI render system. Baselines from the same run: the same frame with the
// list at rest, and the scroller's own work without the rest of the frame.
//
// Allocations are counted by replacing the global operator new in this program. Once warm,
// a moving frame must allocate no more than a frame at rest (the rest of the frame has
// allocations of its own), and the scroller's own work nothing at all; a benchmark that
// sees otherwise stops with an error.

#include "engine/core/Node.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiComponents.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/UiRenderSystem.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<long long> newCalls{0};
} // namespace

// Not inlined, neither this nor the deletes: inlined, the malloc and free inside them look
// mismatched with new and delete to the compiler's pairing warning.
[[gnu::noinline]] void* operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace Engine;

namespace {

constexpr int Rows = 2000;
constexpr float ThrowSpeed = 24000;

struct Row : RecycledCellView {
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Row>(); }
};

struct Source : Component, IRecycledScrollerDataSource {
    const Row* cellTemplate = nullptr;
    int GetNumberOfCells(RecycledScroller&) override { return Rows; }
    float GetCellSize(RecycledScroller&, int dataIndex) override { return 120 + float(dataIndex % 3) * 60; }
    RecycledCellView* GetCellView(RecycledScroller& scroller, int dataIndex) override {
        Row* row = scroller.GetCellView(*cellTemplate);
        row->GetNode().Child(0)->GetComponent<Image>()->fillAmount = float(dataIndex % 10) / 10;
        return row;
    }
};

Image& Box(Node& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 sizeDelta, Color color) {
    Node* n = parent.CreateChild("box");
    auto& r = n->ReplaceTransform<RectTransform>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.sizeDelta = sizeDelta;
    r.anchoredPosition = {0, 0};
    auto* image = n->AddComponent<Image>();
    image->color = color;
    return *image;
}

struct ListWorld {
    static constexpr int WarmFrameCap = 100'000;
    ManualClock clock;
    std::unique_ptr<Runtime> runtime;
    RecycledScroller* list = nullptr;
    ScrollRect* scroll = nullptr;
    bool warm = false; // the warm-up reached the list's end within its cap

    ListWorld() {
        Screen::Set(1080, 1920);
        Renderer::Install(std::make_unique<NullRenderer>());
        runtime = std::make_unique<Runtime>(clock);
        RegisterUiComponents();
        runtime->RegisterScene(0, "Bench", [this](Scene& scene) {
            auto* canvas = scene.CreateNode("canvas")->AddComponent<Canvas>();
            Node& view = Box(canvas->GetNode(), {0, 0}, {1, 1}, {0, -320}, {1, 1, 1, 1}).GetNode();
            Node& cell = Box(canvas->GetNode(), {0, 0}, {0, 0}, {100, 100}, {0.9f, 0.9f, 0.9f, 1}).GetNode();
            Box(cell, {0.05f, 0.1f}, {0.3f, 0.9f}, {0, 0}, {0.2f, 0.5f, 0.8f, 1}).type = Image::Type::Filled;
            Box(cell, {0.35f, 0.4f}, {0.95f, 0.6f}, {0, 0}, {0.1f, 0.1f, 0.1f, 1});
            auto* cellTemplate = cell.AddComponent<Row>();
            cell.SetActive(false);
            scroll = view.AddComponent<ScrollRect>();
            scroll->movementType = ScrollRect::MovementType::Unrestricted;
            list = view.AddComponent<RecycledScroller>();
            list->spacing = 8;
            auto* source = view.AddComponent<Source>();
            source->cellTemplate = cellTemplate;
            list->SetDataSource(source);
            list->ReloadData();
        });
        runtime->LoadScene(0);
        UiRenderSystem::Instance();
        Step();
        // Warm: once down the whole list fills the pool and every reused buffer.
        int frames = 0;
        for (; list->ScrollPosition() < list->ScrollSize() && frames < WarmFrameCap; ++frames)
            Throw();
        warm = frames < WarmFrameCap;
        list->SetScrollPosition(0);
        Step();
    }
    ~ListWorld() { Renderer::Install(nullptr); }

    void Step() {
        clock.Advance(1.0 / 60);
        runtime->Step();
    }
    // Keeps the throw going at full speed, starting over at the end.
    void Throw() {
        if (list->ScrollPosition() >= list->ScrollSize())
            list->SetScrollPosition(0);
        scroll->velocity = {0, ThrowSpeed};
        Step();
    }
};

// A figure measured on a list that never warmed up would be of another list.
bool Warm(const ListWorld& world, benchmark::State& state) {
    if (!world.warm)
        state.SkipWithError("the warm-up never reached the end of the list");
    return world.warm;
}

// Allocations are counted around the frames themselves, not the benchmark's own bookkeeping.
long long CountNews(auto&& work) {
    long long before = newCalls.load(std::memory_order_relaxed);
    work();
    return newCalls.load(std::memory_order_relaxed) - before;
}

void BM_FrameListAtRest(benchmark::State& state) {
    ListWorld world;
    if (!Warm(world, state))
        return;
    long long news = 0;
    for (auto _ : state)
        news += CountNews([&] { world.Step(); });
    state.counters["allocs/frame"] = double(news) / double(state.iterations());
}
BENCHMARK(BM_FrameListAtRest)->Unit(benchmark::kMicrosecond);

void BM_FrameListThrownAtFullSpeed(benchmark::State& state) {
    ListWorld world;
    if (!Warm(world, state))
        return;
    // The rest of the frame (drawing) allocates the same at rest; the list must add nothing.
    constexpr int StillFrames = 120;
    long long still = 0;
    for (int i = 0; i < StillFrames; ++i)
        still += CountNews([&] { world.Step(); });

    int firstRow = world.list->StartDataIndex();
    long long rows = 0, news = 0;
    for (auto _ : state) {
        news += CountNews([&] { world.Throw(); });
        int now = world.list->StartDataIndex();
        rows += now >= firstRow ? now - firstRow : now;
        firstRow = now;
    }
    const double perFrame = double(news) / double(state.iterations()), atRest = double(still) / StillFrames;
    state.counters["rows/frame"] = double(rows) / double(state.iterations());
    state.counters["cells"] = double(world.list->Content()->GetNode().ChildCount());
    state.counters["vertices/frame"] = double(UiRenderSystem::Instance().LastList().Vertices().size());
    state.counters["allocs/frame"] = perFrame;
    state.counters["allocs/frame at rest"] = atRest;
    if (perFrame > atRest)
        state.SkipWithError("a moving frame allocates more than one at rest");
}
BENCHMARK(BM_FrameListThrownAtFullSpeed)->Unit(benchmark::kMicrosecond);

// The scroller alone: position, recycling and binding, without the frame around it. A frame
// runs now and then, untimed, as the runtime tidies its update list only at a frame's end.
void BM_ScrollerOnly(benchmark::State& state) {
    ListWorld world;
    if (!Warm(world, state))
        return;
    RecycledScroller& list = *world.list;
    const float step = ThrowSpeed / 60;
    float pos = 0;
    long long n = 0;
    auto next = [&] {
        pos = pos + step > list.ScrollSize() ? 0 : pos + step;
        list.SetScrollPosition(pos);
    };
    // Warm for this pattern too: the update list grows further between frames here.
    for (int i = 0; i < 4096; ++i) {
        next();
        if (i % 64 == 63)
            world.Step();
    }
    long long news = 0;
    for (auto _ : state) {
        news += CountNews(next);
        benchmark::DoNotOptimize(list.EndDataIndex());
        if (++n % 64 == 0) {
            state.PauseTiming();
            world.Step();
            state.ResumeTiming();
        }
    }
    state.counters["allocs/frame"] = double(news) / double(state.iterations());
    if (news > 0)
        state.SkipWithError("the scroller allocated while scrolling");
}
BENCHMARK(BM_ScrollerOnly)->Unit(benchmark::kMicrosecond);

} // namespace
