// Text layout for the colouring screen's number labels, beside copying the same strings; and
// the first-use cost of CJK glyphs (distance-field rasterisation into the atlas), beside the
// cost of the same glyphs once they are cached; and the start-up cost of the ASCII glyphs.

#include "engine/gfx/Font.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int LabelCount = 5000;
constexpr float LabelSizes[] = {14, 22, 36};

const std::vector<std::string>& Labels() {
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        for (int i = 1; i <= LabelCount; ++i)
            out.push_back(std::to_string(i));
        return out;
    }();
    return labels;
}

std::shared_ptr<Font> LoadFont(bool prewarm) {
    FontOptions options;
    options.prewarmAscii = prewarm;
    auto font = Font::Load(Font::DefaultFaceFiles(""), {}, options);
    return font ? *font : nullptr;
}

Font* SharedFont() {
    static const std::shared_ptr<Font> font = LoadFont(true);
    return font.get();
}

TextSettings LabelSettings(float size) {
    TextSettings s;
    s.fontSize = size;
    s.horizontal = HorizontalAlign::Center;
    s.vertical = VerticalAlign::Middle;
    return s;
}

void BM_LayoutNumberLabels(benchmark::State& state) {
    Font* font = SharedFont();
    if (!font)
        return state.SkipWithError("no default font files");
    const auto& labels = Labels();
    TextLayout layout;
    for (auto _ : state)
        for (int i = 0; i < LabelCount; ++i) {
            font->Layout(labels[size_t(i)], LabelSettings(LabelSizes[i % 3]), layout);
            benchmark::DoNotOptimize(layout.quads.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * LabelCount);
}
BENCHMARK(BM_LayoutNumberLabels)->Unit(benchmark::kMicrosecond);

// The overload that returns a new layout, so each label allocates its quads.
void BM_LayoutNumberLabelsFresh(benchmark::State& state) {
    Font* font = SharedFont();
    if (!font)
        return state.SkipWithError("no default font files");
    const auto& labels = Labels();
    for (auto _ : state)
        for (int i = 0; i < LabelCount; ++i) {
            TextLayout layout = font->Layout(labels[size_t(i)], LabelSettings(LabelSizes[i % 3]));
            benchmark::DoNotOptimize(layout.quads.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * LabelCount);
}
BENCHMARK(BM_LayoutNumberLabelsFresh)->Unit(benchmark::kMicrosecond);

// Baseline: one std::string copy per label.
void BM_NumberLabelsBaselineStringCopy(benchmark::State& state) {
    const auto& labels = Labels();
    for (auto _ : state)
        for (int i = 0; i < LabelCount; ++i) {
            std::string copy = labels[size_t(i)];
            benchmark::DoNotOptimize(copy.data());
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * LabelCount);
}
BENCHMARK(BM_NumberLabelsBaselineStringCopy)->Unit(benchmark::kMicrosecond);

constexpr int CjkCount = 100;
char32_t CjkCodePoint(int i) { return char32_t(0x4E00 + i * 37); } // common ideographs, spread over the block

// A fresh font per iteration (not timed), so every glyph is new to the atlas.
void BM_RasteriseNewCjkGlyphs(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto font = LoadFont(false);
        if (!font)
            return state.SkipWithError("no default font files");
        state.ResumeTiming();
        for (int i = 0; i < CjkCount; ++i)
            benchmark::DoNotOptimize(&font->GetGlyph(CjkCodePoint(i)));
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * CjkCount);
}
BENCHMARK(BM_RasteriseNewCjkGlyphs)->Unit(benchmark::kMillisecond)->Iterations(5);

// Baseline: the same glyphs once they are in the atlas.
void BM_CachedCjkGlyphsBaseline(benchmark::State& state) {
    Font* font = SharedFont();
    if (!font)
        return state.SkipWithError("no default font files");
    for (int i = 0; i < CjkCount; ++i)
        font->GetGlyph(CjkCodePoint(i));
    for (auto _ : state)
        for (int i = 0; i < CjkCount; ++i)
            benchmark::DoNotOptimize(&font->GetGlyph(CjkCodePoint(i)));
    state.SetItemsProcessed(int64_t(state.iterations()) * CjkCount);
}
BENCHMARK(BM_CachedCjkGlyphsBaseline)->Unit(benchmark::kMicrosecond);

// Start-up: loading the default faces with the printable ASCII glyphs rasterised, or taken
// from a stored atlas, beside loading them alone.
void BM_LoadWithAsciiPrewarm(benchmark::State& state) {
    for (auto _ : state) {
        auto font = LoadFont(true);
        if (!font)
            return state.SkipWithError("no default font files");
        benchmark::DoNotOptimize(font.get());
    }
}
BENCHMARK(BM_LoadWithAsciiPrewarm)->Unit(benchmark::kMillisecond);

// The same glyphs taken from a stored atlas, as a start after the first does.
void BM_LoadWithStoredAtlas(benchmark::State& state) {
    const auto saved = LoadFont(true);
    if (!saved)
        return state.SkipWithError("no default font files");
    const std::string atlas = saved->SaveAtlas();
    for (auto _ : state) {
        auto font = LoadFont(false);
        if (!font->RestoreAtlas(atlas))
            return state.SkipWithError("the atlas was refused");
        font->PrewarmAscii();
        benchmark::DoNotOptimize(font.get());
    }
    state.counters["atlas_kB"] = double(atlas.size()) / 1024;
}
BENCHMARK(BM_LoadWithStoredAtlas)->Unit(benchmark::kMillisecond);

void BM_LoadBaselineWithoutPrewarm(benchmark::State& state) {
    for (auto _ : state) {
        auto font = LoadFont(false);
        if (!font)
            return state.SkipWithError("no default font files");
        benchmark::DoNotOptimize(font.get());
    }
}
BENCHMARK(BM_LoadBaselineWithoutPrewarm)->Unit(benchmark::kMillisecond);

} // namespace
