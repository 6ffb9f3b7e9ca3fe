#include "tools/studio/DistanceTransform.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Brimora::Studio {

namespace {

// Finite, so that differences of two "no feature" values stay numbers.
constexpr double Far = 1e20;

// One row or column: d[q] = min over p of (q - p)² + f[p]. Scratch arrays sized n + 1.
void Transform1D(const double* f, int n, double* d, int* v, double* z) {
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    for (int q = 1; q < n; ++q) {
        double s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        while (s <= z[k]) {
            --k;
            s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q)
            ++k;
        d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
}

// Down each column, the distance to the nearest feature, capped at `cap`; with `pad` the rows
// just beyond the image are features. A sweep each way, row by row over a band of columns:
// reading a column at a time misses the cache on every pixel.
Raster<int> ColumnDistances(const Raster<uint8_t>& features, int pad, int cap) {
    const int w = features.width, h = features.height;
    Raster<int> column(w, h);
    constexpr int Band = 64;
    cv::parallel_for_(cv::Range(0, (w + Band - 1) / Band), [&](const cv::Range& range) {
        std::vector<int> run(Band);
        for (int band = range.start; band < range.end; ++band) {
            const int x0 = band * Band, x1 = std::min(w, x0 + Band);
            std::fill(run.begin(), run.end(), pad ? 0 : cap);
            for (int y = 0; y < h; ++y) {
                const uint8_t* f = &features.pixels[size_t(y) * size_t(w)];
                int* c = &column.pixels[size_t(y) * size_t(w)];
                for (int x = x0; x < x1; ++x) {
                    int& r = run[size_t(x - x0)];
                    r = f[x] ? 0 : std::min(cap, r + 1);
                    c[x] = r;
                }
            }
            std::fill(run.begin(), run.end(), pad ? 0 : cap);
            for (int y = h - 1; y >= 0; --y) {
                const uint8_t* f = &features.pixels[size_t(y) * size_t(w)];
                int* c = &column.pixels[size_t(y) * size_t(w)];
                for (int x = x0; x < x1; ++x) {
                    int& r = run[size_t(x - x0)];
                    r = f[x] ? 0 : std::min(cap, r + 1);
                    c[x] = std::min(c[x], r);
                }
            }
        }
    });
    return column;
}

} // namespace

Raster<float> SquaredDistanceToFeatures(const Raster<uint8_t>& features, ImageEdge edge) {
    const int w = features.width;
    const int h = features.height;
    Raster<float> out(w, h);
    if (w == 0 || h == 0)
        return out;
    // A feature row or column on each side stands for the outside of the image.
    const int pad = edge == ImageEdge::Feature ? 1 : 0;
    const int longest = std::max(w, h) + 2 * pad;
    // The squares of the column distances are what the rows' envelopes start from.
    constexpr int None = std::numeric_limits<int>::max() / 2;
    const Raster<int> columns = ColumnDistances(features, pad, None);
    struct Scratch {
        std::vector<double> f, d, z;
        std::vector<int> v;
        explicit Scratch(int n) : f(size_t(n)), d(size_t(n)), z(size_t(n) + 1), v(size_t(n) + 1) {}
    };
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        Scratch s(longest);
        for (int y = range.start; y < range.end; ++y) {
            const int n = w + 2 * pad;
            if (pad)
                s.f[0] = s.f[size_t(n - 1)] = 0;
            for (int x = 0; x < w; ++x)
                if (const int c = columns.pixels[size_t(y) * size_t(w) + size_t(x)]; c >= None)
                    s.f[size_t(x + pad)] = Far;
                else
                    s.f[size_t(x + pad)] = double(c) * c;
            Transform1D(s.f.data(), n, s.d.data(), s.v.data(), s.z.data());
            for (int x = 0; x < w; ++x)
                out.At(x, y) = float(std::min(s.d[size_t(x + pad)], Far));
        }
    });
    return out;
}

Raster<float> SquaredDistanceWithin(const Raster<uint8_t>& features, ImageEdge edge, int limit) {
    const int w = features.width;
    const int h = features.height;
    Raster<float> out(w, h);
    if (w == 0 || h == 0)
        return out;
    limit = std::max(0, limit);
    const int pad = edge == ImageEdge::Feature ? 1 : 0;
    const int cap = limit + 1;
    // Squared column distances, capped just past the limit.
    Raster<int> column = ColumnDistances(features, pad, cap);
    for (int& c : column.pixels)
        c *= c;
    // Along the rows only columns within the limit can hold a nearer feature: a feature
    // within it lies in one of them, and its column distance is not capped. Each such column
    // offers its distance to the pixels beside it as far as that stays within the limit,
    // and only on a side where its neighbour's is larger (else the neighbour's offer is
    // nearer everywhere on that side).
    const int limit2 = limit * limit;
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        std::vector<int> best(static_cast<size_t>(w));
        for (int y = range.start; y < range.end; ++y) {
            const int* c = &column.pixels[size_t(y) * size_t(w)];
            int* b = best.data();
            std::copy(c, c + w, b);
            for (int x = 0; x < w; ++x) {
                const int own = c[x];
                if (own + 1 > limit2)
                    continue;
                if (x + 1 < w && c[x + 1] > own)
                    for (int dx = 1; x + dx < w && own + dx * dx <= limit2; ++dx)
                        b[x + dx] = std::min(b[x + dx], own + dx * dx);
                if (x > 0 && c[x - 1] > own)
                    for (int dx = 1; x - dx >= 0 && own + dx * dx <= limit2; ++dx)
                        b[x - dx] = std::min(b[x - dx], own + dx * dx);
            }
            float* o = &out.pixels[size_t(y) * size_t(w)];
            for (int x = 0; x < w; ++x) {
                int d = best[size_t(x)];
                if (pad) {
                    const int side = std::min(x + 1, w - x);
                    d = std::min(d, side * side);
                }
                o[x] = float(d);
            }
        }
    });
    return out;
}

std::vector<InscribedCircle> InscribedCircles(const ZoneRaster& zones, int zoneCount) {
    const int w = zones.width;
    const int h = zones.height;
    // The outside of a zone is every pixel that is not in it. One transform serves all
    // zones by measuring from the outline pixels; where two zones touch without an outline
    // the touching pixels stand in for the outside, half a pixel too far in (generated
    // pictures always draw an outline between zones).
    Raster<uint8_t> outside(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t id = zones.At(x, y);
            auto other = [&](int nx, int ny) {
                if (!zones.Contains(nx, ny))
                    return false;
                const uint16_t n = zones.At(nx, ny);
                return n != 0 && n != id;
            };
            outside.At(x, y) = id == 0 || other(x - 1, y) || other(x + 1, y) || other(x, y - 1) || other(x, y + 1);
        }
    Raster<float> dist = SquaredDistanceToFeatures(outside, ImageEdge::Feature);

    std::vector<InscribedCircle> circles(size_t(std::max(zoneCount, 0)));
    std::vector<float> best(circles.size(), -1.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int id = zones.At(x, y);
            if (id < 1 || id > zoneCount)
                continue;
            const float d2 = dist.At(x, y);
            if (d2 > best[id - 1]) {
                best[id - 1] = d2;
                circles[id - 1].x = x;
                circles[id - 1].y = y;
            }
        }
    for (size_t i = 0; i < circles.size(); ++i)
        if (best[i] >= 0)
            circles[i].diameter = std::max(1, int(std::lround(2.0 * (std::sqrt(double(best[i])) - 0.5))));
    return circles;
}

} // namespace Brimora::Studio
