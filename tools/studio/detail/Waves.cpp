/*
 * Paints a square seascape by giving each pixel a region id. Setup comes first: positions, sizes
 * and wave phases are drawn from the random source, and each shape is registered with the sketch
 * for an id and tone. Line heights are then tabulated per column, and a last pass tests each pixel
 * against sky, sand or water shapes, front to back in the sky and water. Heights grow downwards,
 * so a smaller y is higher in the picture. Adding or moving a random draw shifts the values that
 * later shapes receive.
 */
#include "tools/studio/detail/Geometry.h"
#include "tools/studio/detail/Styles.h"

namespace Brimora::Studio::detail {

namespace {

// Tones of the waves scheme: 0 and 1 deep and middle water, 2 light (sky, foam), 3 warm.
struct Wave {
    // base is the resting height. The second sine runs 2.1 times as fast, so crests do not repeat
    // exactly each length, and the line stays within 1.35 amplitudes of base.
    double base, amplitude, length, phase, phase2;
    double At(double u) const {
        return base + amplitude * (std::sin(TwoPi * u / length + phase) + 0.35 * std::sin(TwoPi * u * 2.1 / length + phase2));
    }
};

struct Circle {
    Vec centre;
    double radius;
    bool Contains(Vec p) const { return (p - centre).Length() < radius; }
};

// length spans the oval body alone; the tail reaches beyond it. The four ids start at zero and are
// filled in once the regions are added.
struct Fish {
    Vec centre;
    double length;
    bool facingLeft;
    uint32_t head, body, tail, eye;
};

} // namespace

// A seascape: a sky with a sun, its rays and clouds over layered waves with foam crests,
// fish and bubbles, and a sandy floor with stones and swaying weed.
RegionSketch DrawWaves(int size, Random& random) {
    RegionSketch sketch(size, size);
    const bool rich = size >= 256;
    const double horizon = random.Uniform(0.3, 0.38);

    const uint32_t skyHigh = sketch.Add(sketch.NewGroup(), 0, 2);
    const uint32_t skyLow = sketch.Add(sketch.NewGroup(), 0, 2);
    // Braced initialisers evaluate left to right, which fixes the order of the draws; the same
    // draws as plain function arguments could run in any order.
    const Wave skyLine{horizon * 0.5, 0.02, 0.9, random.Uniform(0, TwoPi), random.Uniform(0, TwoPi)};
    const Circle sun{{random.Uniform(0.22, 0.78), random.Uniform(0.11, horizon - 0.08)}, random.Uniform(0.05, 0.075)};
    const double halo = sun.radius * random.Uniform(1.6, 1.9);
    // Both counts are even, so the two alternating ray groups and tones still alternate where the
    // last ray meets the first.
    const int rays = rich ? 16 : 8;
    const uint32_t sunId = sketch.Add(sketch.NewGroup(), 0, 3);
    const int rayGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    std::vector<uint32_t> rayIds;
    for (int i = 0; i < rays; ++i)
        rayIds.push_back(sketch.Add(rayGroups[i % 2], i, i % 2 ? 2 : 3));

    struct Cloud {
        std::vector<Circle> puffs;
        double bottom = 0; // clouds sit on a flat base
    };
    std::vector<Cloud> clouds(size_t(rich ? random.Between(2, 3) : 1));
    std::vector<uint32_t> cloudIds;
    const int cloudGroup = sketch.NewGroup();
    for (auto& cloud : clouds) {
        const Vec at{random.Uniform(0.1, 0.9), random.Uniform(0.07, horizon - 0.07)};
        const int puffs = random.Between(3, 4);
        // The smallest puff has radius 0.1 * 0.3 * 0.85 = 0.0255 and reaches 0.7 of that, about
        // 0.018, below at.y. That is past this 0.015 cut, so all puffs end on the flat base.
        cloud.bottom = at.y + 0.015;
        const double width = random.Uniform(0.1, 0.17);
        for (int i = 0; i < puffs; ++i) {
            const double t = puffs == 1 ? 0.5 : double(i) / (puffs - 1);
            // Middle puffs are the largest: before the random factor, 0.52 of width at t = 0.5
            // against 0.3 at the ends.
            const double r = width * (0.3 + 0.22 * std::sin(Pi * t)) * random.Uniform(0.85, 1.1);
            cloud.puffs.push_back({{at.x + (t - 0.5) * width * 1.4, at.y - r * 0.3}, r});
        }
        cloudIds.push_back(sketch.Add(cloudGroup, int(cloudIds.size()), 2));
    }

    // Detail grows with size: 3 bands below 200 pixels, 4 at 256, and 8 from 1000 up.
    const int bands = std::clamp(3 + size / 200, 3, 8);
    const double floor = random.Uniform(0.85, 0.9);
    std::vector<Wave> waves;
    std::vector<uint32_t> bodyIds, foamFirst;
    // One wave more than there are bands: the extra one supplies the base that sets the last
    // band's foam height.
    for (int k = 0; k <= bands; ++k) {
        const double t = double(k) / bands;
        const double amplitude = k == 0 ? 0.003 : 0.01 + 0.022 * t;
        // The power above 1 packs bands near the horizon and widens them towards the viewer. With
        // horizon 0.3, floor 0.9 and 4 bands, the bases are about 0.30, 0.40, 0.54, 0.70 and 0.88.
        waves.push_back({horizon + (floor - 0.02 - horizon) * std::pow(t, 1.25), amplitude, 0.22 + 0.25 * t,
                         random.Uniform(0, TwoPi), random.Uniform(0, TwoPi)});
    }
    for (int k = 0; k < bands; ++k) {
        bodyIds.push_back(sketch.Add(sketch.NewGroup(), 0, k % 2));
        // Foam is cut into one piece per wavelength, at most a dozen across the picture.
        foamFirst.push_back(sketch.AddRing(16, sketch.NewGroup(), 2));
    }
    const Wave dune{floor, 0.012, 0.6, random.Uniform(0, TwoPi), random.Uniform(0, TwoPi)};
    const uint32_t sand = sketch.Add(sketch.NewGroup(), 0, 3);

    // The flattening divides the height: radius 0.04 with 2 gives a stone 0.08 wide and 0.04 high.
    std::vector<std::pair<Circle, double>> stones; // circle and flattening
    const int stoneGroup = sketch.NewGroup();
    std::vector<uint32_t> stoneIds;
    for (int i = 0; i < (rich ? random.Between(3, 5) : 1); ++i) {
        stones.push_back({{{random.Uniform(0.08, 0.92), random.Uniform(floor + 0.04, 0.97)}, random.Uniform(0.025, 0.045)},
                          random.Uniform(1.6, 2.2)});
        stoneIds.push_back(sketch.Add(stoneGroup, i, 1));
    }

    struct Weed {
        // top is the height of the tip; the stalk runs from there down to the sand.
        double x, phase, top;
        uint32_t id;
    };
    std::vector<Weed> weeds;
    const int weedGroup = sketch.NewGroup();
    for (int i = 0; i < (rich ? random.Between(2, 4) : 1); ++i)
        weeds.push_back(
            {random.Uniform(0.06, 0.94), random.Uniform(0, TwoPi), random.Uniform(0.58, 0.72), sketch.Add(weedGroup, i, 1)});

    std::vector<Fish> fish;
    // Heads, bodies and tails each share a group across the fish, while each eye gets its own.
    const int fishGroups[3] = {sketch.NewGroup(), sketch.NewGroup(), sketch.NewGroup()};
    for (int i = 0; i < (rich ? random.Between(2, 3) : 1); ++i) {
        Fish f{{random.Uniform(0.18, 0.82), random.Uniform(horizon + 0.12, floor - 0.12)},
               random.Uniform(0.1, 0.15),
               random.Chance(0.5),
               0,
               0,
               0,
               0};
        f.head = sketch.Add(fishGroups[0], i, 3);
        f.body = sketch.Add(fishGroups[1], i, 3);
        f.tail = sketch.Add(fishGroups[2], i, 3);
        f.eye = sketch.Add(sketch.NewGroup(), i, 2);
        fish.push_back(f);
    }

    std::vector<Circle> bubbles;
    const int bubbleGroup = sketch.NewGroup();
    std::vector<uint32_t> bubbleIds;
    // The cap on tries ends the search when space runs out, so there may be fewer bubbles than
    // wanted.
    for (int tries = 0, want = rich ? random.Between(6, 12) : 2; tries < 200 && int(bubbles.size()) < want; ++tries) {
        const Circle b{{random.Uniform(0.05, 0.95), random.Uniform(horizon + 0.08, floor - 0.05)}, random.Uniform(0.012, 0.028)};
        // Bubbles keep a gap of 0.02 between them. A whole fish length is kept free around its
        // centre, enough for the tail, whose tips lie about 0.74 lengths away.
        const bool clear =
            std::none_of(bubbles.begin(), bubbles.end(),
                         [&](const Circle& o) { return (o.centre - b.centre).Length() < o.radius + b.radius + 0.02; }) &&
            std::none_of(fish.begin(), fish.end(),
                         [&](const Fish& f) { return (f.centre - b.centre).Length() < f.length + b.radius; });
        if (!clear)
            continue;
        bubbles.push_back(b);
        bubbleIds.push_back(sketch.Add(bubbleGroup, int(bubbleIds.size()), 2));
    }

    // Returns the id of the first fish covering p, or 0 for none, which callers read as still
    // unpainted; this relies on real ids being non-zero.
    auto fishAt = [&](Vec p) -> uint32_t {
        for (const Fish& f : fish) {
            Vec q = p - f.centre;
            if (!f.facingLeft)
                q.x = -q.x;
            // Nose towards -x: an oval body, a forked tail behind it.
            const double a = f.length * 0.5, b = f.length * 0.27;
            const double e = (q.x * q.x) / (a * a) + (q.y * q.y) / (b * b);
            if (e < 1) {
                // The eye lies inside the oval, so it must be tested before head and body.
                if (Vec{q.x + a * 0.55, q.y + b * 0.2}.Length() < b * 0.22)
                    return f.eye;
                return q.x < -a * 0.3 ? f.head : f.body;
            }
            // The tail starts inside the oval's rear, leaving no gap. For length 0.12, a is 0.06,
            // and at tx = 0.02 the tail covers distances from 0.003 to 0.018 off the axis. Below
            // tx = 0.008 the inner limit is negative, so the fork closes.
            const double tx = q.x - a * 0.85;
            if (tx > 0 && tx < a * 0.55 && std::abs(q.y) < tx * 0.9 && std::abs(q.y) > tx * 0.25 - 0.002)
                return f.tail;
        }
        return 0;
    };

    // Every line across the picture depends on x alone: each column's heights are taken once.
    std::vector<double> skyAt(static_cast<size_t>(size)), duneAt(static_cast<size_t>(size));
    std::vector<std::vector<double>> waveAt(waves.size(), std::vector<double>(size_t(size)));
    std::vector<std::vector<double>> foamAt(waves.size(), std::vector<double>(size_t(size)));
    for (int x = 0; x < size; ++x) {
        const double u = PixelCentre(x, 0, size).x;
        skyAt[size_t(x)] = skyLine.At(u);
        duneAt[size_t(x)] = dune.At(u);
        for (size_t k = 0; k < waves.size(); ++k) {
            waveAt[k][size_t(x)] = waves[k].At(u);
            // The gap to the next resting line, or to the floor for the last wave. Foam takes 0.10
            // to 0.34 of it, so a gap of 0.14 gives 0.014 to 0.048.
            const double height = (k + 1 < waves.size() ? waves[k + 1].base : floor) - waves[k].base;
            foamAt[k][size_t(x)] = height * (0.22 + 0.12 * std::sin(TwoPi * u / waves[k].length + waves[k].phase * 1.7));
        }
    }

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p = PixelCentre(x, y, size);
            const size_t column = size_t(x);
            uint32_t id = 0;
            if (p.y < waveAt[0][column]) {
                // Clouds come before the sun, so they cover it and its rays; where clouds overlap,
                // the earlier one wins.
                for (size_t c = 0; c < clouds.size() && !id; ++c)
                    for (const Circle& puff : clouds[c].puffs)
                        if (puff.Contains(p) && p.y < clouds[c].bottom) {
                            id = cloudIds[c];
                            break;
                        }
                if (!id) {
                    const Vec d = p - sun.centre;
                    const double r = d.Length();
                    // Testing the disc first also keeps the zero vector at the sun's centre away
                    // from Turn.
                    id = r < sun.radius        ? sunId
                         : r < halo            ? rayIds[size_t(WrapIndex(long(std::floor(Turn(d) * rays)), rays))]
                         : p.y < skyAt[column] ? skyHigh
                                               : skyLow;
                }
            } else if (p.y >= duneAt[column]) {
                id = sand;
                // No early exit here: where stones overlap, the later one lies on top.
                for (size_t s = 0; s < stones.size(); ++s) {
                    const auto& [c, flat] = stones[s];
                    if (Vec{p.x - c.centre.x, (p.y - c.centre.y) * flat}.Length() < c.radius)
                        id = stoneIds[s];
                }
            } else {
                // Fish hide bubbles, bubbles hide weed, and weed hides water, since each step acts
                // only while id is 0.
                id = fishAt(p);
                for (size_t b = 0; b < bubbles.size() && !id; ++b)
                    if (bubbles[b].Contains(p))
                        id = bubbleIds[b];
                for (const Weed& w : weeds) {
                    if (id || p.y < w.top)
                        continue;
                    // The skip above keeps t from going negative, as the square root needs. top is
                    // at most 0.72 and floor at least 0.85, so the divisor stays positive.
                    const double t = (p.y - w.top) / (floor - w.top);
                    // The sway halves from tip to floor, while the half width grows from 0.004 to
                    // 0.016.
                    const double centre = w.x + 0.025 * std::sin(TwoPi * p.y / 0.11 + w.phase) * (1 - 0.5 * t);
                    if (std::abs(p.x - centre) < 0.004 + 0.012 * std::sqrt(t))
                        id = w.id;
                }
                if (!id) {
                    int k = 0;
                    // Stops at the last band whose upper edge is at or above the pixel. With the
                    // bases 0.40, 0.54 and 0.70 and flat waves, y = 0.6 gives k = 2.
                    while (k + 1 < bands && p.y >= waveAt[size_t(k + 1)][column])
                        ++k;
                    const Wave& top = waves[size_t(k)];
                    // The top band gets no foam, which keeps the horizon line plain.
                    if (k > 0 && p.y < waveAt[size_t(k)][column] + foamAt[size_t(k)][column]) {
                        // A piece is half a wavelength wide: length 0.4 gives 5 across a picture
                        // of width 1. The index must stay within 0 to 15, because it is added to
                        // the first id of a ring of 16.
                        const int piece = WrapIndex(long(std::floor(p.x / top.length * 2 + top.phase)), 16);
                        id = foamFirst[size_t(k)] + uint32_t(piece);
                    } else {
                        id = bodyIds[size_t(k)];
                    }
                }
            }
            sketch.regions.At(x, y) = id;
        }
    return sketch;
}

} // namespace Brimora::Studio::detail
