// The colour patterns' index of a 2048² picture tiled by about 3,000 zones: written whole
// (what the overlay spreads over its first frames when the mode is on), beside the floor of
// writing the same 4 MiB with one value; and a fill's rewrite of its zone over a box as large
// as the picture (the worst a fill can ask), from the zone ids kept while indexing.

#include "tests/support/ZoneMapGenerator.h"

#include "app/colouring/PatternOverlay.h"
#include "app/picture/DrawEngine.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Brimora::GamePlay;

namespace {

struct Picture {
    TestSupport::GeneratedPicture pic;
    DrawEngine engine;
    std::vector<uint8_t> codes;
};

Picture& ManyZones() {
    static Picture p = [] {
        Picture made;
        made.pic = TestSupport::ZoneMapBuilder(2048, 2048).Voronoi(61, 50, 7).Outline().Build(30);
        made.engine.Init(&made.pic.mark, "bench", made.pic.width, made.pic.height);
        made.engine.DecodeZoneMap(std::vector<uint8_t>(made.pic.zoneMap));
        made.codes.assign(DrawMarkData::MaxZoneCount + 1, 0);
        for (const DrawZone& z : made.pic.mark.zones)
            if (z.uid > 0 && z.uid < int(made.codes.size()))
                made.codes[size_t(z.uid)] = uint8_t(z.sketchId % MaxPatternSlot + 1);
        return made;
    }();
    return p;
}

void BM_PatternIndexWhole(benchmark::State& state) {
    Picture& p = ManyZones();
    std::vector<uint8_t> index(size_t(p.pic.width) * size_t(p.pic.height));
    for (auto _ : state) {
        WritePatternIndexRows(p.engine, p.codes, index, 0, p.pic.height);
        benchmark::DoNotOptimize(index.data());
    }
    state.counters["px"] = double(index.size());
}
BENCHMARK(BM_PatternIndexWhole)->Unit(benchmark::kMillisecond);

void BM_PatternBoxRewriteWholePicture(benchmark::State& state) {
    Picture& p = ManyZones();
    const size_t n = size_t(p.pic.width) * size_t(p.pic.height);
    std::vector<uint8_t> index(n);
    std::vector<uint16_t> ids(n);
    WritePatternIndexRows(p.engine, p.codes, index, 0, p.pic.height, ids);
    const int zone = ids[n / 2];
    uint8_t code = 0;
    for (auto _ : state) {
        RewritePatternBox(ids, p.pic.width, {0, 0}, {p.pic.width - 1, p.pic.height - 1}, zone, code ^= FilledBit, index);
        benchmark::DoNotOptimize(index.data());
    }
}
BENCHMARK(BM_PatternBoxRewriteWholePicture)->Unit(benchmark::kMillisecond);

void BM_PatternIndexBaselineFill(benchmark::State& state) {
    Picture& p = ManyZones();
    std::vector<uint8_t> index(size_t(p.pic.width) * size_t(p.pic.height));
    uint8_t v = 0;
    for (auto _ : state) {
        std::memset(index.data(), ++v, index.size());
        benchmark::DoNotOptimize(index.data());
    }
}
BENCHMARK(BM_PatternIndexBaselineFill)->Unit(benchmark::kMillisecond);

} // namespace
