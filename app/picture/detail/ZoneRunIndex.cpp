#include "app/picture/detail/ZoneRunIndex.h"

#include "app/picture/detail/ArgbWord.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace Brimora::GamePlay::detail {

namespace {

constexpr int MaxSide = std::numeric_limits<int16_t>::max(); // pixel lists hold 16-bit coordinates
constexpr uint32_t NoRegion = std::numeric_limits<uint32_t>::max();

} // namespace

std::optional<ZoneRunIndex> ZoneRunIndex::Build(std::span<const uint8_t> argb, int width, int height) {
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
        argb.size() != size_t(width) * size_t(height) * 4)
        return std::nullopt;
    // A clean zone map has runs of dozens of pixels; one run per four pixels means noise, and
    // such regions are so small that growing them pixel by pixel is cheap anyway.
    const size_t runBudget = size_t(width) * size_t(height) / 4 + size_t(height);

    ZoneRunIndex ix;
    std::vector<uint32_t> colour;
    ix.rowStart.reserve(size_t(height) + 1);
    // A row's run starts go to scratch arrays, written without a branch per pixel (where runs
    // start follows the picture, which no branch predictor guesses), then to the index.
    std::vector<uint16_t> rowX0(size_t(width) + 1);
    std::vector<uint32_t> rowColour(size_t(width) + 1);
    for (int y = 0; y < height; ++y) {
        ix.rowStart.push_back(uint32_t(ix.runX0.size()));
        const uint8_t* row = argb.data() + size_t(y) * size_t(width) * 4;
        uint16_t* xs = rowX0.data();
        uint32_t* cs = rowColour.data();
        uint32_t prev = LoadWord(row) & ColourMask;
        xs[0] = 0;
        cs[0] = prev;
        size_t n = 1;
        auto scan = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                const uint32_t c = LoadWord(row + size_t(x) * 4) & ColourMask;
                xs[n] = uint16_t(x);
                cs[n] = c;
                n += c != prev;
                prev = c;
            }
        };
        // Four pixels at a time against their left neighbours: most steps hold no run start.
        int x = 1;
        for (; x + 4 <= width; x += 4) {
            const Words4 d = (Load4(row + size_t(x) * 4) ^ Load4(row + size_t(x - 1) * 4)) & ColourMask;
            if (!IsZero(d))
                scan(x, x + 4);
        }
        scan(x, width);
        ix.runX0.insert(ix.runX0.end(), xs, xs + n);
        colour.insert(colour.end(), cs, cs + n);
        if (ix.runX0.size() > runBudget)
            return std::nullopt;
    }
    const uint32_t runCount = uint32_t(ix.runX0.size());
    ix.rowStart.push_back(runCount);
    auto runEnd = [&](uint32_t k, uint32_t rowEnd) { return k + 1 < rowEnd ? int(ix.runX0[k + 1]) : width; };

    // Union-find over runs: two runs of adjacent rows join when they share a column and a colour.
    std::vector<uint32_t> parent(runCount);
    std::iota(parent.begin(), parent.end(), 0u);
    auto find = [&](uint32_t a) {
        while (parent[a] != a)
            a = parent[a] = parent[parent[a]];
        return a;
    };
    for (int y = 1; y < height; ++y) {
        uint32_t i = ix.rowStart[y - 1], iEnd = ix.rowStart[y];
        uint32_t j = ix.rowStart[y], jEnd = ix.rowStart[y + 1];
        // Runs i and j overlap at every step: the one that ends first is replaced by its
        // successor, which starts where it ended.
        while (i < iEnd && j < jEnd) {
            if (colour[i] == colour[j]) {
                const uint32_t a = find(i), b = find(j);
                if (a != b)
                    parent[std::max(a, b)] = std::min(a, b);
            }
            const int ei = runEnd(i, iEnd), ej = runEnd(j, jEnd);
            i += ei <= ej;
            j += ej <= ei;
        }
    }
    std::vector<uint32_t> label(runCount, NoRegion);
    ix.runRegion.resize(runCount);
    for (int y = 0; y < height; ++y) {
        const uint32_t rowEnd = ix.rowStart[y + 1];
        for (uint32_t k = ix.rowStart[y]; k < rowEnd; ++k) {
            uint32_t& l = label[find(k)];
            if (l == NoRegion) {
                l = uint32_t(ix.regions.size());
                Region r;
                r.minX = r.minY = uint16_t(MaxSide);
                r.colour = colour[k];
                ix.regions.push_back(r);
            }
            ix.runRegion[k] = l;
            Region& r = ix.regions[l];
            const int x0 = ix.runX0[k], x1 = runEnd(k, rowEnd);
            ++r.runCount;
            r.pixels += uint32_t(x1 - x0);
            r.minX = std::min(r.minX, uint16_t(x0));
            r.maxX = std::max(r.maxX, uint16_t(x1 - 1));
            r.minY = std::min(r.minY, uint16_t(y));
            r.maxY = uint16_t(y);
        }
    }
    std::vector<uint32_t>().swap(label);
    std::vector<uint32_t>().swap(parent);
    std::vector<uint32_t>().swap(colour);

    uint32_t next = 0;
    std::vector<uint32_t> cursor(ix.regions.size());
    for (size_t r = 0; r < ix.regions.size(); ++r) {
        ix.regions[r].firstRun = cursor[r] = next;
        next += ix.regions[r].runCount;
    }
    ix.regionRuns.resize(runCount);
    for (int y = 0; y < height; ++y) {
        const uint32_t rowEnd = ix.rowStart[y + 1];
        for (uint32_t k = ix.rowStart[y]; k < rowEnd; ++k)
            ix.regionRuns[cursor[ix.runRegion[k]]++] = {uint16_t(y), ix.runX0[k], uint16_t(runEnd(k, rowEnd))};
    }
    return ix;
}

uint32_t ZoneRunIndex::RegionIndexAt(int x, int y) const {
    const auto first = runX0.begin() + rowStart[size_t(y)];
    const auto last = runX0.begin() + rowStart[size_t(y) + 1];
    const auto run = std::upper_bound(first, last, uint16_t(x)) - 1;
    return runRegion[size_t(run - runX0.begin())];
}

} // namespace Brimora::GamePlay::detail
