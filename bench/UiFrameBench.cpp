// Building one UI frame's draw list: 5,000 number labels on a world canvas (as the colouring
// screen shows them) and 200 images on an overlay, beside the floor of appending the same
// quads to a draw list directly.

#include "engine/core/Node.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiComponents.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"

#include <benchmark/benchmark.h>

using namespace Engine;

namespace {

// Takes the lists and drops them: only the building is measured.
class DiscardRenderer final : public Renderer {
public:
    void Blit(const Texture&, Texture&) override {}
    // Four vertices make a quad. Each call overwrites the count, so it describes the last list
    // drawn.
    void Draw(const DrawList& list) override { quads = list.Vertices().size() / 4; }
    size_t quads = 0;
};

struct Scene {
    ManualClock clock;
    std::unique_ptr<Runtime> runtime;
    DiscardRenderer* renderer = nullptr;

    Scene() {
        Screen::Set(1080, 1920);
        auto discard = std::make_unique<DiscardRenderer>();
        // Taken before the move below empties discard; the benchmark reads the quad count through
        // it while the renderer is installed.
        renderer = discard.get();
        Renderer::Install(std::move(discard));
        // Loads a font only if none is set yet, so later scenes reuse it. If loading fails the
        // default stays unset, which BM_UiFrameBuild checks.
        if (!Text::DefaultFont())
            if (auto font = Font::Load(Font::DefaultFaceFiles("")))
                Text::SetDefaultFont(*font);
        runtime = std::make_unique<Runtime>(clock);
        RegisterUiComponents();
        runtime->RegisterScene(0, "Bench", [](Engine::Scene& scene) {
            Node* camNode = scene.CreateNode("camera");
            auto* cam = camNode->AddComponent<Camera>();
            cam->orthographicSize = 1024;
            auto board = Node::Create("board");
            board->ReplaceTransform<RectTransform>().fixedSize = Vec2{2048, 2048};
            auto* world = board->AddComponent<Canvas>();
            world->renderMode = Canvas::RenderMode::World;
            world->worldCamera = cam;
            for (int i = 0; i < 5000; ++i) {
                Node* label = board->CreateChild("n");
                auto& r = label->ReplaceTransform<RectTransform>();
                // Rows of 70 labels, 29 apart across and 28 between rows: i = 71 sits at (-971,
                // -972). The grid spans -1000 to 1001 by -1000 to 988, within half the board's
                // 2048.
                r.anchoredPosition = {float(i % 70) * 29 - 1000, float(i / 70) * 28 - 1000};
                r.sizeDelta = {0, 0};
                auto* t = label->AddComponent<Text>();
                // Numbers run from 1 to 40 and start over, so i = 39 shows 40 and i = 40 shows 1.
                t->SetText(std::to_string(1 + i % 40));
                t->fontSize = 14;
                t->horizontal = HorizontalAlign::Center;
                t->vertical = VerticalAlign::Middle;
            }
            scene.Root().AddChild(std::move(board));
            Node* overlay = scene.CreateNode("overlay");
            overlay->AddComponent<Canvas>();
            for (int i = 0; i < 200; ++i) {
                Node* img = overlay->CreateChild("img");
                auto& r = img->ReplaceTransform<RectTransform>();
                // Ten rows of 20 images, 50 apart and 40 wide, so they do not overlap: i = 21 sits
                // at (-450, -850).
                r.anchoredPosition = {float(i % 20) * 50 - 500, float(i / 20) * 50 - 900};
                r.sizeDelta = {40, 40};
                img->AddComponent<Image>();
            }
        });
        runtime->LoadScene(0);
        UiRenderSystem::Instance();
        // These frames run before the timing loops, which keeps the work of a first frame out of
        // the results.
        Step();
        Step();
    }
    ~Scene() {
        // The runtime goes first, so the scene is torn down while a renderer is still installed.
        runtime.reset();
        Renderer::Install(nullptr);
    }
    void Step() {
        // Time moves by a fixed sixtieth of a second, however long the frame really took.
        clock.Advance(1.0 / 60);
        runtime->Step();
    }
};

// Calls Render directly, without advancing the clock or stepping the runtime, so the scene does
// not change between passes. BM_UiFrameWhole times the full step instead.
void BM_UiFrameBuild(benchmark::State& state) {
    Scene scene;
    if (!Text::DefaultFont()) {
        state.SkipWithError("no font found");
        return;
    }
    for (auto _ : state)
        UiRenderSystem::Instance().Render();
    state.counters["quads"] = double(scene.renderer->quads);
}
BENCHMARK(BM_UiFrameBuild)->Unit(benchmark::kMicrosecond);

void BM_UiFrameWhole(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.Step();
}
BENCHMARK(BM_UiFrameWhole)->Unit(benchmark::kMicrosecond);

// The floor: the same number of quads appended to a draw list with precomputed corners.
void BM_BaselineAppendQuads(benchmark::State& state) {
    DrawList list;
    const Vec2 corners[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (auto _ : state) {
        list.Clear();
        for (int i = 0; i < 5000 * 2 + 200; ++i)
            list.AddQuad(corners, uvs, {255, 255, 255, 255}, nullptr);
        // Makes the vertex data count as used, so the compiler cannot drop the appends.
        benchmark::DoNotOptimize(list.Vertices().data());
    }
}
BENCHMARK(BM_BaselineAppendQuads)->Unit(benchmark::kMicrosecond);

} // namespace
