#pragma once

#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/detail/ZoneRunIndex.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {
class Texture;
}

namespace Brimora::GamePlay {

// The pixel core of colouring. Holds the zone raster (which zone every pixel belongs to), the
// line art (A,R,G,B, bottom row first, never written) and the fill plane: one byte a pixel,
// bottom row first, whose value says opaque 255 (the line art shows), highlighted 100 or
// filled 0 (the colour picture shows). It performs the fills that write one value over one
// zone. Owned by the colouring session; main thread only.
//
// Every fill leaves a zone's pixels exactly as a breadth-first growth from its seed would:
// through 4-neighbours of exactly the seed's colour whose value differs from the target, each
// pixel's neighbours taken below, right, left, above; the seed is written only when a neighbour
// reaches back to it, so a one-pixel region never changes. The regions of the zone map are
// indexed once, by DecodeZoneMap. A fill that returns no pixel list writes a region whole when
// all its pixels share one value (every flow of the app keeps it so) and grows it pixel by
// pixel when they do not; the tap fill always grows, over a byte plane of the region's box.
//
// Outline pixels (zone id 0) that touch a zone pixel, sides or corners, take the lowest value
// among the zone pixels they touch, kept so by every fill of a zone: the line art is drawn
// filtered while the plane is not, and the plane's edge between a filled zone and an unfilled
// one then lies inside the dark line, where both sides look alike, rather than along the
// line's soft rim, where it would show as a pixel staircase. A fill of an outline region
// itself (only FloodFill can start one) writes it as the growth does and keeps no rule.
class DrawEngine {
public:
    std::vector<uint8_t> fillPlane;
    std::vector<uint8_t> lineArt;
    // The line art as one grey byte a pixel, in place of lineArt (DecodeGreyLineArt).
    std::vector<uint8_t> lineArtGrey;
    // Read-only once decoded: the region index is derived from it, and then it goes (the
    // index answers for it); it stays only where no index could be built.
    std::vector<uint8_t> zoneRawData;
    int32_t width = 0;
    int32_t height = 0;
    std::string level;
    // Not owned. Its zones' seed points are looked up once, at the first fill by zone id after
    // Init; it must not change while the engine uses it.
    const DrawMarkData* paintMarkData = nullptr;

    int32_t IndexLength() const { return width * height; }

    void Init(const DrawMarkData* data, std::string lvl, int w, int h);
    // The texture must be an ARGB32 texture of the size given to Init; otherwise nothing is
    // taken and fills do nothing.
    void DecodeZoneMap(const Engine::Texture& tex);
    void DecodeZoneMap(std::vector<uint8_t>&& argb);
    // Takes the line art, starts the fill plane from its alpha, then clears the finished zones
    // of prog again.
    void DecodeDrawBuffer(const DrawProgress& prog, const Engine::Texture& drawTex);
    void DecodeDrawBuffer(const DrawProgress& prog, std::vector<uint8_t>&& argb);
    // The same with the plane made beforehand by PlaneOf (on a worker, say); a plane that does
    // not fit is made again.
    void DecodeDrawBuffer(const DrawProgress& prog, std::vector<uint8_t>&& argb, std::vector<uint8_t>&& plane);
    // The fill plane a line art starts: its alpha bytes.
    static std::vector<uint8_t> PlaneOf(const std::vector<uint8_t>& argb);
    // The board as one A,R,G,B raster, the line art's colours under the plane's values: what
    // the screen shows over the colour picture.
    std::vector<uint8_t> ComposeBoard() const;
    // The same for a line art of greys given as one byte a pixel (R = G = B, as the caller
    // checked) and its plane: lineArt stays empty. Neither is taken unless both fit.
    void DecodeGreyLineArt(const DrawProgress& prog, std::vector<uint8_t>&& grey, std::vector<uint8_t>&& plane);

    // (R + 256 G + 65536 B) div 3000; 0 is an outline or the background.
    int16_t PointToZoneId(int x, int y) const;

    // Fills the zone from its mark data centre; nothing for an unknown zone or a centreX of -1.
    void DrawZone(int zoneId, uint8_t alpha);
    // The box [minPt, maxPt] (inclusive) that holds every pixel DrawZone(zoneId, ...) can
    // write: its region's. False when no index knows it (a fill may then reach anywhere) or
    // the zone is never filled by program.
    bool ZoneBox(int zoneId, std::pair<int, int>& minPt, std::pair<int, int>& maxPt);
    // DrawZone for each id, in order, that paintProgress does not report finished.
    void DrawZoneList(const std::vector<int>& zoneIdList, uint8_t alpha, const DrawProgress& paintProgress);
    // Every pixel's value, outlines included.
    void DrawAllZoneList(uint8_t alpha);
    void FloodFill(int x, int y, uint8_t alpha);
    // The tap fill: clears the zone under (x, y) to alpha 0 and returns its pixels in joining
    // order, widening the box [minPt, maxPt] by each. The list is a buffer of the engine,
    // reused so that a fill allocates nothing (a fresh list per tap made it 30 to 45 % slower):
    // it stays valid until the next PaintZoneFloodFill or Clear.
    const std::vector<Point>& PaintZoneFloodFill(int x, int y, std::pair<int, int>& minPt, std::pair<int, int>& maxPt);

    // The tap fill as the screen uses it: the same buffer and box as PaintZoneFloodFill, its
    // list left for TapFillPoints. A zone whose pixels share one alpha is taken whole, so it
    // is written run by run (a tenth of the growth's time on a large zone); any other grows as
    // PaintZoneFloodFill does. True when it took a pixel.
    bool PaintZoneFill(int x, int y, std::pair<int, int>& minPt, std::pair<int, int>& maxPt);
    // The last tap fill's list, exactly as PaintZoneFloodFill returns it; after PaintZoneFill,
    // grown at the first ask (the order depends on the region's shape and the seed alone, so
    // fills in between do not change it). Valid until the next tap fill or Clear.
    const std::vector<Point>& TapFillPoints();

    // The last tap fill's pixels as an RGBA mask of the box [minPt, maxPt] (inclusive, bottom
    // row first), or with bytesPerPixel 1 an alpha-only one: opaque white (255) where the fill
    // took a pixel, the rest left as it is. Written
    // from the region's runs when it was taken whole, else row by row from the fill's working
    // plane; written point by point from the list, the stores scatter over the whole box and
    // took as long as the fill. False, writing nothing, when the last fill grew without a
    // plane, when another fill has used the plane since, or when the box or buffer does not fit.
    bool TapFillMask(std::pair<int, int> minPt, std::pair<int, int> maxPt, std::span<uint8_t> mask,
                     int bytesPerPixel = 4) const;
    // Lets go of both rasters and everything derived from them.
    void Clear();

private:
    enum class Mark : uint8_t { Closed, Open, Taken };
    static constexpr uint32_t NoRegion = UINT32_MAX;

    bool Ready() const;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void OnZoneMap();
    void OnDrawBuffer(const DrawProgress& prog);
    struct Seed {
        int x = -1; // raster coordinates; -1: no zone, or one that is never filled by program
        int y = -1;
        uint32_t region = NoRegion; // found at its first fill
    };
    Seed* SeedOf(int zoneId);
    const detail::ZoneRunIndex::Region& RegionOf(Seed& seed); // needs the index
    void Fill(int x, int y, const detail::ZoneRunIndex::Region* region, uint8_t alpha);
    bool WriteWholeRegion(const detail::ZoneRunIndex::Region& region, uint8_t alpha);
    void OpenPlane(const detail::ZoneRunIndex::Region& region, uint8_t closedAlpha);
    void ClosePlane(const detail::ZoneRunIndex::Region& region);
    uint8_t* PlaneRow(const detail::ZoneRunIndex::Run& r);
    void GrowOverPlane(int x, int y, uint8_t alpha, std::vector<Point>& out);
    void GrowPlane(int x, int y, std::vector<Point>& out);
    void ForgetTapFill();
    void TapFillOverPlane(int x, int y, const detail::ZoneRunIndex::Region& region);
    void GrowOverRasters(int x, int y, uint8_t alpha, std::vector<Point>* out);
    bool IsOutline(int x, int y) const { return (outline[size_t(y) * outlineStride + size_t(x >> 6)] >> (x & 63)) & 1; }
    bool IsOutlineRegion(const detail::ZoneRunIndex::Region& region) const;
    uint8_t LowestZoneNeighbour(int x, int y, uint8_t fallback) const;
    // The outline rule over the outline pixels touching the region after a fill wrote it:
    // lowered says the fill wrote the same value over the whole region, no higher than any it
    // had, so the touching pixels need only take the lower of theirs and it.
    void FollowOutline(const detail::ZoneRunIndex::Region& region, uint8_t alpha, bool lowered);
    void FollowOutlineAt(int x, int y);
    void BuildOutlineLists();

    std::optional<detail::ZoneRunIndex> regions;
    // One bit a pixel, rows of outlineStride words: set on the pixels of zone id 0.
    std::vector<uint64_t> outline;
    size_t outlineStride = 0;
    // The outline pixels each region touches, found once with the index: a fill then visits
    // those alone (scanning for them on each fill cost the largest zone's tap half again).
    // Region i's are [outlineStart[i], outlineStart[i + 1]) of outlineOf, pixel indices.
    std::vector<uint32_t> outlineStart;
    std::vector<uint32_t> outlineOf;
    // The first zone of each uid: by id for the ids a zone map can hold, others aside.
    std::vector<Seed> seedTable;
    std::unordered_map<int, Seed> otherSeeds;
    bool seedsBuilt = false;
    // The tap fill's working memory over the zone's bounding box plus a closed border, so a
    // neighbour needs no bounds test; kept between fills.
    std::vector<Mark> plane;
    int planeStride = 0;
    int planeOriginX = 0;
    int planeOriginY = 0;
    const detail::ZoneRunIndex::Region* planeRegion = nullptr;
    bool planeHoldsTapFill = false; // the plane's Taken cells are exactly the last tap fill's list
    // The region the last tap fill took whole from (wholeSeedX, wholeSeedY), its list not grown yet.
    const detail::ZoneRunIndex::Region* wholeTapRegion = nullptr;
    int wholeSeedX = 0;
    int wholeSeedY = 0;
    std::vector<Point> points;
    std::vector<Point> growQueue; // for fills that return no list, so they leave points alone
    std::vector<std::pair<int, int>> rasterQueue;
};

} // namespace Brimora::GamePlay
