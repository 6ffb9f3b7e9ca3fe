/*
 * Renders a conversion as one PNG sheet of four equally large panels. EncodePreview picks one
 * scale for the whole sheet, resizes each raster to the panel size and copies the panels onto a
 * paper-coloured background. The zone shading is computed at full size and then shrunk, while the
 * numbers are drawn after shrinking, straight into the small line art, so that they stay sharp.
 * Zone positions and sizes are in picture pixels and have to be multiplied by the scale before
 * they are used in a panel.
 */
#include "tools/studio/Preview.h"

#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "tools/studio/Paintability.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Brimora::Studio {

namespace {

constexpr int PanelSide = 1024;
constexpr int Gap = 16;
constexpr Rgb Paper{236, 233, 228};
constexpr Rgb NumberInk{77, 71, 84};

Raster<Rgb> Shrunk(const Raster<Rgb>& image, int w, int h) {
    Raster<Rgb> out(w, h);
    // Both Mats wrap the rasters' own memory. The const_cast is there because Mat takes a
    // non-const pointer; src is only read. dst already has the size and type resize asks for, so
    // OpenCV writes into out.pixels instead of allocating a buffer of its own.
    cv::Mat src(image.height, image.width, CV_8UC3, const_cast<Rgb*>(image.pixels.data()));
    cv::Mat dst(h, w, CV_8UC3, out.pixels.data());
    // Area averaging lets thin lines fade to grey when shrinking, where sampling a few pixels
    // could skip them.
    cv::resize(src, dst, dst.size(), 0, 0, w < image.width ? cv::INTER_AREA : cv::INTER_LINEAR);
    return out;
}

Rgb Mix(Rgb a, Rgb b, double t) {
    // t has to lie in 0..1; beyond that a channel could leave 0..255 and wrap in the cast.
    auto m = [t](int x, int y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Numbers drawn from the app's font, as the app scales them with the zone; too small to
// read at the panel's scale, they are drawn at a legible size where that still fits the
// zone's circle and left out otherwise.
void DrawNumbers(Raster<Rgb>& panel, const Picture& picture, double scale) {
    auto font = Engine::Font::LoadDefault("", Engine::FontOptions{48, 8, 1024, 2048, false});
    if (!font)
        return;
    Engine::TextSettings settings;
    settings.horizontal = Engine::HorizontalAlign::Center;
    settings.vertical = Engine::VerticalAlign::Middle;
    Engine::TextLayout layout;
    for (const auto& zone : picture.mark.zones) {
        const LabelBox box = LabelBoxOf(zone.diameter, zone.sketchId);
        double s = scale;
        constexpr double Legible = 7; // digit height in panel pixels
        // A box 10 high at scale 0.5 would come out 5 pixels high, so s is raised to 0.7.
        if (box.height * s < Legible)
            s = Legible / box.height;
        // The box fits the circle if its diagonal is no longer than the diameter. The zone keeps
        // the true scale while the box uses the raised one: a 12 × 10 box at 0.7 has a diagonal of
        // 10.9 pixels, too long for a zone of diameter 20 at 0.5.
        if (std::hypot(box.width, box.height) * s > zone.diameter * scale)
            continue;
        const std::string text = std::to_string(zone.sketchId);
        settings.fontSize = float(box.height / 0.729 * s);
        (*font)->Layout(text, settings, layout);
        const float smoothing = (*font)->EdgeSmoothing(settings.fontSize);
        const double cx = (zone.centerX + 0.5) * scale, cy = (zone.centerY + 0.5) * scale;
        for (const Engine::GlyphQuad& q : layout.quads) {
            const auto& page = (*font)->AtlasPage(q.page);
            const int x0 = int(std::floor(cx + q.min.x)), x1 = int(std::ceil(cx + q.max.x));
            // Quads have y pointing up and the panel has y pointing down, so max.y gives the first
            // row. With cy = 100 and a quad from -4 to 6, the rows are 94 to 103.
            const int y0 = int(std::floor(cy - q.max.y)), y1 = int(std::ceil(cy - q.min.y));
            for (int y = std::max(0, y0); y < std::min(panel.height, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(panel.width, x1); ++x) {
                    const double u = (x + 0.5 - cx - q.min.x) / (q.max.x - q.min.x);
                    const double v = (cy - (y + 0.5) - q.min.y) / (q.max.y - q.min.y);
                    const double tu = q.uvMin.x + (q.uvMax.x - q.uvMin.x) * u, tv = q.uvMin.y + (q.uvMax.y - q.uvMin.y) * v;
                    // Bilinear: a large number drawn from the atlas's small glyphs stays smooth.
                    const double fx = tu * page->Width() - 0.5, fy = tv * page->Height() - 0.5;
                    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                    const double ax = fx - ix, ay = fy - iy;
                    auto alpha = [&](int sx, int sy) {
                        return page->GetPixel32(std::clamp(sx, 0, page->Width() - 1), std::clamp(sy, 0, page->Height() - 1)).a / 255.0;
                    };
                    const double a = (alpha(ix, iy) * (1 - ax) + alpha(ix + 1, iy) * ax) * (1 - ay) +
                                     (alpha(ix, iy + 1) * (1 - ax) + alpha(ix + 1, iy + 1) * ax) * ay;
                    // The outline lies where the sampled alpha is 0.5. With a smoothing of 0.1,
                    // alpha 0.4 gives no ink, 0.5 half and 0.6 full; the cubic below eases both
                    // ends.
                    const double t = std::clamp((a - (0.5 - smoothing)) / (2 * smoothing), 0.0, 1.0);
                    const double cover = t * t * (3 - 2 * t);
                    if (cover > 0)
                        panel.At(x, y) = Mix(panel.At(x, y), NumberInk, cover);
                }
        }
    }
}

// Zones shaded by size (red: too small to tap), the drawing's ink in deep blue, drawn lines
// dark grey, the paper pale and pieces too small to tap in their own colour.
Raster<Rgb> SizeShading(const Conversion& conversion) {
    const Picture& picture = conversion.picture;
    const ZoneRaster& zones = picture.zones;
    const double need = MinTouchPixels();
    // Indexed by uid; slot 0 and uids without a zone stay black.
    std::vector<Rgb> shade(picture.mark.zones.size() + 1, Rgb{});
    for (const auto& z : picture.mark.zones) {
        if (z.uid <= 0 || size_t(z.uid) >= shade.size())
            continue;
        if (z.diameter < need) {
            shade[size_t(z.uid)] = {214, 40, 40};
            continue;
        }
        // Logarithmic, so equal ratios of size give equal steps of colour: t is 0 at need, 0.5 at
        // about 3.5 times need and 1 from 12 times need on.
        const double t = std::clamp(std::log(z.diameter / need) / std::log(12.0), 0.0, 1.0);
        shade[size_t(z.uid)] = Mix({247, 170, 70}, {120, 170, 230}, t);
    }
    Raster<Rgb> out(zones.width, zones.height);
    // If the kinds don't match the zones pixel for pixel, every pixel takes the default case and
    // is shaded by its zone.
    const bool kinds = conversion.kind.Count() == zones.Count();
    for (size_t i = 0; i < zones.Count(); ++i) {
        const uint16_t uid = zones.pixels[i];
        const double paper = picture.lineArt.pixels[i] / 255.0;
        switch (kinds ? conversion.kind.pixels[i] : 0) {
        case 2: out.pixels[i] = {30, 40, 160}; break;
        case 3: out.pixels[i] = Mix({40, 40, 40}, {250, 250, 245}, paper); break;
        case 4: out.pixels[i] = picture.colour.pixels[i]; break;
        default: out.pixels[i] = Mix({40, 40, 40}, uid < shade.size() ? shade[uid] : Rgb{}, paper);
        }
    }
    return out;
}

} // namespace

std::string EncodePreview(const Conversion& conversion) {
    const Picture& picture = conversion.picture;
    const int w = picture.zones.width, h = picture.zones.height;
    // Capped at 1 so a small picture is not enlarged; 4000 × 3000 gets 0.256 and panels of 1024 ×
    // 768.
    const double scale = std::min(1.0, double(PanelSide) / std::max(w, h));
    const int pw = std::max(1, int(std::lround(w * scale))), ph = std::max(1, int(std::lround(h * scale)));

    Raster<Rgb> lineArt(w, h);
    for (size_t i = 0; i < lineArt.Count(); ++i)
        lineArt.pixels[i] = {picture.lineArt.pixels[i], picture.lineArt.pixels[i], picture.lineArt.pixels[i]};
    Raster<Rgb> numbered = Shrunk(lineArt, pw, ph);
    // Passes the scale left after rounding pw, so the numbers stay on the shrunk lines.
    DrawNumbers(numbered, picture, double(pw) / w);
    const Raster<Rgb> panels[4] = {Shrunk(conversion.input, pw, ph), std::move(numbered), Shrunk(picture.colour, pw, ph),
                                   Shrunk(SizeShading(conversion), pw, ph)};

    const int sheetW = 2 * pw + 3 * Gap, sheetH = 2 * ph + 3 * Gap;
    std::vector<uint8_t> rgba(size_t(sheetW) * size_t(sheetH) * 4);
    for (size_t i = 0; i < size_t(sheetW) * size_t(sheetH); ++i) {
        rgba[4 * i] = Paper.r;
        rgba[4 * i + 1] = Paper.g;
        rgba[4 * i + 2] = Paper.b;
        rgba[4 * i + 3] = 255;
    }
    for (int p = 0; p < 4; ++p) {
        // Panels 0 and 1 form the top row, 2 and 3 the bottom one, with a gap on every side.
        const int left = Gap + (p % 2) * (pw + Gap), top = Gap + (p / 2) * (ph + Gap);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) {
                const Rgb c = panels[p].At(x, y);
                uint8_t* px = &rgba[(size_t(top + y) * size_t(sheetW) + size_t(left + x)) * 4];
                px[0] = c.r;
                px[1] = c.g;
                px[2] = c.b;
            }
    }
    Engine::PngOptions options;
    options.dropAlphaWhenOpaque = true;
    return Engine::EncodePng(rgba.data(), sheetW, sheetH, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, options);
}

} // namespace Brimora::Studio
