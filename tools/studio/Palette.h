#pragma once

#include "tools/studio/Random.h"
#include "tools/studio/Raster.h"

#include <vector>

namespace Brimora::Studio {

// How a style's colours relate: hues at fixed offsets from a base hue drawn per picture
// (analogous, complementary and split schemes are all lists of offsets), each anchor with
// its own band of lightness and chroma (a sky stays light, deep water dark). Worked in
// OKLCH, where equal steps look equal, then clipped into sRGB by lowering the chroma.
struct PaletteScheme {
    struct Anchor {
        double hue = 0;                         // offset from the base hue, degrees
        double lightMin = 0.55, lightMax = 0.9; // OKLab lightness, 0..1
        double chromaMin = 0.05, chromaMax = 0.15;
        double weight = 1; // share of the palette's colours
    };
    double baseHueMin = 0; // degrees
    double baseHueMax = 360;
    std::vector<Anchor> anchors{Anchor{}};
    double minDistance = 0.075; // OKLab; a crowded scheme relaxes it step by step
};

struct PaletteColour {
    Rgb rgb;
    int anchor = 0; // index into the scheme's anchors
};

// `count` distinct colours in palette-bar order (by hue, then light to dark), shared out
// among the anchors by weight.
std::vector<PaletteColour> MakePalette(const PaletteScheme& scheme, int count, Random& random);

// sRGB (0..255) of an OKLCH colour, the chroma lowered until it fits; exposed for tests.
Rgb OklchToRgb(double lightness, double chroma, double hueDegrees);

} // namespace Brimora::Studio
