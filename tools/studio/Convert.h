#pragma once

#include "engine/core/Result.h"
#include "tools/studio/Picture.h"
#include "tools/studio/SourceImage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Brimora::Studio {

// How small a region may be: the touch target the app needs (twice that at low detail),
// and how little a small region may stand out from its neighbour before it merges.
enum class Detail { Low, Medium, High };
std::optional<Detail> ParseDetail(std::string_view name);

struct ConvertRequest {
    int size = 2048;   // long side in pixels; the short side keeps the aspect ratio
    int colours = 0;   // palette size, MinPaletteSize..MaxPaletteSize; 0: chosen from the image
    Detail detail = Detail::Medium;
    uint64_t seed = 1; // the only randomness: the palette's k-means++ seeding
};

// What a conversion measured.
struct ConvertStats {
    bool flatColours = false; // clip art: the palette is the image's own flat colours
    double minTouchPixels = 0; // the touch-target rule in picture pixels
    double minDiameter = 0;    // what the detail level asked for, in pixels
    double lineWidth = 0;
    int smallestZone = 0;      // uid of the zone with the smallest touch target
    int smallestDiameter = 0;
    int smallestArea = 0;
    double meanDeltaE = 0;     // OKLab distance × 100 between input and coloured result, per zone pixel
    double p95DeltaE = 0;
    double paletteDeltaE = 0;  // the mean between input and each zone's palette colour
    bool lineDrawing = false;  // a colouring-book page: its spaces get a generated palette
    double inkKept = 1;        // share of the source's thin dark strokes that are dark in the line art
    double sourceInkShare = 0; // share of pixels that are such strokes in the source
    double inkShare = 0;       // share of pixels that are the drawing's ink in the picture
    double paperShare = 0;     // share of pixels left as paper (no zone, white)
    double closestPaletteDeltaE = 0; // OKLab × 100; -1 for a single colour
    double smallestZoneMm = 0; // the smallest zone's touch target at the closest zoom on a phone
    int threads = 1;
    std::vector<std::pair<std::string, double>> stepMs;
};

struct Conversion {
    Picture picture;
    Raster<Rgb> input;   // the source at the picture's size, on white
    Raster<Rgb> flat;    // every zone in its palette colour, outlines as the line art has them
    Raster<uint8_t> kind; // per pixel: 0 zone, 1 drawn line, 2 the drawing's ink, 3 paper, 4 a piece too small to tap
    ConvertStats stats;
};

// Turns a decoded source into a colouring page: scale, palette, regions, merging, outlines
// and zones, labels. Same source and request, same picture. `step` is called as each of
// the ConvertSteps steps finishes.
inline constexpr int ConvertSteps = 7;
Engine::Result<Conversion> ConvertImage(const SourceImage& source, const ConvertRequest& request,
                                        const std::function<void()>& step = {});

} // namespace Brimora::Studio
