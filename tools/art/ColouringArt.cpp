// The colouring screen's icons and the tap ring's frames. Icons are drawn on a 96 px grid with
// 6 px strokes, so they sit together at one weight.

#include "tools/art/Shapes.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace BrimoraArt {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float Stroke = 6;

float Union(std::initializer_list<float> ds) { return std::min(ds); }

// The points of a five-pointed star around (cx, cy), one point straight up.
std::vector<std::pair<float, float>> Star(float cx, float cy, float outer, float inner) {
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i < 10; ++i) {
        float a = Pi / 2 + float(i) * Pi / 5, r = i % 2 ? inner : outer;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

// A thumb raised (up = true) or lowered: a sleeve, a closed hand and the thumb above it.
float Thumb(float x, float y, bool up) {
    if (!up)
        y = 96 - y;
    float sleeve = Box(x, y, 20, 36, 9, 23, 4);
    float hand = Box(x, y, 58, 36, 22, 23, 11);
    float thumb = Segment(x, y, 46, 52, 52, 80, 11);
    return Union({sleeve, hand, thumb});
}

float Lemniscate(float x, float y, float cx, float cy, float a, float w) {
    // The curve sampled finely: distance to the nearest chord.
    constexpr int N = 160;
    float d = 1e9f;
    float px = cx + a, py = cy;
    for (int i = 1; i <= N; ++i) {
        float t = 2 * Pi * float(i) / N, s = std::sin(t), c = std::cos(t), k = 1 + s * s;
        float qx = cx + a * c / k, qy = cy + a * s * c / k;
        d = std::min(d, Segment(x, y, px, py, qx, qy, 0));
        px = qx;
        py = qy;
    }
    return d - w;
}

float ReplayArrow(float x, float y) {
    // A ring open at the top right with an arrow head at its start, and a play mark inside.
    const float cx = 48, cy = 48, r = 30;
    const float a0 = 0.55f, a1 = 2 * Pi - 0.25f;
    float ring = Arc(x, y, cx, cy, r, Stroke / 2 + 0.5f, a0, a1);
    float hx = cx + r * std::cos(a0), hy = cy + r * std::sin(a0);
    // The head points along the ring's clockwise tangent at a0.
    float tx = std::sin(a0), ty = -std::cos(a0), nx = std::cos(a0), ny = std::sin(a0);
    float head = Polygon(x, y, {{hx - tx * 14, hy - ty * 14}, {hx + nx * 11 + tx * 4, hy + ny * 11 + ty * 4},
                                {hx - nx * 11 + tx * 4, hy - ny * 11 + ty * 4}});
    float play = Polygon(x, y, {{41, 36}, {41, 60}, {61, 48}});
    return Union({ring, head, play});
}

} // namespace

std::vector<Art> ColouringArts() {
    std::vector<Art> arts = {
        {"icon_back", 96, 96, [](float x, float y) {
             return Union({Segment(x, y, 26, 48, 72, 48, Stroke), Segment(x, y, 26, 48, 46, 68, Stroke),
                           Segment(x, y, 26, 48, 46, 28, Stroke)});
         }},
        {"icon_bulb", 96, 96, [](float x, float y) {
             float glass = Union({Circle(x, y, 48, 56, 22), Box(x, y, 48, 36, 11, 9, 3)});
             float base = Box(x, y, 48, 20, 9, 4, 4);
             float shine = Arc(x, y, 48, 56, 13, 2.5f, 1.9f, 2.9f); // cut out: a glint on the glass
             return Union({std::max(glass, -shine), base, Segment(x, y, 48, 86, 48, 91, 3),
                           Segment(x, y, 18, 74, 13, 78, 3), Segment(x, y, 78, 74, 83, 78, 3)});
         }},
        {"icon_bucket", 96, 96, [](float x, float y) {
             // A bucket tipped to the right, pouring a drop.
             const float a = -0.45f, c = std::cos(a), s = std::sin(a);
             float u = c * (x - 40) - s * (y - 44), v = s * (x - 40) + c * (y - 44);
             float body = Polygon(u, v, {{-20, -22}, {20, -22}, {24, 20}, {-24, 20}});
             float rim = Box(u, v, 0, 22, 27, 4, 4);
             float handle = Arc(u, v, 0, 22, 24, 3, 0.15f, Pi - 0.15f);
             float drop = Union({Circle(x, y, 78, 24, 9), Polygon(x, y, {{70, 27}, {86, 27}, {78, 44}})});
             return Union({body, rim, handle, drop});
         }},
        {"icon_zoom_fit", 96, 96, [](float x, float y) {
             float ring = std::abs(Circle(x, y, 42, 54, 22)) - Stroke / 2 - 0.5f;
             return Union({ring, Segment(x, y, 58, 38, 78, 18, Stroke + 1), Segment(x, y, 32, 54, 52, 54, 3.5f)});
         }},
        {"icon_wand", 96, 96, [](float x, float y) {
             return Union({Segment(x, y, 16, 16, 56, 56, Stroke), Polygon(x, y, Star(66, 66, 20, 8.5f)), Circle(x, y, 26, 72, 4.5f),
                           Circle(x, y, 80, 30, 4.5f), Circle(x, y, 40, 86, 3)});
         }},
        {"icon_share", 96, 96, [](float x, float y) {
             return Union({Circle(x, y, 68, 74, 12), Circle(x, y, 26, 48, 12), Circle(x, y, 68, 22, 12),
                           Segment(x, y, 26, 48, 68, 74, 4), Segment(x, y, 26, 48, 68, 22, 4)});
         }},
        {"icon_video", 96, 96, [](float x, float y) {
             // A film camera: its body with a play mark cut out, the lens to the right.
             float body = Box(x, y, 38, 48, 26, 22, 8);
             float lens = Polygon(x, y, {{58, 48}, {88, 28}, {88, 68}});
             float play = Polygon(x, y, {{31, 36}, {31, 60}, {51, 48}});
             return Union({std::max(body, -play), lens});
         }},
        {"icon_download", 96, 96, [](float x, float y) {
             float arrow = Union({Segment(x, y, 48, 84, 48, 42, Stroke), Segment(x, y, 48, 40, 30, 58, Stroke),
                                  Segment(x, y, 48, 40, 66, 58, Stroke)});
             float tray = Union({Segment(x, y, 16, 36, 16, 16, Stroke), Segment(x, y, 16, 16, 80, 16, Stroke),
                                 Segment(x, y, 80, 16, 80, 36, Stroke)});
             return Union({arrow, tray});
         }},
        {"icon_replay", 96, 96, [](float x, float y) { return ReplayArrow(x, y); }},
        {"icon_thumb_down", 96, 96, [](float x, float y) { return Thumb(x, y, false); }},
        {"icon_chevron", 96, 96, [](float x, float y) {
             return Union({Segment(x, y, 38, 24, 62, 48, Stroke), Segment(x, y, 62, 48, 38, 72, Stroke)});
         }},
        {"icon_play", 96, 96, [](float x, float y) { return Polygon(x, y, {{34, 22}, {34, 74}, {76, 48}}) - 3; }},
        // The progress bar's fill, drawn at its size on the screen so the fill cuts it, not stretches it.
        {"bar_pill", 400, 28, [](float x, float y) { return Box(x, y, 200, 14, 199.5f, 13.5f, 13.5f); }},
        {"icon_infinity", 96, 56, [](float x, float y) { return Lemniscate(x, y, 48, 28, 40, 5); }},
    };
    // The tap ring: grows from the finger and fades; the last frame is empty, so the finished
    // animation leaves nothing behind.
    constexpr int Frames = 6;
    for (int i = 0; i < Frames; ++i) {
        float t = float(i) / (Frames - 1);
        float radius = 24 + 50 * t, half = 9 - 6 * t, opacity = 1 - t;
        arts.push_back({"tap_ring_" + std::to_string(i), 160, 160, [=](float x, float y) {
                            return Faded(std::abs(Circle(x, y, 80, 80, radius)) - half, opacity);
                        }});
    }
    return arts;
}

} // namespace BrimoraArt
