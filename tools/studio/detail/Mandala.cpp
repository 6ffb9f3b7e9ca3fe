/*
 * Rings are laid out from the core to the rim, each with its own repeat count, band and blocks of
 * region ids. Each pixel is then put into polar form and sorted into the corners, the core or the
 * ring that holds its radius. Inside a ring it becomes a phase along the repeat and a height s
 * from inner to outer edge, and the band picks the part from these two. Radii are fractions of the
 * mandala's radius, except in the corners, which use picture units.
 */
#include "tools/studio/detail/Geometry.h"
#include "tools/studio/detail/Styles.h"

namespace Brimora::Studio::detail {

namespace {

// The number of bands has to match the Below(5) that picks one; a new band also needs its part
// count set there and a case in the pixel loop.
enum class Band { Petals, DoublePetals, Dots, Bricks, Arches };

struct Ring {
    double inner = 0, outer = 0; // in units of the mandala's radius
    int count = 0;               // repeats around the ring
    double turn = 0;             // rotation, in repeats
    double sharpness = 1;        // petal profile exponent
    Band band = Band::Petals;
    uint32_t first[3] = {}; // first region id of each part, `count` ids each
};

// Accepts an index past the ring's end, so callers can pass i + 1 or a turned index: with 12
// repeats, 12 gives region 0 again.
uint32_t Part(const Ring& ring, int part, int index) { return ring.first[part] + uint32_t(WrapIndex(index, ring.count)); }

} // namespace

// Concentric rings of repeated motifs around a centre disc: petals, petals within petals,
// dots in cells, offset bricks and inward arches. Every repeat of a motif belongs to one
// colour group, so the colouring keeps the symmetry; the corners carry quarter rosettes.
RegionSketch DrawMandala(int size, Random& random) {
    RegionSketch sketch(size, size);
    const Vec centre{0.5, 0.5};
    const double radius = 0.47;
    const int ringCount = size >= 512 ? random.Between(5, 7) : size >= 192 ? 4 : 3;
    // Even, which makes every ring's count even too, so the bricks' two alternating colours still
    // alternate where the ring closes.
    const int symmetry = 2 * random.Between(3, 6);
    const double core = random.Uniform(0.09, 0.13);
    // Arcs shorter than this many pixels would give motifs too small to tap.
    const double minArc = std::max(5.0, size / 55.0);

    std::vector<double> widths;
    double total = 0;
    for (int k = 0; k < ringCount; ++k)
        total += widths.emplace_back(random.Uniform(1.0, 1.6) * (k == ringCount - 1 ? 1.3 : 1.0));
    std::vector<Ring> rings(static_cast<size_t>(ringCount));
    double at = core;
    // One entry per ring, counted from the core: ringCount must not go above 7.
    const int multiples[] = {1, 1, 2, 2, 2, 3, 4};
    for (int k = 0; k < ringCount; ++k) {
        Ring& ring = rings[size_t(k)];
        ring.inner = at;
        // Dividing by the total makes the rings fill the span from core to 1, whatever widths were
        // drawn.
        ring.outer = at += widths[size_t(k)] / total * (1 - core);
        const double arc = TwoPi * (ring.inner + ring.outer) / 2 * radius * size;
        // At size 512 a ring with mean radius 0.6 is about 907 pixels round; at 9.3 pixels each 97
        // motifs fit, so a symmetry of 12 allows a multiple up to 8. The floor of 1 keeps the
        // clamp's bounds in order and the symmetry whole on tiny rings.
        const int fit = std::max(1, int(arc / minArc) / symmetry);
        ring.count = symmetry * std::clamp(multiples[k], 1, fit);
        ring.turn = k % 2 ? 0.5 : 0;
        ring.sharpness = random.Uniform(0.5, 1.4);
        ring.band = Band(random.Below(5));
        const int parts = ring.band == Band::Petals || ring.band == Band::Arches || ring.band == Band::Dots ? 2 : 3;
        for (int part = 0; part < parts; ++part)
            ring.first[part] = sketch.AddRing(ring.count, sketch.NewGroup());
    }
    const uint32_t coreDisc = sketch.Add(sketch.NewGroup(), 0, 1);
    const int coreCount = symmetry;
    const uint32_t corePetals = sketch.AddRing(coreCount, sketch.NewGroup(), 0);
    const bool coreFlower = size >= 192;
    const uint32_t corners = sketch.AddRing(4, sketch.NewGroup(), 3);
    const uint32_t rosettes = sketch.AddRing(4, sketch.NewGroup(), 2);
    const uint32_t rosetteHearts = sketch.AddRing(4, sketch.NewGroup(), 1);
    const double rosette = random.Uniform(0.14, 0.2);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p = PixelCentre(x, y, size);
            const Vec d = p - centre;
            const double r = d.Length() / radius;
            const double turn = Turn(d);
            uint32_t id = 0;
            if (r >= 1) {
                // Bit 0 is the right half, bit 1 the lower. The disc ends 0.237 from each corner
                // and a rosette reaches at most 0.2, so the disc never cuts into one.
                const int quadrant = (p.x >= 0.5 ? 1 : 0) + (p.y >= 0.5 ? 2 : 0);
                const Vec corner{p.x >= 0.5 ? 1.0 : 0.0, p.y >= 0.5 ? 1.0 : 0.0};
                const double c = (p - corner).Length();
                id = c < rosette * 0.45 ? rosetteHearts + uint32_t(quadrant)
                     : c < rosette      ? rosettes + uint32_t(quadrant)
                                        : corners + uint32_t(quadrant);
            } else if (r < core) {
                const double phase = Fract(turn * coreCount);
                // Petals reach from 0.45 of the core to its full radius; the space between them
                // keeps the disc's id.
                const double edge = core * (0.45 + 0.55 * std::pow(std::sin(Pi * phase), 0.8));
                id = !coreFlower || r < core * 0.45 ? coreDisc
                     : r < edge ? corePetals + uint32_t(WrapIndex(long(std::floor(turn * coreCount)), coreCount))
                                : coreDisc;
            } else {
                // Rounding can leave the last outer edge a hair below 1; a pixel that falls past
                // it still belongs to the outermost ring.
                const Ring* ring = &rings.back();
                for (const Ring& candidate : rings)
                    if (r < candidate.outer) {
                        ring = &candidate;
                        break;
                    }
                const double s = (r - ring->inner) / (ring->outer - ring->inner);
                const double repeat = turn * ring->count + ring->turn;
                const int i = int(std::floor(repeat));
                const double phase = repeat - i;
                const double profile = std::pow(std::sin(Pi * phase), ring->sharpness);
                // A gap is shared by two neighbouring repeats, so both halves must get one id:
                // repeat 3.8 and repeat 4.2 both give gap 4.
                const int gap = phase < 0.5 ? i : i + 1;
                switch (ring->band) {
                case Band::Petals: id = s < profile ? Part(*ring, 0, i) : Part(*ring, 1, gap); break;
                case Band::DoublePetals:
                    id = s < profile * 0.55 ? Part(*ring, 2, i) : s < profile ? Part(*ring, 0, i) : Part(*ring, 1, gap);
                    break;
                // Petals hanging from the outer edge: 1 - s measures inwards, and the tip stops at
                // 85% of the ring's depth.
                case Band::Arches: id = 1 - s < profile * 0.85 ? Part(*ring, 0, i) : Part(*ring, 1, gap); break;
                case Band::Dots: {
                    // A round dot in the middle of each cell, measured in pixels so it stays round.
                    const double width = (ring->outer - ring->inner) * radius;
                    // The cell's length at this pixel's radius, in the same units as width. The
                    // shorter side sets the dot, whose diameter is 64% of it, so it stays inside
                    // its cell.
                    const double arc = TwoPi * r * radius / ring->count;
                    const double dx = (phase - 0.5) * arc, dy = (s - 0.5) * width;
                    const double dot = 0.32 * std::min(width, arc);
                    id = Vec{dx, dy}.Length() < dot ? Part(*ring, 1, i) : Part(*ring, 0, i);
                    break;
                }
                case Band::Bricks: {
                    // The outer course is offset by half a brick and alternates two colours.
                    const int j = int(std::floor(repeat + 0.5));
                    id = s < 0.5 ? Part(*ring, 0, i) : Part(*ring, WrapIndex(j, 2) ? 2 : 1, j);
                    break;
                }
                }
            }
            sketch.regions.At(x, y) = id;
        }
    return sketch;
}

} // namespace Brimora::Studio::detail
