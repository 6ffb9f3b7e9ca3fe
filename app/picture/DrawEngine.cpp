/*
 * Paints the zones of a picture by writing one alpha byte per pixel. The zone map gives each pixel
 * a colour that encodes its zone id; the alphas live in fillPlane, apart from the line art, and
 * ComposeBoard joins them. Init sets the size, then the zone map is decoded, then the draw board,
 * which paints the finished zones at once and so needs the map and the mark data in place. Fills
 * go by the region index when there is one and by the raw map otherwise, and then update the
 * outline pixels around the zone. A tap also leaves state behind for TapFillPoints and
 * TapFillMask.
 */
#include "app/picture/DrawEngine.h"

#include "app/picture/detail/ArgbWord.h"
#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Brimora::GamePlay {

using detail::ColourMask;
using detail::LoadWord;
using Region = detail::ZoneRunIndex::Region;

namespace {

// The largest id a zone map can encode: 16,777,215 div 3000.
constexpr int MaxZoneId = 5592;

// The bytes are A,R,G,B with R the lowest: R 184, G 11, B 0 is 184 + 2816 = 3000, id 1. Any value
// below 3000 is id 0, which marks the outline.
int ZoneIdOf(const uint8_t* argb) { return (argb[1] | argb[2] << 8 | argb[3] << 16) / 3000; }

// Gathers the differences instead of stopping at the first, which keeps the loop simple enough to
// vectorise. An empty range counts as equal.
bool AllEqual(const uint8_t* p, size_t n, uint8_t v) {
    uint8_t off = 0;
    for (size_t i = 0; i < n; ++i)
        off |= uint8_t(p[i] ^ v);
    return off == 0;
}

} // namespace

void DrawEngine::Init(const DrawMarkData* data, std::string lvl, int w, int h) {
    ForgetTapFill();
    // The index holds coordinates of the old size, so it cannot serve a picture of another size.
    if (w != width || h != height)
        regions.reset();
    width = w;
    height = h;
    level = std::move(lvl);
    // Borrowed, not copied: the mark data has to stay alive as long as zones are looked up. Seeds
    // are rebuilt from it on the next lookup.
    paintMarkData = data;
    seedsBuilt = false;
}

// The zones may come from the index or from the raw map, since the raw map is dropped once an
// index exists. Negative sizes count as 0 pixels, and the product is taken in size_t so that it
// cannot overflow an int.
bool DrawEngine::Ready() const {
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    return pixels > 0 && (regions || zoneRawData.size() == pixels * 4) && fillPlane.size() == pixels &&
           outline.size() == outlineStride * size_t(height);
}

namespace {

bool Fits(const Engine::Texture& tex, int w, int h, const char* what) {
    if (tex.Format() == Engine::TextureFormat::ARGB32 && tex.Width() == w && tex.Height() == h)
        return true;
    Engine::Log::Error("DrawEngine", std::string(what) + " is not an ARGB32 texture of " + std::to_string(w) + "x" +
                                         std::to_string(h) + "; not taken");
    return false;
}

bool Fits(const std::vector<uint8_t>& argb, int w, int h, const char* what) {
    if (w > 0 && h > 0 && argb.size() == size_t(w) * size_t(h) * 4)
        return true;
    Engine::Log::Error("DrawEngine", std::string(what) + " holds " + std::to_string(argb.size()) + " bytes, not 4x" +
                                         std::to_string(w) + "x" + std::to_string(h) + "; not taken");
    return false;
}

} // namespace

void DrawEngine::DecodeZoneMap(const Engine::Texture& tex) {
    if (Fits(tex, width, height, "zone map"))
        zoneRawData.assign(tex.RawData().begin(), tex.RawData().end());
    else
        zoneRawData.clear();
    OnZoneMap();
}

void DrawEngine::DecodeZoneMap(std::vector<uint8_t>&& argb) {
    if (Fits(argb, width, height, "zone map"))
        zoneRawData = std::move(argb);
    else
        zoneRawData.clear();
    OnZoneMap();
}

// The order matters: the outline bits and the index are both read from the raw map, the outline
// lists need those two, and only then may the raw map be freed. Without an index it is kept,
// because the fills then read it.
void DrawEngine::OnZoneMap() {
    ForgetTapFill();
    outline.clear();
    outlineStride = 0;
    if (!zoneRawData.empty()) {
        // One bit per pixel, each row starting on a new word: a width of 100 takes 2 words, and x
        // = 70 is bit 6 of word 1.
        outlineStride = (size_t(width) + 63) / 64;
        outline.assign(outlineStride * size_t(height), 0);
        const uint8_t* zone = zoneRawData.data();
        for (int y = 0; y < height; ++y) {
            uint64_t* row = outline.data() + size_t(y) * outlineStride;
            for (int x = 0; x < width; ++x, zone += 4)
                row[x >> 6] |= uint64_t(ZoneIdOf(zone) == 0) << (x & 63);
        }
    }
    regions = detail::ZoneRunIndex::Build(zoneRawData, width, height);
    BuildOutlineLists();
    if (regions)
        std::vector<uint8_t>().swap(zoneRawData); // a full plane the index makes redundant
    // Seeds remember region numbers of the index just replaced.
    seedsBuilt = false;
}

// A draw board that is not taken leaves no buffer, so the finished zones are not drawn either.
void DrawEngine::DecodeDrawBuffer(const DrawProgress& prog, const Engine::Texture& drawTex) {
    lineArtGrey.clear();
    if (Fits(drawTex, width, height, "draw board"))
        lineArt.assign(drawTex.RawData().begin(), drawTex.RawData().end());
    else
        lineArt.clear();
    fillPlane = PlaneOf(lineArt);
    OnDrawBuffer(prog);
}

void DrawEngine::DecodeDrawBuffer(const DrawProgress& prog, std::vector<uint8_t>&& argb) {
    DecodeDrawBuffer(prog, std::move(argb), {});
}

void DrawEngine::DecodeDrawBuffer(const DrawProgress& prog, std::vector<uint8_t>&& argb, std::vector<uint8_t>&& plane) {
    lineArtGrey.clear();
    if (Fits(argb, width, height, "draw board"))
        lineArt = std::move(argb);
    else
        lineArt.clear();
    // A ready-made plane is taken only when it has one byte per pixel of the board; otherwise, as
    // with the empty one from the shorter overload, it is read from the board. A refused board
    // always ends with an empty plane, which keeps Ready false.
    fillPlane = plane.size() * 4 == lineArt.size() ? std::move(plane) : PlaneOf(lineArt);
    OnDrawBuffer(prog);
}

std::vector<uint8_t> DrawEngine::PlaneOf(const std::vector<uint8_t>& argb) {
    std::vector<uint8_t> plane(argb.size() / 4);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = argb[i * 4];
    return plane;
}

// Alpha 0 is the painted state, the same value a tap writes. DrawZone skips an id without a usable
// seed, and skips all of them while the engine is not ready.
void DrawEngine::OnDrawBuffer(const DrawProgress& prog) {
    for (int id : prog.finishZones)
        DrawZone(id, 0);
}

// The alpha bytes inside lineArt date from decoding, so they are replaced by the current ones from
// fillPlane. Grey line art is spread over R, G and B: alpha 0 with grey 200 becomes 0, 200, 200,
// 200. Empty when no line art matches the plane.
std::vector<uint8_t> DrawEngine::ComposeBoard() const {
    if (lineArt.empty() && lineArtGrey.size() == fillPlane.size() && !fillPlane.empty()) {
        std::vector<uint8_t> argb(fillPlane.size() * 4);
        for (size_t i = 0; i < fillPlane.size(); ++i) {
            const uint8_t g = lineArtGrey[i];
            const uint8_t px[4] = {fillPlane[i], g, g, g};
            std::memcpy(&argb[i * 4], px, 4);
        }
        return argb;
    }
    std::vector<uint8_t> argb(lineArt);
    if (argb.size() != fillPlane.size() * 4)
        return {};
    for (size_t i = 0; i < fillPlane.size(); ++i)
        argb[i * 4] = fillPlane[i];
    return argb;
}

void DrawEngine::DecodeGreyLineArt(const DrawProgress& prog, std::vector<uint8_t>&& grey, std::vector<uint8_t>&& plane) {
    const size_t pixels = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    // The four-byte line art is released first, so just one form is held at a time; ComposeBoard
    // picks the grey form by lineArt being empty.
    std::vector<uint8_t>().swap(lineArt);
    if (pixels > 0 && grey.size() == pixels && plane.size() == pixels) {
        lineArtGrey = std::move(grey);
        fillPlane = std::move(plane);
    } else {
        Engine::Log::Error("DrawEngine", "grey line art of " + std::to_string(grey.size()) + " bytes for " +
                                             std::to_string(pixels) + " pixels; not taken");
        lineArtGrey.clear();
        fillPlane.clear();
    }
    OnDrawBuffer(prog);
}

int16_t DrawEngine::PointToZoneId(int x, int y) const {
    if (regions) {
        if (!Inside(x, y))
            return 0;
        uint8_t p[4];
        std::memcpy(p, &regions->RegionAt(x, y).colour, 4); // the pixel's bytes A,R,G,B
        // The largest id, 5592, fits in 16 bits. The 0 answered outside the picture is also the id
        // of the outline.
        return int16_t((p[1] | p[2] << 8 | p[3] << 16) / 3000);
    }
    const size_t i = (size_t(x) + size_t(y) * size_t(width)) * 4;
    if (i + 4 > zoneRawData.size())
        return 0;
    const uint8_t* p = zoneRawData.data() + i;
    const int v = p[1] | p[2] << 8 | p[3] << 16;
    return int16_t(v / 3000);
}

// Answers a pointer into the table so that RegionOf can store the region it finds; it holds until
// the seeds are rebuilt. When a uid occurs twice the first entry wins, in the table as in
// otherSeeds.
DrawEngine::Seed* DrawEngine::SeedOf(int zoneId) {
    if (!paintMarkData)
        return nullptr;
    // A lookup in the mark data scans its list, and a replay asks for every zone in turn.
    if (!seedsBuilt) {
        seedTable.assign(MaxZoneId + 1, Seed{});
        otherSeeds.clear();
        std::vector<bool> seen(MaxZoneId + 1);
        for (const auto& z : paintMarkData->zones) {
            // Centres come from package content: the row is worked out where it cannot overflow.
            const int64_t row = int64_t(height) - 1 - int64_t(z.centerY);
            // Centres count rows from the bottom and the buffers from the top: at height 1000,
            // centerY 0 is row 999 and centerY 1000 is row -1, which is dropped. An entry whose x
            // is -1 counts as no seed.
            const Seed seed = row >= 0 && row < height ? Seed{z.centerX, int(row), NoRegion} : Seed{};
            if (z.uid < 0 || z.uid > MaxZoneId)
                otherSeeds.try_emplace(z.uid, seed);
            else if (!seen[size_t(z.uid)])
                seen[size_t(z.uid)] = true, seedTable[size_t(z.uid)] = seed;
        }
        seedsBuilt = true;
    }
    Seed* seed = nullptr;
    if (zoneId >= 0 && zoneId <= MaxZoneId) {
        seed = &seedTable[size_t(zoneId)];
    } else if (auto it = otherSeeds.find(zoneId); it != otherSeeds.end()) {
        seed = &it->second;
    }
    return seed && seed->x != -1 ? seed : nullptr;
}

void DrawEngine::DrawZone(int zoneId, uint8_t alpha) {
    Seed* seed = SeedOf(zoneId);
    if (!seed || !Ready() || !Inside(seed->x, seed->y))
        return;
    if (!regions) {
        Fill(seed->x, seed->y, nullptr, alpha);
        return;
    }
    Fill(seed->x, seed->y, &RegionOf(*seed), alpha);
}

// The region is searched for once per seed; a replay of the same zone then goes straight to it.
// Needs the index and a seed inside the picture, which the callers check.
const Region& DrawEngine::RegionOf(Seed& seed) {
    if (seed.region == NoRegion)
        seed.region = regions->RegionIndexAt(seed.x, seed.y);
    return regions->GetRegion(seed.region);
}

// Sets the box, inclusive on both ends, where the paint calls widen the one they are given. On
// false the box is left as it was.
bool DrawEngine::ZoneBox(int zoneId, std::pair<int, int>& minPt, std::pair<int, int>& maxPt) {
    Seed* seed = SeedOf(zoneId);
    if (!seed || !regions || !Ready() || !Inside(seed->x, seed->y))
        return false;
    const Region& region = RegionOf(*seed);
    minPt = {region.minX, region.minY};
    maxPt = {region.maxX, region.maxY};
    return true;
}

void DrawEngine::DrawZoneList(const std::vector<int>& zoneIdList, uint8_t alpha, const DrawProgress& paintProgress) {
    for (int id : zoneIdList)
        if (!paintProgress.IsFinish(id))
            DrawZone(id, alpha);
}

void DrawEngine::DrawAllZoneList(uint8_t alpha) {
    // Covers outline pixels too, so no outline step has to follow.
    std::fill(fillPlane.begin(), fillPlane.end(), alpha);
}

void DrawEngine::FloodFill(int x, int y, uint8_t alpha) {
    if (Ready() && Inside(x, y))
        Fill(x, y, regions ? &regions->RegionAt(x, y) : nullptr, alpha);
}

// Takes one of three ways: growth over the raw map without an index, a plain write when the region
// has a single alpha, and growth over the plane when its alphas are mixed.
void DrawEngine::Fill(int x, int y, const Region* region, uint8_t alpha) {
    if (!region) {
        planeHoldsTapFill = false;
        GrowOverRasters(x, y, alpha, nullptr);
        return;
    }
    // A one-pixel region has no neighbour that could reach back to the seed.
    if (region->pixels == 1)
        return;
    // Read before the write below replaces it. It speaks for the whole region only when
    // WriteWholeRegion answers true.
    const uint8_t before = fillPlane[size_t(regions->Runs(*region)[0].y) * size_t(width) + regions->Runs(*region)[0].x0];
    if (WriteWholeRegion(*region, alpha)) {
        if (before != alpha)
            FollowOutline(*region, alpha, alpha < before);
        return;
    }
    OpenPlane(*region, alpha);
    // Grows into growQueue so that the points of the last tap survive. The plane is shared,
    // though, and no longer holds that tap's marks.
    GrowOverPlane(x, y, alpha, growQueue);
    planeHoldsTapFill = false;
    FollowOutline(*region, alpha, false);
}

void DrawEngine::ForgetTapFill() {
    planeHoldsTapFill = false;
    wholeTapRegion = nullptr;
}

// Answers the pixels painted, in the order the growth reached them, and widens the caller's box by
// them. The box is never reset here, so the caller chooses its start values. Empty when nothing
// was painted.
const std::vector<Point>& DrawEngine::PaintZoneFloodFill(int x, int y, std::pair<int, int>& minPt,
                                                         std::pair<int, int>& maxPt) {
    points.clear();
    ForgetTapFill();
    if (!Ready() || !Inside(x, y))
        return points;
    const Region* region = regions ? &regions->RegionAt(x, y) : nullptr;
    if (region) {
        if (region->pixels == 1)
            return points;
        TapFillOverPlane(x, y, *region);
        if (!points.empty())
            FollowOutline(*region, 0, false);
    } else {
        GrowOverRasters(x, y, 0, &points);
        planeHoldsTapFill = false;
    }
    auto widen = [&](int px, int py) {
        minPt = {std::min(minPt.first, px), std::min(minPt.second, py)};
        maxPt = {std::max(maxPt.first, px), std::max(maxPt.second, py)};
    };
    if (!region) {
        // The queue is used and not the points, as it keeps full coordinates where the points have
        // 16 bits.
        for (const auto& [px, py] : rasterQueue)
            widen(px, py);
    } else if (points.size() == region->pixels) {
        // With every pixel taken, the region's own box is the answer and the points need not be
        // walked.
        widen(region->minX, region->minY);
        widen(region->maxX, region->maxY);
    } else {
        for (const Point& p : points)
            widen(p.x, p.y);
    }
    return points;
}

void DrawEngine::TapFillOverPlane(int x, int y, const Region& region) {
    points.reserve(region.pixels);
    OpenPlane(region, 0);
    GrowOverPlane(x, y, 0, points);
    planeHoldsTapFill = true;
}

// The quick form of a tap: a region of one alpha is written run by run and its point list is put
// off until TapFillPoints asks for it. Regions of mixed alpha and pictures without an index take
// PaintZoneFloodFill.
bool DrawEngine::PaintZoneFill(int x, int y, std::pair<int, int>& minPt, std::pair<int, int>& maxPt) {
    const Region* region = regions && Ready() && Inside(x, y) ? &regions->RegionAt(x, y) : nullptr;
    if (!region || region->pixels == 1)
        return !PaintZoneFloodFill(x, y, minPt, maxPt).empty();
    points.clear();
    ForgetTapFill();
    // The growth from a seed with a neighbour in its region takes every pixel of a region of
    // one alpha, unless that alpha is already the target.
    const auto first = regions->Runs(*region)[0];
    const uint8_t common = fillPlane[size_t(first.y) * size_t(width) + first.x0];
    if (WriteWholeRegion(*region, 0)) {
        // The region was painted already, so the tap changes nothing and the box stays as it was.
        if (common == 0)
            return false;
        FollowOutline(*region, 0, true);
        // Points into the index, so every call that replaces or drops the index goes through
        // ForgetTapFill first.
        wholeTapRegion = region;
        wholeSeedX = x;
        wholeSeedY = y;
        minPt = {std::min(minPt.first, int(region->minX)), std::min(minPt.second, int(region->minY))};
        maxPt = {std::max(maxPt.first, int(region->maxX)), std::max(maxPt.second, int(region->maxY))};
        return true;
    }
    return !PaintZoneFloodFill(x, y, minPt, maxPt).empty();
}

const std::vector<Point>& DrawEngine::TapFillPoints() {
    if (!wholeTapRegion)
        return points;
    // Every pixel of the region was open to the growth: its order depends on the region's
    // shape and the seed alone, so it can be grown now over a plane of the whole region.
    const Region& region = *wholeTapRegion;
    // Cleared so that a second call answers the same points without growing again. From here
    // TapFillMask reads the plane, which now holds the marks.
    wholeTapRegion = nullptr;
    ClosePlane(region);
    for (const auto& r : regions->Runs(region))
        std::memset(PlaneRow(r), int(Mark::Open), size_t(r.x1 - r.x0));
    points.reserve(region.pixels);
    GrowPlane(wholeSeedX, wholeSeedY, points);
    planeHoldsTapFill = true;
    return points;
}

// Writes alpha over the whole region when all its pixels share one alpha, which is exactly
// what the growth would do; otherwise leaves the buffer as it was and answers false. The
// runs are checked one by one before they are written, so undoing means writing the common
// alpha back over the runs already done.
bool DrawEngine::WriteWholeRegion(const Region& region, uint8_t alpha) {
    uint8_t* buf = fillPlane.data();
    const auto runs = regions->Runs(region);
    const size_t w = size_t(width);
    auto start = [&](const detail::ZoneRunIndex::Run& r) { return buf + size_t(r.y) * w + r.x0; };
    const uint8_t common = *start(runs[0]);
    for (size_t k = 0; k < runs.size(); ++k) {
        // With runs of alpha 255, 255 and 0 and a target of 100, the first two are written to 100,
        // the third does not match, and both are put back to 255.
        if (!AllEqual(start(runs[k]), size_t(runs[k].x1 - runs[k].x0), common)) {
            if (common != alpha)
                for (size_t j = 0; j < k; ++j)
                    std::memset(start(runs[j]), common, size_t(runs[j].x1 - runs[j].x0));
            return false;
        }
        if (common != alpha)
            std::memset(start(runs[k]), alpha, size_t(runs[k].x1 - runs[k].x0));
    }
    return true;
}

// Pixels that already have the target alpha stay closed, so the growth neither takes them nor
// passes through them.
void DrawEngine::OpenPlane(const Region& region, uint8_t closedAlpha) {
    ClosePlane(region);
    const uint8_t* buf = fillPlane.data();
    for (const auto& r : regions->Runs(region)) {
        uint8_t* marks = PlaneRow(r);
        const uint8_t* p = buf + size_t(r.y) * size_t(width) + r.x0;
        for (int i = 0, n = r.x1 - r.x0; i < n; ++i)
            marks[i] = p[i] != closedAlpha ? uint8_t(Mark::Open) : uint8_t(Mark::Closed);
    }
}

// Lays the plane over the region's box plus one closed cell on each side, which lets the growth
// look at four neighbours without edge tests. A region from x 10 to 14 gets a stride of 14 - 10 +
// 3 = 7 and an origin of 9. The buffer is never shrunk, only its first cells are reset.
void DrawEngine::ClosePlane(const Region& region) {
    planeRegion = &region;
    planeStride = region.maxX - region.minX + 3;
    planeOriginX = region.minX - 1;
    planeOriginY = region.minY - 1;
    const size_t cells = size_t(planeStride) * size_t(region.maxY - region.minY + 3);
    if (plane.size() < cells)
        plane.resize(cells);
    std::fill_n(plane.data(), cells, Mark::Closed);
}

// The growth itself, over the plane: the list doubles as the queue, and the seed is visited
// first without being taken, so it is taken only when a neighbour reaches back to it.
void DrawEngine::GrowOverPlane(int x, int y, uint8_t alpha, std::vector<Point>& out) {
    GrowPlane(x, y, out);
    // Written in raster order afterwards: during the growth these writes scatter across the
    // whole front and took half the time.
    uint8_t* buf = fillPlane.data();
    for (const auto& r : regions->Runs(*planeRegion)) {
        const uint8_t* marks = PlaneRow(r);
        uint8_t* p = buf + size_t(r.y) * size_t(width) + r.x0;
        // Pixels not taken are written back with their own value, so the store needs no condition.
        for (int i = 0, n = r.x1 - r.x0; i < n; ++i)
            p[i] = marks[i] == uint8_t(Mark::Taken) ? alpha : p[i];
    }
}

void DrawEngine::GrowPlane(int x, int y, std::vector<Point>& out) {
    out.clear();
    Mark* m = plane.data();
    const ptrdiff_t s = planeStride;
    // Folds the origin into one constant: with origin (9, 19) and stride 7 it is -(133 + 9) =
    // -142, and pixel (10, 20) lands on 140 + 10 - 142 = 8, the second cell of the second row.
    const ptrdiff_t base = -(ptrdiff_t(planeOriginY) * s + planeOriginX);
    size_t head = 0;
    int px = x, py = y;
    for (;;) {
        const ptrdiff_t c = ptrdiff_t(py) * s + px + base;
        // Up, right, left, down: the order of the points follows from it, and GrowOverRasters uses
        // the same one. A cell is marked when it is pushed, so none enters the list twice.
        if (m[c - s] == Mark::Open) {
            m[c - s] = Mark::Taken;
            out.push_back(Point(px, py - 1));
        }
        if (m[c + 1] == Mark::Open) {
            m[c + 1] = Mark::Taken;
            out.push_back(Point(px + 1, py));
        }
        if (m[c - 1] == Mark::Open) {
            m[c - 1] = Mark::Taken;
            out.push_back(Point(px - 1, py));
        }
        if (m[c + s] == Mark::Open) {
            m[c + s] = Mark::Taken;
            out.push_back(Point(px, py + 1));
        }
        if (head == out.size())
            break;
        px = out[head].x;
        py = out[head].y;
        ++head;
    }
}

// Marks the pixels of the last tap in a mask of the given inclusive box, 1 or 4 bytes each. Other
// bytes are left alone, so the caller supplies the mask already cleared. The box has to cover the
// whole region when its points have not been grown yet.
bool DrawEngine::TapFillMask(std::pair<int, int> minPt, std::pair<int, int> maxPt, std::span<uint8_t> mask,
                             int bytesPerPixel) const {
    const int w = maxPt.first - minPt.first + 1, h = maxPt.second - minPt.second + 1;
    if (bytesPerPixel != 1 && bytesPerPixel != 4)
        return false;
    const size_t bpp = size_t(bytesPerPixel);
    if (wholeTapRegion) {
        const Region& region = *wholeTapRegion;
        if (w <= 0 || h <= 0 || minPt.first > region.minX || minPt.second > region.minY || maxPt.first < region.maxX ||
            maxPt.second < region.maxY || mask.size() < size_t(w) * size_t(h) * bpp)
            return false;
        // Opaque white is four 0xFF bytes; alone, 0xFF is opaque.
        for (const auto& r : regions->Runs(region))
            std::memset(mask.data() + (size_t(r.y - minPt.second) * size_t(w) + size_t(r.x0 - minPt.first)) * bpp, 0xFF,
                        size_t(r.x1 - r.x0) * bpp);
        return true;
    }
    // The marks are the tap's only while the flag is set; a later Fill that borrows the plane
    // clears it.
    if (!planeHoldsTapFill || !planeRegion || points.empty())
        return false;
    const int planeRows = int(plane.size() / size_t(planeStride));
    if (w <= 0 || h <= 0 || minPt.first <= planeOriginX || minPt.second <= planeOriginY ||
        maxPt.first >= planeOriginX + planeStride - 1 || maxPt.second >= planeOriginY + planeRows - 1 ||
        mask.size() < size_t(w) * size_t(h) * bpp)
        return false;
    constexpr uint32_t white = 0xFFFFFFFFu;
    for (int y = 0; y < h; ++y) {
        const Mark* row = plane.data() + size_t(minPt.second + y - planeOriginY) * size_t(planeStride) + size_t(minPt.first - planeOriginX);
        uint8_t* out = mask.data() + size_t(y) * size_t(w) * bpp;
        if (bpp == 1) {
            for (int x = 0; x < w; ++x)
                if (row[x] == Mark::Taken)
                    out[x] = 0xFF;
        } else {
            for (int x = 0; x < w; ++x)
                if (row[x] == Mark::Taken)
                    std::memcpy(out + size_t(x) * 4, &white, 4);
        }
    }
    return true;
}

// The plane's cells of a run; the plane holds bytes, read and written as such by the helpers.
uint8_t* DrawEngine::PlaneRow(const detail::ZoneRunIndex::Run& r) {
    return reinterpret_cast<uint8_t*>(plane.data()) + size_t(r.y - planeOriginY) * size_t(planeStride) +
           size_t(r.x0 - planeOriginX);
}

// The same growth without an index, the alpha byte as the visited mark. Its queue holds full
// coordinates: a picture too wide for the index is too wide for 16-bit points too.
void DrawEngine::GrowOverRasters(int x, int y, uint8_t alpha, std::vector<Point>* out) {
    if (out)
        out->clear();
    rasterQueue.clear();
    uint8_t* buf = fillPlane.data();
    const uint8_t* zone = zoneRawData.data();
    const size_t w = size_t(width);
    // Masked so that only the colour decides which pixels belong together.
    const uint32_t colour = LoadWord(zone + (size_t(y) * w + size_t(x)) * 4) & ColourMask;
    auto join = [&](size_t i, int px, int py) {
        // Writing alpha here is what keeps a pixel from joining twice; it also means that pixels
        // which had this alpha before stop the growth.
        if (buf[i] != alpha && (LoadWord(zone + i * 4) & ColourMask) == colour) {
            buf[i] = alpha;
            rasterQueue.emplace_back(px, py);
            if (out)
                out->emplace_back(px, py);
        }
    };
    auto visit = [&](int px, int py) {
        const size_t i = size_t(py) * w + size_t(px);
        if (py > 0)
            join(i - w, px, py - 1);
        if (px + 1 < width)
            join(i + 1, px + 1, py);
        if (px > 0)
            join(i - 1, px - 1, py);
        if (py + 1 < height)
            join(i + w, px, py + 1);
    };
    visit(x, y);
    for (size_t head = 0; head < rasterQueue.size(); ++head)
        visit(rasterQueue[head].first, rasterQueue[head].second);
    // A fill of the outline itself has no zone edge to bring in line.
    if (ZoneIdOf(zone + (size_t(y) * w + size_t(x)) * 4) == 0)
        return;
    // Runs after the growth, when all alphas are final. An outline pixel met from several sides
    // gets the same value each time, because only zone pixels are read for it.
    for (const auto& [px, py] : rasterQueue)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Inside(px + dx, py + dy) && IsOutline(px + dx, py + dy))
                    FollowOutlineAt(px + dx, py + dy);
}

bool DrawEngine::IsOutlineRegion(const Region& region) const {
    uint8_t p[4];
    std::memcpy(p, &region.colour, 4);
    return ZoneIdOf(p) == 0;
}

// The lowest alpha among the zone pixels in the 3x3 square around the point, clipped at the
// picture's edge: neighbours of 255, 120 and 0 give 0, so an outline pixel clears as soon as one
// zone beside it is painted. 256 lies above any byte and means none was found.
uint8_t DrawEngine::LowestZoneNeighbour(int x, int y, uint8_t fallback) const {
    int lowest = 256;
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
            if (!IsOutline(nx, ny))
                lowest = std::min(lowest, int(fillPlane[size_t(ny) * size_t(width) + size_t(nx)]));
    return lowest < 256 ? uint8_t(lowest) : fallback;
}

void DrawEngine::FollowOutlineAt(int x, int y) {
    uint8_t& v = fillPlane[size_t(y) * size_t(width) + size_t(x)];
    v = LowestZoneNeighbour(x, y, v);
}

// Updates the outline pixels listed for the region, those from outlineStart[i] up to
// outlineStart[i + 1]. Call it after the region's alphas are written, since the neighbours are
// read from the buffer.
void DrawEngine::FollowOutline(const Region& region, uint8_t alpha, bool lowered) {
    const uint32_t i = regions->IndexOf(region);
    if (i + 1 >= outlineStart.size())
        return;
    const size_t w = size_t(width);
    for (uint32_t k = outlineStart[i]; k < outlineStart[i + 1]; ++k) {
        const uint32_t p = outlineOf[k];
        uint8_t& v = fillPlane[p];
        // When a whole region dropped to alpha, the lower of the old value and alpha is already
        // the answer. After any other change another zone may still hold the lowest value, so the
        // neighbours are read. At width 100, position 205 is x 5, y 2.
        v = lowered ? std::min(v, alpha) : LowestZoneNeighbour(int(p % w), int(p / w), v);
    }
}

// The outline pixels around each run are found a word of 64 pixels at a time in its row and
// the rows beside it; a pixel found from several runs of a region is kept once.
void DrawEngine::BuildOutlineLists() {
    outlineStart.clear();
    outlineOf.clear();
    if (!regions)
        return;
    const uint32_t count = regions->RegionCount();
    outlineStart.reserve(count + 1);
    std::vector<uint64_t> seen(outline.size());
    for (uint32_t i = 0; i < count; ++i) {
        // Pushed before outline regions are skipped, so they get an empty range and the table
        // stays indexed by region number.
        outlineStart.push_back(uint32_t(outlineOf.size()));
        const Region& region = regions->GetRegion(i);
        if (IsOutlineRegion(region))
            continue;
        const size_t first = outlineOf.size();
        for (const auto& r : regions->Runs(region)) {
            // x1 is one past the run, so it is itself the pixel to the right: a run from 10 to 20
            // is searched from 9 to 20.
            const int c0 = std::max(int(r.x0) - 1, 0), c1 = std::min(int(r.x1), width - 1);
            for (int y = std::max(int(r.y) - 1, 0); y <= std::min(int(r.y) + 1, height - 1); ++y) {
                const size_t rowAt = size_t(y) * outlineStride;
                for (int wi = c0 >> 6; wi <= c1 >> 6; ++wi) {
                    uint64_t bits = outline[rowAt + size_t(wi)] & ~seen[rowAt + size_t(wi)];
                    if (wi == c0 >> 6)
                        bits &= ~uint64_t(0) << (c0 & 63);
                    // Drops the bits right of c1. At bit 63 nothing has to be dropped, and the
                    // shift would be by 64, which is undefined.
                    if (wi == c1 >> 6 && (c1 & 63) != 63)
                        bits &= (uint64_t(1) << ((c1 & 63) + 1)) - 1;
                    seen[rowAt + size_t(wi)] |= bits;
                    while (bits) {
                        const int x = wi * 64 + std::countr_zero(bits);
                        // Removes the lowest set bit, the one just read.
                        bits &= bits - 1;
                        outlineOf.push_back(uint32_t(size_t(y) * size_t(width) + size_t(x)));
                    }
                }
            }
        }
        // Resets only the words this region touched; clearing the whole bitmap for each region
        // would cost far more on a picture with many of them.
        for (size_t k = first; k < outlineOf.size(); ++k) {
            const size_t x = outlineOf[k] % size_t(width), y = outlineOf[k] / size_t(width);
            seen[y * outlineStride + (x >> 6)] = 0;
        }
    }
    // Closes the last region's range, making one entry more than there are regions.
    outlineStart.push_back(uint32_t(outlineOf.size()));
}

// Swapping with an empty vector gives the memory back, which clear() would not. The size and the
// mark data stay, but the zone map and a draw board have to be decoded again before anything is
// painted.
void DrawEngine::Clear() {
    ForgetTapFill();
    std::vector<uint8_t>().swap(fillPlane);
    std::vector<uint8_t>().swap(lineArt);
    std::vector<uint8_t>().swap(lineArtGrey);
    std::vector<uint8_t>().swap(zoneRawData);
    std::vector<uint64_t>().swap(outline);
    outlineStride = 0;
    std::vector<uint32_t>().swap(outlineStart);
    std::vector<uint32_t>().swap(outlineOf);
    regions.reset();
    seedsBuilt = false;
    std::vector<Seed>().swap(seedTable);
    otherSeeds.clear();
    std::vector<Mark>().swap(plane);
    std::vector<Point>().swap(points);
    std::vector<Point>().swap(growQueue);
    std::vector<std::pair<int, int>>().swap(rasterQueue);
}

} // namespace Brimora::GamePlay
