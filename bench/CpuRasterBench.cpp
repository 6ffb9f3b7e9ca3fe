// Rasterising one headless colouring frame on the CPU (NullRenderer::LastFrame): the colour
// picture and the draw board over the whole 1080x1920 frame, and 3,000 distance-field labels,
// the board drawn plainly or through the highlight shader's CPU twin, beside the floor of
// writing the frame's pixels once (a memory copy of the same size).

#include "app/colouring/ColouringShaders.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Engine;

namespace {

constexpr int FrameWidth = 1080, FrameHeight = 1920;
constexpr int Labels = 3000;

struct Scene {
    std::shared_ptr<Texture> colour = Texture::Create(512, 512);
    std::shared_ptr<Texture> board = Texture::Create(512, 512, TextureFormat::ARGB32);
    std::shared_ptr<Texture> atlas = Texture::Create(256, 256);
    Material text{"UI/Distance"};
    DrawList list;

    explicit Scene(const Material* boardMaterial) {
        std::mt19937 rng(1);
        for (auto* t : {colour.get(), board.get(), atlas.get()})
            for (uint8_t& b : t->RawData())
                b = uint8_t(rng());
        board->filter = FilterMode::Point;
        auto quad = [&](float x0, float y0, float w, float h, Vec2 uv0, Vec2 uv1, const Texture* t, const Material* m) {
            const Vec2 corners[4] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
            const Vec2 uvs[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
            list.AddQuad(corners, uvs, {255, 255, 255, 255}, t, m);
        };
        quad(0, 0, FrameWidth, FrameHeight, {0, 0}, {1, 1}, colour.get(), nullptr);
        quad(0, 0, FrameWidth, FrameHeight, {0, 0}, {1, 1}, board.get(), boardMaterial);
        std::uniform_real_distribution<float> x(0, FrameWidth - 40), y(0, FrameHeight - 40);
        for (int i = 0; i < Labels; ++i) {
            const float u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
            quad(x(rng), y(rng), 14, 20, {u, v}, {u + 1.0f / 16, v + 1.0f / 16}, atlas.get(), &text);
        }
    }
};

void Rasterise(benchmark::State& state, const Material* boardMaterial, NullRenderer& renderer) {
    Scene scene(boardMaterial);
    for (auto _ : state) {
        // A new frame each time: LastFrame keeps what it rasterised until the next one.
        renderer.BeginFrame(FrameWidth, FrameHeight, {1, 1, 1, 1});
        renderer.Draw(scene.list);
        renderer.EndFrame();
        auto frame = renderer.LastFrame();
        benchmark::DoNotOptimize(frame.rgba.data());
    }
}

void BM_CpuFrameDefaultShaders(benchmark::State& state) {
    NullRenderer renderer;
    Rasterise(state, nullptr, renderer);
}
BENCHMARK(BM_CpuFrameDefaultShaders)->Unit(benchmark::kMillisecond);

void BM_CpuFrameHighlightedBoard(benchmark::State& state) {
    NullRenderer renderer;
    Brimora::GamePlay::RegisterColouringShaders(renderer);
    const auto materials = Brimora::GamePlay::CreateThemeMaterials();
    Rasterise(state, materials[0].get(), renderer);
}
BENCHMARK(BM_CpuFrameHighlightedBoard)->Unit(benchmark::kMillisecond);

// The floor: the frame's float target written once and converted to bytes once.
void BM_BaselineCopyFrame(benchmark::State& state) {
    std::vector<float> source(size_t(FrameWidth) * FrameHeight * 4, 0.5f), target(source.size());
    std::vector<uint8_t> bytes(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(float));
        for (size_t i = 0; i < target.size(); ++i)
            bytes[i] = uint8_t(target[i] * 255);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_BaselineCopyFrame)->Unit(benchmark::kMillisecond);

} // namespace
