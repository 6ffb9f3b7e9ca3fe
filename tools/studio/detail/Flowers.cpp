/*
 * Flowers, leaves and dots are placed at random first, taking region ids from the sketch as they
 * are accepted; then each pixel gets the id of the topmost shape over it. The two lookups return 0
 * for a miss, and the pixel loop tries flowers, leaves, dots and background patches in that order.
 * Placement and lookup both work in picture units. The order of the random draws is part of the
 * result: adding or moving one changes the picture that follows.
 */
#include "tools/studio/detail/Geometry.h"
#include "tools/studio/detail/Styles.h"

namespace Brimora::Studio::detail {

namespace {

// Tones of the flowers scheme: 0 petals, 1 hearts, 2 leaves, 3 background.
struct Flower {
    Vec centre;
    double radius;
    int petals;
    double turn;
    double roundness;
    uint32_t heart, ring, inner, outer; // first ids; inner and outer have `petals` ids each
};

struct Leaf {
    Vec base;
    Rotation toLeaf;
    double length, width;
    uint32_t left, right;
};

} // namespace

// A floral pattern: flowers of two petal layers around a heart, leaves tucked under them,
// over a patchwork background of a few large cells sprinkled with dots.
RegionSketch DrawFlowers(int size, Random& random) {
    RegionSketch sketch(size, size);
    const bool rich = size >= 384;
    const int patches = rich ? 3 : 2;
    Voronoi background(patches, patches, 0, 0, 1, 1, 0.45, random);
    std::vector<uint32_t> patchIds;
    for (int i = 0; i < background.Count(); ++i)
        patchIds.push_back(sketch.Add(sketch.NewGroup(), i, 3));

    std::vector<Flower> flowers;
    const int want = rich ? random.Between(4, 7) : 3;
    for (int tries = 0; tries < 400 && int(flowers.size()) < want; ++tries) {
        Flower f;
        f.radius = random.Uniform(0.11, rich ? 0.2 : 0.24);
        f.centre = {random.Uniform(0.08, 0.92), random.Uniform(0.08, 0.92)};
        // Centres may come as close as 85% of the summed radii, so petals can overlap a little:
        // two radii of 0.2 need a distance of 0.34, not 0.4. A rejected try has still used up its
        // draws, and after 400 tries the picture makes do with fewer flowers.
        const bool clear = std::none_of(flowers.begin(), flowers.end(), [&](const Flower& o) {
            return (o.centre - f.centre).Length() < 0.85 * (o.radius + f.radius);
        });
        if (!clear)
            continue;
        f.petals = random.Between(5, 9);
        f.turn = random.Unit();
        f.roundness = random.Uniform(0.4, 0.9);
        f.heart = sketch.Add(sketch.NewGroup(), 0, 1);
        f.ring = sketch.Add(sketch.NewGroup(), 0, 1);
        f.inner = sketch.AddRing(f.petals, sketch.NewGroup(), random.Chance(0.5) ? 0 : 3);
        f.outer = sketch.AddRing(f.petals, sketch.NewGroup(), 0);
        flowers.push_back(f);
    }
    std::vector<Leaf> leaves;
    const int leafGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    for (const Flower& f : flowers)
        for (int i = 0, n = random.Between(1, 3); i < n; ++i) {
            // The base lies inside the flower at 0.7 radii, hidden by it, and the tip at 1.5 to
            // 1.8. Rotation(-angle) brings the leaf's axis onto +x for the lookup. Both halves get
            // the same index because leaves.size() is read before the push.
            const double angle = random.Uniform(0, TwoPi);
            leaves.push_back({f.centre + Vec{std::cos(angle), std::sin(angle)} * (f.radius * 0.7), Rotation(-angle),
                              f.radius * random.Uniform(0.8, 1.1), f.radius * random.Uniform(0.35, 0.5),
                              sketch.Add(leafGroups[0], int(leaves.size()), 2),
                              sketch.Add(leafGroups[1], int(leaves.size()), 2)});
        }

    // Dots scattered over the background, clear of the flowers.
    struct Dot {
        Vec centre;
        double radius;
        uint32_t id;
    };
    std::vector<Dot> dots;
    const int dotGroup = sketch.NewGroup();
    for (int tries = 0, wantDots = rich ? random.Between(10, 18) : 3; tries < 400 && int(dots.size()) < wantDots; ++tries) {
        const Dot d{{random.Uniform(0.04, 0.96), random.Uniform(0.04, 0.96)}, random.Uniform(0.012, 0.022), 0};
        // 1.9 radii is more than the farthest leaf tip, 0.7 + 1.1 = 1.8, so dots keep off a
        // flower's own leaves too.
        const bool clear =
            std::none_of(flowers.begin(), flowers.end(),
                         [&](const Flower& f) { return (f.centre - d.centre).Length() < f.radius * 1.9 + d.radius; }) &&
            std::none_of(dots.begin(), dots.end(),
                         [&](const Dot& o) { return (o.centre - d.centre).Length() < o.radius + d.radius + 0.05; });
        if (clear)
            dots.push_back({d.centre, d.radius, sketch.Add(dotGroup, int(dots.size()), 1)});
    }

    auto flowerAt = [&](Vec p) -> uint32_t {
        // Backwards, so that the flower placed last lies on top where two overlap.
        for (auto f = flowers.rbegin(); f != flowers.rend(); ++f) {
            const Vec d = p - f->centre;
            const double r = d.Length() / f->radius;
            if (r >= 1)
                continue;
            // With 6 petals and a turn of 0.25, a point to the right has Turn 0.25 and repeat
            // 1.75: petal 1 at phase 0.75. Just before the top repeat passes 6, which wraps back
            // to petal 0.
            const double repeat = Turn(d) * f->petals + f->turn;
            const double phase = Fract(repeat);
            const int i = WrapIndex(long(std::floor(repeat)), f->petals);
            // The outline runs from 0.5 between petals to 1 at a tip, so heart and ring are never
            // cut by it. A point outside goes on to the flowers beneath.
            const double outerEdge = 0.5 + 0.5 * std::pow(std::sin(Pi * phase), f->roundness);
            if (r >= outerEdge)
                continue;
            if (r < 0.1)
                return f->heart;
            if (r < 0.22)
                return f->ring;
            // The inner layer sits between the outer petals, half a petal round.
            const double innerPhase = Fract(repeat + 0.5);
            // Between two outer petals this reaches 0.62, but the outline test has already cut the
            // flower at 0.5 there.
            const double innerEdge = 0.3 + 0.32 * std::pow(std::sin(Pi * innerPhase), 0.8);
            if (r < innerEdge)
                return f->inner + uint32_t(WrapIndex(long(std::floor(repeat + 0.5)), f->petals));
            return f->outer + uint32_t(i);
        }
        return 0;
    };
    auto leafAt = [&](Vec p) -> uint32_t {
        for (auto l = leaves.rbegin(); l != leaves.rend(); ++l) {
            const Vec q = l->toLeaf(p - l->base);
            // Beyond the leaf's ends the sine would turn negative, and pow with a fractional
            // exponent gives NaN for that.
            if (q.x <= 0 || q.x >= l->length)
                continue;
            const double half = l->width / 2 * std::pow(std::sin(Pi * q.x / l->length), 0.8);
            if (std::abs(q.y) < half)
                return q.y < 0 ? l->left : l->right;
        }
        return 0;
    };

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p = PixelCentre(x, y, size);
            uint32_t id = flowerAt(p);
            if (!id)
                id = leafAt(p);
            for (size_t i = 0; i < dots.size() && !id; ++i)
                if ((p - dots[i].centre).Length() < dots[i].radius)
                    id = dots[i].id;
            if (!id)
                id = patchIds[size_t(background.Nearest(p))];
            sketch.regions.At(x, y) = id;
        }
    return sketch;
}

} // namespace Brimora::Studio::detail
