// The fill engine on generated pictures, each operation beside the plain growth with two
// queues of ints doing the same work (…_Plain), and beside the floor: one pass reading both
// rasters, below which no fill of a zone that covers most of the picture can go.
//
// Pictures: one zone covering about 89 % of the picture around small discs of other zones
// (2048² and 4096²; argument = side), and a 2048² picture tiled by about 3,000 zones in 30
// colours holding one 200×200 zone (argument 0). "px" counts the pixels one fill writes.

#include "tests/support/ReferenceDrawEngine.h"
#include "tests/support/ZoneMapGenerator.h"

#include "app/picture/DrawEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

using namespace Brimora::GamePlay;
using TestSupport::GeneratedPicture;
using TestSupport::ReferenceDrawEngine;
using TestSupport::ZoneMapBuilder;

namespace {

struct Scene {
    GeneratedPicture pic;
    int tapX = 0;
    int tapY = 0;
    const char* name = "";
};

Scene BigZone(int side) {
    ZoneMapBuilder b(side, side, 1);
    std::mt19937 rng{uint32_t(side)};
    const int scale = side / 2048;
    for (int uid = 2; uid < 2 + 420; ++uid) {
        const int r = (14 + int(rng() % 10)) * scale;
        b.Disc(int(rng() % uint32_t(side)), int(rng() % uint32_t(side)), r, uid);
    }
    b.Outline();
    Scene s;
    s.tapX = s.tapY = side / 2;
    while (b.UidAt(s.tapX, s.tapY) != 1)
        ++s.tapX;
    s.pic = b.Centre(1, s.tapX, s.tapY).Build(30);
    s.name = side == 2048 ? "89% zone of 2048²" : "89% zone of 4096²";
    return s;
}

Scene ManyZones() {
    constexpr int SmallUid = 5000;
    ZoneMapBuilder b(2048, 2048);
    // 201 on a side: the outline takes the zone's top row and rightmost column.
    b.Voronoi(61, 50, 7).Rect(900, 900, 1101, 1101, SmallUid).Centre(SmallUid, 1000, 1000).Outline();
    Scene s;
    s.tapX = s.tapY = 1000;
    s.pic = b.Build(30);
    s.name = "200×200 zone";
    return s;
}

const Scene& SceneOf(int arg) {
    static std::map<int, Scene> scenes;
    auto it = scenes.find(arg);
    if (it == scenes.end())
        it = scenes.emplace(arg, arg == 0 ? ManyZones() : BigZone(arg)).first;
    return it->second;
}

DrawEngine MakeEngine(const GeneratedPicture& pic) {
    DrawEngine e;
    e.Init(&pic.mark, "bench", pic.width, pic.height);
    e.DecodeZoneMap(std::vector<uint8_t>(pic.zoneMap));
    e.DecodeDrawBuffer({}, std::vector<uint8_t>(pic.lineArt));
    return e;
}

ReferenceDrawEngine MakePlain(const GeneratedPicture& pic) {
    return ReferenceDrawEngine(pic.zoneMap, pic.lineArt, pic.width, pic.height, &pic.mark);
}

// Four independent 16-byte sums: as fast as this machine streams memory into registers.
uint64_t ReadBoth(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    using Lane = uint64_t __attribute__((vector_size(16)));
    Lane s0{}, s1{}, s2{}, s3{};
    for (const auto* v : {&a, &b}) {
        const uint8_t* p = v->data();
        for (size_t i = 0, n = v->size() / 64; i < n; ++i, p += 64) {
            Lane l[4];
            std::memcpy(l, p, sizeof l);
            s0 += l[0], s1 += l[1], s2 += l[2], s3 += l[3];
        }
    }
    const Lane s = s0 + s1 + s2 + s3;
    return s[0] + s[1];
}

void BM_FillFloor_ReadBothRasters(benchmark::State& state) {
    const GeneratedPicture& pic = SceneOf(int(state.range(0))).pic;
    const std::vector<uint8_t> draw = pic.lineArt;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBoth(pic.zoneMap, draw));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pic.zoneMap.size() * 2));
}
BENCHMARK(BM_FillFloor_ReadBothRasters)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// The tap fill with its ordered list, from a picture as loaded each time.
template <class Engine>
void TapLoop(benchmark::State& state, Engine& e, const Scene& s) {
    size_t px = 0;
    for (auto _ : state) {
        state.PauseTiming();
        e.DrawAllZoneList(255); // the line art as it opens
        state.ResumeTiming();
        std::pair<int, int> minPt{s.pic.width, s.pic.height}, maxPt{0, 0};
        const auto& points = e.PaintZoneFloodFill(s.tapX, s.tapY, minPt, maxPt);
        benchmark::DoNotOptimize(points.data());
        px = points.size();
    }
    state.counters["px"] = double(px);
    state.SetLabel(s.name);
}

void BM_FillTap(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    DrawEngine e = MakeEngine(s.pic);
    TapLoop(state, e, s);
}
BENCHMARK(BM_FillTap)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FillTap_Plain(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    ReferenceDrawEngine e = MakePlain(s.pic);
    TapLoop(state, e, s);
}
BENCHMARK(BM_FillTap_Plain)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

// A fill without a list, the zone cleared and restored by turns.
template <class Engine>
void AlphaLoop(benchmark::State& state, Engine& e, const Scene& s) {
    uint8_t alpha = 0;
    for (auto _ : state) {
        e.FloodFill(s.tapX, s.tapY, alpha);
        alpha = alpha ? 0 : 255;
    }
    state.SetLabel(s.name);
}

void BM_FillAlpha(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    DrawEngine e = MakeEngine(s.pic);
    AlphaLoop(state, e, s);
}
BENCHMARK(BM_FillAlpha)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FillAlpha_Plain(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    ReferenceDrawEngine e = MakePlain(s.pic);
    AlphaLoop(state, e, s);
}
BENCHMARK(BM_FillAlpha_Plain)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

// Selecting a colour and leaving it, by turns: every zone of palette 1.
template <class Engine>
void HighlightLoop(benchmark::State& state, Engine& e, const Scene& s) {
    const std::vector<int>& zones = *s.pic.mark.GetPaletteZones(1);
    const DrawProgress none;
    uint8_t alpha = 100;
    for (auto _ : state) {
        e.DrawZoneList(zones, alpha, none);
        alpha = alpha == 100 ? 255 : 100;
    }
    state.counters["zones"] = double(zones.size());
}

void BM_FillHighlight(benchmark::State& state) {
    DrawEngine e = MakeEngine(SceneOf(0).pic);
    HighlightLoop(state, e, SceneOf(0));
}
BENCHMARK(BM_FillHighlight)->Unit(benchmark::kMillisecond);

void BM_FillHighlight_Plain(benchmark::State& state) {
    ReferenceDrawEngine e = MakePlain(SceneOf(0).pic);
    HighlightLoop(state, e, SceneOf(0));
}
BENCHMARK(BM_FillHighlight_Plain)->Unit(benchmark::kMillisecond);

// The replay after completion: everything opaque again, then every zone cleared in the order
// it was filled. Argument 0: a shuffled order, as the fill tool scatters it and as caches like
// least; 1: row by row across the picture.
template <class Engine>
void ReplayLoop(benchmark::State& state, Engine& e, const Scene& s) {
    std::vector<int> order = s.pic.mark.GetZones();
    if (state.range(0) == 0)
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (auto _ : state) {
        e.DrawAllZoneList(255);
        for (int id : order)
            e.DrawZone(id, 0);
    }
    state.counters["zones"] = double(order.size());
    state.SetLabel(state.range(0) == 0 ? "shuffled" : "row by row");
}

void BM_FillReplay(benchmark::State& state) {
    DrawEngine e = MakeEngine(SceneOf(0).pic);
    ReplayLoop(state, e, SceneOf(0));
}
BENCHMARK(BM_FillReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillReplay_Plain(benchmark::State& state) {
    ReferenceDrawEngine e = MakePlain(SceneOf(0).pic);
    ReplayLoop(state, e, SceneOf(0));
}
BENCHMARK(BM_FillReplay_Plain)->Arg(0)->Unit(benchmark::kMillisecond);

// Taking the zone map and building its region index, once per picture; compare with the floor.
void BM_FillDecodeZoneMap(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    DrawEngine e;
    e.Init(&s.pic.mark, "bench", s.pic.width, s.pic.height);
    std::vector<uint8_t> raster = s.pic.zoneMap;
    for (auto _ : state) {
        e.DecodeZoneMap(std::move(raster));
        state.PauseTiming();
        raster = s.pic.zoneMap; // the engine lets its plane go once indexed
        state.ResumeTiming();
    }
    state.SetLabel(int(state.range(0)) == 0 ? "3,000 zones" : s.name);
}
BENCHMARK(BM_FillDecodeZoneMap)->Arg(0)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
