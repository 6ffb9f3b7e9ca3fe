/*
 * Picks drawings for colouring pages out of a folder of SVGs and numbers them into manifest
 * entries. Curate is the full selection: worker threads screen, convert and measure the listed
 * drawings, then a single thread drops copies, merges small categories, caps the others and writes
 * the report. SampleManifest is the quick one and takes drawings from the categories in turn until
 * it has enough. Both list through ListDrawings, refuse by name, title and text tags, and convert
 * through ConvertDrawing. Drawings are ordered by path or by Random::SeedOf of the path, so
 * neither folder order nor thread timing decides which come first.
 */
#include "tools/studio/Curate.h"

#include "engine/core/Crypto.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Progress.h"
#include "tools/studio/Random.h"
#include "tools/studio/SourceImage.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace Brimora::Studio {

namespace fs = std::filesystem;

// The id is the seed of the conversion: the same bytes under another id may get another palette
// and so other zones. Callers that compare or repeat a conversion must pass the same id and size.
Engine::Result<Conversion> ConvertDrawing(std::string_view bytes, int size, std::string_view id) {
    // The SVG renderer's libraries (fontconfig, pango) set up shared state on first use without
    // a lock: one rendering at a time, a small part of a conversion.
    static std::mutex renderMutex;
    // The lambda ends the lock's scope with the decoding, so the long part, ConvertImage, runs in
    // parallel on the workers.
    auto source = [&] {
        std::lock_guard lock(renderMutex);
        return DecodeSource(bytes, size, SvgPage::CropToDrawing);
    }();
    if (!source)
        return Engine::Error{source.ErrorMessage()};
    ConvertRequest request;
    request.size = size;
    request.seed = Random::SeedOf(id);
    return ConvertImage(*source, request);
}

// The pictures are spread over threads by the caller, so OpenCV gets one thread for each. The
// once_flag keeps two callers apart but not a caller and a thread already inside OpenCV, so call
// this before starting workers.
void OneThreadPerPicture() {
    // Setting the count tears down and rebuilds OpenCV's global thread arena; two threads doing
    // it at once, or one doing it while another runs OpenCV code, crash inside the teardown.
    static std::once_flag once;
    std::call_once(once, [] { cv::setNumThreads(1); });
}

// Shrinks the line art's inked box to a HashSide by HashSide grid and sets a bit for each cell
// darker than the grid's average. Position and scale drop out, so near copies differ in few bits;
// a blank page returns the hash as constructed.
LineArtHash HashLineArt(const Raster<uint8_t>& lineArt) {
    constexpr uint8_t Ink = 128;
    // Ink pixels per column and per row. The max keeps a negative size from turning into a huge
    // unsigned one.
    std::vector<size_t> columns(size_t(std::max(lineArt.width, 0)), 0), rows(size_t(std::max(lineArt.height, 0)), 0);
    size_t total = 0;
    for (int y = 0; y < lineArt.height; ++y)
        for (int x = 0; x < lineArt.width; ++x)
            if (lineArt.At(x, y) < Ink) {
                ++columns[size_t(x)], ++rows[size_t(y)];
                ++total;
            }
    LineArtHash hash;
    if (total == 0)
        return hash;
    // The box holds all but the outermost 1 % of the ink on each side: a speck that one
    // conversion keeps and another merges away must not move it.
    auto span = [&](const std::vector<size_t>& counts) {
        // With 250 ink pixels skip is 2: columns holding 1, 1 and 5 give running sums 1, 2 and 7,
        // so the box starts at the third. Under 100 ink pixels skip is 0 and just the empty edges
        // go.
        const size_t skip = total / 100;
        int first = 0, last = int(counts.size()) - 1;
        // Needs no bounds check: the counts add up to total, which is above skip because total is
        // not 0 here, so the sum passes skip before the index runs out.
        for (size_t seen = 0; (seen += counts[size_t(first)]) <= skip;)
            ++first;
        for (size_t seen = 0; (seen += counts[size_t(last)]) <= skip;)
            --last;
        return std::pair{first, std::max(first, last)};
    };
    const auto [x0, x1] = span(columns);
    const auto [y0, y1] = span(rows);
    // The box is centred in a square so that the grid keeps the drawing's proportions.
    const double side = std::max(x1 - x0 + 1, y1 - y0 + 1);
    // A box 60 wide and 100 tall starting at x 20 gets side 100 and left 20 - 40 / 2 = 0, so its
    // first column lands a fifth of the way across the grid.
    const double left = x0 - (side - (x1 - x0 + 1)) / 2, top = y0 - (side - (y1 - y0 + 1)) / 2;
    std::array<double, HashSide * HashSide> dark{}, count{};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int cx = std::clamp(int((x - left) * HashSide / side), 0, HashSide - 1);
            const int cy = std::clamp(int((y - top) * HashSide / side), 0, HashSide - 1);
            // Sums the grey values and not the Ink threshold, so a soft line edge adds a part of
            // its darkness.
            dark[size_t(cy * HashSide + cx)] += 255 - lineArt.At(x, y);
            count[size_t(cy * HashSide + cx)] += 1;
        }
    double mean = 0;
    // Turns each sum into the cell's average darkness and adds it to the mean in one go. Cells
    // beside a narrow drawing got no pixels; they count as 0, which avoids a division by zero and
    // lowers the mean.
    for (size_t i = 0; i < dark.size(); ++i)
        mean += dark[i] = count[i] > 0 ? dark[i] / count[i] : 0;
    mean /= double(dark.size());
    // Strictly darker than the mean, so the empty margin cells stay 0 bits.
    for (size_t i = 0; i < dark.size(); ++i)
        if (dark[i] > mean)
            hash.bits[i / 64] |= uint64_t(1) << (i % 64);
    return hash;
}

// Counts the grid cells in which the two hashes differ; 0 means the same pattern, not necessarily
// the same drawing.
int HashDistance(const LineArtHash& a, const LineArtHash& b) {
    int d = 0;
    for (size_t i = 0; i < a.bits.size(); ++i)
        d += std::popcount(a.bits[i] ^ b.bits[i]);
    return d;
}

// Returns the first broken rule as report text, in the order zones, colours, ink, or nullopt when
// the drawing passes. The limits themselves are allowed values.
std::optional<std::string> RuleBreak(const DrawingMeasure& m, const CurationRules& rules) {
    if (m.zones < rules.minZones)
        return std::to_string(m.zones) + " zones, fewer than " + std::to_string(rules.minZones);
    if (m.zones > rules.maxZones)
        return std::to_string(m.zones) + " zones, more than " + std::to_string(rules.maxZones);
    if (m.colours < rules.minColours)
        return std::to_string(m.colours) + " colours, fewer than " + std::to_string(rules.minColours);
    if (m.colours > rules.maxColours)
        return std::to_string(m.colours) + " colours, more than " + std::to_string(rules.maxColours);
    // The unrounded share is compared, so the text can show the limit itself: 0.896 against a
    // minimum of 0.9 is refused as "90% of the ink kept".
    if (m.inkKept < rules.minInkKept) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f%% of the ink kept", m.inkKept * 100);
        return std::string(text);
    }
    return std::nullopt;
}

// A plain, case-sensitive search of the bytes, without parsing the XML. The tags have no closing
// bracket so that attributes may follow, and text inside a comment or an unused definition counts
// as well.
bool SvgHasText(std::string_view svg) {
    for (std::string_view tag : {"<text", "<svg:text", "<flowRoot", "<svg:flowRoot", "<tspan", "<textPath"})
        if (svg.find(tag) != std::string_view::npos)
            return true;
    return false;
}

// Checks the part after the last slash, so it serves paths and titles alike. "Road_Sign2.svg"
// splits into "road", "sign" and "svg", and "sign" matches; "redesign.svg" does not, because a
// mark has to begin a word.
bool NameLooksLikeText(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    // Whole words, or words they begin ("signs", "logos"), so that "design" is no sign.
    std::vector<std::string> words(1);
    // Anything but a letter ends a word, and several in a row end it once. The casts are needed
    // because isalpha and tolower are undefined for negative values, which a char of UTF-8 text
    // can have.
    for (char c : name) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            words.back() += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!words.back().empty())
            words.emplace_back();
    }
    for (const std::string& w : words)
        for (std::string_view mark : {"logo", "sign", "roadsign", "flag", "text", "button", "icon", "symbol", "letter", "alphabet",
                                      "font", "banner", "label", "word", "scritta", "cartello", "bandiera", "diagram", "chart",
                                      "rules", "knot", "points", "map"})
            if (w.starts_with(mark))
                return true;
    return false;
}

// Gives the share, 0 to 1, of the input's thin dark pixels that have a dark line art pixel on or
// next to them. Rasters of different sizes cannot be compared and score 0.
double InkKept(const Raster<Rgb>& input, const Raster<uint8_t>& lineArt) {
    if (input.width != lineArt.width || input.height != lineArt.height)
        return 0;
    Raster<uint8_t> dark(input.width, input.height, 0);
    for (size_t i = 0; i < input.Count(); ++i) {
        const Rgb& c = input.pixels[i];
        // Brightness in thousandths, to stay in integers; below 80 of 255 is dark. (90, 60, 60)
        // gives 26910 + 35220 + 6840 = 68970, under 80000, so it is dark.
        dark.pixels[i] = c.r * 299 + c.g * 587 + c.b * 114 < 80 * 1000;
    }
    // Ink is the drawing's lines: dark pixels near light ones. A dark area wider than a line
    // (hair, a shadow, a black coat) is something to colour, and its inside is not ink.
    constexpr int Reach = 3;
    // True when the whole 7 by 7 square around the pixel is dark. A line up to 6 pixels wide has
    // no such pixel, while a wide dark area keeps a rim 3 pixels deep as ink. Positions outside
    // the picture are ignored, so an area running off the edge is still a fill there.
    auto insideFill = [&](int x, int y) {
        for (int dy = -Reach; dy <= Reach; ++dy)
            for (int dx = -Reach; dx <= Reach; ++dx)
                if (dark.Contains(x + dx, y + dy) && !dark.At(x + dx, y + dy))
                    return false;
        return true;
    };
    size_t ink = 0, kept = 0;
    for (int y = 0; y < input.height; ++y)
        for (int x = 0; x < input.width; ++x) {
            if (!dark.At(x, y) || insideFill(x, y))
                continue;
            ++ink;
            bool line = false;
            // One pixel of slack in each direction, since the conversion redraws the lines and may
            // shift them slightly.
            for (int dy = -1; dy <= 1 && !line; ++dy)
                for (int dx = -1; dx <= 1 && !line; ++dx)
                    line = lineArt.Contains(x + dx, y + dy) && lineArt.At(x + dx, y + dy) < 128;
            kept += line;
        }
    // With less than a thousandth of the picture as ink there is nothing to judge, and the drawing
    // passes. At 2048 by 2048 that is up to 4194 pixels. A non-empty picture without ink also
    // leaves here, before the division.
    if (ink * 1000 < input.Count())
        return 1;
    return double(kept) / double(ink);
}

namespace {

// Whether the shapes of a mask hold a row of letters or a barcode's bars.
bool HasLetteredRow(const cv::Mat& mask, int side) {
    cv::Mat labels, stats, centroids;
    // Connectivity 8 holds strokes together that touch at a corner. Label 0 is the background,
    // hence the loop from 1.
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    struct Box {
        int x0, y0, x1, y1; // x1, y1 past the end
        int area;
        int Width() const { return x1 - x0; }
        int Height() const { return y1 - y0; }
    };
    // A letter (or a bar) is small beside the drawing and not much wider than tall.
    const int lowest = std::max(5, int(0.006 * side)), highest = int(0.15 * side);
    std::vector<Box> shapes;
    for (int i = 1; i < count; ++i) {
        const int bw = stats.at<int>(i, cv::CC_STAT_WIDTH), bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        // For a side of 2048 the heights allowed are 12 to 307 pixels, and the width may be up to
        // one and a half times the height: 45 for a shape 30 tall.
        if (bh >= lowest && bh <= highest && bw * 2 <= bh * 3)
            shapes.push_back({stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                              stats.at<int>(i, cv::CC_STAT_LEFT) + bw, stats.at<int>(i, cv::CC_STAT_TOP) + bh,
                              stats.at<int>(i, cv::CC_STAT_AREA)});
    }
    // The search below depends on this order: it stops at the first shape that starts too far
    // right, as all later ones start there or further.
    std::sort(shapes.begin(), shapes.end(), [](const Box& a, const Box& b) { return std::tie(a.x0, a.y0) < std::tie(b.x0, b.y0); });
    // Each shape's nearest neighbour on its right on the same line; runs follow them.
    const size_t n = shapes.size();
    std::vector<int> next(n, -1);
    std::vector<uint8_t> followed(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Box& a = shapes[i];
        int best = -1, bestGap = INT32_MAX;
        for (size_t j = i + 1; j < n && shapes[j].x0 <= a.x1 + a.Height(); ++j) {
            const Box& b = shapes[j];
            const int low = std::min(a.Height(), b.Height()), high = std::max(a.Height(), b.Height());
            const int gap = b.x0 - a.x1, overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            // Integer forms of the limits for a neighbour. It starts at least 30 % of a's width in
            // from a's left edge, overlaps a sideways by at most 15 % of the lower height, leaves
            // a gap of at most 60 % of the greater height, shares at least half the lower height,
            // and the heights differ by at most 2.2 times. After a shape 20 wide and 40 tall at x
            // 100, one of equal height may start from 114 to 144.
            if (b.x0 * 10 < a.x0 * 10 + a.Width() * 3 || gap * 20 < -3 * low || gap * 5 > high * 3 || overlap * 2 < low ||
                high * 5 > low * 11)
                continue;
            if (gap < bestGap)
                bestGap = gap, best = int(j);
        }
        // A shape can follow one other at most, the first that claims it from the left, so the
        // runs are separate chains. A link leads to a higher index, so walking a chain always
        // ends.
        if (best >= 0 && !followed[size_t(best)]) {
            next[i] = best;
            followed[size_t(best)] = 1;
        }
    }
    // A run starts at a shape that follows no other; the others are reached through their heads.
    for (size_t head = 0; head < n; ++head) {
        if (followed[head])
            continue;
        std::vector<Box> run;
        for (int i = int(head); i >= 0; i = next[size_t(i)])
            run.push_back(shapes[size_t(i)]);
        // Fewer than five in a row is too common among ordinary shapes. The statistics below also
        // need the length: median reads an element, and inner must stay above 0.
        if (run.size() < 5)
            continue;
        std::vector<int> heights, bottoms, tops, widths;
        int round = 0, stroked = 0, thin = 0;
        for (const Box& b : run) {
            heights.push_back(b.Height());
            bottoms.push_back(b.y1);
            tops.push_back(b.y0);
            widths.push_back(b.Width());
            // Round means a width of at least 45 % of the height. A 20 by 30 box qualifies, and
            // counts as stroked while its shape fills at most 360 of the 600 pixels.
            if (b.Width() * 20 >= b.Height() * 9) {
                ++round;
                // A round letter is drawn in strokes; a window, a leaf or a spot is filled.
                stroked += b.area * 5 <= b.Width() * b.Height() * 3;
            }
            thin += b.Width() * 4 <= b.Height();
        }
        // Takes a copy because nth_element reorders its input. For an even count it gives the
        // upper middle value: 14 for 10, 12, 14, 16.
        auto median = [](std::vector<int> v) {
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const double height = median(heights);
        // Counts the edges that lie within the given share of the median height from the median
        // edge, so the tolerance grows with the lettering.
        auto aligned = [&](const std::vector<int>& edges, double within) {
            const int m = median(edges);
            return int(std::count_if(edges.begin(), edges.end(), [&](int e) { return std::abs(e - m) <= within * height; }));
        };
        const int members = int(run.size());
        // How the widths vary without the widest and the narrowest: a row of like wheels
        // between two larger ones does not vary.
        std::sort(widths.begin(), widths.end());
        double sum = 0, sum2 = 0;
        for (size_t i = 1; i + 1 < widths.size(); ++i)
            sum += widths[i], sum2 += double(widths[i]) * widths[i];
        const double inner = double(widths.size() - 2);
        // Widths 8, 10, 20, 20, 30, 44 leave 10, 20, 20, 30: mean 20, spread about 7.1, above the
        // 4 that letters need. The max stops rounding from handing sqrt a tiny negative number
        // when the widths are equal.
        const double mean = sum / inner, spread = std::sqrt(std::max(0.0, sum2 / inner - mean * mean));
        // Letters stand on one line, some round (mostly drawn in strokes), their widths
        // varying; a barcode's bars are many, thin, and start and end on two lines.
        const bool letters = round >= 2 && stroked * 2 >= round && spread >= 0.2 * mean && aligned(bottoms, 0.12) * 5 >= members * 4;
        // With 12 shapes, 11 must be at most a quarter as wide as tall, and 11 tops and 11 bottoms
        // must line up within 5 % of the height.
        const bool bars = members >= 10 && thin * 10 >= members * 9 && aligned(bottoms, 0.05) * 10 >= members * 9 &&
                          aligned(tops, 0.05) * 10 >= members * 9;
        if (letters || bars)
            return true;
    }
    return false;
}

} // namespace

// Builds one mask of dark and one of light pixels and looks for a row in each. Brightness from 100
// to 225 belongs to neither, so mid-tones separate shapes in both. The long side sets the letter
// sizes that count.
bool LooksLettered(const Raster<Rgb>& input) {
    const int w = input.width, h = input.height;
    if (w <= 0 || h <= 0)
        return false;
    // Dark lettering on the paper, and light lettering on a dark label.
    cv::Mat dark(h, w, CV_8U), light(h, w, CV_8U);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = input.At(x, y);
            const int luma = c.r * 299 + c.g * 587 + c.b * 114;
            dark.at<uint8_t>(y, x) = luma < 100 * 1000 ? 255 : 0;
            light.at<uint8_t>(y, x) = luma > 225 * 1000 ? 255 : 0;
        }
    return HasLetteredRow(dark, std::max(w, h)) || HasLetteredRow(light, std::max(w, h));
}

// Reads lines of a path, a tab and a reason into a map from path to reason. One bad line fails the
// whole list and names its number, so a typing error cannot quietly let a drawing back in.
Engine::Result<std::map<std::string, std::string>> ParseExclusions(std::string_view text) {
    if (text.size() > MaxExclusionBytes)
        return Engine::Error{"the exclusion list is larger than " + std::to_string(MaxExclusionBytes) + " bytes"};
    std::map<std::string, std::string> excluded;
    for (const auto& [number, line] : ListLines(text)) {
        const size_t tab = line.find('\t');
        const std::string where = "exclusion list line " + std::to_string(number) + ": ";
        // The split is at the first tab, so the reason may hold further tabs but may not be empty.
        if (tab == std::string_view::npos || tab + 1 >= line.size())
            return Engine::Error{where + "a path, a tab and the reason expected"};
        const std::string_view path = line.substr(0, tab), reason = line.substr(tab + 1);
        if (!IsSafeRelativePath(path) || reason.size() > MaxManifestField)
            return Engine::Error{where + "the path must stay inside the source folder and the reason be short"};
        if (!excluded.emplace(std::string(path), std::string(reason)).second)
            return Engine::Error{where + std::string(path) + " is listed twice"};
    }
    return excluded;
}

namespace {

// The text between the first `open` at or after `from` and the next `close`, whitespace
// folded and entities left as they are.
std::string Between(std::string_view text, std::string_view open, std::string_view close, size_t from, size_t limit) {
    const size_t a = text.find(open, from);
    if (a == std::string_view::npos || a >= limit)
        return {};
    // limit bounds where both tags may begin, so a closing tag that belongs to a later element is
    // not paired with this one.
    const size_t b = text.find(close, a + open.size());
    if (b == std::string_view::npos || b > limit)
        return {};
    std::string out;
    // Leading space is dropped while out is empty and later runs shrink to one, so at most one
    // blank is left to trim at the end. A title broken over lines as "Red", newline, "fox" becomes
    // "Red fox".
    for (char c : text.substr(a + open.size(), b - a - open.size())) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.substr(0, MaxManifestField);
}

} // namespace

// Searches the first cc:Work block as text. The drawing's title and the author's name both sit in
// dc:title elements, the latter inside dc:creator, so position tells them apart. What is not found
// stays empty.
DrawingCredits ReadCredits(std::string_view svg) {
    DrawingCredits credits;
    const size_t work = svg.find("<cc:Work");
    if (work == std::string_view::npos)
        return credits;
    // find gives npos, the largest size_t, for a missing tag; the min calls here and below turn
    // that into the nearer known end.
    const size_t end = std::min(svg.find("</cc:Work>", work), svg.size());
    const size_t creator = svg.find("<dc:creator", work);
    // The search stops at the creator: a drawing without a title of its own would otherwise be
    // titled with its author's name.
    credits.title = Between(svg, "<dc:title>", "</dc:title>", work, std::min(end, creator));
    if (creator != std::string_view::npos && creator < end)
        credits.author = Between(svg, "<dc:title>", "</dc:title>", creator, std::min(end, svg.find("</dc:creator>", creator)));
    return credits;
}

// Goes through the candidates in order and keeps each one that is not within distance of a kept
// one in its category, so the earlier of two copies wins. A dropped drawing no longer counts: if B
// is dropped for A, C may stay though it is close to B. The indices come back ascending, which
// Curate relies on.
std::vector<size_t> KeepDistinct(const std::vector<Candidate>& candidates, int distance) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const bool copy = std::any_of(kept.begin(), kept.end(), [&](size_t k) {
            return candidates[k].category == candidates[i].category &&
                   HashDistance(candidates[k].hash, candidates[i].hash) <= distance;
        });
        if (!copy)
            kept.push_back(i);
    }
    return kept;
}

namespace {

// Every drawing below root that a category takes, sorted by path.
Engine::Result<std::vector<std::pair<std::string, const CatalogueCategory*>>> ListDrawings(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return Engine::Error{"no source folder " + root.string()};
    std::vector<std::pair<std::string, const CatalogueCategory*>> found;
    // Folders without read permission are passed over. Another listing error ends the loop and
    // fails the call below, so a half-read tree is not taken for the whole.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The extension is compared exactly: ".SVG" is not taken.
        if (!it->is_regular_file() || it->path().extension() != ".svg")
            continue;
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (!IsSafeRelativePath(relative))
            continue;
        if (const CatalogueCategory* category = CategoryOfSource(relative); category && !category->procedural)
            found.emplace_back(relative, category);
    }
    if (ec)
        return Engine::Error{"cannot list " + root.string() + ": " + ec.message()};
    // Directory iteration has no set order; sorting makes the list the same on each run.
    std::sort(found.begin(), found.end());
    return found;
}

// Pads to two digits and grows beyond: prefix "ab" gives "ab07" and "ab123". Prefix and number
// together must fit 15 characters, as snprintf cuts the rest and ids could then collide.
std::string IdOf(const CatalogueCategory& category, int number) {
    char id[16];
    std::snprintf(id, sizeof id, "%.*s%02d", int(category.prefix.size()), category.prefix.data(), number);
    return id;
}

} // namespace

// Takes one usable drawing per category and round, in catalogue order, until count is reached or
// the folder is used up. It runs on the calling thread and skips refused drawings without a
// report. The curation rules, the lettering check and the copy check are not applied here.
Engine::Result<std::vector<ManifestEntry>> SampleManifest(const std::string& sourceDir, int count, int size) {
    auto listed = ListDrawings(sourceDir);
    if (!listed)
        return Engine::Error{listed.ErrorMessage()};
    // Categories are told apart by address, here and in Curate, so CategoryOfSource and
    // CatalogueCategories have to hand out the same objects.
    std::map<const CatalogueCategory*, std::vector<std::string>> byCategory;
    for (const auto& [path, category] : *listed)
        byCategory[category].push_back(path);
    std::vector<std::pair<const CatalogueCategory*, std::vector<std::string>>> queues;
    for (const CatalogueCategory& c : CatalogueCategories())
        if (auto it = byCategory.find(&c); it != byCategory.end()) {
            auto paths = it->second;
            // Ordering by the path's hash mixes the folders yet is the same on each run.
            std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return Random::SeedOf(a) < Random::SeedOf(b); });
            queues.emplace_back(&c, std::move(paths));
        }
    std::vector<ManifestEntry> manifest;
    std::map<const CatalogueCategory*, int> numbers;
    std::vector<size_t> next(queues.size(), 0);
    // any is set by each path tried, even a refused one, so the loop ends after a round in which
    // all queues were empty. With count 5 and queues of 1 and 10 usable drawings, the result is 1
    // and 4.
    for (bool any = true; any && int(manifest.size()) < count;) {
        any = false;
        for (size_t q = 0; q < queues.size() && int(manifest.size()) < count; ++q) {
            auto& [category, paths] = queues[q];
            while (next[q] < paths.size()) {
                const std::string& path = paths[next[q]++];
                any = true;
                if (NameLooksLikeText(path))
                    continue;
                auto bytes = ReadSource((fs::path(sourceDir) / path).string());
                if (!bytes || SvgHasText(*bytes))
                    continue;
                const DrawingCredits credits = ReadCredits(*bytes);
                // Tried under the id it will have: the id seeds the conversion, and a drawing
                // that converts under another seed can be refused by the build.
                const std::string id = IdOf(*category, numbers[category] + 1);
                if (NameLooksLikeText(credits.title) || !ConvertDrawing(*bytes, size, id))
                    continue;
                // The number is used up after the conversion succeeded, so ids have no gaps and
                // the next drawing is tried under the id a failed one had.
                ++numbers[category];
                manifest.push_back({id, std::string(category->id), path, Engine::Crypto::Sha256Hex(*bytes), credits.author,
                                    credits.title});
                break;
            }
        }
    }
    // The manifest lists a category's drawings together, as curation does.
    std::stable_sort(manifest.begin(), manifest.end(), [](const ManifestEntry& a, const ManifestEntry& b) {
        // The rank is the category's place in the catalogue. The sort is stable, so the ids within
        // a category stay ascending.
        auto order = [](const std::string& id) {
            const auto all = CatalogueCategories();
            return std::find_if(all.begin(), all.end(), [&](const CatalogueCategory& c) { return c.id == id; }) - all.begin();
        };
        return order(a.category) < order(b.category);
    });
    return manifest;
}

// Works in stages: screen and measure in parallel, shuffle, drop equal files, drop near copies
// while merging small categories, cap, number, report. A refused drawing is not an error; the call
// fails when the folder cannot be listed or the report cannot be written.
Engine::Result<std::vector<ManifestEntry>> Curate(const CurateRequest& request) {
    const fs::path root(request.sourceDir);
    // One drawing's slot. An empty refusal means candidate was filled in. A worker writes to the
    // slot whose index it drew, and looks keeps its size while they run, so the slots need no
    // lock.
    struct Look {
        std::string path;
        const CatalogueCategory* category;
        std::string refusal;
        Candidate candidate;
    };
    std::vector<Look> looks;
    auto listed = ListDrawings(root);
    if (!listed)
        return Engine::Error{listed.ErrorMessage()};
    for (auto& [path, category] : *listed)
        looks.push_back({path, category, {}, {}});
    std::sort(looks.begin(), looks.end(), [](const Look& a, const Look& b) { return a.path < b.path; });

    OneThreadPerPicture();
    // Hands out each index once, on demand, so a slow drawing holds up one thread and not a fixed
    // share of the list.
    std::atomic<size_t> next{0};
    Progress progress("drawings", int(looks.size()));
    auto work = [&] {
        for (size_t i; (i = next++) < looks.size();) {
            Look& look = looks[i];
            progress.Step();
            // The checks run from cheap to costly and stop at the first hit, which becomes the
            // reason in the report. Conversion comes after all that can be told from the name and
            // the bytes.
            if (const auto excluded = request.excluded.find(look.path); excluded != request.excluded.end()) {
                look.refusal = "excluded by hand: " + excluded->second;
                continue;
            }
            if (NameLooksLikeText(look.path)) {
                look.refusal = "named like a sign, logo or lettering";
                continue;
            }
            auto bytes = ReadSource((root / look.path).string());
            if (!bytes) {
                look.refusal = bytes.ErrorMessage();
                continue;
            }
            if (SvgHasText(*bytes)) {
                look.refusal = "has text";
                continue;
            }
            // Titles say what file names do not: many signs are named after what they show.
            const DrawingCredits credits = ReadCredits(*bytes);
            if (NameLooksLikeText(credits.title)) {
                look.refusal = "titled like a sign, logo, lettering or diagram";
                continue;
            }
            // Ids are numbered after the selection, so the path stands in as the seed.
            auto conversion = ConvertDrawing(*bytes, request.size, look.path);
            if (!conversion) {
                look.refusal = "does not convert: " + conversion.ErrorMessage();
                continue;
            }
            // Looks at the scaled source and not at the line art, so letters too small to survive
            // as zones are still seen.
            if (LooksLettered(conversion->input)) {
                look.refusal = "has lettering drawn as shapes";
                continue;
            }
            const Picture& p = conversion->picture;
            const DrawingMeasure measure{int(p.mark.zones.size()), int(p.mark.sketches.size()), InkKept(conversion->input, p.lineArt)};
            if (auto why = RuleBreak(measure, request.rules)) {
                look.refusal = *why;
                continue;
            }
            look.candidate = {look.path, look.category, Engine::Crypto::Sha256Hex(*bytes), credits, measure, HashLineArt(p.lineArt)};
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the max still leaves one job.
    const int jobs = request.jobs > 0 ? request.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int j = 1; j < jobs; ++j)
        pool.emplace_back(work);
    // The calling thread is one of the jobs, hence the pool of jobs - 1. After the joins the slots
    // are read by this thread alone.
    work();
    for (auto& t : pool)
        t.join();

    // A stable shuffle: the folders are sorted by author, and one author's drawings in a row
    // make a dull page.
    std::vector<Candidate> candidates;
    for (Look& look : looks)
        if (look.refusal.empty())
            candidates.push_back(look.candidate);
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return Random::SeedOf(a.path) < Random::SeedOf(b.path);
    });
    // Holds pointers into candidates, so that vector must not grow or shrink once the lists are
    // filled; the removal of equal files comes first.
    std::map<const CatalogueCategory*, std::vector<const Candidate*>> chosen;
    // Reasons found after the workers are done, by path: copies, but also full and too small
    // categories.
    std::map<std::string, std::string> duplicateOf;
    // The package files some drawings in two folders: the first in the shuffled order stays.
    std::map<std::string, std::string> firstWithBytes;
    std::erase_if(candidates, [&](const Candidate& c) {
        // emplace leaves an existing entry alone, so first names the drawing that stays. This
        // catches equal files in different categories, which KeepDistinct does not compare.
        const auto [first, fresh] = firstWithBytes.emplace(c.sha256, c.path);
        if (!fresh)
            duplicateOf[c.path] = "the same drawing as " + first->second;
        return !fresh;
    });
    // Categories too small to stand alone give their drawings to their parents, one round at
    // a time (a parent may be small too), until every category left is big enough.
    for (int round = 0; round <= int(CatalogueCategories().size()); ++round) {
        // Worked out anew each round, because a move puts drawings beside the parent's that may be
        // near copies of them. Each move empties a category for good, so the round limit leaves
        // room for a last round that selects.
        const std::vector<size_t> distinct = KeepDistinct(candidates, request.duplicateDistance);
        std::map<const CatalogueCategory*, int> sizes;
        for (size_t i : distinct)
            ++sizes[candidates[i].category];
        bool moved = false;
        for (const auto& [category, size] : sizes)
            if (size < request.minPerCategory) {
                const CatalogueCategory* parent = category->parent.empty() ? nullptr : FindCatalogueCategory(category->parent);
                // The parent must have drawings already and the two together reach the minimum.
                // With a minimum of 8, 3 drawings join a parent with 6 but not one with 4.
                // contains comes first so that sizes[parent] does not insert into the map being
                // walked.
                if (parent && sizes.contains(parent) && sizes[parent] + size >= request.minPerCategory) {
                    // Near copies move along, since the next round decides afresh which to keep.
                    // The sizes are out of date after this, hence the break.
                    for (Candidate& c : candidates)
                        if (c.category == category)
                            c.category = parent;
                    moved = true;
                    break;
                }
            }
        if (moved)
            continue;
        // distinct is ascending, so one index d keeps pace with i, and a candidate it does not
        // name is a near copy. Candidates come in shuffled order, so the first perCategory of them
        // fill the list.
        for (size_t i = 0, d = 0; i < candidates.size(); ++i) {
            if (d < distinct.size() && distinct[d] == i) {
                ++d;
                auto& list = chosen[candidates[i].category];
                if (sizes[candidates[i].category] < request.minPerCategory)
                    duplicateOf[candidates[i].path] = "its category has too few drawings";
                else if (int(list.size()) < request.perCategory)
                    list.push_back(&candidates[i]);
                else
                    duplicateOf[candidates[i].path] = "the category is full";
            } else {
                duplicateOf[candidates[i].path] = "a near copy of another drawing of the category";
            }
        }
        break;
    }

    std::vector<ManifestEntry> manifest;
    for (const CatalogueCategory& category : CatalogueCategories()) {
        auto found = chosen.find(&category);
        if (found == chosen.end() || found->second.empty())
            continue;
        auto& list = found->second;
        auto simplest = std::min_element(list.begin(), list.end(), [](const Candidate* a, const Candidate* b) {
            return a->measure.zones < b->measure.zones;
        });
        // Brings the drawing with the fewest zones to the front, where it gets number 1, and keeps
        // the order of the others: 40, 25, 60 zones become 25, 40, 60.
        std::rotate(list.begin(), simplest, simplest + 1);
        int number = 0;
        for (const Candidate* c : list)
            manifest.push_back({IdOf(category, ++number), std::string(category.id), c->path, c->sha256, c->credits.author, c->credits.title});
    }

    // One line per listed drawing, in path order, whether chosen or not.
    if (!request.reportPath.empty()) {
        std::string report = "# path\tcategory\tzones\tcolours\tink\toutcome\n";
        std::map<std::string, const Candidate*> byPath;
        for (const Candidate& c : candidates)
            byPath[c.path] = &c;
        std::map<std::string, std::string> idOf;
        for (const ManifestEntry& e : manifest)
            idOf[e.path] = e.id;
        for (const Look& look : looks) {
            // This is the category the folder gave; a drawing moved to a parent appears under the
            // parent in the manifest.
            report += look.path + '\t' + std::string(look.category->id) + '\t';
            if (const auto it = byPath.find(look.path); it != byPath.end()) {
                char measure[64];
                std::snprintf(measure, sizeof measure, "%d\t%d\t%.2f\t", it->second->measure.zones, it->second->measure.colours,
                              it->second->measure.inkKept);
                report += measure;
            } else {
                // As many tabs as the measured line has, so the outcome stays in its column for
                // drawings refused or dropped as equal files.
                report += "\t\t\t";
            }
            // A drawing is chosen, dropped late or refused by a worker, and the last case is what
            // remains when the two maps do not know it.
            if (auto id = idOf.find(look.path); id != idOf.end())
                report += "chosen as " + id->second;
            else if (auto dup = duplicateOf.find(look.path); dup != duplicateOf.end())
                report += dup->second;
            else
                report += look.refusal;
            report += '\n';
        }
        std::string error;
        if (!Engine::WriteFileAtomic(request.reportPath, report, &error))
            return Engine::Error{error};
    }
    return manifest;
}

} // namespace Brimora::Studio
