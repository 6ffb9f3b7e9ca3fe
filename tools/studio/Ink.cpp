/*
 * Tells a picture's lines from its fills and background, working on byte masks where nonzero means
 * set. One colour test, read from a table built on first use, decides what is ink for both the
 * dark pixel mask and the check for a plain line drawing. Thin strokes are split from a mask by
 * distance transforms, background is found by a fill from the border, and labels are spread under
 * a mask from the pixels around it. Only the table outlives a call.
 */
#include "tools/studio/Ink.h"

#include "tools/studio/DistanceTransform.h"
#include "tools/studio/Oklab.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Brimora::Studio {

namespace {

// 5 bits a channel: the ink test runs on every pixel of a 2048² picture.
const std::array<uint8_t, 1 << 15>& InkTable() {
    static const std::array<uint8_t, 1 << 15> table = [] {
        std::array<uint8_t, 1 << 15> t{};
        for (int i = 0; i < (1 << 15); ++i) {
            // A bucket of eight levels is judged by its middle: 40 to 47 all become 5, tested as 5
            // << 3 | 4 = 44. The bit order must match the index built in IsInkColour.
            const Rgb c{uint8_t((i >> 10) << 3 | 4), uint8_t(((i >> 5) & 31) << 3 | 4), uint8_t((i & 31) << 3 | 4)};
            const Lab lab = FromRgb(c);
            const double chroma = std::hypot(lab.a, lab.b);
            // Very dark colours are ink whatever their hue; somewhat lighter ones only when muted,
            // so a deep saturated fill is not taken for a line.
            t[size_t(i)] = lab.l < 0.28 || (lab.l < 0.42 && chroma < 0.12);
        }
        return t;
    }();
    return table;
}

// The Mat shares the raster's pixels, so writes through it land in the raster, which must outlive
// it.
cv::Mat View(Raster<uint8_t>& r) { return cv::Mat(r.height, r.width, CV_8U, r.pixels.data()); }

} // namespace

bool IsInkColour(Rgb c) { return InkTable()[size_t(c.r >> 3) << 10 | size_t(c.g >> 3) << 5 | size_t(c.b >> 3)] != 0; }

Raster<uint8_t> DarkPixels(const Raster<Rgb>& image) {
    Raster<uint8_t> out(image.width, image.height);
    for (size_t i = 0; i < image.Count(); ++i)
        out.pixels[i] = IsInkColour(image.pixels[i]);
    return out;
}

Raster<uint8_t> DarkerThanAround(const Raster<Rgb>& image, int reach, int step, int maxSide) {
    const int w = image.width, h = image.height;
    Raster<uint8_t> grey(w, h), around(w, h), out(w, h);
    for (size_t i = 0; i < image.Count(); ++i) {
        const Rgb c = image.pixels[i];
        grey.pixels[i] = uint8_t((c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000);
    }
    // The window is odd so that it centres on the pixel: a reach of 3 gives 7 × 7, and a reach
    // below 1 counts as 1.
    const int k = 2 * std::max(1, reach) + 1;
    cv::blur(View(grey), View(around), cv::Size(k, k), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    for (size_t i = 0; i < out.Count(); ++i)
        out.pixels[i] = grey.pixels[i] + step < around.pixels[i];
    // Only small marks: along a long edge between a dark area and a light one the dark
    // side is darker than around it too, and that band is no mark.
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(View(out), labels, stats, centroids, 8, CV_32S);
    // Label 0 is the background; its entry stays 0, so the lookup below clears those pixels too.
    std::vector<uint8_t> small(size_t(count), 0);
    for (int c = 1; c < count; ++c)
        small[size_t(c)] = std::max(stats.at<int>(c, cv::CC_STAT_WIDTH), stats.at<int>(c, cv::CC_STAT_HEIGHT)) <= maxSide;
    for (int y = 0; y < h; ++y) {
        const int* row = labels.ptr<int>(y);
        for (int x = 0; x < w; ++x)
            out.At(x, y) = small[size_t(row[x])];
    }
    return out;
}

// Weighs linear light, unlike the grey in DarkerThanAround, which weighs the stored channel
// values.
double Luminance(Rgb c) { return 0.2126 * SrgbToLinear(c.r) + 0.7152 * SrgbToLinear(c.g) + 0.0722 * SrgbToLinear(c.b); }

std::vector<Raster<uint8_t>> ThinParts(const Raster<uint8_t>& mask, const std::vector<double>& widths) {
    std::vector<Raster<uint8_t>> out;
    if (mask.Count() == 0)
        return std::vector<Raster<uint8_t>>(widths.size());
    // An opening by a disc, from two distance transforms: centres of discs that fit, then
    // everything such discs cover. The first is shared by every width.
    Raster<uint8_t> outside(mask.width, mask.height);
    for (size_t i = 0; i < mask.Count(); ++i)
        outside.pixels[i] = !mask.pixels[i];
    // Only whether a distance passes the widest reach matters.
    double widest = 0;
    for (double width : widths)
        widest = std::max(widest, width);
    // Distances past the limit still read as more than limit², so comparing with any smaller
    // width's reach stays right. With an open edge, a shape cut off by the border is not thinned
    // there.
    const Raster<float> toOutside = SquaredDistanceWithin(outside, ImageEdge::Open, int(std::ceil(widest / 2 + 0.5)));
    for (double width : widths) {
        // For width 3, reach2 is 4. The middle of a 3 pixel line is at squared distance 4, not
        // above it, so the line has no core and is thin. A 5 pixel bar's middle is at 9 and
        // becomes core; its outer rows lie at 4 from that core, so none of the bar is thin.
        const float reach = float(width / 2 + 0.5), reach2 = reach * reach;
        Raster<uint8_t> core(mask.width, mask.height);
        for (size_t i = 0; i < mask.Count(); ++i)
            core.pixels[i] = toOutside.pixels[i] > reach2;
        const Raster<float> toCore = SquaredDistanceWithin(core, ImageEdge::Open, int(std::ceil(reach)));
        Raster<uint8_t> thin(mask.width, mask.height);
        for (size_t i = 0; i < mask.Count(); ++i)
            thin.pixels[i] = mask.pixels[i] && toCore.pixels[i] > reach2;
        out.push_back(std::move(thin));
    }
    return out;
}

bool IsLineDrawing(const Raster<Rgb>& image) {
    if (image.Count() == 0)
        return false;
    // Mid greys are only the lines' anti-aliased edges; a grey fill makes a drawing.
    size_t coloured = 0, light = 0, dark = 0;
    for (const Rgb& c : image.pixels) {
        const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        coloured += hi - lo > 24;
        light += lo >= 230;
        dark += IsInkColour(c);
    }
    const double n = double(image.Count());
    // Light and dark together must leave under 4% in between: in a million pixels, fewer than
    // 40,000.
    return coloured < 0.01 * n && light > 0.5 * n && dark > 0.003 * n && double(light + dark) > 0.96 * n;
}

Raster<uint8_t> FindPaper(const Raster<Rgb>& image, const Raster<uint8_t>& alpha, const Raster<uint8_t>& ink, bool whiteIsPaper) {
    const int w = image.width, h = image.height;
    Raster<uint8_t> paper(w, h);
    auto candidate = [&](int x, int y) {
        // Ink stops the fill even where the picture is transparent; an empty ink or alpha raster
        // skips its test.
        if (ink.Count() && ink.At(x, y))
            return false;
        if (alpha.Count() && alpha.At(x, y) < 128)
            return true;
        const Rgb c = image.At(x, y);
        return whiteIsPaper && std::min({c.r, c.g, c.b}) >= 236 && std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) <= 12;
    };
    std::vector<std::pair<int, int>> stack;
    auto seed = [&](int x, int y) {
        if (!paper.At(x, y) && candidate(x, y)) {
            // Marking before pushing keeps a pixel from entering the stack twice.
            paper.At(x, y) = 1;
            stack.push_back({x, y});
        }
    };
    for (int x = 0; x < w; ++x) {
        seed(x, 0);
        seed(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        seed(0, y);
        seed(w - 1, y);
    }
    // Steps go only to the four direct neighbours, so a line joined just by corners still holds
    // the fill back, and white areas closed in by lines stay out of the paper.
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x > 0)
            seed(x - 1, y);
        if (x + 1 < w)
            seed(x + 1, y);
        if (y > 0)
            seed(x, y - 1);
        if (y + 1 < h)
            seed(x, y + 1);
    }
    return paper;
}

void FillUnder(Raster<uint8_t>& labels, const Raster<uint8_t>& mask) {
    const int w = labels.width, h = labels.height;
    // A working copy of the mask: an entry is cleared once its pixel has a label, so the first
    // label to arrive stays.
    std::vector<uint8_t> open(mask.pixels);
    std::vector<size_t> queue;
    for (size_t i = 0; i < labels.Count(); ++i)
        if (!open[i]) {
            const int x = int(i % size_t(w)), y = int(i / size_t(w));
            // The column checks matter because i - 1 at x = 0 is the last pixel of the row above.
            if ((x > 0 && open[i - 1]) || (x + 1 < w && open[i + 1]) || (y > 0 && open[i - size_t(w)]) ||
                (y + 1 < h && open[i + size_t(w)]))
                queue.push_back(i);
        }
    // First in, first out, so labels advance one step at a time and a masked pixel takes the label
    // of a source nearest in four-neighbour steps. If the mask covers everything the queue starts
    // empty and the labels stay as they were.
    for (size_t head = 0; head < queue.size(); ++head) {
        const size_t i = queue[head];
        const int x = int(i % size_t(w)), y = int(i / size_t(w));
        auto visit = [&](size_t j) {
            if (open[j]) {
                open[j] = 0;
                labels.pixels[j] = labels.pixels[i];
                queue.push_back(j);
            }
        };
        if (x > 0)
            visit(i - 1);
        if (x + 1 < w)
            visit(i + 1);
        if (y > 0)
            visit(i - size_t(w));
        if (y + 1 < h)
            visit(i + size_t(w));
    }
}

} // namespace Brimora::Studio
