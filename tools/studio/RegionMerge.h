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

// What a region needs to stay: at least minArea pixels, a circle of minDiameter that still
// fits once lines `carve` pixels deep have been drawn along its edges, and at least
// minCoreShare of its pixels within such circles (a stroke with one wide corner is a stroke).
struct RegionRule {
    double minArea = 0;
    double minDiameter = 0;
    double carve = 0;
    double minCoreShare = 0;
    // Regions of this palette entry never merge into another (the paper); others may
    // still merge into them.
    int keepColour = -1;
    // Regions smaller than softArea merge too when the neighbour they would join is within
    // softContrast of their colour: low-contrast specks go, small parts that stand out stay.
    double softArea = 0;
    double softContrast = 0;
    // Pixels that will be lines whatever merges (a drawing's ink): shapes are measured
    // without them.
    const Raster<uint8_t>* walls = nullptr;
};

// Merges every region that breaks the rule (and every region marked in `forced`, by id - 1)
// into the neighbour whose colour is closest to its own, smallest regions first, until all
// pass or one region is left. The map is renumbered in reading order afterwards.
void MergeRegions(RegionMap& map, const std::vector<Lab>& palette, const RegionRule& rule, const std::vector<uint8_t>& forced);

// Each region's shape (by id - 1) once lines `carve` pixels deep are drawn along region
// edges and the image edge: the widest circle that fits (measured only a little past
// `diameter`: a wider region reads as somewhat wider than that), and the share of its pixels
// that circles of `diameter` cover (small for strokes and outlines, even with a wide corner).
struct RegionShape {
    double diameter = 0;
    double coreShare = 0;
};
std::vector<RegionShape> RegionShapes(const RegionMap& map, double carve, double diameter, const Raster<uint8_t>* walls = nullptr);

} // namespace Brimora::Studio
