/*
 * Draws a palette of distinct colours at random from a scheme of hue anchors. MakePalette picks a
 * base hue, then repeatedly takes the anchor furthest behind its weight, draws a colour in that
 * anchor's band and fits it into sRGB through OklchToRgb. The distance test uses the fitted
 * colour, since lowering the chroma can bring two candidates together. A final sort replaces the
 * draw order.
 */
#include "tools/studio/Palette.h"

#include "tools/studio/Oklab.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Brimora::Studio {

namespace {

Lab FromLch(double lightness, double chroma, double hueDegrees) {
    const double h = hueDegrees * std::numbers::pi / 180;
    return {lightness, chroma * std::cos(h), chroma * std::sin(h)};
}

double Wrap(double degrees) { return degrees - 360 * std::floor(degrees / 360); }

struct Candidate {
    PaletteColour colour;
    Lab lab;
    double hue; // after clipping, from the base hue
};

} // namespace

Rgb OklchToRgb(double lightness, double chroma, double hueDegrees) {
    // The last of the forty tries keeps about 1.6% of the chroma; if even that is out of range,
    // grey of the same lightness is used. The 1e-4 margin lets rounding at the edge of the gamut
    // pass.
    for (int i = 0; i < 40; ++i, chroma *= 0.9) {
        const Lab lab = FromLch(lightness, chroma, hueDegrees);
        const auto rgb = LinearRgbOf(lab);
        if (std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -1e-4 && v <= 1 + 1e-4; }))
            return ToRgb(lab);
    }
    return ToRgb(FromLch(lightness, 0, hueDegrees));
}

std::vector<PaletteColour> MakePalette(const PaletteScheme& scheme, int count, Random& random) {
    const double base = random.Uniform(scheme.baseHueMin, scheme.baseHueMax);
    const std::vector<PaletteScheme::Anchor> fallback{PaletteScheme::Anchor{}};
    const auto& anchorList = scheme.anchors.empty() ? fallback : scheme.anchors;
    const int anchors = int(anchorList.size());
    std::vector<Candidate> chosen;
    // Colours closer than this in OKLab are hard to tell apart on a small palette cell;
    // crowded schemes relax it step by step rather than fail.
    double minDistance = scheme.minDistance;
    int misses = 0;
    std::vector<double> lightPhase(size_t(anchors), 0.0);
    for (double& p : lightPhase)
        p = random.Unit();
    std::vector<int> perAnchor(size_t(anchors), 0);
    while (int(chosen.size()) < count) {
        int anchor = 0;
        // With weights 2 and 1 the scores start at 0.25 and 0.5, then 0.75 and 0.5, so the anchors
        // come out 0, 1, 0, 0, 1, 0. A tie keeps the lower index.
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
            // A rejected colour does not count for its anchor, so the same anchor is tried again.
            // Misses add up over the whole palette: 24 of them lower 0.075 to about 0.064. The
            // exact rgb comparison above still bars duplicates, however small the distance gets.
            if (++misses % 24 == 0)
                minDistance *= 0.85;
            continue;
        }
        chosen.push_back(c);
        ++perAnchor[size_t(anchor)];
    }
    std::stable_sort(chosen.begin(), chosen.end(), [](const Candidate& x, const Candidate& y) {
        // Bins of 30 degrees let lightness order similar hues: 10 and 25 share a bin, 31 falls in
        // the next.
        const int bx = int(x.hue / 30), by = int(y.hue / 30);
        return bx != by ? bx < by : x.lab.l > y.lab.l;
    });
    std::vector<PaletteColour> palette;
    for (const auto& c : chosen)
        palette.push_back(c.colour);
    return palette;
}

} // namespace Brimora::Studio
