#pragma once

#include "tools/studio/Raster.h"
#include "tools/studio/ZoneMap.h"

#include <vector>

namespace Brimora::Studio {

enum class ImageEdge { Feature, Open };

// Exact squared Euclidean distance from every pixel to the nearest non-zero pixel of
// `features` (Felzenszwalb and Huttenlocher's lower envelope of parabolas, linear time).
// With ImageEdge::Feature the pixels just beyond the image count as features. Pixels with
// no feature anywhere read as a huge value.
Raster<float> SquaredDistanceToFeatures(const Raster<uint8_t>& features, ImageEdge edge);

// The same where the distance is at most `limit` pixels; farther pixels read as more than
// limit² (not their distance). Much cheaper for a small limit: a line's soft edge, whether
// a circle of a few pixels fits.
Raster<float> SquaredDistanceWithin(const Raster<uint8_t>& features, ImageEdge edge, int limit);

// Where a zone's number label goes: the zone pixel farthest from the zone's edge, and the
// diameter of the largest circle around it that stays inside the zone (a pixel's centre
// lies half a pixel from the edge it touches, so a 21 × 21 square gives 21).
struct InscribedCircle {
    int x = -1;
    int y = -1; // from the top
    int diameter = 0;
};

// Entry uid - 1 for each uid 1..zoneCount; zones without pixels keep x = y = -1. Ties go to
// the first pixel in reading order, so the result does not depend on anything but the map.
std::vector<InscribedCircle> InscribedCircles(const ZoneRaster& zones, int zoneCount);

} // namespace Brimora::Studio
