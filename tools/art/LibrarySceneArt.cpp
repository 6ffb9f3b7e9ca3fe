// The library scene's art: the bottom bar's icons and shadow (white shapes, tinted by the
// bar). The catalogue's carousel banners and promotion tiles are made by brimora-studio from
// the catalogue's own pictures.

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
        ok = WritePng(dir + "/" + art.name + ".png", rgba, art.width, art.height) && ok;
    }
    return ok;
}

} // namespace BrimoraArt
