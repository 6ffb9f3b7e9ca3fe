#pragma once

// Small plane geometry for the style drawers. Coordinates are in picture units: the
// picture spans 0..1 on both axes, y downwards.

#include "tools/studio/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Brimora::Studio::detail {

inline constexpr double Pi = std::numbers::pi;
inline constexpr double TwoPi = 2 * std::numbers::pi;

struct Vec {
    double x = 0, y = 0;
    Vec operator+(Vec o) const { return {x + o.x, y + o.y}; }
    Vec operator-(Vec o) const { return {x - o.x, y - o.y}; }
    Vec operator*(double s) const { return {x * s, y * s}; }
    // Not std::hypot: its care for overflow costs more than the rest of a pixel's work.
    double Length() const { return std::sqrt(x * x + y * y); }
};

// The centre of pixel (x, y) of a size × size picture.
inline Vec PixelCentre(int x, int y, int size) { return {(x + 0.5) / size, (y + 0.5) / size}; }

// A turn by a fixed angle, its sine and cosine taken once rather than per pixel.
struct Rotation {
    double c = 1, s = 0;
    Rotation() = default;
    explicit Rotation(double radians) : c(std::cos(radians)), s(std::sin(radians)) {}
    Vec operator()(Vec v) const { return {c * v.x - s * v.y, s * v.x + c * v.y}; }
    Rotation Inverse() const { return Rotation(c, -s); }

private:
    Rotation(double cosine, double sine) : c(cosine), s(sine) {}
};

inline double Fract(double v) { return v - std::floor(v); }
inline int WrapIndex(long i, int n) { return int(((i % n) + n) % n); }

// Turn of the direction from the centre, 0..1, starting straight up and going clockwise:
// mirror images about the vertical axis get mirrored turns (t and 1 - t).
inline double Turn(Vec fromCentre) { return Fract(std::atan2(fromCentre.x, -fromCentre.y) / TwoPi); }

inline double SegmentDistance(Vec p, Vec a, Vec b) {
    const Vec ab = b - a, ap = p - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y;
    const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0;
    return (p - (a + ab * t)).Length();
}

// Jittered sites on a grid of cells × cells inside [x0, x1] × [y0, y1], and the index of
// the nearest one, found by looking at the neighbouring grid cells only.
class Voronoi {
public:
    Voronoi(int cellsX, int cellsY, double x0, double y0, double x1, double y1, double jitter, Random& random)
        : nx(cellsX), ny(cellsY), ox(x0), oy(y0), sx((x1 - x0) / cellsX), sy((y1 - y0) / cellsY) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                sites.push_back({ox + (i + 0.5 + random.Uniform(-jitter, jitter)) * sx,
                                 oy + (j + 0.5 + random.Uniform(-jitter, jitter)) * sy});
    }
    int Count() const { return int(sites.size()); }
    int Nearest(Vec p) const {
        const int ci = std::clamp(int(std::floor((p.x - ox) / sx)), 0, nx - 1);
        const int cj = std::clamp(int(std::floor((p.y - oy) / sy)), 0, ny - 1);
        int best = 0;
        double bestD = 1e30;
        for (int j = std::max(0, cj - 2); j <= std::min(ny - 1, cj + 2); ++j)
            for (int i = std::max(0, ci - 2); i <= std::min(nx - 1, ci + 2); ++i) {
                const Vec d = sites[size_t(j * nx + i)] - p;
                const double d2 = d.x * d.x + d.y * d.y;
                if (d2 < bestD) {
                    bestD = d2;
                    best = j * nx + i;
                }
            }
        return best;
    }

private:
    int nx, ny;
    double ox, oy, sx, sy;
    std::vector<Vec> sites;
};

} // namespace Brimora::Studio::detail
