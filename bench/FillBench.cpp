// The fill engine on generated pictures, each operation beside the plain two-queue growth
// doing the same work and the floor: one pass reading both rasters, which no fill of a zone
// that covers most of the picture can go below.
//
// Pictures: a zone covering about 89 % of the picture around small discs of other zones
// (2048² and 4096²), and a 2048² picture tiled by 3,000 zones in 30 colours holding one extra
// 200×200 zone. "px" counts the pixels of one tap fill.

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
};

Scene BigZone(int side) {
    ZoneMapBuilder b(side, side, 1);
    std::mt19937 rng{uint32_t(side)};
    const int scale = side / 2048;
    for (int uid = 2; uid < 2 + 300 * scale * scale; ++uid) {
        const int r = (14 + int(rng() % 10)) * scale;
        b.Disc(int(rng() % uint32_t(side)), int(rng() % uint32_t(side)), r, uid);
    }
    b.Outline();
    Scene s;
    s.tapX = s.tapY = side / 2;
    while (b.UidAt(s.tapX, s.tapY) != 1)
        ++s.tapX;
    s.pic = b.Centre(1, s.tapX, s.tapY).Build(30);
    return s;
}

constexpr int SmallUid = 3001;

Scene ThreeThousandZones() {
    ZoneMapBuilder b(2048, 2048);
    // 201 wide: the outline takes the rightmost column and the top row.
    b.Voronoi(60, 50, 7).Rect(900, 900, 1101, 1101, SmallUid).Centre(SmallUid, 1000, 1000).Outline();
    Scene s;
    s.tapX = s.tapY = 1000;
    s.pic = b.Build(30);
    return s;
}

const Scene& Big(int side) {
    static std::map<int, Scene> scenes;
    auto it = scenes.find(side);
    if (it == scenes.end())
        it = scenes.emplace(side, BigZone(side)).first;
    return it->second;
}

const Scene& Zones() {
    static const Scene s = ThreeThousandZones();
    return s;
}

const Scene& SceneOf(int which) { return which == 0 ? Zones() : Big(which); }
const char* NameOf(int which) { return which == 0 ? "200x200 zone" : which == 2048 ? "89% of 2048²" : "89% of 4096²"; }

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

// --- the floor -------------------------------------------------------------------------------

void BM_Floor_ReadBothRasters(benchmark::State& state) {
    const GeneratedPicture& pic = Big(int(state.range(0))).pic;
    const std::vector<uint8_t> draw = pic.lineArt;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBoth(pic.zoneMap, draw));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pic.zoneMap.size() * 2));
}
BENCHMARK(BM_Floor_ReadBothRasters)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// --- tap fill: the ordered list --------------------------------------------------------------

template <class Engine, class Buffer>
void TapLoop(benchmark::State& state, Engine& e, Buffer& buffer, const Scene& s) {
    size_t px = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(s.pic.lineArt.begin(), s.pic.lineArt.end(), buffer.begin());
        state.ResumeTiming();
        std::pair<int, int> minPt{s.pic.width, s.pic.height}, maxPt{0, 0};
        const auto& points = e.PaintZoneFloodFill(s.tapX, s.tapY, minPt, maxPt);
        benchmark::DoNotOptimize(points.data());
        px = points.size();
    }
    state.counters["px"] = double(px);
    state.SetLabel(NameOf(int(state.range(0))));
}

void BM_TapFill(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    DrawEngine e = MakeEngine(s.pic);
    TapLoop(state, e, e.rawDrawBuffer, s);
}
BENCHMARK(BM_TapFill)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_TapFill_Plain(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    ReferenceDrawEngine e = MakePlain(s.pic);
    TapLoop(state, e, e.draw, s);
}
BENCHMARK(BM_TapFill_Plain)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

// --- fills without a list --------------------------------------------------------------------

template <class Engine>
void AlphaLoop(benchmark::State& state, Engine& e, const Scene& s) {
    uint8_t alpha = 0;
    for (auto _ : state) {
        e.FloodFill(s.tapX, s.tapY, alpha);
        alpha = alpha ? 0 : 255;
    }
    state.SetLabel(NameOf(int(state.range(0))));
}

void BM_AlphaFill(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    DrawEngine e = MakeEngine(s.pic);
    AlphaLoop(state, e, s);
}
BENCHMARK(BM_AlphaFill)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_AlphaFill_Plain(benchmark::State& state) {
    const Scene& s = SceneOf(int(state.range(0)));
    ReferenceDrawEngine e = MakePlain(s.pic);
    AlphaLoop(state, e, s);
}
BENCHMARK(BM_AlphaFill_Plain)->Arg(2048)->Arg(4096)->Arg(0)->Unit(benchmark::kMillisecond);

// Selecting a colour and leaving it, by turns: every unfinished zone of palette 1.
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

void BM_Highlight(benchmark::State& state) {
    DrawEngine e = MakeEngine(Zones().pic);
    HighlightLoop(state, e, Zones());
}
BENCHMARK(BM_Highlight)->Unit(benchmark::kMillisecond);

void BM_Highlight_Plain(benchmark::State& state) {
    ReferenceDrawEngine e = MakePlain(Zones().pic);
    HighlightLoop(state, e, Zones());
}
BENCHMARK(BM_Highlight_Plain)->Unit(benchmark::kMillisecond);

// The replay after completion: everything opaque again, then every zone cleared in the order
// it was filled.
template <class Engine>
void ReplayLoop(benchmark::State& state, Engine& e, const Scene& s) {
    std::vector<int> order = s.pic.mark.GetZones();
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (auto _ : state) {
        e.DrawAllZoneList(255);
        for (int id : order)
            e.DrawZone(id, 0);
    }
    state.counters["zones"] = double(order.size());
}

void BM_Replay(benchmark::State& state) {
    DrawEngine e = MakeEngine(Zones().pic);
    ReplayLoop(state, e, Zones());
}
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond);

void BM_Replay_Plain(benchmark::State& state) {
    ReferenceDrawEngine e = MakePlain(Zones().pic);
    ReplayLoop(state, e, Zones());
}
BENCHMARK(BM_Replay_Plain)->Unit(benchmark::kMillisecond);

// --- loading: the index is built once per picture --------------------------------------------

void BM_DecodeZoneMap(benchmark::State& state) {
    const GeneratedPicture& pic = state.range(0) == 0 ? Zones().pic : Big(int(state.range(0))).pic;
    DrawEngine e;
    e.Init(&pic.mark, "bench", pic.width, pic.height);
    std::vector<uint8_t> raster = pic.zoneMap;
    for (auto _ : state) {
        e.DecodeZoneMap(std::move(raster));
        raster = std::move(e.zoneRawData);
    }
    state.SetLabel(state.range(0) == 0 ? "3,000 zones" : NameOf(int(state.range(0))));
}
BENCHMARK(BM_DecodeZoneMap)->Arg(0)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

} // namespace
