#pragma once

#include "tools/studio/Raster.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace Brimora::Studio {

// OKLab, where a Euclidean distance matches how different two colours look (0 to about 1;
// a difference below 0.02 is hard to see side by side).
struct Lab {
    double l = 0, a = 0, b = 0;
};

double SrgbToLinear(uint8_t v);
uint8_t LinearToSrgb(double linear); // clamped to 0..1 first
Lab FromRgb(Rgb c);
// Linear sRGB, unclipped: values outside 0..1 mean the colour lies outside sRGB.
std::array<double, 3> LinearRgbOf(Lab c);
Rgb ToRgb(Lab c); // clipped per channel

inline double Distance(const Lab& x, const Lab& y) { return std::hypot(x.l - y.l, x.a - y.a, x.b - y.b); }
inline double SquaredDistance(const Lab& x, const Lab& y) {
    const double dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

} // namespace Brimora::Studio
