#include "tools/studio/Convert.h"

#include "tools/studio/DistanceTransform.h"
#include "tools/studio/Ink.h"
#include "tools/studio/Oklab.h"
#include "tools/studio/Paintability.h"
#include "tools/studio/Palette.h"
#include "tools/studio/Quantise.h"
#include "tools/studio/Random.h"
#include "tools/studio/RegionMerge.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>

namespace Brimora::Studio {

namespace {

using Clock = std::chrono::steady_clock;

// Palette colours closer than this (OKLab) are hard to tell apart on the palette bar.
constexpr double MinPaletteDistance = 0.08;
// A photo's palette grows until all but the rarest of its colours are this close to one
// of the palette's: a small vivid subject gets a colour of its own.
constexpr double PhotoPaletteError = 0.09;
constexpr double PhotoErrorShare = 0.985;
// Clip art is an image nearly all of whose pixels carry one of its flat colours.
constexpr double FlatCoverage = 0.8;
// Clip art whose pixels lie this far from its flat colours gets steps for its gradients.
constexpr double GradientShare = 0.03;

// The smallest region is the touch target times this; smaller ones that hardly stand out
// from their neighbour merge up to the second size (a share of the long side).
double DetailFactor(Detail detail) { return detail == Detail::Low ? 2.0 : 1.0; }

double SoftShare(Detail detail) {
    switch (detail) {
    case Detail::Low: return 0.022;
    case Detail::Medium: return 0.014;
    case Detail::High: return 0.008;
    }
    return 0.014;
}

double SoftContrast(Detail detail) {
    switch (detail) {
    case Detail::Low: return 0.2;
    case Detail::Medium: return 0.12;
    case Detail::High: return 0.07;
    }
    return 0.12;
}

// The Mat is a view on the raster's own pixels, not a copy, so the raster must outlive it and must
// not be reallocated meanwhile. CV_8UC3 relies on Rgb being three packed bytes.
cv::Mat AsMat(Raster<Rgb>& image) { return cv::Mat(image.height, image.width, CV_8UC3, image.pixels.data()); }
cv::Mat AsMat(const Raster<Rgb>& image) {
    // cv::Mat takes only a mutable pointer, hence the cast; the result may serve as an input and
    // must not be written through.
    return cv::Mat(image.height, image.width, CV_8UC3, const_cast<Rgb*>(image.pixels.data()));
}

Raster<Rgb> Scaled(const Raster<Rgb>& image, int width, int height) {
    if (image.width == width && image.height == height)
        return image;
    Raster<Rgb> out(width, height);
    cv::Mat dst = AsMat(out);
    const bool shrinking = width < image.width;
    // Area averaging keeps fine detail from aliasing when shrinking, while enlarging interpolates.
    // dst already has the target size and type, so resize writes straight into the pixels of `out`
    // instead of allocating a new buffer.
    cv::resize(AsMat(image), dst, dst.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// lab and rgb run in parallel, indexed by palette entry. `exact` ties a source colour to such an
// index and stays empty for a photo.
struct PaletteChoice {
    std::vector<Lab> lab;
    std::vector<Rgb> rgb; // what is written: exact for flat colours, lab rounded into sRGB otherwise
    std::vector<ExactColour> exact;
    bool flat = false;
};

// Clip art keeps its flat colours exactly (when there are more than asked for, each
// cluster of them is represented by its most used member); a photo gets a k-means palette
// of the smoothed image, as large as it needs up to the limit.
PaletteChoice ChoosePalette(const FlatColours& flat, const Raster<Rgb>& smoothed, int requested, Random& random) {
    PaletteChoice choice;
    if (flat.coverage >= FlatCoverage) {
        choice.flat = true;
        std::vector<WeightedColour> kept;
        for (const WeightedColour& c : flat.colours)
            if (std::all_of(kept.begin(), kept.end(), [&](const WeightedColour& k) { return Distance(k.lab, c.lab) >= MinPaletteDistance; }))
                kept.push_back(c);
        const int limit = requested ? requested : MaxPaletteSize;
        if (int(kept.size()) > limit) {
            const std::vector<Lab> centres = ClusterColours(kept, limit, MinPaletteDistance, random);
            std::vector<WeightedColour> members;
            for (const Lab& centre : centres) {
                const WeightedColour* heaviest = nullptr;
                for (const WeightedColour& c : kept) {
                    int nearest = 0;
                    for (size_t i = 1; i < centres.size(); ++i)
                        if (SquaredDistance(c.lab, centres[i]) < SquaredDistance(c.lab, centres[size_t(nearest)]))
                            nearest = int(i);
                    if (&centres[size_t(nearest)] == &centre && (!heaviest || c.weight > heaviest->weight))
                        heaviest = &c;
                }
                if (heaviest)
                    members.push_back(*heaviest);
            }
            kept = std::move(members);
        }
        for (const WeightedColour& c : kept) {
            choice.lab.push_back(c.lab);
            choice.rgb.push_back(c.rgb);
        }
        // Gradients between the flat colours (a sky, a shaded body) get a few steps of their
        // own, chosen like a photo's, when enough of the picture lies far from every flat one.
        std::vector<WeightedColour> residual;
        double residualWeight = 0, total = 0;
        for (const WeightedColour& c : ColourHistogram(smoothed)) {
            total += c.weight;
            double d2 = 1e9;
            for (const Lab& k : choice.lab)
                d2 = std::min(d2, SquaredDistance(c.lab, k));
            if (d2 > MinPaletteDistance * MinPaletteDistance / 4) {
                residual.push_back(c);
                residualWeight += c.weight;
            }
        }
        const int room = limit - int(choice.lab.size());
        if (room > 0 && residualWeight > GradientShare * total) {
            Random steps = random;
            for (const Lab& centre : ClusterColours(residual, std::min(room, 8), MinPaletteDistance, steps))
                if (std::all_of(choice.lab.begin(), choice.lab.end(), [&](const Lab& k) { return Distance(k, centre) >= MinPaletteDistance; })) {
                    choice.rgb.push_back(ToRgb(centre));
                    choice.lab.push_back(FromRgb(choice.rgb.back()));
                }
        }
        // Every flat colour maps to its nearest kept one exactly, whatever the table's bins.
        for (const WeightedColour& c : flat.colours) {
            int nearest = 0;
            for (size_t i = 1; i < choice.lab.size(); ++i)
                if (SquaredDistance(c.lab, choice.lab[i]) < SquaredDistance(c.lab, choice.lab[size_t(nearest)]))
                    nearest = int(i);
            choice.exact.push_back({c.rgb, nearest});
        }
        return choice;
    }
    const std::vector<WeightedColour> histogram = ColourHistogram(smoothed);
    if (requested) {
        choice.lab = ClusterColours(histogram, requested, MinPaletteDistance, random);
    } else {
        for (int k : {8, 10, 12, 14, 16, 18, 20, 24, 28, 32, 36, 40}) {
            Random attempt = random;
            choice.lab = ClusterColours(histogram, k, MinPaletteDistance, attempt);
            if (ErrorPercentile(histogram, choice.lab, PhotoErrorShare) <= PhotoPaletteError || int(choice.lab.size()) < k)
                break;
        }
    }
    for (Lab& lab : choice.lab) {
        choice.rgb.push_back(ToRgb(lab));
        lab = FromRgb(choice.rgb.back());
    }
    return choice;
}

// Palette-bar order: greys light to dark, then colours by hue in 30° steps, light to dark.
std::vector<int> BarOrder(const std::vector<Lab>& palette, const std::vector<int>& used) {
    std::vector<int> order = used;
    // Greys get bucket -1 and so come before the hue buckets 0 to 11; lightness is negated to put
    // light colours first. Adding 360 keeps the angle positive: a = 0.1, b = -0.1 gives -45 + 360
    // = 315°, bucket 10.
    auto key = [&](int i) {
        const Lab& c = palette[size_t(i)];
        const double chroma = std::hypot(c.a, c.b);
        const double hue = std::atan2(c.b, c.a) * 180 / std::numbers::pi + 360;
        return std::pair<int, double>{chroma < 0.03 ? -1 : int(std::fmod(hue, 360.0) / 30), -c.l};
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    return order;
}

// Zones that break the touch rule: a region's main piece makes its region merge again; a
// piece cut off by a line (a bulge past a neck thinner than the line) goes to a neighbour
// (GiveBulgesAway), or becomes line when it is still there after a few rounds.
struct ZoneCheck {
    std::vector<uint8_t> forcedRegions; // by region id - 1
    std::vector<uint8_t> dropZone;      // by uid - 1
    std::vector<uint8_t> isMain;        // by uid - 1: the largest zone of its region
    bool regionsFail = false;
};

// Finds the largest zone of each region, the lower uid winning a tie, then tests each zone's
// inscribed circle against `need`. A failing zone is marked in dropZone whether main or not; the
// caller acts on that only once it stops repairing. A region without any zone keeps -1 in mainZone
// and is never forced.
ZoneCheck CheckZones(const ZoneLayout& layout, int regionCount, const std::vector<InscribedCircle>& circles, double need) {
    ZoneCheck check;
    check.forcedRegions.assign(size_t(regionCount), 0);
    check.dropZone.assign(layout.regionOf.size(), 0);
    std::vector<int> mainZone(size_t(regionCount), -1);
    for (size_t z = 0; z < layout.regionOf.size(); ++z) {
        int& m = mainZone[layout.regionOf[z] - 1];
        if (m < 0 || layout.areaOf[z] > layout.areaOf[size_t(m)])
            m = int(z);
    }
    check.isMain.assign(layout.regionOf.size(), 0);
    for (size_t z = 0; z < layout.regionOf.size(); ++z)
        check.isMain[z] = mainZone[layout.regionOf[z] - 1] == int(z);
    for (size_t z = 0; z < layout.regionOf.size(); ++z) {
        if (circles[z].diameter >= need)
            continue;
        const uint32_t region = layout.regionOf[z];
        if (mainZone[region - 1] == int(z)) {
            check.forcedRegions[region - 1] = 1;
            check.regionsFail = true;
        }
        check.dropZone[z] = 1;
    }
    return check;
}

// A piece cut off from its region by lines (a bulge past a neck thinner than a line) goes
// to the neighbouring region it borders most, with the line pixels around it, so that it is
// coloured with that region instead of becoming a blot of ink. A piece the drawing's ink
// cuts off stays where it is: no region reaches it. Returns whether any moved.
bool GiveBulgesAway(RegionMap& regions, const ZoneLayout& layout, const std::vector<InscribedCircle>& circles,
                    const std::vector<uint8_t>& isMain, double need, int reach, const Raster<uint8_t>& ink) {
    const int w = regions.ids.width, h = regions.ids.height;
    const size_t zoneCount = layout.regionOf.size();
    std::vector<uint8_t> bulge(zoneCount + 1, 0);
    bool any = false;
    for (size_t z = 0; z < zoneCount; ++z)
        if (circles[z].diameter < need && !isMain[z]) {
            bulge[z + 1] = 1;
            any = true;
        }
    if (!any)
        return false;
    // Each bulge's pixels, grown `reach` steps through the line pixels of its own region.
    Raster<uint16_t> owner(w, h);
    std::vector<std::pair<int, int>> frontier, next;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const uint16_t uid = layout.zones.At(x, y); uid && bulge[uid]) {
                owner.At(x, y) = uid;
                frontier.push_back({x, y});
            }
    std::vector<std::pair<int, int>> members = frontier;
    for (int step = 0; step < reach; ++step) {
        next.clear();
        for (auto [x, y] : frontier) {
            const uint16_t uid = owner.At(x, y);
            const uint32_t region = layout.regionOf[uid - 1];
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k)
                if (owner.Contains(nx[k], ny[k]) && !owner.At(nx[k], ny[k]) && layout.zones.At(nx[k], ny[k]) == 0 &&
                    !ink.At(nx[k], ny[k]) && regions.ids.At(nx[k], ny[k]) == region) {
                    owner.At(nx[k], ny[k]) = uid;
                    next.push_back({nx[k], ny[k]});
                }
        }
        members.insert(members.end(), next.begin(), next.end());
        frontier.swap(next);
    }
    std::vector<std::map<uint32_t, int>> border(zoneCount + 1);
    for (auto [x, y] : members) {
        const uint16_t uid = owner.At(x, y);
        const uint32_t region = layout.regionOf[uid - 1];
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k)
            if (regions.ids.Contains(nx[k], ny[k]) && !ink.At(nx[k], ny[k]) && regions.ids.At(nx[k], ny[k]) != region)
                ++border[uid][regions.ids.At(nx[k], ny[k])];
    }
    std::vector<uint32_t> target(zoneCount + 1, 0);
    bool moved = false;
    for (size_t uid = 1; uid <= zoneCount; ++uid) {
        int best = 0;
        for (const auto& [region, count] : border[uid])
            if (count > best) {
                best = count;
                target[uid] = region;
            }
        moved |= target[uid] != 0;
    }
    for (auto [x, y] : members)
        if (const uint32_t t = target[owner.At(x, y)])
            regions.ids.At(x, y) = t;
    return moved;
}

// Turns dropped zones into line and renumbers the rest without gaps: with the second of three
// dropped, newUid is {0, 1, 0, 2}. Anything indexed by the old uids, such as the circles, must be
// computed again afterwards.
void DropZones(ZoneLayout& layout, const std::vector<uint8_t>& drop) {
    std::vector<uint16_t> newUid(layout.regionOf.size() + 1, 0);
    std::vector<uint32_t> regionOf;
    std::vector<int> areaOf;
    for (size_t z = 0; z < layout.regionOf.size(); ++z)
        if (!drop[z]) {
            regionOf.push_back(layout.regionOf[z]);
            areaOf.push_back(layout.areaOf[z]);
            newUid[z + 1] = uint16_t(regionOf.size());
        }
    for (size_t i = 0; i < layout.zones.Count(); ++i) {
        uint16_t& uid = layout.zones.pixels[i];
        uid = newUid[uid];
        if (uid == 0)
            layout.outline.pixels[i] = 1;
    }
    layout.regionOf = std::move(regionOf);
    layout.areaOf = std::move(areaOf);
}

// A white region that reaches the picture's edge is paper too: the pale end of a
// background's gradient, a white margin off the exact white the paper test takes. White on
// white is no zone. Returns whether any region changed.
bool PaperAtTheEdge(RegionMap& regions, const std::vector<Lab>& palette, int paperEntry) {
    constexpr int Edge = 8; // as far in as lint looks
    const int w = regions.ids.width, h = regions.ids.height;
    std::vector<uint8_t> atEdge(size_t(regions.Count()), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x == Edge && y >= Edge && y < h - Edge)
                x = std::max(x, w - Edge);
            atEdge[regions.ids.At(x, y) - 1] = 1;
        }
    bool any = false;
    for (int r = 0; r < regions.Count(); ++r) {
        const int entry = regions.colour[size_t(r)];
        if (!atEdge[size_t(r)] || entry == paperEntry)
            continue;
        const Lab& c = palette[size_t(entry)];
        if (c.l >= 0.96 && std::hypot(c.a, c.b) <= 0.02) {
            regions.colour[size_t(r)] = paperEntry;
            any = true;
        }
    }
    return any;
}

Raster<uint8_t> LabelsOf(const RegionMap& regions) {
    Raster<uint8_t> labels(regions.ids.width, regions.ids.height);
    for (size_t i = 0; i < labels.Count(); ++i)
        labels.pixels[i] = uint8_t(regions.colour[regions.ids.pixels[i] - 1]);
    return labels;
}

// Both values are OKLab distances × 100; they stay 0 when there is no zone pixel to measure.
struct DeltaE {
    double mean = 0, p95 = 0;
};

// Per zone pixel, between the input and the zone's palette colour, or with `finished` the
// colour the pixel shows once its zone is filled.
DeltaE Difference(const Raster<Rgb>& input, const ZoneRaster& zones, const std::vector<Lab>& zoneLab, const Raster<Rgb>* finished) {
    constexpr int Buckets = 4000; // 0.05 wide, ΔE × 100 up to 200
    const int h = input.height;
    std::vector<std::vector<uint32_t>> rows(static_cast<size_t>(h));
    std::vector<double> rowSums(size_t(h), 0.0);
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y) {
            std::vector<uint32_t> histogram(Buckets, 0);
            double sum = 0;
            // Neighbouring pixels mostly share a colour; its OKLab value is kept.
            Rgb last{0, 0, 0}, lastFinished{0, 0, 0};
            Lab lastLab = FromRgb(last), lastFinishedLab = lastLab;
            for (int x = 0; x < input.width; ++x) {
                const uint16_t uid = zones.At(x, y);
                if (uid == 0)
                    continue;
                if (const Rgb c = input.At(x, y); !(c == last)) {
                    last = c;
                    lastLab = FromRgb(c);
                }
                if (finished)
                    if (const Rgb c = finished->At(x, y); !(c == lastFinished)) {
                        lastFinished = c;
                        lastFinishedLab = FromRgb(c);
                    }
                const double d = Distance(lastLab, finished ? lastFinishedLab : zoneLab[size_t(uid - 1)]) * 100;
                sum += d;
                ++histogram[size_t(std::min(Buckets - 1, int(d / 0.05)))];
            }
            rowSums[size_t(y)] = sum;
            rows[size_t(y)] = std::move(histogram);
        }
    });
    std::vector<uint64_t> histogram(Buckets, 0);
    double sum = 0;
    uint64_t count = 0;
    for (int y = 0; y < h; ++y) {
        sum += rowSums[size_t(y)];
        for (int b = 0; b < Buckets; ++b) {
            histogram[size_t(b)] += rows[size_t(y)][size_t(b)];
            count += rows[size_t(y)][size_t(b)];
        }
    }
    DeltaE out;
    if (count == 0)
        return out;
    out.mean = sum / double(count);
    uint64_t seen = 0;
    for (int b = 0; b < Buckets; ++b)
        if ((seen += histogram[size_t(b)]) >= (count * 95 + 99) / 100) {
            out.p95 = (b + 1) * 0.05;
            break;
        }
    return out;
}

Raster<uint8_t> ScaledGrey(const Raster<uint8_t>& image, int width, int height) {
    if (image.Count() == 0 || (image.width == width && image.height == height))
        return image;
    Raster<uint8_t> out(width, height);
    cv::Mat dst(height, width, CV_8U, out.pixels.data());
    cv::resize(cv::Mat(image.height, image.width, CV_8U, const_cast<uint8_t*>(image.pixels.data())), dst, dst.size(), 0, 0,
               width < image.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

// A colouring-book page's colours: a few families of hue, each light (for large spaces) and
// mid; neighbouring spaces differ.
std::vector<int> LineDrawingColours(const ZoneRaster& zones, const std::vector<int>& areaOf, std::vector<Lab>& lab,
                                    std::vector<Rgb>& rgb, Random& random) {
    using A = PaletteScheme::Anchor;
    const PaletteScheme scheme{0, 360,
                               {A{0, 0.8, 0.93, 0.05, 0.11, 1.5}, A{120, 0.8, 0.93, 0.05, 0.11, 1.5}, A{240, 0.8, 0.93, 0.05, 0.11, 1.5},
                                A{30, 0.6, 0.76, 0.09, 0.15}, A{150, 0.6, 0.76, 0.09, 0.15}, A{270, 0.6, 0.76, 0.09, 0.15}},
                               0.09};
    const int zoneCount = int(areaOf.size());
    const int colours = std::min(zoneCount, std::clamp(zoneCount / 3, 8, 16));
    std::vector<PaletteColour> palette;
    for (const PaletteColour& c : MakePalette(scheme, colours, random))
        if (std::all_of(palette.begin(), palette.end(), [&](const PaletteColour& k) {
                return Distance(FromRgb(k.rgb), FromRgb(c.rgb)) >= MinPaletteDistance;
            }))
            palette.push_back(c);
    std::vector<int> sorted = areaOf;
    std::sort(sorted.begin(), sorted.end());
    const int large = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    ColourGroups groups;
    groups.neighbours.resize(size_t(zoneCount));
    const auto touching = ZoneNeighbours(zones, zoneCount);
    for (int uid = 1; uid <= zoneCount; ++uid) {
        groups.area.push_back(areaOf[size_t(uid - 1)]);
        groups.tone.push_back(areaOf[size_t(uid - 1)] >= large ? uid % 3 : -1);
        for (int other : touching[size_t(uid)])
            groups.neighbours[size_t(uid - 1)].insert(other - 1);
    }
    lab.clear();
    rgb.clear();
    for (const PaletteColour& c : palette) {
        rgb.push_back(c.rgb);
        lab.push_back(FromRgb(c.rgb));
    }
    return AssignColours(groups, palette, random);
}

// What each pixel of a converted picture is.
enum PixelKind : uint8_t { ZonePixel, LinePixel, InkPixel, PaperPixel, DetailPixel };

// The finished picture keeps the source's own shading under each zone (a gradient, a
// highlight or a mark that merged away) as far as this from the zone's palette colour, so
// a filled zone still looks like its swatch.
constexpr double ShadeReach = 0.2;

// The colour picture and the line art. Ink keeps its own weight and its anti-aliased edge
// (how far the source darkens a zone's colour beside it); drawn lines get the usual soft
// edge; paper is white; a piece too small to tap keeps its colour under a line art of its
// own lightness.
void PaintConversion(const ZoneLayout& layout, const Raster<uint8_t>& kind, const Raster<Rgb>& input, const std::vector<Rgb>& colourOfZone,
                     const std::vector<Lab>& labOfZone, const Raster<Rgb>& detailColour, bool shaded, Picture& picture,
                     Raster<Rgb>& finished) {
    const int w = layout.zones.width, h = layout.zones.height;
    picture.colour = Raster<Rgb>(w, h);
    picture.lineArt = Raster<uint8_t>(w, h);
    finished = Raster<Rgb>(w, h);
    Raster<uint8_t> nearInk(w, h);
    for (size_t i = 0; i < kind.Count(); ++i)
        nearInk.pixels[i] = kind.pixels[i] == InkPixel;
    cv::Mat near(h, w, CV_8U, nearInk.pixels.data());
    cv::dilate(near, near, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        // Neighbouring pixels mostly share a colour and a zone: the last shade is kept.
        Rgb lastSource{0, 0, 0}, lastShade{0, 0, 0};
        uint16_t lastZone = 0;
        auto shade = [&](Rgb src, uint16_t uid) {
            if (uid == lastZone && src == lastSource)
                return lastShade;
            const Lab& zone = labOfZone[size_t(uid - 1)];
            const Lab c = FromRgb(src);
            const double d = Distance(c, zone);
            Rgb out = src;
            if (d > ShadeReach) {
                const double k = ShadeReach / d;
                out = ToRgb({zone.l + (c.l - zone.l) * k, zone.a + (c.a - zone.a) * k, zone.b + (c.b - zone.b) * k});
            }
            lastZone = uid;
            lastSource = src;
            lastShade = out;
            return out;
        };
        for (int y = range.start; y < range.end; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                const Rgb src = input.pixels[i];
                Rgb base{255, 255, 255};
                switch (kind.pixels[i]) {
                case InkPixel: {
                    const uint8_t g = uint8_t(std::lround(0.35 * (0.299 * src.r + 0.587 * src.g + 0.114 * src.b)));
                    picture.colour.pixels[i] = {g, g, g};
                    picture.lineArt.pixels[i] = g;
                    continue;
                }
                case LinePixel: continue; // black
                case DetailPixel: {
                    const Rgb c = detailColour.pixels[i];
                    picture.colour.pixels[i] = c;
                    picture.lineArt.pixels[i] = uint8_t(std::lround(255 * std::pow(FromRgb(c).l, 1.5)));
                    continue;
                }
                case ZonePixel: {
                    const uint16_t uid = layout.zones.pixels[i];
                    // Beside ink the source is the stroke's own soft edge, drawn from the zone's colour below.
                    base = nearInk.pixels[i] || !shaded ? colourOfZone[size_t(uid - 1)] : shade(src, uid);
                    finished.pixels[i] = base;
                    break;
                }
                case PaperPixel: break;
                }
                double ink = std::clamp(layout.half + 1 - std::sqrt(double(layout.toLine.pixels[i])), 0.0, 1.0);
                if (nearInk.pixels[i]) {
                    const double y0 = Luminance(base);
                    if (y0 > 0)
                        ink = std::max(ink, std::clamp(1 - Luminance(src) / y0, 0.0, 1.0));
                }
                const double keepShare = 1 - ink;
                picture.colour.pixels[i] = {uint8_t(std::lround(base.r * keepShare)), uint8_t(std::lround(base.g * keepShare)),
                                            uint8_t(std::lround(base.b * keepShare))};
                picture.lineArt.pixels[i] = uint8_t(std::lround(255 * keepShare));
            }
    });
}

// -1 for a palette of one colour.
double ClosestPair(const std::vector<GamePlay::PaletteMarkData>& palette) {
    double closest = -1;
    bool any = false;
    for (size_t i = 0; i < palette.size(); ++i)
        for (size_t j = i + 1; j < palette.size(); ++j) {
            const Lab a = FromRgb({uint8_t(palette[i].r), uint8_t(palette[i].g), uint8_t(palette[i].b)});
            const Lab b = FromRgb({uint8_t(palette[j].r), uint8_t(palette[j].g), uint8_t(palette[j].b)});
            const double d = Distance(a, b) * 100;
            if (!any || d < closest)
                closest = d;
            any = true;
        }
    return closest;
}

} // namespace

// Matches the lower-case names exactly; any other text gives nullopt, leaving the caller to report
// it.
std::optional<Detail> ParseDetail(std::string_view name) {
    if (name == "low")
        return Detail::Low;
    if (name == "medium")
        return Detail::Medium;
    if (name == "high")
        return Detail::High;
    return std::nullopt;
}

Engine::Result<Conversion> ConvertImage(const SourceImage& source, const ConvertRequest& request,
                                        const std::function<void()>& step) {
    if (auto error = SizeAndPaletteError(request.size, request.colours))
        return Engine::Error{*error};
    const int sw = source.pixels.width, sh = source.pixels.height;
    if (sw <= 0 || sh <= 0)
        return Engine::Error{"the image has no pixels"};
    const double scale = double(request.size) / std::max(sw, sh);
    const int w = std::max(1, int(std::lround(sw * scale))), h = std::max(1, int(std::lround(sh * scale)));
    if (std::min(w, h) < MinPictureSize)
        return Engine::Error{"the picture would be " + std::to_string(w) + " x " + std::to_string(h) + " pixels; its short side needs " +
                             std::to_string(MinPictureSize) + " at least"};

    Conversion out;
    ConvertStats& stats = out.stats;
    stats.threads = cv::getNumThreads();
    auto started = Clock::now();
    auto finish = [&](const char* name) {
        const auto now = Clock::now();
        stats.stepMs.emplace_back(name, std::chrono::duration<double, std::milli>(now - started).count());
        started = now;
        if (step)
            step();
    };

    out.input = Scaled(source.pixels, w, h);
    const Raster<uint8_t> alpha = ScaledGrey(source.alpha, w, h);
    finish("scale");

    const int longSide = std::max(w, h);
    stats.minTouchPixels = MinTouchPixels();
    Random random(request.seed);
    const FlatColours flat = FindFlatColours(source.pixels);
    const bool flatCandidate = flat.coverage >= FlatCoverage;
    stats.lineDrawing = IsLineDrawing(out.input);
    // A drawing's ink is kept, and its white background is paper; an SVG is a drawing even
    // where its gradients make it look like a photo.
    const bool drawing = flatCandidate || stats.lineDrawing || source.format == SourceFormat::Svg;
    // Ink: the dark strokes of a drawing, up to a width that a fill would not have (on a
    // colouring-book page, all but solid black areas). The source's thin strokes (0.4 % of the side)
    // are what the kept share is measured on.
    const Raster<uint8_t> dark = DarkPixels(out.input);
    Raster<uint8_t> marks = dark;
    if (drawing && !stats.lineDrawing) {
        const Raster<uint8_t> darker = DarkerThanAround(out.input, int(0.01 * longSide), 45, int(0.06 * longSide));
        for (size_t i = 0; i < marks.Count(); ++i)
            marks.pixels[i] |= darker.pixels[i];
    }
    const double inkWidth = std::max(2 * stats.minTouchPixels, (stats.lineDrawing ? 0.03 : 0.015) * longSide);
    const Raster<uint8_t> sourceInk = ThinParts(dark, {std::max(2.0, 0.004 * longSide)})[0];
    const Raster<uint8_t> ink = drawing ? ThinParts(marks, {inkWidth})[0] : Raster<uint8_t>(w, h);
    const Raster<uint8_t> paper = FindPaper(out.input, alpha, ink, drawing);
    finish("ink");

    Raster<Rgb> smoothed;
    if (!flatCandidate && !stats.lineDrawing) {
        // Edge-preserving smoothing: texture and noise go, the edges between things stay.
        smoothed = Raster<Rgb>(w, h);
        cv::Mat dst = AsMat(smoothed);
        const double sigmaSpace = std::max(1.5, std::max(w, h) / 600.0);
        cv::bilateralFilter(AsMat(out.input), dst, 2 * int(std::ceil(sigmaSpace)) + 1, 40, sigmaSpace);
    }
    const Raster<Rgb>& work = smoothed.Count() ? smoothed : out.input;
    PaletteChoice palette;
    if (stats.lineDrawing && !request.colours) {
        palette.lab = {FromRgb({255, 255, 255})};
        palette.rgb = {{255, 255, 255}};
    } else {
        palette = ChoosePalette(flat, work, request.colours, random);
    }
    stats.flatColours = palette.flat;
    if (palette.lab.empty())
        return Engine::Error{"no colours found in the image"};
    finish("palette");

    Raster<uint8_t> labels = MajorityFilter(AssignPalette(work, palette.lab, palette.exact));
    if (!palette.flat)
        labels = MajorityFilter(labels);
    // The paper is an entry of its own, which never merges into the drawing.
    const int paperEntry = int(palette.lab.size());
    std::vector<Lab> mergeLab = palette.lab;
    mergeLab.push_back(FromRgb({255, 255, 255}));
    for (size_t i = 0; i < labels.Count(); ++i)
        if (paper.pixels[i])
            labels.pixels[i] = uint8_t(paperEntry);
    FillUnder(labels, ink);
    RegionMap regions = ConnectedRegions(labels);
    finish("regions");

    stats.lineWidth = std::clamp(longSide / 640.0, 1.0, 6.0);
    stats.minDiameter = DetailFactor(request.detail) * stats.minTouchPixels;
    const double half = std::max(0.0, (stats.lineWidth - 1) / 2);
    RegionRule rule;
    rule.carve = std::floor(half + 1e-6);
    rule.minDiameter = std::ceil(stats.minDiameter) + 1;
    rule.minArea = std::numbers::pi / 4 * rule.minDiameter * rule.minDiameter;
    rule.minCoreShare = 0.4;
    rule.keepColour = paperEntry;
    rule.walls = &ink;
    const double softDiameter = std::max(rule.minDiameter, SoftShare(request.detail) * longSide);
    rule.softArea = std::numbers::pi / 4 * softDiameter * softDiameter;
    rule.softContrast = SoftContrast(request.detail);
    MergeRegions(regions, mergeLab, rule, {});
    if (drawing && !stats.lineDrawing && PaperAtTheEdge(regions, palette.lab, paperEntry))
        regions = ConnectedRegions(LabelsOf(regions));
    finish("merge");

    ZoneLayout layout;
    std::vector<InscribedCircle> circles;
    std::vector<uint8_t> paperZone;
    auto measure = [&] {
        circles = InscribedCircles(layout.zones, int(layout.regionOf.size()));
        paperZone.assign(layout.regionOf.size(), 0);
        for (size_t z = 0; z < layout.regionOf.size(); ++z)
            if (regions.colour[layout.regionOf[z] - 1] == paperEntry) {
                paperZone[z] = 1;
                circles[z].diameter = INT32_MAX; // not a zone: never too small
            }
    };
    std::vector<uint8_t> drop;
    for (int attempt = 0;; ++attempt) {
        layout = LayOutZones(regions.ids, stats.lineWidth, 2, &ink);
        measure();
        ZoneCheck check = CheckZones(layout, regions.Count(), circles, stats.minTouchPixels);
        if (attempt < 1) {
            const bool moved = GiveBulgesAway(regions, layout, circles, check.isMain, stats.minTouchPixels,
                                              int(std::ceil(half)) + 1, ink);
            if (check.regionsFail)
                MergeRegions(regions, mergeLab, rule, check.forcedRegions);
            if (moved || check.regionsFail)
                continue;
        }
        drop = check.dropZone;
        break;
    }
    // What each pixel is, before the paper and the pieces too small to tap leave the zones.
    Raster<uint8_t> kind(w, h);
    Raster<Rgb> detailColour(w, h);
    std::vector<Rgb> regionRgb;
    for (int colour : regions.colour)
        regionRgb.push_back(colour == paperEntry ? Rgb{255, 255, 255} : palette.rgb[size_t(colour)]);
    for (size_t i = 0; i < kind.Count(); ++i) {
        const uint16_t uid = layout.zones.pixels[i];
        if (ink.pixels[i])
            kind.pixels[i] = InkPixel;
        else if (uid == 0)
            kind.pixels[i] = LinePixel;
        else if (paperZone[uid - 1])
            kind.pixels[i] = PaperPixel;
        else if (drop[uid - 1]) {
            kind.pixels[i] = DetailPixel;
            detailColour.pixels[i] = regionRgb[layout.regionOf[uid - 1] - 1];
        }
    }
    for (size_t z = 0; z < drop.size(); ++z)
        drop[z] |= paperZone[z];
    if (std::find(drop.begin(), drop.end(), 1) != drop.end()) {
        DropZones(layout, drop);
        measure();
    }
    const int zoneCount = int(layout.regionOf.size());
    if (zoneCount == 0)
        return Engine::Error{"nothing in the image is large enough to colour"};

    // Each zone's palette entry: its region's, or on a colouring-book page one chosen for it.
    std::vector<int> entryOfZone;
    if (stats.lineDrawing && !request.colours) {
        entryOfZone = LineDrawingColours(layout.zones, layout.areaOf, palette.lab, palette.rgb, random);
    } else {
        for (uint32_t region : layout.regionOf)
            entryOfZone.push_back(regions.colour[region - 1]);
    }

    // Palette entries that kept a zone, in bar order; ids count from 1.
    std::vector<int> used = entryOfZone;
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    const std::vector<int> order = BarOrder(palette.lab, used);
    std::map<int, int> idOf;
    for (size_t i = 0; i < order.size(); ++i)
        idOf[order[i]] = int(i) + 1;

    Picture& picture = out.picture;
    picture.zones = layout.zones;
    std::vector<Rgb> colourOfZone;
    std::vector<Lab> zoneLab;
    for (int entry : entryOfZone) {
        zoneLab.push_back(palette.lab[size_t(entry)]);
        colourOfZone.push_back(palette.rgb[size_t(entry)]);
    }
    // A colouring-book page's colours are its own, not the source's white.
    Raster<Rgb> finished;
    PaintConversion(layout, kind, out.input, colourOfZone, zoneLab, detailColour, !stats.lineDrawing || request.colours, picture,
                    finished);
    out.flat = picture.colour;
    for (size_t i = 0; i < picture.zones.Count(); ++i)
        if (const uint16_t uid = picture.zones.pixels[i])
            out.flat.pixels[i] = colourOfZone[size_t(uid - 1)];
    finish("outlines");

    for (int id = 1; id <= int(order.size()); ++id) {
        const Rgb c = palette.rgb[size_t(order[size_t(id - 1)])];
        GamePlay::PaletteMarkData entry;
        entry.r = c.r;
        entry.g = c.g;
        entry.b = c.b;
        entry.id = id;
        picture.mark.sketches.push_back(entry);
    }
    stats.smallestDiameter = INT32_MAX;
    for (int uid = 1; uid <= zoneCount; ++uid) {
        const int sketch = idOf[entryOfZone[size_t(uid - 1)]];
        const InscribedCircle& c = circles[size_t(uid - 1)];
        picture.mark.zones.push_back({c.x, c.y, c.diameter, sketch, uid});
        picture.mark.sketches[size_t(sketch - 1)].zones.push_back(uid);
        if (c.diameter < stats.smallestDiameter) {
            stats.smallestDiameter = c.diameter;
            stats.smallestZone = uid;
            stats.smallestArea = layout.areaOf[size_t(uid - 1)];
        }
    }
    stats.smallestZoneMm = stats.smallestDiameter / stats.minTouchPixels * TouchTargetMm;
    stats.closestPaletteDeltaE = ClosestPair(picture.mark.sketches);
    size_t inkPixels = 0, paperPixels = 0, sourceInkPixels = 0, keptInk = 0;
    for (size_t i = 0; i < kind.Count(); ++i) {
        inkPixels += kind.pixels[i] == InkPixel;
        paperPixels += kind.pixels[i] == PaperPixel;
        if (sourceInk.pixels[i]) {
            ++sourceInkPixels;
            keptInk += picture.lineArt.pixels[i] < 128;
        }
    }
    stats.inkShare = double(inkPixels) / double(kind.Count());
    stats.paperShare = double(paperPixels) / double(kind.Count());
    stats.sourceInkShare = double(sourceInkPixels) / double(kind.Count());
    stats.inkKept = sourceInkPixels ? double(keptInk) / double(sourceInkPixels) : 1.0;
    out.kind = std::move(kind);
    const DeltaE difference = Difference(out.input, picture.zones, zoneLab, &finished);
    stats.meanDeltaE = difference.mean;
    stats.p95DeltaE = difference.p95;
    const DeltaE paletteDifference = Difference(out.input, picture.zones, zoneLab, nullptr);
    stats.paletteDeltaE = paletteDifference.mean;
    finish("labels");
    return out;
}

} // namespace Brimora::Studio
