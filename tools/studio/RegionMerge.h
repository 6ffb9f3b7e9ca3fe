#pragma once

#include "tools/studio/Oklab.h"
#include "tools/studio/Raster.h"

#include <cstdint>
#include <vector>

namespace Brimora::Studio {

// Regions of a picture: every pixel names its region (1..count), and each region has one
// palette entry.
struct RegionMap {
    Raster<uint32_t> ids;
    std::vector<int> colour; // palette entry by id - 1
    int Count() const { return int(colour.size()); }
};

// The 4-connected pieces of equal label, numbered in reading order of their first pixel.
RegionMap ConnectedRegions(const Raster<uint8_t>& labels);

// What a region needs to stay: at least minArea pixels, and a circle of minDiameter that
// still fits once lines `carve` pixels deep have been drawn along its edges.
struct RegionRule {
    double minArea = 0;
    double minDiameter = 0;
    double carve = 0;
};

// Merges every region that breaks the rule (and every region marked in `forced`, by id - 1)
// into the neighbour whose colour is closest to its own, smallest regions first, until all
// pass or one region is left. The map is renumbered in reading order afterwards.
void MergeRegions(RegionMap& map, const std::vector<Lab>& palette, const RegionRule& rule, const std::vector<uint8_t>& forced);

// The widest circle's diameter in each region (by id - 1) once lines `carve` pixels deep are
// drawn along region edges and the image edge.
std::vector<double> RegionDiameters(const RegionMap& map, double carve);

} // namespace Brimora::Studio
