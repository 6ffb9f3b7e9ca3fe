/*
 * Reduces an image to a small palette and turns its pixels into palette indices. FindFlatColours
 * and ColourHistogram boil the pixels down to weighted colours, which ClusterColours groups into
 * centres by seeding, refining and merging in turn. MeanError and ErrorPercentile tell how well a
 * set of centres fits, AssignPalette labels the pixels and MajorityFilter smooths the labels.
 * Distances are measured in Lab throughout, and no result depends on hash order, so equal input
 * and an equal random state give equal output.
 */
#include "tools/studio/Quantise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace Brimora::Studio {

namespace {

// One integer per colour, used as a hash key and to break ties: {1, 2, 3} becomes 0x010203.
uint32_t Packed(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// On a tie the lowest index wins. With no centres it returns 0 and the largest double as the
// distance, so callers that index by the result need at least one centre.
int Nearest(const Lab& lab, const std::vector<Lab>& centres, double* distance2 = nullptr) {
    int best = 0;
    double bestD = std::numeric_limits<double>::max();
    for (size_t i = 0; i < centres.size(); ++i) {
        const double d = SquaredDistance(lab, centres[i]);
        if (d < bestD) {
            bestD = d;
            best = int(i);
        }
    }
    if (distance2)
        *distance2 = bestD;
    return best;
}

// Lloyd's iterations from the given centres; returns each centre's weight.
std::vector<double> Refine(const std::vector<WeightedColour>& colours, std::vector<Lab>& centres) {
    std::vector<double> weight(centres.size());
    // No centre has index -1, so the first pass counts as a change.
    std::vector<int> owner(colours.size(), -1);
    for (int iteration = 0; iteration < 30; ++iteration) {
        bool changed = false;
        for (size_t i = 0; i < colours.size(); ++i) {
            const int n = Nearest(colours[i].lab, centres);
            changed |= n != owner[i];
            owner[i] = n;
        }
        std::vector<Lab> sum(centres.size());
        std::fill(weight.begin(), weight.end(), 0.0);
        for (size_t i = 0; i < colours.size(); ++i) {
            Lab& s = sum[size_t(owner[i])];
            const double w = colours[i].weight;
            s.l += colours[i].lab.l * w;
            s.a += colours[i].lab.a * w;
            s.b += colours[i].lab.b * w;
            weight[size_t(owner[i])] += w;
        }
        // A centre that owns no colour stays where it is with weight 0, which also avoids dividing
        // by zero.
        for (size_t c = 0; c < centres.size(); ++c)
            if (weight[c] > 0)
                centres[c] = {sum[c].l / weight[c], sum[c].a / weight[c], sum[c].b / weight[c]};
        // Tested after the update, so the centres returned are the means of the groups whose
        // weights are returned.
        if (!changed)
            break;
    }
    return weight;
}

// Merges the closest pair while any pair is closer than minDistance. Returns whether any was.
bool MergeClose(std::vector<Lab>& centres, std::vector<double>& weight, double minDistance) {
    bool merged = false;
    // Starts over after each merge, because the merged centre has moved and may now be close to
    // another.
    for (;;) {
        size_t bi = 0, bj = 0;
        double best = minDistance * minDistance;
        for (size_t i = 0; i < centres.size(); ++i)
            for (size_t j = i + 1; j < centres.size(); ++j)
                if (const double d = SquaredDistance(centres[i], centres[j]); d < best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
        // j starts above i, so equal indices mean that no pair was found.
        if (bi == bj)
            return merged;
        // The floor keeps two weightless centres from dividing zero by zero. With weights 3 and 1
        // the merged centre lies a quarter of the way from the heavier to the lighter.
        const double wi = std::max(weight[bi], 1e-12), wj = std::max(weight[bj], 1e-12), w = wi + wj;
        centres[bi] = {(centres[bi].l * wi + centres[bj].l * wj) / w, (centres[bi].a * wi + centres[bj].a * wj) / w,
                       (centres[bi].b * wi + centres[bj].b * wj) / w};
        weight[bi] = w;
        // bj is greater than bi, so erasing it leaves bi in place. Both vectors have to shrink
        // together, as they share their indices.
        centres.erase(centres.begin() + long(bj));
        weight.erase(weight.begin() + long(bj));
        merged = true;
    }
}

// k-means++ seeding up to k centres: each new one drawn with probability proportional to
// weight × squared distance, among colours at least minDistance from every centre.
void Seed(const std::vector<WeightedColour>& colours, std::vector<Lab>& centres, int k, double minDistance, Random& random) {
    // Squared distance from each colour to its nearest centre. Centres passed in are counted
    // first, which lets ClusterColours call this again to refill the places that merging freed.
    std::vector<double> d2(colours.size(), std::numeric_limits<double>::max());
    for (const Lab& c : centres)
        for (size_t i = 0; i < colours.size(); ++i)
            d2[i] = std::min(d2[i], SquaredDistance(colours[i].lab, c));
    const double min2 = minDistance * minDistance;
    while (int(centres.size()) < k) {
        double total = 0;
        // Before the first centre exists the distances are all the largest double, so weight alone
        // decides.
        for (size_t i = 0; i < colours.size(); ++i)
            if (d2[i] >= min2)
                total += colours[i].weight * (centres.empty() ? 1.0 : d2[i]);
        // Every colour is too close to a centre or sits on one: fewer than k centres is a valid
        // result.
        if (total <= 0)
            return;
        double pick = random.Unit() * total;
        size_t chosen = colours.size();
        for (size_t i = 0; i < colours.size(); ++i) {
            if (d2[i] < min2)
                continue;
            // Remembers the last colour that qualifies, so if rounding leaves pick at or above
            // zero after the loop, a valid colour is still chosen.
            chosen = i;
            pick -= colours[i].weight * (centres.empty() ? 1.0 : d2[i]);
            if (pick < 0)
                break;
        }
        if (chosen == colours.size())
            return;
        centres.push_back(colours[chosen].lab);
        for (size_t i = 0; i < colours.size(); ++i)
            d2[i] = std::min(d2[i], SquaredDistance(colours[i].lab, centres.back()));
    }
}

} // namespace

FlatColours FindFlatColours(const Raster<Rgb>& image) {
    const int w = image.width, h = image.height;
    std::unordered_map<uint32_t, double> interior;
    for (int y = 0; y + 1 < h; ++y)
        for (int x = 0; x + 1 < w; ++x) {
            const Rgb c = image.At(x, y);
            if (c == image.At(x + 1, y) && c == image.At(x, y + 1))
                interior[Packed(c)] += 1;
        }
    FlatColours out;
    // 1000 × 1000 pixels need 200 hits; below 80,000 pixels the floor of 16 applies.
    const double threshold = std::max(16.0, 0.0002 * double(w) * h);
    for (const auto& [packed, count] : interior)
        if (count >= threshold) {
            const Rgb c{uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed)};
            out.colours.push_back({c, FromRgb(c), 0});
        }
    // With this many colours the image is not treated as flat: coverage and weights stay 0 and the
    // list is unsorted.
    if (out.colours.empty() || out.colours.size() > 4096)
        return out;
    std::unordered_map<uint32_t, size_t> index;
    for (size_t i = 0; i < out.colours.size(); ++i)
        index[Packed(out.colours[i].rgb)] = i;
    double covered = 0;
    for (const Rgb& c : image.pixels)
        if (auto it = index.find(Packed(c)); it != index.end()) {
            // Counts every pixel of the colour, including those on edges that the interior test
            // passed over.
            out.colours[it->second].weight += 1;
            covered += 1;
        }
    out.coverage = covered / double(image.Count());
    std::sort(out.colours.begin(), out.colours.end(), [](const WeightedColour& a, const WeightedColour& b) {
        // The packed colour breaks ties, otherwise the order of the hash map would show in the
        // result.
        return a.weight != b.weight ? a.weight > b.weight : Packed(a.rgb) < Packed(b.rgb);
    });
    return out;
}

std::vector<WeightedColour> ColourHistogram(const Raster<Rgb>& image) {
    constexpr int Bins = 1 << 18;
    std::vector<uint32_t> count(Bins);
    std::vector<std::array<uint64_t, 3>> sum(Bins);
    for (const Rgb& c : image.pixels) {
        // Six bits a channel: {200, 100, 50} gives 50, 25 and 12, so bin 50 × 4096 + 25 × 64 + 12
        // = 206412.
        const size_t bin = size_t(c.r >> 2) << 12 | size_t(c.g >> 2) << 6 | size_t(c.b >> 2);
        ++count[bin];
        sum[bin][0] += c.r;
        sum[bin][1] += c.g;
        sum[bin][2] += c.b;
    }
    std::vector<WeightedColour> out;
    for (size_t bin = 0; bin < size_t(Bins); ++bin)
        if (count[bin]) {
            const double n = count[bin];
            const Rgb mean{uint8_t(std::lround(double(sum[bin][0]) / n)), uint8_t(std::lround(double(sum[bin][1]) / n)),
                           uint8_t(std::lround(double(sum[bin][2]) / n))};
            out.push_back({mean, FromRgb(mean), n});
        }
    return out;
}

std::vector<Lab> ClusterColours(const std::vector<WeightedColour>& colours, int k, double minDistance, Random& random) {
    std::vector<Lab> centres;
    if (colours.empty() || k <= 0)
        return centres;
    Seed(colours, centres, k, minDistance, random);
    std::vector<double> weight = Refine(colours, centres);
    // Merging frees places, seeding fills them with colours far from the remaining centres, and
    // refining can bring centres together again, hence the limit on rounds.
    for (int round = 0; round < 4 && MergeClose(centres, weight, minDistance); ++round) {
        Seed(colours, centres, k, minDistance, random);
        weight = Refine(colours, centres);
    }
    // Needed when the rounds run out, since the last Refine may have left a pair too close.
    MergeClose(centres, weight, minDistance);
    std::vector<size_t> order(centres.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight[a] > weight[b]; });
    std::vector<Lab> sorted;
    // Centres that own no colour are dropped, so the palette can be smaller than k.
    for (size_t i : order)
        if (weight[i] > 0)
            sorted.push_back(centres[i]);
    return sorted;
}

double MeanError(const std::vector<WeightedColour>& colours, const std::vector<Lab>& centres) {
    double total = 0, weight = 0;
    for (const WeightedColour& c : colours) {
        double d2 = 0;
        Nearest(c.lab, centres, &d2);
        total += std::sqrt(d2) * c.weight;
        weight += c.weight;
    }
    // No colours, or none with weight, give an error of 0.
    return weight > 0 ? total / weight : 0;
}

double ErrorPercentile(const std::vector<WeightedColour>& colours, const std::vector<Lab>& centres, double share) {
    std::vector<std::pair<double, double>> errors; // distance, weight
    double total = 0;
    for (const WeightedColour& c : colours) {
        double d2 = 0;
        Nearest(c.lab, centres, &d2);
        errors.push_back({std::sqrt(d2), c.weight});
        total += c.weight;
    }
    std::sort(errors.begin(), errors.end());
    double seen = 0;
    // With distance 0.01 at weight 90 and 0.05 at weight 10, a share of 0.8 gives 0.01 and 0.95
    // gives 0.05.
    for (const auto& [distance, weight] : errors)
        if ((seen += weight) >= share * total)
            return distance;
    return errors.empty() ? 0 : errors.back().first;
}

Raster<uint8_t> AssignPalette(const Raster<Rgb>& image, const std::vector<Lab>& palette, const std::vector<ExactColour>& exact) {
    // Marks a bin not filled yet, so palette entries have to stay below 255.
    constexpr uint8_t Unknown = 255;
    std::vector<uint8_t> table(size_t(1) << 21, Unknown);
    auto binOf = [](Rgb c) { return size_t(c.r >> 1) << 14 | size_t(c.g >> 1) << 7 | size_t(c.b >> 1); };
    // Written before any lookup, so the lazy fill below finds these bins taken and leaves them
    // alone.
    for (const ExactColour& e : exact)
        table[binOf(e.rgb)] = uint8_t(e.entry);
    Raster<uint8_t> out(image.width, image.height);
    for (size_t i = 0; i < image.Count(); ++i) {
        const Rgb c = image.pixels[i];
        // A reference, so the nearest search runs once per bin and later pixels reuse its answer.
        uint8_t& entry = table[binOf(c)];
        if (entry == Unknown) {
            // The bin's centre stands for all eight colours in it.
            const Rgb centre{uint8_t(c.r | 1), uint8_t(c.g | 1), uint8_t(c.b | 1)};
            entry = uint8_t(Nearest(FromRgb(centre), palette));
        }
        out.pixels[i] = entry;
    }
    return out;
}

Raster<uint8_t> MajorityFilter(const Raster<uint8_t>& labels) {
    const int w = labels.width, h = labels.height;
    // Reads from labels and writes to out, so a changed pixel doesn't affect its neighbours. The
    // outermost pixels lack a full neighbourhood and keep their labels.
    Raster<uint8_t> out = labels;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            uint8_t seen[9];
            int count[9];
            int kinds = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint8_t v = labels.At(x + dx, y + dy);
                    int k = 0;
                    while (k < kinds && seen[k] != v)
                        ++k;
                    if (k == kinds) {
                        seen[kinds] = v;
                        count[kinds++] = 0;
                    }
                    ++count[k];
                }
            if (kinds == 1)
                continue;
            int best = 0;
            for (int k = 1; k < kinds; ++k)
                if (count[k] > count[best])
                    best = k;
            // Five of nine can be held by one label only, so ties don't matter; a 4-4-1 split
            // leaves the pixel as it is.
            if (count[best] >= 5)
                out.At(x, y) = seen[best];
        }
    return out;
}

} // namespace Brimora::Studio
