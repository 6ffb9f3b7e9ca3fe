#pragma once

#include "tools/studio/Raster.h"

#include <cstdint>
#include <vector>

namespace Brimora::Studio {

// What a style draws: every pixel names the region it lies in, before any outline exists.
// Region 0 is ink, drawn as outline whatever surrounds it (antennae, veins). The outlines
// come later, where two regions meet, so a style only decides which region a pixel is in.
struct RegionSketch {
    struct Region {
        int group = 0; // regions of one group share a colour (the petals of one ring)
        int alt = 0;   // splits a group when the palette needs more groups (petal index)
        int tone = -1; // preferred anchor of the palette scheme, -1 for any
    };

    Raster<uint32_t> regions;
    std::vector<Region> info{Region{}}; // by region id; entry 0 stands for ink

    RegionSketch(int width, int height) : regions(width, height) {}

    int NewGroup() { return nextGroup++; }
    uint32_t Add(int group, int alt = 0, int tone = -1) {
        info.push_back({group, alt, tone});
        return uint32_t(info.size() - 1);
    }
    // `count` regions of one group, alt = 0..count-1; returns the first id.
    uint32_t AddRing(int count, int group, int tone = -1) {
        const uint32_t first = uint32_t(info.size());
        for (int i = 0; i < count; ++i)
            Add(group, i, tone);
        return first;
    }

private:
    int nextGroup = 1;
};

} // namespace Brimora::Studio
