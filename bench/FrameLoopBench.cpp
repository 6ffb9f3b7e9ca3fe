// What one frame of the core costs: the loop itself, 10,000 idle components and 1,000
// suspended tasks, beside a baseline of the same number of plain virtual calls.

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Runtime.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Engine;

namespace {

struct Idle : Component {};

struct Frame {
    ManualClock clock;
    std::unique_ptr<Runtime> runtime;

    Frame(int components, int tasks) {
        runtime = std::make_unique<Runtime>(clock);
        runtime->RegisterScene(0, "Bench", [components, tasks](Scene& scene) {
            Node* parent = scene.CreateNode("parent");
            for (int i = 0; i < components; ++i)
                parent->CreateChild("n")->AddComponent<Idle>();
            auto* owner = parent->AddComponent<Idle>();
            for (int i = 0; i < tasks; ++i)
                owner->StartCoroutine([]() -> Task<> { co_await Seconds(1e9); }());
        });
        runtime->LoadScene(0);
        Step();
        Step();
    }
    void Step() {
        clock.Advance(1.0 / 60);
        runtime->Step();
    }
};

void BM_FrameEmpty(benchmark::State& state) {
    Frame f(0, 0);
    for (auto _ : state)
        f.Step();
}
BENCHMARK(BM_FrameEmpty);

void BM_FrameIdleComponentsAndSuspendedTasks(benchmark::State& state) {
    Frame f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        f.Step();
    state.counters["components"] = double(f.runtime->LiveComponentCount());
}
BENCHMARK(BM_FrameIdleComponentsAndSuspendedTasks)->Args({10000, 0})->Args({0, 1000})->Args({10000, 1000})->Unit(benchmark::kMicrosecond);

// Baseline: the virtual calls a frame makes per component (Update, LateUpdate, about one
// FixedUpdate at 60 frames per second), with nothing else.
void BM_BaselineVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Component>> components;
    for (int i = 0; i < state.range(0); ++i)
        components.push_back(std::make_unique<Idle>());
    for (auto _ : state) {
        for (auto& c : components) {
            c->FixedUpdate();
            c->Update();
            c->LateUpdate();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineVirtualCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
