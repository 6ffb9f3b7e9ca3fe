#include "tools/studio/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Brimora::Studio {

namespace {

struct Lab {
    double l, a, b;
};

std::array<double, 3> LinearRgb(Lab c) {
    const double l_ = c.l + 0.3963377774 * c.a + 0.2158037573 * c.b;
    const double m_ = c.l - 0.1055613458 * c.a - 0.0638541728 * c.b;
    const double s_ = c.l - 0.0894841775 * c.a - 1.2914855480 * c.b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s, -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

uint8_t Encode(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return uint8_t(std::lround(v * 255));
}

Lab FromLch(double lightness, double chroma, double hueDegrees) {
    const double h = hueDegrees * std::numbers::pi / 180;
    return {lightness, chroma * std::cos(h), chroma * std::sin(h)};
}

double Decode(uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The OKLab coordinates of what was actually written, after clipping and rounding.
Lab FromRgb(Rgb c) {
    const double r = Decode(c.r), g = Decode(c.g), b = Decode(c.b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double Distance(const Lab& x, const Lab& y) { return std::hypot(x.l - y.l, x.a - y.a, x.b - y.b); }

double Wrap(double degrees) { return degrees - 360 * std::floor(degrees / 360); }

struct Candidate {
    PaletteColour colour;
    Lab lab;
    double hue; // after clipping, from the base hue
};

} // namespace

Rgb OklchToRgb(double lightness, double chroma, double hueDegrees) {
    for (int i = 0; i < 40; ++i, chroma *= 0.9) {
        auto rgb = LinearRgb(FromLch(lightness, chroma, hueDegrees));
        if (std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -1e-4 && v <= 1 + 1e-4; }))
            return {Encode(rgb[0]), Encode(rgb[1]), Encode(rgb[2])};
    }
    auto rgb = LinearRgb(FromLch(lightness, 0, hueDegrees));
    return {Encode(rgb[0]), Encode(rgb[1]), Encode(rgb[2])};
}

std::vector<PaletteColour> MakePalette(const PaletteScheme& scheme, int count, Random& random) {
    const double base = random.Uniform(scheme.baseHueMin, scheme.baseHueMax);
    const std::vector<PaletteScheme::Anchor> fallback{PaletteScheme::Anchor{}};
    const auto& anchorList = scheme.anchors.empty() ? fallback : scheme.anchors;
    const int anchors = int(anchorList.size());
    std::vector<Candidate> chosen;
    // Colours closer than this in OKLab are hard to tell apart on a small palette cell;
    // crowded schemes relax it step by step rather than fail.
    double minDistance = 0.075;
    int misses = 0;
    std::vector<double> lightPhase(size_t(anchors), 0.0);
    for (double& p : lightPhase)
        p = random.Unit();
    std::vector<int> perAnchor(size_t(anchors), 0);
    while (int(chosen.size()) < count) {
        int anchor = 0;
        for (int a = 1; a < anchors; ++a)
            if ((perAnchor[size_t(a)] + 0.5) / anchorList[size_t(a)].weight <
                (perAnchor[size_t(anchor)] + 0.5) / anchorList[size_t(anchor)].weight)
                anchor = a;
        const int round = perAnchor[size_t(anchor)];
        const PaletteScheme::Anchor& a = anchorList[size_t(anchor)];
        const double hue = Wrap(base + a.hue + random.Uniform(-14, 14));
        // Golden-ratio steps spread each anchor's colours over its lightness band.
        const double t = std::fmod(lightPhase[size_t(anchor)] + round * 0.6180339887 + random.Uniform(-0.08, 0.08) + 1, 1.0);
        const double lightness = a.lightMin + (a.lightMax - a.lightMin) * t;
        const double chroma = random.Uniform(a.chromaMin, a.chromaMax);
        Candidate c;
        c.colour.rgb = OklchToRgb(lightness, chroma, hue);
        c.colour.anchor = anchor;
        c.lab = FromRgb(c.colour.rgb);
        c.hue = Wrap(hue - base);
        bool distinct = std::all_of(chosen.begin(), chosen.end(), [&](const Candidate& o) {
            return Distance(o.lab, c.lab) >= minDistance && !(o.colour.rgb == c.colour.rgb);
        });
        if (!distinct) {
            if (++misses % 24 == 0)
                minDistance *= 0.85;
            continue;
        }
        chosen.push_back(c);
        ++perAnchor[size_t(anchor)];
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const Candidate& x, const Candidate& y) {
        const int bx = int(x.hue / 30), by = int(y.hue / 30);
        return bx != by ? bx < by : x.lab.l > y.lab.l;
    });
    std::vector<PaletteColour> palette;
    for (const auto& c : chosen)
        palette.push_back(c.colour);
    return palette;
}

} // namespace Brimora::Studio
