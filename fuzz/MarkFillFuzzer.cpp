// The mark reader, then what opening and colouring a picture does with what it read: the
// centres checked against a picture, seeds, highlight fills, tap fills and the tap mask.

#include "FuzzSupport.h"

#include "app/picture/DrawEngine.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

using namespace Brimora::GamePlay;

namespace {

// A zone map of 16-pixel cells, each a zone of the mark data in turn, with black outlines.
std::vector<uint8_t> ZoneMap(const DrawMarkData& mark, int w, int h) {
    std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4, 0);
    const auto ids = mark.GetZones();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = argb.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = 255;
            if (ids.empty() || x % 16 == 0 || y % 16 == 0)
                continue;
            const size_t cell = size_t(x / 16) + size_t(y / 16) * size_t((w + 15) / 16);
            const int v = std::clamp(ids[cell % ids.size()], 0, 5592) * 3000 + 1500;
            p[1] = uint8_t(v), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v >> 16);
        }
    return argb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto mark = DrawMarkData::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!mark)
        return 0;
    Fuzz::Check(mark->zones.size() <= DrawMarkData::MaxZoneCount, "zone count bounded");
    // The smallest picture all centres fit, kept small so that an input runs fast.
    int w = 1, h = 1;
    for (const DrawZone& z : mark->zones)
        w = std::max(w, z.centerX + 1), h = std::max(h, z.centerY + 1);
    w = std::min(w, 384), h = std::min(h, 384);
    if (mark->CentreOutside(w, h))
        return 0; // the session refuses such a picture
    DrawEngine engine;
    engine.Init(&*mark, "fuzz", w, h);
    engine.DecodeZoneMap(ZoneMap(*mark, w, h));
    DrawProgress progress;
    for (size_t i = 0; i < mark->zones.size(); i += 3)
        progress.AddFinish(mark->zones[i].uid);
    engine.DecodeDrawBuffer(progress, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 255));
    for (const PaletteMarkData& palette : mark->sketches) {
        engine.DrawZoneList(palette.zones, 100, progress);
        engine.DrawZoneList(palette.zones, 255, progress);
    }
    std::vector<uint8_t> mask;
    for (const DrawZone& z : mark->zones) {
        auto [x, y] = mark->GetZonePoint(z.uid, h);
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        std::pair<int, int> minPt{w, h}, maxPt{0, 0};
        const auto& points = engine.PaintZoneFloodFill(x, y, minPt, maxPt);
        for (const Point& p : points)
            Fuzz::Check(p.x >= minPt.first && p.x <= maxPt.first && p.y >= minPt.second && p.y <= maxPt.second,
                        "a filled pixel lies in its box");
        if (!points.empty()) {
            mask.assign(size_t(maxPt.first - minPt.first + 1) * size_t(maxPt.second - minPt.second + 1) * 4, 0);
            engine.TapFillMask(minPt, maxPt, mask);
        }
    }
    engine.DrawAllZoneList(255);
    return 0;
}
