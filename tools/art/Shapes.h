#pragma once

// Signed-distance shapes for the UI art (pixels, y up, negative inside) and the art lists.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace BrimoraArt {

using Shape = std::function<float(float x, float y)>;

struct Art {
    std::string name;
    int width, height;
    Shape shape;
};

inline float Box(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

inline float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h) - r;
}

// A ring from angle a0 to a1 (radians, counter-clockwise from +x), stroke half-width w.
inline float Arc(float x, float y, float cx, float cy, float r, float w, float a0, float a1) {
    float a = std::atan2(y - cy, x - cx);
    while (a < a0)
        a += 2 * std::numbers::pi_v<float>;
    if (a <= a1)
        return std::abs(std::hypot(x - cx, y - cy) - r) - w;
    float e0x = cx + r * std::cos(a0), e0y = cy + r * std::sin(a0), e1x = cx + r * std::cos(a1), e1y = cy + r * std::sin(a1);
    return std::min(std::hypot(x - e0x, y - e0y), std::hypot(x - e1x, y - e1y)) - w;
}

// A simple polygon (any winding), exact distance.
inline float Polygon(float x, float y, const std::vector<std::pair<float, float>>& p) {
    float d = 1e9f, s = 1;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        float ex = p[j].first - p[i].first, ey = p[j].second - p[i].second;
        float wx = x - p[i].first, wy = y - p[i].second;
        float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
        bool c1 = y >= p[i].second, c2 = y < p[j].second, c3 = ex * wy > ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
            s = -s;
    }
    return s * d;
}

inline float Heart(float x, float y, float cx, float cy, float s) {
    // Two lobes and a point, in a unit box scaled by s, y up, mirrored about u = 0. The
    // distance is to the outline itself (the lobes' outer arcs and the point's sides), so a
    // band |d| < w draws a clean outline with no seams inside and no spurs outside.
    float u = std::abs(x - cx) / s, v = (y - cy) / s;
    constexpr float Lx = 0.25f, Ly = 0.15f, R = 0.3f;
    constexpr float Jx = 0.53f, Jy = 0.05f; // where a side meets its lobe
    constexpr float Nx = 0.0f, Ny = 0.3162f; // the notch between the lobes
    float angle = std::atan2(v - Ly, u - Lx);
    float arc = angle >= std::atan2(Jy - Ly, Jx - Lx) && angle <= std::atan2(Ny - Ly, Nx - Lx)
                    ? std::abs(std::hypot(u - Lx, v - Ly) - R)
                    : std::min(std::hypot(u - Jx, v - Jy), std::hypot(u - Nx, v - Ny));
    float ex = Jx, ey = Jy + 0.7f, wx = u, wy = v + 0.7f;
    float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
    float side = std::hypot(wx - ex * h, wy - ey * h);
    bool inside = Circle(u, v, Lx, Ly, R) < 0 || Polygon(u, v, {{0, Jy}, {Jx, Jy}, {0, -0.7f}}) < 0;
    return (inside ? -1.0f : 1.0f) * std::min(arc, side) * s;
}

// The shape at no more than `opacity` coverage: a faded copy for frame animations.
inline float Faded(float d, float opacity) { return std::max(d, 0.5f - opacity); }

// Lists drawn in other files.
std::vector<Art> ColouringArts();
std::vector<Art> LibraryCellArts();

} // namespace BrimoraArt
