#pragma once

#include "tools/studio/Oklab.h"
#include "tools/studio/Random.h"
#include "tools/studio/Raster.h"

#include <vector>

namespace Brimora::Studio {

// A colour of an image and how many pixels carry it (or fall into its bin).
struct WeightedColour {
    Rgb rgb;
    Lab lab;
    double weight = 0;
};

// The image's flat colours: exact colours that fill areas (a pixel equal to its right and
// lower neighbours counts), with their pixel counts, and the share of all pixels that carry
// one of them. Clip art is nearly all flat colours; a photo has almost none.
struct FlatColours {
    std::vector<WeightedColour> colours; // most pixels first
    double coverage = 0;
};
FlatColours FindFlatColours(const Raster<Rgb>& image);

// The image's colours in bins of 6 bits a channel, each at the mean colour of its pixels.
std::vector<WeightedColour> ColourHistogram(const Raster<Rgb>& image);

// Weighted k-means++ in OKLab: at most k centres, no two closer than minDistance (close
// ones are merged and the space refilled where the error is largest). Deterministic for a
// seed. Returns centres heaviest first.
std::vector<Lab> ClusterColours(const std::vector<WeightedColour>& colours, int k, double minDistance, Random& random);

// The weighted mean OKLab distance from each colour to its nearest centre.
double MeanError(const std::vector<WeightedColour>& colours, const std::vector<Lab>& centres);
// The distance to the nearest centre that `share` (0..1) of the weight stays within.
double ErrorPercentile(const std::vector<WeightedColour>& colours, const std::vector<Lab>& centres, double share);

// Each pixel's nearest palette entry in OKLab (through a lazily filled table of 7 bits a
// channel). `exact` colours map to the given entries whatever their neighbours in the table.
struct ExactColour {
    Rgb rgb;
    int entry = 0;
};
Raster<uint8_t> AssignPalette(const Raster<Rgb>& image, const std::vector<Lab>& palette, const std::vector<ExactColour>& exact);

// Replaces every label by the most common one in its 3 × 3 neighbourhood when that one
// holds at least five of the nine: specks and jagged edges go, shapes stay.
Raster<uint8_t> MajorityFilter(const Raster<uint8_t>& labels);

} // namespace Brimora::Studio
