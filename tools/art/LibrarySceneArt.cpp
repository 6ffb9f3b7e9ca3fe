// The library scene's art: the bottom bar's icons and shadow (white shapes, tinted by the
// bar), and the sample catalogue's carousel banners and promotion tiles, which are pictures
// in their own colours. Banners and tiles are named as the catalogue's entries name them.

#include "tools/art/LibrarySceneArt.h"

#include "tools/art/Shapes.h"

#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace BrimoraArt {

namespace {

// Samples picture functions at pixel centres and saves the results as PNG files. BarArts yields
// distance shapes, whose distance becomes the alpha of a white pixel, while CatalogueArts yields
// paint functions that return a colour and a coverage. Such a picture starts as the gradient made
// in Card, and its motif then repaints that colour in place, so later layers cover earlier ones.
// WriteLibrarySceneArt runs both lists through WritePng and goes on after a failed file.
constexpr float Stroke = 6;

struct Rgb {
    float r, g, b;
};

Rgb Hex(uint32_t v) { return {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255}; }
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
// Turns a distance in pixels into coverage: 0.5 on the edge, 1 from half a pixel inside and 0 from
// half a pixel outside.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// The bar's icons on a 96 px grid with 6 px strokes, like the colouring screen's.
std::vector<Art> BarArts() {
    return {
        {"tab_home", 96, 96, [](float x, float y) {
             const float roof = std::abs(Polygon(x, y, {{14, 46}, {48, 78}, {82, 46}})) - Stroke / 2;
             const float body = std::abs(Box(x, y, 48, 34, 24, 20, 6)) - Stroke / 2;
             const float door = Box(x, y, 48, 22, 7, 10, 3);
             // The -(y - 46) term clips the roof's stroke to y above 46; without it the lower half
             // of the triangle's base line would show too.
             return std::min({std::max(roof, -(y - 46)), body, door});
         }},
        {"tab_gallery", 96, 96, [](float x, float y) {
             float d = 1e9f;
             for (float cx : {31.0f, 65.0f})
                 for (float cy : {31.0f, 65.0f})
                     d = std::min(d, cx < 48 && cy > 48 ? Box(x, y, cx, cy, 14, 14, 5) : std::abs(Box(x, y, cx, cy, 12, 12, 4)) - Stroke / 2);
             return d;
         }},
        {"tab_daily", 96, 96, [](float x, float y) {
             const float frame = std::abs(Box(x, y, 48, 44, 32, 28, 8)) - Stroke / 2;
             const float band = Box(x, y, 48, 64, 32, 8, 4);
             const float rings = std::min(Segment(x, y, 34, 70, 34, 82, Stroke / 2), Segment(x, y, 62, 70, 62, 82, Stroke / 2));
             const float day = Circle(x, y, 48, 36, 8);
             // Intersecting the band with the frame's box gives its top corners the frame's 8 px
             // rounding instead of its own 4.
             return std::min({frame, std::max(band, Box(x, y, 48, 44, 32, 28, 8)), rings, day});
         }},
        {"tab_works", 96, 96, [](float x, float y) {
             // A painter's palette: a disc with a thumb hole and three wells.
             const float disc = std::max(Circle(x, y, 48, 48, 34), -Circle(x, y, 62, 32, 8));
             float wells = std::min({Circle(x, y, 34, 58, 6), Circle(x, y, 50, 68, 6), Circle(x, y, 66, 56, 6)});
             // Taking the max with a negated distance cuts a shape out, so the wells are
             // see-through like the thumb hole.
             return std::max(disc, -wells);
         }},
        // Fades from the bar's top edge upwards.
        {"bar_shadow", 8, 32, [](float, float y) {
             const float t = 1 - y / 32;
             // Coverage is 0.5 - d, so this distance yields t * t: 1 at y = 0, 0.25 at y = 16 and
             // 0 at y = 32.
             return 0.5f - t * t;
         }},
    };
}

// A full-colour picture: colour and coverage per pixel centre, y up.
struct ColourArt {
    const char* name;
    int width, height;
    std::function<std::pair<Rgb, float>(float x, float y)> paint;
};

// A motif drawn over a vertical gradient inside a rounded card.
using Motif = std::function<void(float x, float y, Rgb& c)>;

// The box is inset by 1 px, so the outermost pixels are clear even at radius 0. Coverage comes
// from the box alone, so a motif cannot draw past the card's corners. The lambda captures by value
// because it outlives this call.
ColourArt Card(const char* name, int w, int h, float radius, Rgb top, Rgb bottom, Motif motif) {
    return {name, w, h, [=](float x, float y) {
                const float inside = Cover(Box(x, y, w / 2.0f, h / 2.0f, w / 2.0f - 1, h / 2.0f - 1, radius));
                Rgb c = Mix(bottom, top, y / float(h));
                motif(x, y, c);
                return std::pair{c, inside};
            }};
}

void Paint(Rgb& c, Rgb colour, float d, float opacity = 1) { c = Mix(c, colour, Cover(d) * opacity); }

Motif Flowers(float w, float h, std::array<uint32_t, 4> petals) {
    return [=](float x, float y, Rgb& c) {
        struct Bloom {
            float cx, cy, r;
        };
        const Bloom blooms[] = {{0.72f, 0.55f, 0.22f}, {0.88f, 0.25f, 0.15f}, {0.55f, 0.2f, 0.12f}, {0.95f, 0.8f, 0.12f}, {0.15f, 0.85f, 0.1f}};
        int k = 0;
        for (const Bloom& b : blooms) {
            // Radii scale with the height alone, so blooms stay round on a wide banner: at 1080 x
            // 400 the first sits at (777.6, 220) with radius 88.
            const float cx = b.cx * w, cy = b.cy * h, r = b.r * h;
            const float a = std::atan2(y - cy, x - cx), dist = std::hypot(x - cx, y - cy);
            // The absolute cosine of 2.5a repeats every 72 degrees, which gives five petals; the
            // edge swings between 0.62r and r.
            const float petal = dist - r * (0.62f + 0.38f * std::abs(std::cos(2.5f * a)));
            Paint(c, Hex(petals[size_t(k++) % petals.size()]), petal, 0.95f);
            Paint(c, Hex(0xFFE08A), Circle(x, y, cx, cy, r * 0.22f));
        }
    };
}

Motif Waves(float h, Rgb deep) {
    return [=](float x, float y, Rgb& c) {
        for (int i = 0; i < 4; ++i) {
            const float base = h * (0.18f + 0.16f * float(i));
            const float crest = base + h * 0.05f * std::sin(x / 70 + float(i) * 1.7f);
            // y - crest is negative everywhere below the crest, so each wave fills down to the
            // bottom and the lower ones show through the higher. The tint falls from 36% white at
            // i = 0 to plain deep at i = 3.
            Paint(c, Mix(deep, Hex(0xFFFFFF), 0.12f * float(3 - i)), y - crest, 0.55f);
        }
        Paint(c, Hex(0xFFF4C7), Circle(x, y, h * 2.1f, h * 0.78f, h * 0.11f), 0.9f);
    };
}

Motif Rosette(float cx, float cy, float r, std::array<uint32_t, 3> rings) {
    return [=](float x, float y, Rgb& c) {
        const float a = std::atan2(y - cy, x - cx), dist = std::hypot(x - cx, y - cy);
        for (int i = 0; i < 3; ++i) {
            // Largest ring first, since each covers the middle of the one before: radii r, 0.7r
            // and 0.4r with 8, 12 and 16 petals.
            const float rr = r * (1 - 0.3f * float(i)), n = float(8 + 4 * i);
            const float petal = dist - rr * (0.78f + 0.22f * std::abs(std::cos(n / 2 * a)));
            Paint(c, Hex(rings[size_t(i)]), petal, 0.9f);
        }
        Paint(c, Hex(0xFFFFFF), std::abs(dist - r * 1.12f) - 3, 0.6f);
        Paint(c, Hex(0xFFFFFF), Circle(x, y, cx, cy, r * 0.12f));
    };
}

Motif Glass(float cell, std::array<uint32_t, 5> panes) {
    return [=](float x, float y, Rgb& c) {
        // Nearest and second-nearest of jittered grid points: panes with dark leading between.
        const int gx = int(std::floor(x / cell)), gy = int(std::floor(y / cell));
        float d1 = 1e9f, d2 = 1e9f;
        int id = 0;
        // Points stay between 0.2 and 0.8 of their cell, so the pixel's own cell has one within
        // 1.14 cells, while a point two cells off is at least 1.2 away. The 3 x 3 block therefore
        // holds the nearest.
        for (int j = gy - 1; j <= gy + 1; ++j)
            for (int i = gx - 1; i <= gx + 1; ++i) {
                // Depends on the cell alone, so neighbouring pixels agree on each point and its
                // colour. The products are taken in int: i must stay within 29 either way, and a
                // 1080 px width with 120 px cells reaches only 9.
                const uint32_t hsh = uint32_t(i * 73856093) ^ uint32_t(j * 19349663);
                const float px = (float(i) + 0.2f + 0.6f * float(hsh % 97) / 97) * cell;
                const float py = (float(j) + 0.2f + 0.6f * float((hsh / 97) % 89) / 89) * cell;
                const float d = std::hypot(x - px, y - py);
                if (d < d1) {
                    d2 = d1, d1 = d, id = int(hsh % 5);
                } else if (d < d2) {
                    d2 = d;
                }
            }
        // A distance of -1 means full coverage, so the whole pixel is tinted and a fifth of the
        // gradient remains.
        Paint(c, Hex(panes[size_t(id)]), -1, 0.8f);
        // Half the difference is 0 on the border between two panes and grows inwards, so the
        // leading takes about 3 px from each side.
        Paint(c, Hex(0x2E2A3A), (d2 - d1) / 2 - 3);
    };
}

Motif Butterflies(float w, float h) {
    return [=](float x, float y, Rgb& c) {
        struct Wing {
            float cx, cy, s;
            uint32_t colour;
        };
        const Wing wings[] = {{w * 0.42f, h * 0.58f, h * 0.3f, 0xFF8A65}, {w * 0.74f, h * 0.3f, h * 0.17f, 0x6C5CE7}};
        for (const Wing& b : wings) {
            // Mirroring x lets one pair of circles draw both sides; v keeps its sign because upper
            // and lower wings differ.
            const float u = std::abs(x - b.cx), v = y - b.cy;
            const float upper = Circle(u, v, b.s * 0.55f, b.s * 0.35f, b.s * 0.5f);
            const float lower = Circle(u, v, b.s * 0.4f, -b.s * 0.35f, b.s * 0.35f);
            Paint(c, Hex(b.colour), std::min(upper, lower), 0.95f);
            // Painted after the wings to close the gap between them: for s = 96 they begin 4.8 px
            // from the middle and the body reaches 5.76.
            Paint(c, Hex(0x2E2A3A), Box(x, y, b.cx, b.cy, b.s * 0.06f, b.s * 0.55f, b.s * 0.06f));
        }
    };
}

// Carousel banners (1080 x 400, the carousel's page) and promotion tiles (square).
std::vector<ColourArt> CatalogueArts() {
    constexpr int W = 1080, H = 400, T = 320;
    return {
        Card("top_flowers", W, H, 0, Hex(0xFFE3EC), Hex(0xFFC6D6), Flowers(W, H, {0xFF7A9C, 0xFFFFFF, 0xF25F8B, 0xFFB3C7})),
        Card("top_ocean", W, H, 0, Hex(0xBFE9F7), Hex(0x5BB8E0), Waves(H, Hex(0x2F7FB8))),
        Card("top_mandala", W, H, 0, Hex(0xEDE7FF), Hex(0xC9BDFB),
             [r1 = Rosette(W * 0.74f, H * 0.5f, H * 0.42f, {0x6C5CE7, 0xA29BFE, 0xFFB86B}),
              r2 = Rosette(W * 0.95f, H * 0.12f, H * 0.2f, {0xA29BFE, 0xFFFFFF, 0x6C5CE7})](float x, float y, Rgb& c) {
                 r1(x, y, c);
                 r2(x, y, c);
             }),
        Card("top_glass", W, H, 0, Hex(0xFFF1D6), Hex(0xFFD9A0), Glass(120, {0xFF8A65, 0x4FC3A1, 0x6C5CE7, 0xFFD166, 0x5BB8E0})),
        Card("mandala", T, T, 40, Hex(0xEDE7FF), Hex(0xC9BDFB), Rosette(T * 0.5f, T * 0.5f, T * 0.38f, {0x6C5CE7, 0xA29BFE, 0xFFB86B})),
        Card("garden", T, T, 40, Hex(0xE4F7E8), Hex(0xB5E6C1), Flowers(T, T, {0xFF7A9C, 0xFFB86B, 0x6C5CE7, 0xFFFFFF})),
        Card("glass", T, T, 40, Hex(0xFFF1D6), Hex(0xFFD9A0), Glass(80, {0xFF8A65, 0x4FC3A1, 0x6C5CE7, 0xFFD166, 0x5BB8E0})),
        Card("animals", T, T, 40, Hex(0xFFF3E0), Hex(0xFFD8B0), Butterflies(T, T)),
    };
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h) {
    // Row 0 of the buffer is the bottom of the picture, so without BottomUp it would come out
    // upside down.
    const std::string png = Engine::EncodePng(rgba.data(), w, h, Engine::PixelLayout::RGBA, Engine::RowOrder::BottomUp);
    if (Engine::WriteFileAtomic(path, png))
        return true;
    std::fprintf(stderr, "brimora-art: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

bool WriteLibrarySceneArt(const std::string& dir) {
    bool ok = true;
    for (const Art& art : BarArts()) {
        std::vector<uint8_t> rgba(size_t(art.width) * size_t(art.height) * 4, 255);
        for (int y = 0; y < art.height; ++y)
            for (int x = 0; x < art.width; ++x)
                rgba[(size_t(y) * size_t(art.width) + size_t(x)) * 4 + 3] = uint8_t(std::lround(Cover(art.shape(x + 0.5f, y + 0.5f)) * 255));
        // WritePng stands before ok so that it still runs after a failure; the other way round, &&
        // would skip the remaining files.
        ok = WritePng(dir + "/" + art.name + ".png", rgba, art.width, art.height) && ok;
    }
    for (const ColourArt& art : CatalogueArts()) {
        std::vector<uint8_t> rgba(size_t(art.width) * size_t(art.height) * 4);
        for (int y = 0; y < art.height; ++y)
            for (int x = 0; x < art.width; ++x) {
                auto [c, a] = art.paint(x + 0.5f, y + 0.5f);
                uint8_t* p = &rgba[(size_t(y) * size_t(art.width) + size_t(x)) * 4];
                p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
                p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
                p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
                p[3] = uint8_t(std::lround(a * 255));
            }
        ok = WritePng(dir + "/" + art.name + ".png", rgba, art.width, art.height) && ok;
    }
    return ok;
}

} // namespace BrimoraArt
