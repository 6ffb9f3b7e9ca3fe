/*
 * Makes the small images that present catalogue pictures: a colour preview and a dark line-art
 * thumbnail, both returned as JPEG bytes, and a banner and a tile, written to files. Banner and
 * tile take the same path: preview files are decoded into rasters, their colours give a background
 * tint, each picture is drawn onto a canvas as a card with its shadow, and the canvas is encoded
 * last. Rows run from the top in the rasters and the canvas, while the decoder delivers them from
 * the bottom, so the reading step turns them over. No state is kept between calls.
 */
#include "tools/studio/CatalogueArt.h"

#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Brimora::Studio {

namespace {

// Four bytes a pixel, opaque from the start. Drawing changes the colours and leaves the alpha byte
// alone, which lets WriteTile set the transparency in a separate pass.
struct Canvas {
    int width, height;
    std::vector<uint8_t> rgba; // top row first

    // Width and height are widened before they are multiplied, so the product is not worked out in
    // int.
    Canvas(int w, int h, Rgb fill) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4) {
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = fill.r, rgba[i + 1] = fill.g, rgba[i + 2] = fill.b, rgba[i + 3] = 255;
    }
    // Mixes c over the pixel with the share a, from 0 to 1. Pixels off the canvas are dropped, so
    // a card or its shadow may hang over the edge without checks by the caller.
    void Blend(int x, int y, Rgb c, double a) {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0)
            return;
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        // 200 blended with 100 at a share of 0.25 gives 175. The result stays a valid byte as long
        // as a is at most 1.
        p[0] = uint8_t(std::lround(p[0] + (c.r - p[0]) * a));
        p[1] = uint8_t(std::lround(p[1] + (c.g - p[1]) * a));
        p[2] = uint8_t(std::lround(p[2] + (c.b - p[2]) * a));
    }
};

// How much of a pixel lies inside a rounded rectangle (antialiased over one pixel).
double Inside(double px, double py, double x, double y, double w, double h, double r) {
    // The nearest point of the rectangle shrunk by r on every side. The distance to it, less r, is
    // negative inside the rounded outline and positive outside. Both w and h must be at least 2r,
    // or clamp gets its bounds the wrong way round.
    const double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
    const double d = std::hypot(px - cx, py - cy) - r;
    // On a straight edge a pixel centre lies half a pixel inside, so d is -0.5 and the pixel
    // counts in full; a centre right on the outline gives 0.5.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

std::optional<Raster<Rgb>> ReadPreview(const std::string& path) {
    auto bytes = Engine::ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    auto image = Engine::DecodeImage(*bytes);
    if (!image)
        return std::nullopt;
    Raster<Rgb> r(image->width, image->height);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // The decoder stores the bottom row first and alpha in byte 0. In a picture 400 high,
            // y = 0 reads stored row 399, and bytes 1 to 3 are the colour.
            const uint8_t* p = &image->argb[(size_t(r.height - 1 - y) * size_t(r.width) + size_t(x)) * 4];
            r.At(x, y) = {p[1], p[2], p[3]};
        }
    return r;
}

// The average colour of a picture's non-white pixels, lightened into a background tint.
Rgb Tint(const std::vector<Raster<Rgb>>& pictures) {
    double sum[3] = {0, 0, 0}, n = 0;
    for (const auto& p : pictures)
        for (const Rgb& c : p.pixels)
            if (c.r + c.g + c.b < 720) {
                sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
                n += 1;
            }
    // Pictures that are white throughout leave nothing to average; a fixed pale colour stands in
    // and the division by n is avoided.
    if (n == 0)
        return {240, 236, 250};
    // Keeps 28 percent of the average's distance from white: an average of 100 is 155 away, which
    // shrinks to 43.4 and gives 212.
    auto light = [&](double v) { return uint8_t(std::lround(255 - (255 - v / n) * 0.28)); };
    return {light(sum[0]), light(sum[1]), light(sum[2])};
}

// A picture as a white card with rounded corners and a soft shadow, sampled bilinearly. The
// shadow falls straight down and fades over a blur: offset sideways with a hard edge, it
// showed as a thin dark strip down one side of every card.
void DrawCard(Canvas& canvas, const Raster<Rgb>& picture, int x, int y, int side, int radius) {
    constexpr int Drop = 6, Blur = 10;
    // The shadow goes down first, because the card then covers its middle. The loop reaches Blur
    // pixels past the shadow's outline, and the lower end is moved down by Drop as well.
    for (int dy = -Blur; dy < side + Drop + Blur; ++dy)
        for (int dx = -Blur; dx < side + Blur; ++dx) {
            const double cx = std::clamp(dx + 0.5, double(radius), double(side - radius));
            const double cy = std::clamp(dy + 0.5, double(Drop + radius), double(Drop + side - radius));
            const double d = std::hypot(dx + 0.5 - cx, dy + 0.5 - cy) - radius;
            // t falls from 1 at Blur pixels inside the outline to 0 at Blur pixels outside. The
            // cubic smooths both ends: on the outline t is 0.5, the cubic gives 0.5 too, and the
            // shadow covers 8 percent.
            const double t = std::clamp(0.5 - d / (2.0 * Blur), 0.0, 1.0);
            canvas.Blend(x + dx, y + dy, {40, 30, 60}, t * t * (3 - 2 * t) * 0.16);
        }
    // Taken from the width alone, so the picture should be square, as the previews are. A taller
    // one would show just its upper part.
    const double scale = double(picture.width) / side;
    for (int dy = 0; dy < side; ++dy)
        for (int dx = 0; dx < side; ++dx) {
            const double a = Inside(dx + 0.5, dy + 0.5, 0, 0, side, side, radius);
            if (a <= 0)
                continue;
            // Maps pixel centres to pixel centres: from 400 to 300 pixels the first column reads
            // at 0.5 * 1.333 - 0.5 = 0.167. The clamp keeps the four neighbours below inside the
            // picture.
            const double sx = std::clamp((dx + 0.5) * scale - 0.5, 0.0, picture.width - 1.0);
            const double sy = std::clamp((dy + 0.5) * scale - 0.5, 0.0, picture.height - 1.0);
            const int x0 = int(sx), y0 = int(sy), x1 = std::min(x0 + 1, picture.width - 1), y1 = std::min(y0 + 1, picture.height - 1);
            const double fx = sx - x0, fy = sy - y0;
            // Mixes the upper and the lower pair of neighbours sideways, then the two results
            // downwards; it runs once for each colour channel.
            auto mix = [&](auto channel) {
                const double top = channel(picture.At(x0, y0)) * (1 - fx) + channel(picture.At(x1, y0)) * fx;
                const double bottom = channel(picture.At(x0, y1)) * (1 - fx) + channel(picture.At(x1, y1)) * fx;
                return uint8_t(std::lround(top * (1 - fy) + bottom * fy));
            };
            const Rgb c{mix([](Rgb p) { return p.r; }), mix([](Rgb p) { return p.g; }), mix([](Rgb p) { return p.b; })};
            canvas.Blend(x + dx, y + dy, c, a);
        }
}

std::vector<Raster<Rgb>> ReadPreviews(const std::vector<std::string>& files, size_t first, size_t count) {
    std::vector<Raster<Rgb>> pictures;
    // The index wraps round, so a short list repeats: with two files, first 1 and count 3, files
    // 1, 0 and 1 are read. Files that cannot be read or decoded are passed over, so fewer than
    // count pictures may come back. The test for an empty list comes before the remainder by its
    // size.
    for (size_t i = 0; i < count && !files.empty(); ++i)
        if (auto p = ReadPreview(files[(first + i) % files.size()]))
            pictures.push_back(std::move(*p));
    return pictures;
}

enum class Format { Png, Jpeg };

std::string Write(const std::string& path, const Canvas& canvas, Format format) {
    const std::string bytes =
        format == Format::Png
            ? Engine::EncodePng(canvas.rgba.data(), canvas.width, canvas.height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown)
            : Engine::EncodeJpeg(canvas.rgba.data(), canvas.width, canvas.height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 90);
    std::string error;
    return Engine::WriteFileAtomic(path, bytes, &error) ? std::string() : error;
}

} // namespace

std::string EncodeColourPreview(const Raster<Rgb>& colour) {
    const int side = PreviewSide;
    // Source pixels per preview pixel, set by the longer side. A picture of 2048 x 1024 gives
    // 5.12, so it becomes 400 x 200 with 100 white rows above and below.
    const double scale = std::max(double(colour.width), double(colour.height)) / side;
    const int w = std::max(1, int(std::lround(colour.width / scale))), h = std::max(1, int(std::lround(colour.height / scale)));
    const int left = (side - w) / 2, top = (side - h) / 2;
    std::vector<uint8_t> rgba(size_t(side) * side * 4, 255);
    // An area average: every source pixel counts towards the preview pixel it falls in.
    std::vector<double> sum(size_t(w) * size_t(h) * 3, 0.0), count(size_t(w) * size_t(h), 0.0);
    for (int y = 0; y < colour.height; ++y)
        for (int x = 0; x < colour.width; ++x) {
            // The last row or column can land on h or w through rounding; the min keeps it in the
            // last cell.
            const size_t at = size_t(std::min(h - 1, int(y / scale))) * size_t(w) + size_t(std::min(w - 1, int(x / scale)));
            const Rgb& c = colour.At(x, y);
            sum[at * 3] += c.r, sum[at * 3 + 1] += c.g, sum[at * 3 + 2] += c.b;
            count[at] += 1;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            // A cell that no source pixel fell into has a count of 0 and keeps the white the
            // buffer was filled with.
            uint8_t* p = &rgba[(size_t(top + y) * side + size_t(left + x)) * 4];
            for (int ch = 0; ch < 3 && count[at] > 0; ++ch)
                p[ch] = uint8_t(std::lround(sum[at * 3 + size_t(ch)] / count[at]));
        }
    return Engine::EncodeJpeg(rgba.data(), side, side, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 88);
}

std::string EncodeDarkThumbnail(const Raster<uint8_t>& lineArt) {
    constexpr int Side = 400;
    const double scale = std::max({double(lineArt.width) / Side, double(lineArt.height) / Side, 1e-9});
    const int w = std::clamp(int(std::lround(lineArt.width / scale)), 1, Side), h = std::clamp(int(std::lround(lineArt.height / scale)), 1, Side);
    const int left = (Side - w) / 2, top = (Side - h) / 2;
    std::vector<uint8_t> rgba(size_t(Side) * Side * 4, 255);
    for (int y = 0; y < h; ++y) {
        // Source rows y0 up to but not including y1 lie under this thumbnail row, and at least one
        // always does, even when the picture is enlarged. With 1024 rows the scale is 2.56: row 0
        // takes rows 0 and 1, row 1 takes 2 to 4.
        const int y0 = std::min(lineArt.height - 1, int(y * scale)), y1 = std::max(y0 + 1, std::min(lineArt.height, int((y + 1) * scale)));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(lineArt.width - 1, int(x * scale)), x1 = std::max(x0 + 1, std::min(lineArt.width, int((x + 1) * scale)));
            int darkest = 255;
            double sum = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    darkest = std::min<int>(darkest, lineArt.At(sx, sy));
                    sum += lineArt.At(sx, sy);
                }
            const double mean = sum / double((y1 - y0) * (x1 - x0));
            // One black pixel in a white block of 2 x 3 has a mean of 212.5 and comes out as 53,
            // where a plain average would leave a pale 213.
            const uint8_t v = uint8_t(std::lround(darkest * 0.75 + mean * 0.25));
            uint8_t* p = &rgba[(size_t(top + y) * Side + size_t(left + x)) * 4];
            p[0] = p[1] = p[2] = v;
        }
    }
    return Engine::EncodeJpeg(rgba.data(), Side, Side, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 88);
}

std::string WriteBanner(const std::string& path, const std::vector<std::string>& previews) {
    constexpr int W = 1080, H = 400, Side = 300, Radius = 28;
    // The second to fourth pictures: the first, the simplest of the category, has its tile.
    const auto pictures = ReadPreviews(previews, 1, 3);
    if (pictures.empty())
        return "no coloured picture for the banner " + path;
    Canvas canvas(W, H, Tint(pictures));
    // (1080 - 900) / 4 leaves gaps of 45, so the cards start at 45, 390 and 735. The middle one
    // sits 24 pixels higher than its neighbours, at 38 instead of 62. With fewer pictures the
    // places on the right stay empty.
    const int gap = (W - 3 * Side) / 4;
    for (size_t i = 0; i < pictures.size(); ++i)
        DrawCard(canvas, pictures[i], gap + int(i) * (Side + gap), (H - Side) / 2 + (i == 1 ? -12 : 12), Side, Radius);
    // Opaque, so JPEG: the app decodes every texture of the UI archive at start, and a
    // banner's PNG takes several times longer (the archive's loader sniffs the format).
    return Write(path, canvas, Format::Jpeg);
}

std::string WriteTile(const std::string& path, const std::vector<std::string>& previews) {
    constexpr int T = 320, Side = 272, Radius = 40;
    const auto pictures = ReadPreviews(previews, 0, 1);
    if (pictures.empty())
        return "no coloured picture for the tile " + path;
    Canvas canvas(T, T, Tint(pictures));
    // The card starts at (24, 20). Its shadow ends 16 pixels below the card, at 308, and so still
    // fits on the 320 pixel tile.
    DrawCard(canvas, pictures.front(), (T - Side) / 2, (T - Side) / 2 - 4, Side, Radius - 16);
    // The tile's own corners are transparent, as the strip's other art is.
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x)
            canvas.rgba[(size_t(y) * T + size_t(x)) * 4 + 3] = uint8_t(std::lround(255 * Inside(x + 0.5, y + 0.5, 0, 0, T, T, Radius)));
    // PNG keeps the alpha just set; JPEG has no place for it.
    return Write(path, canvas, Format::Png);
}

} // namespace Brimora::Studio
