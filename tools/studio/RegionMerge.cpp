/*
 * Splits a label image into connected regions and folds those that are too small or too thin into
 * a neighbour. ConnectedRegions builds the map, RegionShapes measures how large a circle fits each
 * region, and MergeRegions merges by area first, then by shape in rounds, and finally rebuilds the
 * map. Ids in the map count from 1 while the per-region vectors count from 0, hence the many "id -
 * 1". During merging the map's ids stay as they were; a union-find records which region each one
 * now belongs to.
 */
#include "tools/studio/RegionMerge.h"

#include "tools/studio/DistanceTransform.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace Brimora::Studio {

namespace {

// Disjoint sets over 0..n-1, where a root is its own parent. Which root survives matters here,
// because a merged region takes its colour from the root.
class UnionFind {
public:
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), uint32_t(0)); }
    uint32_t Find(uint32_t x) {
        while (parent[x] != x) {
            // Points x at its grandparent while walking up, which keeps later lookups short.
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    // b's root joins a's root.
    void Join(uint32_t a, uint32_t b) { parent[Find(b)] = Find(a); }
    // Both arguments have to be roots already; from would otherwise be cut off from its own set.
    void Into(uint32_t from, uint32_t to) { parent[from] = to; }

private:
    std::vector<uint32_t> parent;
};

// Renumbers the ids through `root` (0-based region index -> 0-based root) in reading order.
void Compact(RegionMap& map, const std::vector<uint32_t>& rootOf) {
    // 0 means not met yet, which works because new ids start at 1. Pixels with roots 4, 2, 4
    // become 1, 2, 1.
    std::vector<uint32_t> newId(map.colour.size(), 0);
    std::vector<int> colour;
    for (uint32_t& id : map.ids.pixels) {
        const uint32_t root = rootOf[id - 1];
        if (newId[root] == 0) {
            colour.push_back(map.colour[root]);
            newId[root] = uint32_t(colour.size());
        }
        id = newId[root];
    }
    map.colour = std::move(colour);
}

// Declared ahead because MergeRegions calls it before its definition.
void Merge(RegionMap& map, const std::vector<Lab>& palette, const RegionRule& rule, const std::vector<uint8_t>& forced);

} // namespace

RegionMap ConnectedRegions(const Raster<uint8_t>& labels) {
    const int w = labels.width, h = labels.height;
    RegionMap map;
    map.ids = Raster<uint32_t>(w, h);
    // Two passes: provisional ids joined through a union-find, then resolved.
    std::vector<uint8_t> provisionalColour;
    // Every pixel could start a region, so there is room for one id per pixel.
    UnionFind sets(size_t(w) * size_t(h));
    uint32_t next = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t c = labels.At(x, y);
            const bool left = x > 0 && labels.At(x - 1, y) == c;
            const bool up = y > 0 && labels.At(x, y - 1) == c;
            uint32_t id;
            if (left) {
                id = map.ids.At(x - 1, y);
                // Two arms of one shape meet here. In the rows A B A and A A A the upper right A
                // starts as id 2 and the lower row carries id 0, so the last pixel joins them.
                // Regions connect through sides, not corners.
                if (up && map.ids.At(x, y - 1) != id)
                    sets.Join(std::min(id, map.ids.At(x, y - 1)), std::max(id, map.ids.At(x, y - 1)));
            } else if (up) {
                id = map.ids.At(x, y - 1);
            } else {
                id = next++;
                provisionalColour.push_back(c);
            }
            map.ids.At(x, y) = id;
        }
    std::vector<uint32_t> rootOf(next);
    for (uint32_t i = 0; i < next; ++i)
        rootOf[i] = sets.Find(i);
    map.colour.assign(provisionalColour.begin(), provisionalColour.end());
    // Compact expects ids from 1, while rootOf stays indexed from 0.
    for (uint32_t& id : map.ids.pixels)
        ++id;
    Compact(map, rootOf);
    return map;
}

std::vector<RegionShape> RegionShapes(const RegionMap& map, double carve, double diameter, const Raster<uint8_t>* walls) {
    const int w = map.ids.width, h = map.ids.height;
    // Marks a region's own outermost pixels, at the image border, beside another region or on a
    // wall. Distances are measured from these.
    Raster<uint8_t> edges(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t id = map.ids.At(x, y);
            edges.At(x, y) = x == 0 || y == 0 || x == w - 1 || y == h - 1 || map.ids.At(x - 1, y) != id ||
                             map.ids.At(x + 1, y) != id || map.ids.At(x, y - 1) != id || map.ids.At(x, y + 1) != id ||
                             (walls && walls->At(x, y));
        }
    // Distances past what a circle of `diameter` needs change nothing below.
    const int reach = int(std::ceil(diameter / 2 + carve + 0.5)) + 1;
    Raster<float> distance = SquaredDistanceWithin(edges, ImageEdge::Open, reach);
    for (float& d : distance.pixels)
        d = std::sqrt(d);
    // The core: centres of circles of `diameter` that fit once lines are drawn. The pixels
    // such circles cover are what a player can fill comfortably.
    const float radius = float(diameter / 2);
    Raster<uint8_t> core(w, h);
    // The half pixel accounts for measuring between pixel centres, and carve for the width a drawn
    // line takes from the region.
    for (size_t i = 0; i < core.Count(); ++i)
        core.pixels[i] = distance.pixels[i] - float(carve) - 0.5f >= radius;
    const Raster<float> toCore = SquaredDistanceWithin(core, ImageEdge::Open, reach);
    const float radius2 = radius * radius;
    std::vector<float> best(map.colour.size(), 0.0f);
    std::vector<double> area(map.colour.size(), 0), covered(map.colour.size(), 0);
    for (size_t p = 0; p < distance.Count(); ++p) {
        const size_t i = map.ids.pixels[p] - 1;
        best[i] = std::max(best[i], distance.pixels[p]);
        area[i] += 1;
        // A circle around a core pixel stays within that pixel's region, so the nearest core needs
        // no check for its region.
        covered[i] += toCore.pixels[p] <= radius2;
    }
    std::vector<RegionShape> shapes(best.size());
    for (size_t i = 0; i < best.size(); ++i) {
        // With a farthest distance of 10 and a carve of 1 the diameter is 2 × (10 - 1 - 0.5) = 17.
        // Slivers would go negative and are held at 0.
        shapes[i].diameter = std::max(0.0, 2.0 * (double(best[i]) - carve - 0.5));
        // Ids already merged away have no pixels when Merge calls this, so their share is set to 0
        // instead of dividing by zero.
        shapes[i].coreShare = area[i] > 0 ? covered[i] / area[i] : 0;
    }
    return shapes;
}

// forced is indexed like map.colour and may be shorter. The regions are renumbered, so indices
// taken before the call don't hold after it.
void MergeRegions(RegionMap& map, const std::vector<Lab>& palette, const RegionRule& rule, const std::vector<uint8_t>& forced) {
    Merge(map, palette, rule, forced);
}

namespace {

void Merge(RegionMap& map, const std::vector<Lab>& palette, const RegionRule& rule, const std::vector<uint8_t>& forced) {
    const int w = map.ids.width, h = map.ids.height;
    const size_t n = map.colour.size();
    if (n < 2)
        return;
    std::vector<double> area(n, 0);
    for (uint32_t id : map.ids.pixels)
        area[id - 1] += 1;
    // Neighbours with possibly stale ids, resolved through the union-find when read; runs
    // along a row add one entry.
    std::vector<std::vector<uint32_t>> adjacent(n);
    auto link = [&](uint32_t a, uint32_t b) {
        if (a == b)
            return;
        auto& la = adjacent[a - 1];
        if (la.empty() || la.back() != b - 1)
            la.push_back(b - 1);
        auto& lb = adjacent[b - 1];
        if (lb.empty() || lb.back() != a - 1)
            lb.push_back(a - 1);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w)
                link(map.ids.At(x, y), map.ids.At(x + 1, y));
            if (y + 1 < h)
                link(map.ids.At(x, y), map.ids.At(x, y + 1));
        }

    UnionFind sets(n);
    std::vector<uint8_t> failing(n, 0);
    // Failing regions merge whatever the contrast; those of keepColour are exempt but can still
    // take others in.
    for (size_t i = 0; i < n; ++i)
        failing[i] = map.colour[i] != rule.keepColour && (area[i] < rule.minArea || (i < forced.size() && forced[i]));
    size_t alive = n;
    // Soft regions merge only if the best neighbour's colour is close enough.
    auto soft = [&](uint32_t i) { return map.colour[i] != rule.keepColour && area[i] < rule.softArea; };

    // Smallest first; an entry whose area is out of date is skipped (the region was pushed
    // again when it changed).
    auto mergeFailing = [&] {
        using Entry = std::pair<double, uint32_t>;
        // The pair orders by area, then by index, so equal areas come out in a fixed order.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (uint32_t i = 0; i < n; ++i)
            if ((failing[i] || soft(i)) && sets.Find(i) == i)
                queue.push({area[i], i});
        std::vector<uint32_t> scratch;
        while (!queue.empty() && alive > 1) {
            auto [a, r] = queue.top();
            queue.pop();
            if (sets.Find(r) != r || a != area[r] || !(failing[r] || soft(r)))
                continue;
            scratch.clear();
            for (uint32_t m : adjacent[r])
                if (const uint32_t root = sets.Find(m); root != r)
                    scratch.push_back(root);
            // Sorting puts equal roots side by side, so the length of each run is the border
            // count.
            std::sort(scratch.begin(), scratch.end());
            uint32_t best = r;
            double bestCost = 0;
            size_t bestBorder = 0;
            for (size_t i = 0; i < scratch.size();) {
                size_t j = i;
                while (j < scratch.size() && scratch[j] == scratch[i])
                    ++j;
                const uint32_t m = scratch[i];
                const double cost = Distance(palette[size_t(map.colour[r])], palette[size_t(map.colour[m])]);
                const size_t border = j - i;
                // Costs within 0.005 count as equal and the longer border wins. After 0.100 with
                // border 3, a neighbour at 0.103 with border 8 is taken, and one at 0.092 is taken
                // whatever its border.
                if (best == r || cost < bestCost - 0.005 || (cost < bestCost + 0.005 && border > bestBorder)) {
                    best = m;
                    bestCost = cost;
                    bestBorder = border;
                }
                i = j;
            }
            if (best == r) {
                failing[r] = 0; // nothing to merge into
                continue;
            }
            if (!failing[r] && bestCost >= rule.softContrast)
                continue; // small, but it stands out
            scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
            // best stays the root and keeps its colour, so r's pixels take that colour once the
            // map is compacted.
            sets.Into(r, best);
            --alive;
            area[best] += area[r];
            auto& into = adjacent[best];
            into.insert(into.end(), scratch.begin(), scratch.end());
            // Swapping with an empty vector frees the memory, which clear() would keep.
            std::vector<uint32_t>().swap(adjacent[r]);
            // The area has changed, so any older entry of best in the queue is stale and it needs
            // a new one. A region marked as thin stays marked until the next measurement.
            if (map.colour[best] != rule.keepColour && (failing[best] || area[best] < rule.minArea)) {
                failing[best] = area[best] < rule.minArea || failing[best];
                queue.push({area[best], best});
            } else if (soft(best)) {
                queue.push({area[best], best});
            }
        }
    };

    std::vector<uint32_t> rootOf(n);
    auto resolve = [&] {
        for (uint32_t i = 0; i < n; ++i)
            rootOf[i] = sets.Find(i);
    };
    mergeFailing();
    // Thin regions: measured on the merged map, merged, measured again. A merge only
    // removes edges, so a region that passed keeps passing and this ends.
    for (int round = 0; round < 16 && alive > 1; ++round) {
        resolve();
        RegionMap merged{map.ids, map.colour};
        // Ids that were merged away end up without pixels, but the vectors keep their length n, so
        // shapes and failing share one index.
        for (uint32_t& id : merged.ids.pixels)
            id = rootOf[id - 1] + 1;
        const std::vector<RegionShape> shapes = RegionShapes(merged, rule.carve, rule.minDiameter, rule.walls);
        bool any = false;
        for (uint32_t i = 0; i < n; ++i) {
            // Ids merged away measure as diameter 0 and would look thin, so only roots count.
            const bool root = rootOf[i] == i && map.colour[i] != rule.keepColour;
            const bool thin = shapes[i].coreShare < rule.minCoreShare;
            // Replaces the earlier marks, so forced acts in the first pass only.
            failing[i] = root && (shapes[i].diameter < rule.minDiameter || thin);
            any |= failing[i] != 0;
        }
        if (!any)
            break;
        mergeFailing();
    }
    // The last merges may have come after the last resolve, so the roots are read once more.
    resolve();
    // Has to come before the labels are built: it moves each pixel to its root's id, and with that
    // to the surviving colour.
    Compact(map, rootOf);
    // A merge can bring two regions of one colour together (a line between two parts of the
    // same paper); they become one, so no outline is drawn through a single colour.
    Raster<uint8_t> labels(w, h);
    for (size_t i = 0; i < labels.Count(); ++i)
        labels.pixels[i] = uint8_t(map.colour[map.ids.pixels[i] - 1]);
    map = ConnectedRegions(labels);
}

} // namespace

} // namespace Brimora::Studio
