/*
 * Panes cover the whole picture, and from 128 pixels up a round window is laid over them. Region
 * ids are made first, one list per motif in order around the ring, and each pixel then picks its
 * list by radius and its index by direction. The radius tests run from the disc outwards and rely
 * on that order.
 */
#include "tools/studio/detail/Geometry.h"
#include "tools/studio/detail/Styles.h"

namespace Brimora::Studio::detail {

// A mosaic of irregular panes with a rose window in the middle: a disc, a ring of petals
// and a ring of pointed arches, framed by a band.
RegionSketch DrawStainedGlass(int size, Random& random) {
    RegionSketch sketch(size, size);
    // The number of panes grows with the area, but gently: size 512 gives sqrt(49.4), so 7 × 7,
    // and size 1024 gives 13 × 13. The cast to double keeps size * size from overflowing.
    const int cells = std::clamp(int(std::lround(std::sqrt(12.0 + double(size) * size / 7000.0))), 4, 14);
    Voronoi panes(cells, cells, 0, 0, 1, 1, 0.4, random);
    std::vector<uint32_t> paneIds;
    for (int i = 0; i < panes.Count(); ++i)
        paneIds.push_back(sketch.Add(sketch.NewGroup()));

    const bool rose = size >= 128;
    const Vec centre{0.5, 0.5};
    const double radius = random.Uniform(0.27, 0.34);
    // Even in both cases, so the two alternating groups also differ where the ring closes.
    const int petals = size >= 384 ? 2 * random.Between(3, 6) : 6;
    const int arches = 2 * petals;
    const double disc = radius * random.Uniform(0.16, 0.22);
    const double petalOuter = radius * random.Uniform(0.5, 0.6);
    const double frame = radius * 1.08;
    const uint32_t discId = sketch.Add(sketch.NewGroup(), 0, 1);
    // Two groups per ring, alternating, so that the window stays symmetric in colour.
    const int petalGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    const int gapGroup = sketch.NewGroup();
    const int archGroups[2] = {sketch.NewGroup(), sketch.NewGroup()};
    const int frameGroup = sketch.NewGroup();
    const int spandrelGroup = sketch.NewGroup();
    std::vector<uint32_t> petalIds, gapIds, archIds, spandrelIds, frameIds;
    for (int i = 0; i < petals; ++i) {
        petalIds.push_back(sketch.Add(petalGroups[i % 2], i, 0));
        gapIds.push_back(sketch.Add(gapGroup, i, 2));
    }
    for (int i = 0; i < arches; ++i) {
        archIds.push_back(sketch.Add(archGroups[i % 2], i));
        spandrelIds.push_back(sketch.Add(spandrelGroup, i, 2));
        frameIds.push_back(sketch.Add(frameGroup, i, 3));
    }

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Vec p = PixelCentre(x, y, size);
            const Vec d = p - centre;
            const double r = d.Length();
            uint32_t id;
            if (!rose || r >= frame) {
                id = paneIds[size_t(panes.Nearest(p))];
            } else if (r < disc) {
                id = discId;
            } else {
                const double turn = Turn(d);
                // Lancets: each cell reaches down to the petals in its middle, and a spandrel
                // fills the corner between two neighbouring cells.
                const double archAt = turn * arches + 0.5;
                // The added half centres arch 0 straight up, so arches stand in turn over the gaps
                // and the tips of the petals.
                const double archPhase = Fract(archAt);
                const int arch = WrapIndex(long(std::floor(archAt)), arches);
                // With petalOuter 0.15 and radius 0.3, the arch comes down to 0.15 in its middle
                // and only to 0.2325 at its sides.
                const double archInner = petalOuter + (radius - petalOuter) * 0.55 * std::pow(std::abs(2 * archPhase - 1), 1.6);
                if (r < petalOuter) {
                    const double at = turn * petals;
                    const double phase = Fract(at);
                    // Turn can round up to 1, which would give an index one past the end without
                    // the wrap.
                    const int i = WrapIndex(long(std::floor(at)), petals);
                    const double edge = disc + (petalOuter - disc) * std::pow(std::sin(Pi * phase), 0.7);
                    // A gap belongs to both petals beside it, so the second half of a petal's cell
                    // takes the next index; spandrels do the same.
                    id = r < edge ? petalIds[size_t(i)] : gapIds[size_t(phase < 0.5 ? i : (i + 1) % petals)];
                } else if (r < archInner) {
                    id = spandrelIds[size_t(archPhase < 0.5 ? arch : (arch + 1) % arches)];
                } else if (r < radius) {
                    id = archIds[size_t(arch)];
                } else {
                    // No half step here, so the frame's joints fall over the middles of the
                    // arches.
                    id = frameIds[size_t(WrapIndex(long(std::floor(turn * arches)), arches))];
                }
            }
            sketch.regions.At(x, y) = id;
        }
    return sketch;
}

} // namespace Brimora::Studio::detail
