/*
 * Works on two byte rasters of the same size, four bytes a pixel: the methods read zone colours
 * from one and rewrite alpha bytes in the other. A tap or a zone id becomes a start pixel, and one
 * shared growth routine spreads from it over the start's colour. Each fill passes in its own test
 * for pixels still to do and its own action on them. The alpha bytes persist between calls, so an
 * earlier fill decides what a later one can still reach.
 */
#pragma once

// The fill rules in their plainest form, for the fast engine to be measured and checked
// against: breadth-first growth with two first-in-first-out queues of ints (x and y), colours
// compared byte by byte, the alpha byte as the only visited mark, a fresh list per tap.

#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

namespace TestSupport {

class ReferenceDrawEngine {
public:
    ReferenceDrawEngine(std::vector<uint8_t> zoneMap, std::vector<uint8_t> drawBuffer, int w, int h,
                        const Brimora::GamePlay::DrawMarkData* markData)
        : zone(std::move(zoneMap)), draw(std::move(drawBuffer)), width(w), height(h), mark(markData) {}

    int16_t PointToZoneId(int x, int y) const {
        const size_t i = Byte(x, y);
        // The colour bytes form one number, low byte first, and each id owns 3000 consecutive
        // values. Bytes 184, 86, 0 give 184 + 256 * 86 = 22200, hence id 7; the largest value
        // gives 5592, which fits int16_t.
        return int16_t((zone[i + 1] + 256 * zone[i + 2] + 65536 * zone[i + 3]) / 3000);
    }

    void FloodFill(int x, int y, uint8_t alpha) {
        Grow(
            x, y, [&](size_t i) { return draw[i] != alpha; }, [&](size_t i, int, int) { draw[i] = alpha; });
    }

    // The two corners are only widened, so the caller must seed them, and they stay as passed when
    // no pixel joins.
    std::vector<Brimora::GamePlay::Point> PaintZoneFloodFill(int x, int y, std::pair<int, int>& minPt,
                                                             std::pair<int, int>& maxPt) {
        std::vector<Brimora::GamePlay::Point> list;
        Grow(
            x, y, [&](size_t i) { return draw[i] != 0; },
            [&](size_t i, int px, int py) {
                draw[i] = 0;
                list.push_back(Brimora::GamePlay::Point(px, py));
                minPt.first = std::min(minPt.first, px);
                minPt.second = std::min(minPt.second, py);
                maxPt.first = std::max(maxPt.first, px);
                maxPt.second = std::max(maxPt.second, py);
            });
        return list;
    }

    void DrawZone(int zoneId, uint8_t alpha) {
        const auto p = mark->GetZonePoint(zoneId, height);
        if (p.first != -1)
            FloodFill(p.first, p.second, alpha);
    }

    void DrawZoneList(const std::vector<int>& ids, uint8_t alpha, const Brimora::GamePlay::DrawProgress& progress) {
        for (int id : ids)
            if (!progress.IsFinish(id))
                DrawZone(id, alpha);
    }

    void DrawAllZoneList(uint8_t alpha) {
        for (size_t i = 0; i < draw.size(); i += 4)
            draw[i] = alpha;
    }

    std::vector<uint8_t> zone;
    std::vector<uint8_t> draw;
    int width;
    int height;
    const Brimora::GamePlay::DrawMarkData* mark;

private:
    size_t Byte(int x, int y) const { return 4 * (size_t(x) + size_t(y) * size_t(width)); }

    // `join` must make `admits` false for the same pixel, or growth never ends. The start itself
    // is joined only when a neighbour reaches back to it, so it is not the first pixel in a list.
    template <class Admits, class Join>
    void Grow(int x, int y, Admits admits, Join join) {
        const size_t s = Byte(x, y);
        const uint8_t r = zone[s + 1], g = zone[s + 2], b = zone[s + 3];
        std::queue<int> qx, qy;
        qx.push(x);
        qy.push(y);
        while (!qx.empty()) {
            const int d = qx.front(), e = qy.front();
            qx.pop();
            qy.pop();
            // This order decides the order of the painted list.
            const std::pair<int, int> neighbours[] = {{d, e - 1}, {d + 1, e}, {d - 1, e}, {d, e + 1}};
            for (const auto& [nx, ny] : neighbours) {
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                const size_t i = Byte(nx, ny);
                if (zone[i + 1] == r && zone[i + 2] == g && zone[i + 3] == b && admits(i)) {
                    qx.push(nx);
                    qy.push(ny);
                    join(i, nx, ny);
                }
            }
        }
    }
};

} // namespace TestSupport
