// What a player waits for after pressing "Share video" on a finished picture: the replay
// drawn into 720 x 720 frames at 30 fps and encoded as an animated WebP. The baseline is one
// still WebP of a frame of the same size with the same settings, so the figure reads as
// "this many stills".

#include "app/images/Timelapse.h"
#include "support/ZoneMapGenerator.h"

#include <benchmark/benchmark.h>
#include <webp/encode.h>

namespace {

using Brimora::Utility::Timelapse;
using Brimora::Utility::TimelapseInputs;
using Brimora::Utility::TimelapseSettings;

// About 3,000 zones of a 2048 x 2048 picture, filled in id order.
const TimelapseInputs& Inputs() {
    static const TimelapseInputs inputs = [] {
        auto pic = TestSupport::ZoneMapBuilder(2048, 2048).Voronoi(61, 50, 7).Outline().Build(30);
        Engine::DecodedImage colour{pic.width, pic.height, pic.zoneMap};
        for (size_t i = 0; i < colour.argb.size(); i += 4) {
            const int uid = (pic.zoneMap[i + 1] + 256 * pic.zoneMap[i + 2] + 65536 * pic.zoneMap[i + 3]) / 3000;
            colour.argb[i + 1] = uint8_t(uid * 37), colour.argb[i + 2] = uint8_t(uid * 53), colour.argb[i + 3] = uint8_t(uid * 91);
        }
        std::vector<int> order;
        for (const auto& z : pic.mark.zones)
            order.push_back(z.uid);
        return TimelapseInputs{std::move(colour), {pic.width, pic.height, pic.lineArt}, {pic.width, pic.height, pic.zoneMap},
                               pic.mark, std::move(order)};
    }();
    return inputs;
}

void BM_TimelapseOf3000Zones(benchmark::State& state) {
    const TimelapseInputs& inputs = Inputs();
    size_t bytes = 0;
    for (auto _ : state) {
        auto video = Timelapse::Encode(inputs, {}); // a copy, as the app hands over decoded images
        if (!video) {
            state.SkipWithError("no video");
            return;
        }
        bytes = video->size();
    }
    state.counters["zones"] = double(inputs.order.size());
    state.counters["frames"] = double(Timelapse::ColouringFrames(inputs.order.size(), {}) + 1);
    state.counters["KiB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_TimelapseOf3000Zones)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TimelapseBaselineOneStill(benchmark::State& state) {
    const TimelapseSettings s;
    std::vector<uint8_t> rgba(size_t(s.side) * size_t(s.side) * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t((i / 4 / 97) * 31 + i % 4 * 60);
    for (auto _ : state) {
        uint8_t* out = nullptr;
        const size_t size = WebPEncodeRGBA(rgba.data(), s.side, s.side, s.side * 4, s.quality, &out);
        WebPFree(out);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_TimelapseBaselineOneStill)->Unit(benchmark::kMillisecond);

} // namespace
