/*
 * Converts between 8-bit sRGB and OKLab by way of linear RGB. FromRgb linearises the channels,
 * mixes them and takes cube roots before the final matrix; LinearRgbOf undoes those steps, and
 * ToRgb encodes its result. Clipping happens only in LinearToSrgb, so LinearRgbOf can still reveal
 * a colour outside the gamut.
 */
#include "tools/studio/Oklab.h"

#include <algorithm>

namespace Brimora::Studio {

double SrgbToLinear(uint8_t v) {
    // Every pixel of a picture passes here; a table spares three pow calls each.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[v];
}

uint8_t LinearToSrgb(double linear) {
    // Without the clamp, a linear 1.2 would encode to 276 and wrap to 20 in the cast.
    linear = std::clamp(linear, 0.0, 1.0);
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(v * 255));
}

Lab FromRgb(Rgb c) {
    const double r = SrgbToLinear(c.r), g = SrgbToLinear(c.g), b = SrgbToLinear(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

std::array<double, 3> LinearRgbOf(Lab c) {
    // Undoes FromRgb's last matrix; the cubes below undo its cube roots. White (1, 0, 0) gives 1
    // for all three, and each output row then sums to about 1.
    const double l_ = c.l + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m_ = c.l - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s_ = c.l - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s, -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Rgb ToRgb(Lab c) {
    const auto rgb = LinearRgbOf(c);
    return {LinearToSrgb(rgb[0]), LinearToSrgb(rgb[1]), LinearToSrgb(rgb[2])};
}

} // namespace Brimora::Studio
