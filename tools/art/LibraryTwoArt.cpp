// Icons of the level dialog, the works and options panels and the rate dialog, on a 96 px
// grid like the other icons: strokes 6 to 7 px wide, y up.

#include "tools/art/LibraryTwoArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace BrimoraArt {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// A five-pointed star, point up, outer radius r.
float Star(float x, float y, float cx, float cy, float r) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < 10; ++i) {
        const float a = Pi / 2 + float(i) * Pi / 5;
        const float radius = i % 2 == 0 ? r : r * 0.45f;
        points.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return Polygon(x, y, points);
}

float Gear(float x, float y) {
    const float a = std::atan2(y - 48, x - 48);
    // Eight teeth: the rim swells where cos(8a) is high.
    const float rim = 30 + 6 * std::clamp(std::cos(8 * a) * 2.2f, -1.0f, 1.0f);
    const float body = std::hypot(x - 48, y - 48) - rim;
    return std::max(body, -Circle(x, y, 48, 48, 12));
}

} // namespace

std::vector<Art> LibraryTwoArts() {
    return {
        // A brush: a handle to the upper right, a rounded tip at the lower left.
        {"icon_brush", 96, 96, [](float x, float y) {
             const float handle = Segment(x, y, 52, 44, 78, 70, 6);
             const float ferrule = Segment(x, y, 40, 32, 50, 42, 10);
             const float tip = Polygon(x, y, {{18, 14}, {34, 20}, {42, 30}, {32, 40}, {22, 32}});
             return std::min({handle, ferrule, tip});
         }},
        {"icon_trash", 96, 96, [](float x, float y) {
             const float lid = Box(x, y, 48, 72, 30, 4, 3);
             const float knob = std::abs(Box(x, y, 48, 79, 9, 5, 3)) - 3;
             const float can = std::abs(Box(x, y, 48, 40, 21, 24, 6)) - 3.5f;
             const float ribs = std::min(Segment(x, y, 40, 30, 40, 52, 3), Segment(x, y, 56, 30, 56, 52, 3));
             return std::min({lid, knob, can, ribs});
         }},
        {"icon_gear", 96, 96, Gear},
        {"star_fill", 96, 96, [](float x, float y) { return Star(x, y, 48, 46, 44) - 2; }},
        {"star_line", 96, 96, [](float x, float y) { return std::abs(Star(x, y, 48, 46, 42) + 1) - 4; }},
        // A speaker with two waves.
        {"icon_sound", 96, 96, [](float x, float y) {
             const float cone = Polygon(x, y, {{16, 38}, {30, 38}, {48, 22}, {48, 74}, {30, 58}, {16, 58}});
             const float waves = std::min(Arc(x, y, 50, 48, 14, 3.5f, -0.9f, 0.9f), Arc(x, y, 50, 48, 28, 3.5f, -0.9f, 0.9f));
             return std::min(cone, waves);
         }},
        // A phone between two shakes.
        {"icon_vibrate", 96, 96, [](float x, float y) {
             const float phone = std::abs(Box(x, y, 48, 48, 16, 28, 6)) - 3.5f;
             const float left = std::min(Segment(x, y, 20, 36, 20, 60, 3.5f), Segment(x, y, 10, 42, 10, 54, 3.5f));
             const float right = std::min(Segment(x, y, 76, 36, 76, 60, 3.5f), Segment(x, y, 86, 42, 86, 54, 3.5f));
             return std::min({phone, left, right});
         }},
        // Two four-pointed sparkles.
        {"icon_sparkle", 96, 96, [](float x, float y) {
             auto sparkle = [&](float cx, float cy, float r) {
                 return Polygon(x, y, {{cx, cy + r}, {cx + r * 0.22f, cy + r * 0.22f}, {cx + r, cy}, {cx + r * 0.22f, cy - r * 0.22f},
                                       {cx, cy - r}, {cx - r * 0.22f, cy - r * 0.22f}, {cx - r, cy}, {cx - r * 0.22f, cy + r * 0.22f}});
             };
             return std::min(sparkle(40, 42, 30), sparkle(72, 72, 14));
         }},
        // A ring holding three bold diagonal stripes: the colour patterns.
        {"icon_pattern", 96, 96, [](float x, float y) {
             const float ring = std::abs(Circle(x, y, 48, 48, 36)) - 4;
             const float inside = Circle(x, y, 48, 48, 30);
             const float u = (x - y) / 1.41421356f; // across the stripes, in pixels
             const float stripes = std::abs(u - 22 * std::round(u / 22)) - 5;
             return std::min(ring, std::max(inside, stripes));
         }},
        // A page with lines (terms) and a shield (privacy).
        {"icon_page", 96, 96, [](float x, float y) {
             const float page = std::abs(Box(x, y, 48, 48, 24, 32, 6)) - 3.5f;
             const float lines = std::min({Segment(x, y, 36, 60, 60, 60, 3), Segment(x, y, 36, 48, 60, 48, 3), Segment(x, y, 36, 36, 52, 36, 3)});
             return std::min(page, lines);
         }},
        {"icon_shield", 96, 96, [](float x, float y) {
             const float shield = Polygon(x, y, {{48, 84}, {76, 72}, {72, 38}, {48, 12}, {24, 38}, {20, 72}});
             const float check = std::min(Segment(x, y, 36, 48, 45, 38, 4), Segment(x, y, 45, 38, 62, 58, 4));
             return std::min(std::abs(shield + 3) - 3.5f, check);
         }},
        {"icon_broom", 96, 96, [](float x, float y) {
             const float handle = Segment(x, y, 50, 46, 80, 82, 4.5f);
             const float head = Polygon(x, y, {{30, 50}, {52, 40}, {56, 26}, {40, 10}, {16, 20}, {20, 36}});
             return std::min(handle, head);
         }},
        {"icon_chevron_right", 96, 96, [](float x, float y) {
             return std::min(Segment(x, y, 38, 24, 62, 48, 6), Segment(x, y, 62, 48, 38, 72, 6));
         }},
        // Flat circle with a soft drop, the knob of a switch.
        {"switch_knob", 96, 96, [](float x, float y) { return Circle(x, y, 48, 48, 44); }},
    };
}

} // namespace BrimoraArt
