// Draws the app's UI textures from signed-distance shapes and writes them as PNG files:
// white shapes on transparency (tinted by the images that show them), antialiased over one
// pixel. Run by the build; its output is packed into the UI archive.

#include "tools/art/LibrarySceneArt.h"
#include "tools/art/LibraryTwoArt.h"
#include "tools/art/Shapes.h"
#include "tools/art/Sounds.h"

#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace BrimoraArt;

void Write(const std::string& dir, const Art& art) {
    std::vector<uint8_t> rgba(size_t(art.width) * size_t(art.height) * 4);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            // Pixel centres, y up; the shape functions see the picture the right way up.
            float d = art.shape(x + 0.5f, y + 0.5f);
            float a = std::clamp(0.5f - d, 0.0f, 1.0f);
            uint8_t* p = &rgba[(size_t(y) * size_t(art.width) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    std::string png = Engine::EncodePng(rgba.data(), art.width, art.height, Engine::PixelLayout::RGBA, Engine::RowOrder::BottomUp);
    if (!Engine::WriteFileAtomic(dir + "/" + art.name + ".png", png)) {
        std::fprintf(stderr, "brimora-art: cannot write %s\n", art.name.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimora-art OUTPUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    constexpr float pi = std::numbers::pi_v<float>;
    const std::vector<Art> arts = {
        // nine-sliced: panels with a 40 px corner radius, pills for buttons and toasts
        {"panel_round", 96, 96, [](float x, float y) { return Box(x, y, 48, 48, 47, 47, 40); }},
        {"pill", 128, 64, [](float x, float y) { return Box(x, y, 64, 32, 63, 31, 31); }},
        {"circle", 128, 128, [](float x, float y) { return Circle(x, y, 64, 64, 62); }},
        {"ring", 128, 128, [](float x, float y) { return std::abs(Circle(x, y, 64, 64, 56)) - 6; }},
        {"spinner", 128, 128, [](float x, float y) { return Arc(x, y, 64, 64, 52, 9, 0, 1.5f * pi); }},
        // a soft shadow: opacity falls off over 24 px around a rounded box
        {"shadow", 128, 128, [](float x, float y) { return (Box(x, y, 64, 64, 40, 40, 36) - 8) / 24 + 0.5f; }},
        {"icon_close", 96, 96, [](float x, float y) {
             return std::min(Segment(x, y, 26, 26, 70, 70, 6), Segment(x, y, 26, 70, 70, 26, 6));
         }},
        {"icon_check", 96, 96, [](float x, float y) {
             return std::min(Segment(x, y, 20, 50, 40, 28, 7), Segment(x, y, 40, 28, 78, 70, 7));
         }},
        {"like_fill", 96, 96, [](float x, float y) { return Heart(x, y, 48, 44, 72); }},
        {"like_nofill", 96, 96, [](float x, float y) { return std::abs(Heart(x, y, 48, 44, 72) + 4) - 4; }},
        // The brand mark is four of these turned about the centre, each in a palette colour,
        // round a white centre: a flower coloured in by numbers. A petal is an egg, narrow at
        // the centre: two circles blended.
        {"brand_petal", 256, 256, [](float x, float y) {
             const float outer = Circle(x, y, 128, 194, 56), inner = Circle(x, y, 128, 146, 26), k = 30;
             const float h = std::clamp(0.5f + 0.5f * (inner - outer) / k, 0.0f, 1.0f);
             return inner * (1 - h) + outer * h - k * h * (1 - h);
         }},
    };
    for (const Art& art : arts)
        Write(out, art);
    for (const Art& art : ColouringArts())
        Write(out, art);
    for (const Art& art : LibraryCellArts())
        Write(out, art);
    for (const Art& art : LibraryTwoArts())
        Write(out, art);
    if (!WriteLibrarySceneArt(out))
        return 1;
    return BrimoraArt::WriteSounds(out) ? 0 : 1;
}
