#include "tools/studio/detail/Geometry.h"
#include "tools/studio/detail/Styles.h"

namespace Brimora::Studio::detail {

namespace {

// Tones of the butterfly scheme: 0 and 1 wing cells, 2 margins and spots, 3 background.
struct Wing {
    Vec centre;
    double a, b, angle, power;
    Rotation toWing = Rotation(-angle);
    // 0 at the centre, 1 on the edge: a superellipse, so wings look rounded but full.
    double Reach(Vec p) const {
        const Vec q = toWing(p - centre);
        const double u = std::abs(q.x) / a, v = std::abs(q.y) / b;
        // The curve lies inside its bounding box; outside it the exact value does not matter.
        if (u >= 1 || v >= 1)
            return std::max(u, v);
        return std::pow(std::pow(u, power) + std::pow(v, power), 1 / power);
    }
};

} // namespace

// A butterfly seen from above, mirror-symmetric about the vertical axis: wings of cells
// inside a spotted margin with an eye spot, a segmented body and head with antennae, on a
// sunburst. A region and its mirror image share an id, so both sides take one colour.
RegionSketch DrawButterfly(int size, Random& random) {
    RegionSketch sketch(size, size);
    const bool rich = size >= 256;
    const double lift = random.Uniform(-0.03, 0.02);

    const Wing upper{{random.Uniform(0.19, 0.22), -0.1 + lift},
                     random.Uniform(0.18, 0.21),
                     random.Uniform(0.13, 0.15),
                     random.Uniform(-0.45, -0.25),
                     random.Uniform(2.0, 2.8)};
    const Wing lower{{random.Uniform(0.14, 0.17), 0.13 + lift},
                     random.Uniform(0.13, 0.16),
                     random.Uniform(0.11, 0.13),
                     random.Uniform(0.4, 0.65),
                     random.Uniform(1.8, 2.4)};
    const double margin = random.Uniform(0.76, 0.84);
    const int marginCells = rich ? random.Between(9, 13) : 6;

    // The right half is drawn; the left is its mirror. Cell sites cover the wings.
    const int cells = rich ? 5 : 3;
    Voronoi upperCells(cells, cells, 0.0, -0.35 + lift, 0.45, 0.05 + lift, 0.42, random);
    Voronoi lowerCells(cells - 1, cells - 1, 0.0, 0.0 + lift, 0.35, 0.3 + lift, 0.42, random);
    // Every cell its own colour group, with alternating tones.
    const uint32_t upperIds = uint32_t(sketch.info.size());
    for (int i = 0; i < upperCells.Count(); ++i)
        sketch.Add(sketch.NewGroup(), i, i % 2);
    const uint32_t lowerIds = uint32_t(sketch.info.size());
    for (int i = 0; i < lowerCells.Count(); ++i)
        sketch.Add(sketch.NewGroup(), i, (i + 1) % 2);
    const uint32_t upperMargin = sketch.AddRing(marginCells, sketch.NewGroup(), 2);
    const uint32_t lowerMargin = sketch.AddRing(marginCells, sketch.NewGroup(), 2);
    const uint32_t upperSpots = sketch.AddRing(marginCells, sketch.NewGroup(), 1);
    // A round spot in the middle of each margin cell of the upper wing.
    std::vector<Vec> spots;
    for (int i = 0; i < marginCells; ++i) {
        const double mid = (i + 0.5) / marginCells * TwoPi;
        const double r = (margin + 1) / 2;
        spots.push_back(upper.centre + upper.toWing.Inverse()({std::sin(mid) * upper.a * r, -std::cos(mid) * upper.b * r}));
    }
    const double spotRadius = (1 - margin) * std::min(upper.a, upper.b) * 0.38;
    const Vec eye = upper.centre + upper.toWing.Inverse()({upper.a * 0.25, -upper.b * 0.1});
    const double eyeRadius = upper.b * 0.32;
    const uint32_t eyeOuter = sketch.Add(sketch.NewGroup(), 0, 2);
    const uint32_t eyeInner = sketch.Add(sketch.NewGroup(), 0, 3);

    const int bodySegments = rich ? 6 : 3;
    const int bodyGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    const uint32_t body = uint32_t(sketch.info.size());
    for (int i = 0; i < bodySegments; ++i)
        sketch.Add(bodyGroups[i % 2], i, 3);
    const uint32_t head = sketch.Add(sketch.NewGroup(), 0, 3);
    const uint32_t knob = sketch.Add(sketch.NewGroup(), 0, 2);
    const double bodyTop = -0.16 + lift, bodyBottom = 0.23 + lift, bodyWidth = 0.026;
    const Vec headCentre{0, bodyTop - 0.035};
    const Vec antennaTip{random.Uniform(0.1, 0.14), headCentre.y - random.Uniform(0.15, 0.19)};
    const Vec antennaBend{antennaTip.x * 0.3, antennaTip.y + 0.02};
    const double ink = std::max(1.2 / size, 0.0035);

    const int rays = 2 * (rich ? random.Between(8, 11) : 5);
    const double haloRadius = random.Uniform(0.4, 0.46);
    const int haloGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    const int outerGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    std::vector<uint32_t> halo, outer;
    for (int i = 0; i < rays; ++i) {
        halo.push_back(sketch.Add(haloGroups[i % 2], i, 3));
        outer.push_back(sketch.Add(outerGroups[i % 2], i, i % 2 ? 3 : 2));
    }

    auto antennaDistance = [&](Vec q) {
        double best = 1e9;
        Vec last{0.012, headCentre.y - 0.02};
        for (int i = 1; i <= 16; ++i) {
            const double t = i / 16.0;
            const Vec start{0.012, headCentre.y - 0.02};
            const Vec next = start * ((1 - t) * (1 - t)) + antennaBend * (2 * t * (1 - t)) + antennaTip * (t * t);
            best = std::min(best, SegmentDistance(q, last, next));
            last = next;
        }
        return best;
    };

    auto wingAt = [&](const Wing& wing, const Voronoi& cellsOf, uint32_t cellIds, uint32_t marginIds, uint32_t spotIds,
                      Vec q) -> uint32_t {
        const double reach = wing.Reach(q);
        if (reach >= 1)
            return 0;
        if (reach >= margin) {
            const Vec local = wing.toWing(q - wing.centre);
            const double turn = Turn(local);
            const int i = WrapIndex(long(std::floor(turn * marginCells)), marginCells);
            if (spotIds && (q - spots[size_t(i)]).Length() < spotRadius)
                return spotIds + uint32_t(i);
            return marginIds + uint32_t(i);
        }
        return cellIds + uint32_t(cellsOf.Nearest(q));
    };

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p = PixelCentre(x, y, size);
            const Vec q{std::abs(p.x - 0.5), p.y - 0.5};
            uint32_t id = 0;
            bool drawn = false;
            if ((q - antennaTip).Length() < 0.016) {
                id = knob;
                drawn = true;
            } else if (q.y < headCentre.y && q.y > antennaTip.y - ink && q.x < antennaTip.x + ink && antennaDistance(q) < ink) {
                id = 0;
                drawn = true;
            } else if ((q - headCentre).Length() < 0.034) {
                id = head;
                drawn = true;
            } else if (q.y > bodyTop && q.y < bodyBottom) {
                const double t = (q.y - bodyTop) / (bodyBottom - bodyTop);
                const double halfWidth = bodyWidth * std::pow(std::sin(Pi * std::clamp(t * 0.9 + 0.05, 0.0, 1.0)), 0.6);
                if (q.x < halfWidth) {
                    id = body + uint32_t(std::min(bodySegments - 1, int(t * bodySegments)));
                    drawn = true;
                }
            }
            if (!drawn) {
                if ((q - eye).Length() < eyeRadius && upper.Reach(q) < margin)
                    id = (q - eye).Length() < eyeRadius * 0.5 ? eyeInner : eyeOuter;
                else
                    id = wingAt(upper, upperCells, upperIds, upperMargin, upperSpots, q);
                if (!id)
                    id = wingAt(lower, lowerCells, lowerIds, lowerMargin, 0, q);
                if (!id) {
                    // Rays centred on the vertical axis, so that mirrored rays share a colour.
                    const Vec d = p - Vec{0.5, 0.5};
                    const int i = WrapIndex(long(std::floor(Turn(d) * rays + 0.5)), rays);
                    id = d.Length() < haloRadius ? halo[size_t(i)] : outer[size_t(i)];
                }
            }
            sketch.regions.At(x, y) = id;
        }
    return sketch;
}

} // namespace Brimora::Studio::detail
