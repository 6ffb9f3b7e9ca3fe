#pragma once

// The exact-colour 4-connected regions of a zone raster, as horizontal runs, found once when
// the zone map is decoded. A fill that needs no pixel order writes a region run by run instead
// of growing it pixel by pixel, and the tap fill learns the region's bounding box before it
// starts, so its working memory covers the box and not the picture.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Brimora::GamePlay::detail {

class ZoneRunIndex {
public:
    // Pixels [x0, x1) of row y.
    struct Run {
        uint16_t y;
        uint16_t x0;
        uint16_t x1;
    };
    struct Region {
        uint32_t firstRun = 0;
        uint32_t runCount = 0;
        uint32_t pixels = 0;
        uint16_t minX = 0, minY = 0, maxX = 0, maxY = 0; // inclusive
        uint32_t colour = 0; // its pixels' A,R,G,B word, alpha masked off
    };

    // None when the picture is too large for 16-bit coordinates, or so fragmented (a lossy
    // zone map) that the index would cost more memory than the fills it saves.
    static std::optional<ZoneRunIndex> Build(std::span<const uint8_t> argb, int width, int height);

    // Regions are numbered from 0; the number of the one holding pixel (x, y).
    uint32_t RegionIndexAt(int x, int y) const;
    const Region& GetRegion(uint32_t index) const { return regions[index]; }
    uint32_t RegionCount() const { return uint32_t(regions.size()); }
    uint32_t IndexOf(const Region& r) const { return uint32_t(&r - regions.data()); }
    const Region& RegionAt(int x, int y) const { return regions[RegionIndexAt(x, y)]; }
    std::span<const Run> Runs(const Region& r) const { return {regionRuns.data() + r.firstRun, r.runCount}; }

private:
    // Row y's runs are [rowStart[y], rowStart[y + 1]); they tile the row left to right.
    std::vector<uint32_t> rowStart;
    std::vector<uint16_t> runX0;
    std::vector<uint32_t> runRegion;
    std::vector<Region> regions;
    std::vector<Run> regionRuns; // grouped by region, rows ascending
};

} // namespace Brimora::GamePlay::detail
