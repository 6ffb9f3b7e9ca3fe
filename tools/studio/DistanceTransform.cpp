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
    std::vector<double> columns(size_t(w) * size_t(h));
    // Columns, then rows, each on its own: split across threads, the same numbers.
    struct Scratch {
        std::vector<double> f, d, z;
        std::vector<int> v;
        explicit Scratch(int n) : f(size_t(n)), d(size_t(n)), z(size_t(n) + 1), v(size_t(n) + 1) {}
    };
    cv::parallel_for_(cv::Range(0, w), [&](const cv::Range& range) {
        Scratch s(longest);
        for (int x = range.start; x < range.end; ++x) {
            const int n = h + 2 * pad;
            if (pad)
                s.f[0] = s.f[size_t(n - 1)] = 0;
            for (int y = 0; y < h; ++y)
                s.f[size_t(y + pad)] = features.At(x, y) ? 0 : Far;
            Transform1D(s.f.data(), n, s.d.data(), s.v.data(), s.z.data());
            for (int y = 0; y < h; ++y)
                columns[size_t(y) * size_t(w) + size_t(x)] = s.d[size_t(y + pad)];
        }
    });
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& range) {
        Scratch s(longest);
        for (int y = range.start; y < range.end; ++y) {
            const int n = w + 2 * pad;
            if (pad)
                s.f[0] = s.f[size_t(n - 1)] = 0;
            for (int x = 0; x < w; ++x)
                s.f[size_t(x + pad)] = columns[size_t(y) * size_t(w) + size_t(x)];
            Transform1D(s.f.data(), n, s.d.data(), s.v.data(), s.z.data());
            for (int x = 0; x < w; ++x)
                out.At(x, y) = float(std::min(s.d[size_t(x + pad)], Far));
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
