/*
 * Turns a picture held in memory into the bytes of its files and of its thumbnail. EncodePicture
 * writes the zone map and line art as PNG, the colours as JPEG and the mark through Serialize,
 * with the zone map on a second thread. The thumbnail path is separate: ThumbnailRgba shrinks the
 * line art with the weights from Spans and centres it on a square. EncodeThumbnail and
 * ThumbnailDarkShare both start from those pixels, so the dark share is measured before JPEG
 * compression.
 */
#include "tools/studio/PictureFiles.h"

#include "app/data/RecordJson.h"
#include "engine/gfx/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace Brimora::Studio {

namespace {

std::vector<uint8_t> Rgba(const Raster<Rgb>& image) {
    std::vector<uint8_t> out(image.Count() * 4);
    for (size_t i = 0; i < image.Count(); ++i) {
        out[4 * i] = image.pixels[i].r;
        out[4 * i + 1] = image.pixels[i].g;
        out[4 * i + 2] = image.pixels[i].b;
        out[4 * i + 3] = 255;
    }
    return out;
}

// Opaque RGBA pixels, one colour a pixel from `colourAt`.
template <typename ColourAt>
std::string Png(int width, int height, ColourAt colourAt) {
    Engine::PngOptions options;
    options.filterNone = true;
    options.dropAlphaWhenOpaque = true;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        const Rgb c = colourAt(i);
        pixels[4 * i] = c.r;
        pixels[4 * i + 1] = c.g;
        pixels[4 * i + 2] = c.b;
        pixels[4 * i + 3] = 255;
    }
    return Engine::EncodePng(pixels.data(), width, height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, options);
}

// Box-filter weights of the source pixels behind each destination pixel along one axis.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> Spans(int from, int to) {
    std::vector<Span> spans(size_t(std::max(to, 0)));
    const double scale = double(from) / to;
    // Shrinking 10 pixels to 4 makes boxes 2.5 wide: the second covers 2.5 to 5 and weighs pixels
    // 2, 3 and 4 as 0.2, 0.4 and 0.4.
    for (int i = 0; i < to; ++i) {
        // Enlarging: the box is narrower than a source pixel, so widen it to one.
        double a = i * scale, b = (i + 1) * scale;
        if (b - a < 1) {
            const double mid = (a + b) / 2;
            // When 4 pixels grow to 8, the second box, 0.5 to 1, is widened to 0.25 to 1.25 and
            // weighs pixels 0 and 1 as 0.75 and 0.25. The clamp holds the outer boxes inside the
            // image.
            a = std::clamp(mid - 0.5, 0.0, from - 1.0);
            b = a + 1;
        }
        Span& s = spans[size_t(i)];
        s.first = int(std::floor(a));
        double total = 0;
        for (int k = s.first; k < std::min(from, int(std::ceil(b))); ++k) {
            const double wgt = std::min(b, k + 1.0) - std::max(a, double(k));
            s.weights.push_back(wgt);
            total += wgt;
        }
        for (double& wgt : s.weights)
            wgt /= total;
    }
    return spans;
}

} // namespace

Raster<Rgb> ToRgb(const Raster<uint8_t>& grey) {
    Raster<Rgb> out(grey.width, grey.height);
    for (size_t i = 0; i < grey.Count(); ++i)
        out.pixels[i] = {grey.pixels[i], grey.pixels[i], grey.pixels[i]};
    return out;
}

PictureFiles EncodePicture(const Picture& picture) {
    PictureFiles files;
    // The zone map beside the rest: compressing the two PNGs is most of writing a package
    // (more at once would hold another full-size copy of the picture).
    auto zoneMap = std::async(std::launch::async, [&] {
        // The colours carry zone uids, so this image needs a lossless format. The picture is
        // captured by reference and must not change until the thread is done.
        return Png(picture.zones.width, picture.zones.height, [&](size_t i) { return ZoneColour(picture.zones.pixels[i]); });
    });
    {
        // The block frees this RGBA copy before the line art makes its own, which keeps peak
        // memory down.
        const auto rgba = Rgba(picture.colour);
        files.colour = Engine::EncodeJpeg(rgba.data(), picture.colour.width, picture.colour.height, Engine::PixelLayout::RGBA,
                                          Engine::RowOrder::TopDown, 92);
    }
    files.lineArt = Png(picture.lineArt.width, picture.lineArt.height, [&](size_t i) {
        const uint8_t g = picture.lineArt.pixels[i];
        return Rgb{g, g, g};
    });
    files.mark = Utility::Serialize(picture.mark).value_or("");
    // Waits for the second thread; an exception thrown there comes out here.
    files.zoneMap = zoneMap.get();
    return files;
}

namespace {

std::vector<uint8_t> ThumbnailRgba(const Raster<Rgb>& lineArt) {
    const int side = ThumbnailSide;
    // The smaller ratio fits the whole picture: one twice as wide as high fills the width and half
    // the height, with white bands above and below. The lower clamp keeps at least one pixel of a
    // very narrow picture.
    const double scale = std::min(double(side) / lineArt.width, double(side) / lineArt.height);
    const int w = std::clamp(int(std::lround(lineArt.width * scale)), 1, side);
    const int h = std::clamp(int(std::lround(lineArt.height * scale)), 1, side);
    const int left = (side - w) / 2, top = (side - h) / 2;
    const auto xs = Spans(lineArt.width, w), ys = Spans(lineArt.height, h);

    std::vector<uint8_t> rgba(size_t(side) * side * 4, 255);
    // Each thumbnail row is filtered in two steps: its source rows are blended into `row` at full
    // width, then `row` is blended across. `darkest` takes the same path with minima instead of
    // means.
    std::vector<double> row(size_t(lineArt.width) * 3);
    std::vector<uint8_t> darkest(size_t(lineArt.width) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0.0);
        std::fill(darkest.begin(), darkest.end(), uint8_t(255));
        const Span& sy = ys[size_t(y)];
        for (size_t k = 0; k < sy.weights.size(); ++k)
            for (int x = 0; x < lineArt.width; ++x) {
                const Rgb& c = lineArt.At(x, sy.first + int(k));
                row[size_t(x) * 3] += c.r * sy.weights[k];
                row[size_t(x) * 3 + 1] += c.g * sy.weights[k];
                row[size_t(x) * 3 + 2] += c.b * sy.weights[k];
                uint8_t* d = &darkest[size_t(x) * 3];
                d[0] = std::min(d[0], c.r);
                d[1] = std::min(d[1], c.g);
                d[2] = std::min(d[2], c.b);
            }
        for (int x = 0; x < w; ++x) {
            const Span& sx = xs[size_t(x)];
            double sum[3] = {0, 0, 0};
            int low[3] = {255, 255, 255};
            for (size_t k = 0; k < sx.weights.size(); ++k)
                for (int ch = 0; ch < 3; ++ch) {
                    const size_t at = size_t(sx.first + int(k)) * 3 + size_t(ch);
                    sum[ch] += row[at] * sx.weights[k];
                    low[ch] = std::min(low[ch], int(darkest[at]));
                }
            // Halfway between the mean and the darkest pixel behind it: a line thinner than
            // a thumbnail pixel still reads as a line instead of fading to grey.
            uint8_t* px = &rgba[(size_t(top + y) * side + size_t(left + x)) * 4];
            // A light area with mean 200 crossed by a black line gives (200 + 0) / 2 = 100.
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = uint8_t(std::clamp(std::lround((sum[ch] + low[ch]) / 2), 0L, 255L));
        }
    }
    return rgba;
}

} // namespace

std::string EncodeThumbnail(const Raster<Rgb>& lineArt) {
    const auto rgba = ThumbnailRgba(lineArt);
    return Engine::EncodeJpeg(rgba.data(), ThumbnailSide, ThumbnailSide, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 88);
}

double ThumbnailDarkShare(const Raster<Rgb>& lineArt) {
    const auto rgba = ThumbnailRgba(lineArt);
    size_t dark = 0;
    // The weights sum to 1000, so this tests for a brightness below 128: grey 127 counts as dark,
    // 128 does not. The white margins count in the total.
    for (size_t i = 0; i < rgba.size(); i += 4)
        dark += rgba[i] * 299 + rgba[i + 1] * 587 + rgba[i + 2] * 114 < 128 * 1000;
    return double(dark) / double(rgba.size() / 4);
}

} // namespace Brimora::Studio
