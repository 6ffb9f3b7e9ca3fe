#pragma once

// Pictures for the studio's convert tests and benchmarks, drawn by code: flat shapes with a
// known number of regions, a photo-like scene with noise and soft light, and clip-art SVG.

#include "engine/gfx/ImageCodec.h"
#include "tools/studio/Random.h"
#include "tools/studio/Raster.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

using Brimora::Studio::Raster;
using Brimora::Studio::Rgb;

inline std::string PngOf(const Raster<Rgb>& image, const std::vector<uint8_t>* alpha = nullptr) {
    std::vector<uint8_t> rgba;
    rgba.reserve(image.Count() * 4);
    for (size_t i = 0; i < image.Count(); ++i) {
        const Rgb& c = image.pixels[i];
        rgba.insert(rgba.end(), {c.r, c.g, c.b, alpha ? (*alpha)[i] : uint8_t(255)});
    }
    return Engine::EncodePng(rgba.data(), image.width, image.height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown);
}

inline std::string JpegOf(const Raster<Rgb>& image, int quality = 90) {
    std::vector<uint8_t> rgba;
    for (const Rgb& c : image.pixels)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    return Engine::EncodeJpeg(rgba.data(), image.width, image.height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, quality);
}

// 240 × 240 white paper with four shapes: a red square holding a white hole, a blue disc, a
// green bar; five regions in all. `specks` adds a one-pixel dark line across the paper and
// a dot of a few pixels, both too small to colour.
inline Raster<Rgb> FlatShapes(bool specks) {
    Raster<Rgb> image(240, 240, Rgb{255, 255, 255});
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x) {
            Rgb& p = image.At(x, y);
            if (x >= 20 && x < 80 && y >= 20 && y < 80)
                p = (x >= 40 && x < 60 && y >= 40 && y < 60) ? Rgb{255, 255, 255} : Rgb{208, 48, 48};
            else if ((x - 150) * (x - 150) + (y - 60) * (y - 60) < 40 * 40)
                p = {48, 96, 208};
            else if (x >= 40 && x < 200 && y >= 130 && y < 200)
                p = {48, 160, 64};
            else if (specks && (y == 110 || (x - 220) * (x - 220) + (y - 225) * (y - 225) < 3))
                p = {32, 32, 32};
        }
    return image;
}

// A landscape with soft light and sensor noise: sky gradient, sun, hills with texture,
// water, and no two neighbouring pixels quite equal.
inline Raster<Rgb> PhotoLike(int size, uint64_t seed) {
    Brimora::Studio::Random random(seed);
    Raster<Rgb> image(size, size);
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = double(x) / size, v = double(y) / size;
            const double horizon = 0.45 + 0.05 * std::sin(u * 7);
            double r, g, b;
            if (v < horizon) {
                const double t = v / horizon;
                r = mix(90, 250, t), g = mix(140, 215, t), b = mix(210, 180, t);
                const double sun = std::hypot(u - 0.7, v - 0.22);
                if (sun < 0.08) {
                    const double k = std::pow(sun / 0.08, 4);
                    r = mix(255, r, k), g = mix(244, g, k), b = mix(200, b, k);
                }
            } else if (v < 0.72 + 0.06 * std::sin(u * 5 + 1)) {
                const double t = 0.5 + 0.5 * std::sin(u * 40 + std::sin(v * 30) * 2);
                r = mix(60, 130, t), g = mix(110, 165, t), b = mix(50, 70, t);
            } else {
                const double t = (v - 0.72) / 0.28;
                r = mix(50, 20, t), g = mix(90, 50, t), b = mix(140, 90, t);
            }
            const double tree = std::fmod(u * 9, 1.0);
            if (v > 0.35 && v < 0.62 && std::abs(tree - 0.5) < 0.25 * (v - 0.35) / 0.27)
                r = 30, g = mix(60, 90, std::sin(v * 80) * 0.5 + 0.5), b = 35;
            const double n = (random.Unit() + random.Unit() + random.Unit() - 1.5) * 10;
            auto clamp = [](double c) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, c)))); };
            image.At(x, y) = {clamp(r + n), clamp(g + n), clamp(b + n)};
        }
    return image;
}

// Flat-colour clip art with dark strokes, as drawing programs export it.
inline std::string ClipArtSvg() {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">"
           "<rect width=\"512\" height=\"512\" fill=\"#bfe3f5\"/><rect y=\"380\" width=\"512\" height=\"132\" fill=\"#7cc36b\"/>"
           "<circle cx=\"420\" cy=\"90\" r=\"50\" fill=\"#ffd24a\"/>"
           "<rect x=\"130\" y=\"230\" width=\"250\" height=\"170\" fill=\"#e86f51\" stroke=\"#222\" stroke-width=\"6\"/>"
           "<polygon points=\"110,240 255,120 400,240\" fill=\"#8c4a2f\" stroke=\"#222\" stroke-width=\"6\"/>"
           "<rect x=\"230\" y=\"300\" width=\"55\" height=\"100\" fill=\"#6b3b23\" stroke=\"#222\" stroke-width=\"5\"/>"
           "<rect x=\"155\" y=\"260\" width=\"50\" height=\"45\" fill=\"#fff6d5\" stroke=\"#222\" stroke-width=\"5\"/>"
           "<rect x=\"310\" y=\"260\" width=\"50\" height=\"45\" fill=\"#fff6d5\" stroke=\"#222\" stroke-width=\"5\"/>"
           "</svg>";
}

} // namespace TestSupport
