#pragma once

// Pictures for the fill engine made by code: a zone map (every zone one flat colour in the
// middle of its id's band, outlines black), a line art that is opaque everywhere, and mark
// data whose centres lie on a pixel of their zone. Coordinates are raster coordinates, y up.

#include "app/picture/DrawMarkData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace TestSupport {

using Rgb = std::array<uint8_t, 3>;

inline Rgb ColourOfValue(int v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }

// Far enough inside the band that an error in R alone keeps the id.
inline Rgb ZoneColour(int uid) { return ColourOfValue(3000 * uid + 1200); }

struct GeneratedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> zoneMap; // A, R, G, B, bottom row first
    std::vector<uint8_t> lineArt;
    Brimora::GamePlay::DrawMarkData mark;
};

class ZoneMapBuilder {
public:
    ZoneMapBuilder(int w, int h, int backgroundUid = 0)
        : width(w), height(h), label(size_t(w) * size_t(h), backgroundUid) {}

    int UidAt(int x, int y) const { return label[Index(x, y)]; }

    // [x0, x1) x [y0, y1)
    ZoneMapBuilder& Rect(int x0, int y0, int x1, int y1, int uid) {
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                label[Index(x, y)] = uid;
        return *this;
    }

    ZoneMapBuilder& Disc(int cx, int cy, int r, int uid) {
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, height - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    label[Index(x, y)] = uid;
        centres.try_emplace(uid, cx, cy);
        return *this;
    }

    // Tiles the picture with columns x rows cells, zone ids from firstUid row by row. Each
    // site stays in the middle half of its cell, which makes the nearest of the 3x3
    // neighbouring sites the true nearest one.
    ZoneMapBuilder& Voronoi(int columns, int rows, uint32_t seed, int firstUid = 1) {
        std::mt19937 rng(seed);
        auto jitter = [&] { return 0.25 + 0.5 * double(rng() % 1024) / 1024.0; };
        const double cw = double(width) / columns, ch = double(height) / rows;
        std::vector<std::pair<int, int>> sites(size_t(columns) * size_t(rows));
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i) {
                auto& s = sites[size_t(j) * size_t(columns) + size_t(i)];
                s = {int((i + jitter()) * cw), int((j + jitter()) * ch)};
                centres.try_emplace(firstUid + j * columns + i, s.first, s.second);
            }
        std::vector<int> columnOf(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            columnOf[size_t(x)] = std::min(columns - 1, int(int64_t(x) * columns / width));
        for (int y = 0; y < height; ++y) {
            const int j = std::min(rows - 1, int(int64_t(y) * rows / height));
            const int b0 = std::max(j - 1, 0), b1 = std::min(j + 1, rows - 1);
            int* out = &label[Index(0, y)];
            for (int x = 0; x < width; ++x) {
                const int i = columnOf[size_t(x)];
                const int a0 = std::max(i - 1, 0), a1 = std::min(i + 1, columns - 1);
                int best = 0;
                int64_t bestD = INT64_MAX;
                for (int b = b0; b <= b1; ++b)
                    for (int a = a0; a <= a1; ++a) {
                        const auto [sx, sy] = sites[size_t(b) * size_t(columns) + size_t(a)];
                        const int64_t d = int64_t(x - sx) * (x - sx) + int64_t(y - sy) * (y - sy);
                        if (d < bestD)
                            bestD = d, best = b * columns + a;
                    }
                out[x] = firstUid + best;
            }
        }
        return *this;
    }

    // A one-pixel black line wherever the right or upper neighbour lies in another zone.
    ZoneMapBuilder& Outline() {
        std::vector<int> out = label;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int here = label[Index(x, y)];
                if ((x + 1 < width && label[Index(x + 1, y)] != here) ||
                    (y + 1 < height && label[Index(x, y + 1)] != here))
                    out[Index(x, y)] = 0;
            }
        label = std::move(out);
        return *this;
    }

    // One pixel of an exact colour, whatever zone it lies in.
    ZoneMapBuilder& Colour(int x, int y, Rgb rgb) {
        overrides[Index(x, y)] = rgb;
        return *this;
    }
    ZoneMapBuilder& Centre(int uid, int x, int y) {
        centres[uid] = {x, y};
        return *this;
    }

    // Zones in ascending id; palette ids 1..paletteCount, zone uid taking 1 + uid % paletteCount.
    GeneratedPicture Build(int paletteCount = 8) const {
        GeneratedPicture pic;
        pic.width = width;
        pic.height = height;
        pic.zoneMap.resize(label.size() * 4);
        pic.lineArt.resize(label.size() * 4);
        const int maxUid = label.empty() ? 0 : std::max(0, *std::max_element(label.begin(), label.end()));
        constexpr size_t None = SIZE_MAX;
        std::vector<size_t> firstPixel(size_t(maxUid) + 1, None);
        for (size_t i = 0; i < label.size(); ++i) {
            const int uid = label[i];
            auto over = overrides.find(i);
            const Rgb c = over != overrides.end() ? over->second : uid == 0 ? Rgb{0, 0, 0} : ZoneColour(uid);
            pic.zoneMap[i * 4] = 255;
            std::copy(c.begin(), c.end(), pic.zoneMap.begin() + ptrdiff_t(i * 4 + 1));
            const uint8_t grey = uid == 0 ? 0 : uint8_t(200 + uid % 50);
            pic.lineArt[i * 4] = 255;
            pic.lineArt[i * 4 + 1] = pic.lineArt[i * 4 + 2] = pic.lineArt[i * 4 + 3] = grey;
            if (uid > 0 && over == overrides.end() && firstPixel[size_t(uid)] == None)
                firstPixel[size_t(uid)] = i;
        }
        for (int p = 1; p <= paletteCount; ++p)
            pic.mark.sketches.push_back({p * 40 % 256, p * 90 % 256, p * 150 % 256, p, {}});
        for (int uid = 1; uid <= maxUid; ++uid) {
            const size_t first = firstPixel[size_t(uid)];
            if (first == None)
                continue;
            int x = int(first % size_t(width)), y = int(first / size_t(width));
            if (auto c = centres.find(uid); c != centres.end()) {
                const auto [cx, cy] = c->second;
                if (cx >= 0 && cy >= 0 && cx < width && cy < height && UidAt(cx, cy) == uid &&
                    !overrides.contains(Index(cx, cy)))
                    x = cx, y = cy;
            }
            const int sketch = 1 + uid % paletteCount;
            pic.mark.zones.push_back({x, height - 1 - y, 10, sketch, uid});
            pic.mark.sketches[size_t(sketch - 1)].zones.push_back(uid);
        }
        return pic;
    }

private:
    size_t Index(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }

    int width;
    int height;
    std::vector<int> label;
    std::map<int, std::pair<int, int>> centres;
    std::map<size_t, Rgb> overrides;
};

} // namespace TestSupport
