/*
 * Turns a request or a region sketch into a finished colouring page. GeneratePicture checks the
 * request and draws the sketch; BuildPicture then has LayOutZones cut the regions into numbered
 * zones, gathers the zones into colour groups, gets colours from MakePalette and AssignColours,
 * and fills in the images and the mark. Zone uids start at 1 and 0 means no zone, so some vectors
 * are indexed by uid - 1 and others keep a spare slot 0. One Random runs through all the steps, so
 * their order decides what a seed gives.
 */
#include "tools/studio/Picture.h"

#include "tools/studio/DistanceTransform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <utility>

namespace Brimora::Studio {

namespace {

struct Piece {
    uint32_t region = 0;
    int area = 0;
};

// Marks one side of every place where two regions meet (the side with the larger id) and
// ink, so that a line grows from one pixel wide. The image edge is no line: outlined, it
// framed every picture, and a thumbnail showed the frame as a box round the drawing.
Raster<uint8_t> Boundaries(const Raster<uint32_t>& regions) {
    const int w = regions.width, h = regions.height;
    Raster<uint8_t> out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = regions.At(x, y);
            // A border between regions 3 and 5 marks only the pixels of 5, as only they see a
            // smaller neighbour. Region 0 is the ink: its own pixels are marked, and so are those
            // directly beside it.
            out.At(x, y) = r == 0 || (x > 0 && regions.At(x - 1, y) < r) || (x < w - 1 && regions.At(x + 1, y) < r) ||
                           (y > 0 && regions.At(x, y - 1) < r) || (y < h - 1 && regions.At(x, y + 1) < r);
        }
    return out;
}

// 4-connected pieces of equal region among the pixels that are not outline; -1 elsewhere.
std::vector<Piece> FindPieces(const Raster<uint32_t>& regions, const Raster<uint8_t>& outline, Raster<int>& pieceOf) {
    const int w = regions.width, h = regions.height;
    pieceOf = Raster<int>(w, h, -1);
    // Labels in one pass, joined where a piece meets itself again (each set keeps its
    // smallest label), then numbered in reading order of each piece's first pixel.
    std::vector<int> parent;
    // Finds the root of a label, pointing each visited label at its grandparent so that later
    // lookups are shorter.
    auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (outline.At(x, y))
                continue;
            const uint32_t region = regions.At(x, y);
            const int left = x > 0 && pieceOf.At(x - 1, y) >= 0 && regions.At(x - 1, y) == region ? pieceOf.At(x - 1, y) : -1;
            const int up = y > 0 && pieceOf.At(x, y - 1) >= 0 && regions.At(x, y - 1) == region ? pieceOf.At(x, y - 1) : -1;
            int id = left >= 0 ? left : up;
            if (id < 0) {
                id = int(parent.size());
                parent.push_back(id);
            } else if (left >= 0 && up >= 0) {
                // In a U shape the left arm may get label 0 and the right arm label 1; where the
                // bottom row connects them, 1 is put under 0 and both count as one piece.
                const int a = find(left), b = find(up);
                if (a != b)
                    parent[size_t(std::max(a, b))] = std::min(a, b);
            }
            pieceOf.At(x, y) = id;
        }
    std::vector<int> number(parent.size(), -1);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < pieceOf.Count(); ++i) {
        int& label = pieceOf.pixels[i];
        if (label < 0)
            continue;
        // Replaces the provisional labels in place. A set is numbered when its first pixel is met,
        // so the numbers have no gaps and index `pieces` directly.
        int& n = number[size_t(find(label))];
        if (n < 0) {
            n = int(pieces.size());
            pieces.push_back({regions.pixels[i], 0});
        }
        ++pieces[size_t(n)].area;
        label = n;
    }
    return pieces;
}

} // namespace

// Floods outwards from every zone pixel at once, so an outline pixel takes the uid that reaches it
// in the fewest steps; on a tie the zone queued first wins. Zones whose floods meet are linked
// both ways. Uids must not exceed zoneCount, and without any zone all the sets stay empty.
std::vector<std::set<int>> ZoneNeighbours(const ZoneRaster& zones, int zoneCount) {
    const int w = zones.width, h = zones.height;
    Raster<int> nearest(w, h, 0);
    std::vector<std::pair<int, int>> frontier;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((nearest.At(x, y) = zones.At(x, y)) != 0)
                frontier.push_back({x, y});
    for (size_t head = 0; head < frontier.size(); ++head) {
        // A copy, since push_back below may move the vector's storage.
        auto [x, y] = frontier[head];
        const int nx[4] = {x - 1, x + 1, x, x};
        const int ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k)
            if (nearest.Contains(nx[k], ny[k]) && nearest.At(nx[k], ny[k]) == 0) {
                nearest.At(nx[k], ny[k]) = nearest.At(x, y);
                frontier.push_back({nx[k], ny[k]});
            }
    }
    std::vector<std::set<int>> out(size_t(zoneCount) + 1);
    auto link = [&](int a, int b) {
        if (a != b && a > 0 && b > 0) {
            out[size_t(a)].insert(b);
            out[size_t(b)].insert(a);
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w)
                link(nearest.At(x, y), nearest.At(x + 1, y));
            if (y + 1 < h)
                link(nearest.At(x, y), nearest.At(x, y + 1));
        }
    return out;
}

// Colours the groups greedily, then moves groups over to colours left unused. The neighbour sets
// must hold both directions, because a newly coloured group updates the groups listed in its own
// set. The palette must not be empty.
std::vector<int> AssignColours(const ColourGroups& groups, const std::vector<PaletteColour>& palette, Random& random) {
    const int groupCount = int(groups.area.size());
    const int paletteSize = int(palette.size());
    // The most constrained group chooses next (the one whose neighbours already show the
    // most colours, then the largest; DSatur order), taking a colour no neighbour has, of
    // the tone the drawer asked for, used least so far.
    std::vector<int> colourOf(static_cast<size_t>(groupCount), -1);
    std::vector<int> uses(static_cast<size_t>(paletteSize), 0);
    // One flag per group and colour, so that saturation counts different colours: two neighbours
    // in the same colour raise it once.
    std::vector<uint8_t> neighbourHas(size_t(groupCount) * size_t(paletteSize), 0);
    std::vector<int> saturation(static_cast<size_t>(groupCount), 0);
    auto mismatch = [&](int group, int colour) {
        const int tone = groups.tone[size_t(group)];
        return tone >= 0 && palette[size_t(colour)].anchor != tone;
    };
    auto clashes = [&](int group, int colour) {
        int n = 0;
        for (int other : groups.neighbours[size_t(group)])
            n += colourOf[size_t(other)] == colour;
        return n;
    };
    for (int step = 0; step < groupCount; ++step) {
        int group = -1;
        // Equal saturation and area keep the lower index. At the first step every saturation is 0,
        // so the largest group starts.
        for (int g = 0; g < groupCount; ++g)
            if (colourOf[size_t(g)] < 0 &&
                (group < 0 || saturation[size_t(g)] > saturation[size_t(group)] ||
                 (saturation[size_t(g)] == saturation[size_t(group)] && groups.area[size_t(g)] > groups.area[size_t(group)])))
                group = g;
        int best = 0;
        double bestCost = 1e18;
        for (int c = 0; c < paletteSize; ++c) {
            // One clash outweighs a wrong tone and dozens of uses, while a wrong tone costs as
            // much as four uses. Leaving out the random part, a colour of the right tone used five
            // times (50) loses to an unused one of the wrong tone (40).
            const double cost =
                1000.0 * clashes(group, c) + 40.0 * mismatch(group, c) + 10.0 * uses[size_t(c)] + 5 * random.Unit();
            if (cost < bestCost) {
                bestCost = cost;
                best = c;
            }
        }
        colourOf[size_t(group)] = best;
        ++uses[size_t(best)];
        for (int other : groups.neighbours[size_t(group)])
            if (!std::exchange(neighbourHas[size_t(other) * size_t(paletteSize) + size_t(best)], 1))
                ++saturation[size_t(other)];
    }
    // Every palette colour must colour something: a colour without zones would sit on the
    // palette bar with nothing to fill. A group moves over from a colour used more than
    // once, preferring one without a clash, of the right tone, and small.
    const double totalArea = double(std::accumulate(groups.area.begin(), groups.area.end(), 0L));
    for (int unused = 0; unused < paletteSize; ++unused) {
        if (uses[size_t(unused)] > 0)
            continue;
        int pick = -1;
        double pickCost = 1e18;
        for (int group = 0; group < groupCount; ++group) {
            // Only a colour with two or more groups may give one up, so no colour becomes unused
            // again. With no more colours than groups, an unused colour means that another is used
            // at least twice, so a group is found.
            if (uses[size_t(colourOf[size_t(group)])] < 2)
                continue;
            // Area adds at most 50, less than the 100 for a wrong tone: a group of the right tone
            // with 60% of the total area (30) is moved before a tiny one of the wrong tone.
            const double cost = 1000.0 * clashes(group, unused) + 100.0 * mismatch(group, unused) +
                                50.0 * double(groups.area[size_t(group)]) / totalArea;
            if (cost < pickCost) {
                pickCost = cost;
                pick = group;
            }
        }
        --uses[size_t(colourOf[size_t(pick)])];
        colourOf[size_t(pick)] = unused;
        ++uses[size_t(unused)];
    }

    return colourOf;
}


// The outline is fixed before the pieces are searched, so a thick line that cuts a region in two
// makes two zones of it. `ink`, when given, must have the size of `regions`, as both are read with
// the same index.
ZoneLayout LayOutZones(const Raster<uint32_t>& regions, double lineWidth, int minArea, const Raster<uint8_t>* ink) {
    const int w = regions.width, h = regions.height;
    ZoneLayout layout;
    layout.half = std::max(0.0, (lineWidth - 1) / 2);
    // Only the line and its soft edge read the distance.
    layout.toLine = SquaredDistanceWithin(Boundaries(regions), ImageEdge::Open, int(std::ceil(layout.half)) + 2);
    layout.outline = Raster<uint8_t>(w, h);
    const double half2 = layout.half * layout.half + 1e-6;
    for (size_t i = 0; i < layout.outline.Count(); ++i)
        layout.outline.pixels[i] = layout.toLine.pixels[i] <= half2 || (ink && ink->pixels[i]);

    Raster<int> pieceOf;
    const std::vector<Piece> pieces = FindPieces(regions, layout.outline, pieceOf);
    std::vector<int> keep;
    for (int i = 0; i < int(pieces.size()); ++i)
        if (pieces[size_t(i)].area >= minArea)
            keep.push_back(i);
    // The stable sort by area keeps the earlier piece on a tie. The second sort restores the order
    // of discovery, which the uids below follow.
    if (int(keep.size()) > MaxZoneId) {
        std::stable_sort(keep.begin(), keep.end(), [&](int a, int b) { return pieces[size_t(a)].area > pieces[size_t(b)].area; });
        keep.resize(MaxZoneId);
        std::sort(keep.begin(), keep.end());
    }
    // Uids in reading order of each zone's first pixel, which is the order pieces were found.
    std::vector<int> uidOf(pieces.size(), 0);
    for (size_t k = 0; k < keep.size(); ++k) {
        uidOf[size_t(keep[k])] = int(k) + 1;
        layout.regionOf.push_back(pieces[size_t(keep[k])].region);
        layout.areaOf.push_back(pieces[size_t(keep[k])].area);
    }
    layout.zones = ZoneRaster(w, h);
    for (size_t i = 0; i < pieceOf.Count(); ++i) {
        const int piece = pieceOf.pixels[i];
        const int uid = piece >= 0 ? uidOf[size_t(piece)] : 0;
        layout.zones.pixels[i] = uint16_t(uid);
        // Pieces that were dropped have uid 0 and join the outline here, so that both rasters
        // agree: a pixel is outline exactly when its uid is 0.
        if (uid == 0)
            layout.outline.pixels[i] = 1;
    }
    return layout;
}

void PaintZones(const ZoneLayout& layout, const std::vector<Rgb>& colourOfZone, Picture& picture) {
    const ZoneRaster& zones = layout.zones;
    picture.colour = Raster<Rgb>(zones.width, zones.height);
    picture.lineArt = Raster<uint8_t>(zones.width, zones.height);
    for (size_t i = 0; i < zones.Count(); ++i) {
        if (layout.outline.pixels[i] || zones.pixels[i] == 0)
            continue;
        // A one-pixel soft edge along the lines, the same in both images, so a filled zone
        // meets its outline without a seam.
        const double ink = std::clamp(layout.half + 1 - std::sqrt(double(layout.toLine.pixels[i])), 0.0, 1.0);
        const Rgb c = colourOfZone[size_t(zones.pixels[i] - 1)];
        // With half 2, a pixel at squared distance 5 lies 2.24 away: ink is 0.76 and the line art
        // gets 255 * 0.24, about 60. From distance 3 on, ink is 0 and the zone keeps its full
        // colour.
        const double keepShare = 1 - ink;
        picture.colour.pixels[i] = {uint8_t(std::lround(c.r * keepShare)), uint8_t(std::lround(c.g * keepShare)),
                                    uint8_t(std::lround(c.b * keepShare))};
        picture.lineArt.pixels[i] = uint8_t(std::lround(255 * keepShare));
    }
}

Engine::Result<Picture> BuildPicture(const RegionSketch& sketch, const PaletteScheme& scheme, int paletteSize, double lineWidth,
                                     Random& random) {
    const int w = sketch.regions.width, h = sketch.regions.height;
    // Specks this small cannot be tapped even zoomed in; they become part of the outline.
    // The app cannot fill a one-pixel zone at all.
    const int minArea = std::max(2, int(std::lround(double(w) * h * 0.00005)));
    // minArea is 52 for a picture of 1024 by 1024; at 48 by 48 the product rounds to 0 and the
    // floor of 2 applies.
    const ZoneLayout layout = LayOutZones(sketch.regions, lineWidth, minArea);
    const int zoneCount = int(layout.regionOf.size());

    Picture picture;
    picture.zones = layout.zones;

    // Colour groups: the sketch's groups, split by alternation, then by region, then by
    // zone, until there are enough for the palette.
    auto keyOf = [&](int level, int uid) -> std::pair<int, int> {
        const uint32_t region = layout.regionOf[size_t(uid - 1)];
        const auto& info = sketch.info[region];
        switch (level) {
        case 0: return {info.group, 0};
        case 1: return {info.group, info.alt % 2};
        case 2: return {info.group, info.alt % 4};
        case 3: return {info.group, info.alt};
        case 4: return {-1, int(region)};
        default: return {-2, uid};
        }
    };
    int level = 0;
    std::map<std::pair<int, int>, int> groupIndex;
    // Each level divides the groups of the one before, so their number never falls. With 3 groups
    // whose alt runs from 0 to 3 and a palette of 10, the levels give 3, 6 and 12 groups, and the
    // search stops at level 2.
    for (;; ++level) {
        groupIndex.clear();
        for (int uid = 1; uid <= zoneCount; ++uid)
            groupIndex.emplace(keyOf(level, uid), 0);
        if (int(groupIndex.size()) >= paletteSize || level == 5)
            break;
    }
    const int groupCount = int(groupIndex.size());
    if (groupCount < MinPaletteSize)
        return Engine::Error{"the picture has only " + std::to_string(groupCount) + " zones to colour; " +
                             std::to_string(MinPaletteSize) + " colours need a larger picture"};
    // A palette of 24 with just 15 groups shrinks to 15; AssignColours relies on this to find a
    // group for every colour.
    paletteSize = std::min(paletteSize, groupCount);
    // Numbers the groups in the order of their first uid instead of the map's key order. The map
    // holds the number plus 1, as 0 marks a key not yet numbered.
    int numbered = 0;
    std::vector<int> groupOf(size_t(zoneCount) + 1, -1);
    for (int uid = 1; uid <= zoneCount; ++uid) {
        int& slot = groupIndex[keyOf(level, uid)];
        if (slot == 0)
            slot = ++numbered;
        groupOf[size_t(uid)] = slot - 1;
    }

    std::vector<PaletteColour> palette = MakePalette(scheme, paletteSize, random);

    ColourGroups groups;
    groups.area.assign(size_t(groupCount), 0);
    groups.tone.assign(size_t(groupCount), -1);
    groups.neighbours.resize(size_t(groupCount));
    for (int uid = 1; uid <= zoneCount; ++uid) {
        const int g = groupOf[size_t(uid)];
        // An area of 0 marks the group's first zone, since a zone has at least minArea pixels.
        // That zone's region sets the tone for the whole group.
        if (groups.area[size_t(g)] == 0)
            groups.tone[size_t(g)] = sketch.info[layout.regionOf[size_t(uid - 1)]].tone;
        groups.area[size_t(g)] += layout.areaOf[size_t(uid - 1)];
    }
    const auto zoneNeighbours = ZoneNeighbours(picture.zones, zoneCount);
    for (int uid = 1; uid <= zoneCount; ++uid)
        for (int other : zoneNeighbours[size_t(uid)]) {
            const int a = groupOf[size_t(uid)], b = groupOf[size_t(other)];
            if (a != b)
                groups.neighbours[size_t(a)].insert(b);
        }

    const std::vector<int> colourOf = AssignColours(groups, palette, random);

    std::vector<Rgb> colourOfZone;
    for (int uid = 1; uid <= zoneCount; ++uid)
        colourOfZone.push_back(palette[size_t(colourOf[size_t(groupOf[size_t(uid)])])].rgb);
    PaintZones(layout, colourOfZone, picture);

    const auto circles = InscribedCircles(picture.zones, zoneCount);
    // Palette entry c gets id c + 1. The zones below name their colour by that id, while
    // `sketches` itself is indexed from 0.
    for (int c = 0; c < paletteSize; ++c) {
        GamePlay::PaletteMarkData entry;
        entry.r = palette[size_t(c)].rgb.r;
        entry.g = palette[size_t(c)].rgb.g;
        entry.b = palette[size_t(c)].rgb.b;
        entry.id = c + 1;
        picture.mark.sketches.push_back(entry);
    }
    for (int uid = 1; uid <= zoneCount; ++uid) {
        const int colour = colourOf[size_t(groupOf[size_t(uid)])];
        const InscribedCircle& circle = circles[size_t(uid - 1)];
        picture.mark.zones.push_back({circle.x, circle.y, circle.diameter, colour + 1, uid});
        picture.mark.sketches[size_t(colour)].zones.push_back(uid);
    }
    return picture;
}

std::optional<std::string> SizeAndPaletteError(int size, int paletteSize) {
    if (size < MinPictureSize || size > MaxPictureSize)
        return "the size must be " + std::to_string(MinPictureSize) + " to " + std::to_string(MaxPictureSize) + " pixels";
    if (paletteSize != 0 && (paletteSize < MinPaletteSize || paletteSize > MaxPaletteSize))
        return "a palette has " + std::to_string(MinPaletteSize) + " to " + std::to_string(MaxPaletteSize) + " colours";
    return std::nullopt;
}

Engine::Result<Picture> GeneratePicture(const PictureRequest& request) {
    if (auto error = SizeAndPaletteError(request.size, request.paletteSize))
        return Engine::Error{*error};
    Random random(request.seed);
    // The palette size is settled before the sketch is drawn, and both calls take the same
    // generator; swapping them could change the picture a seed gives.
    const int paletteSize = request.paletteSize ? request.paletteSize : DefaultPaletteSize(request.style, request.size, random);
    const RegionSketch sketch = DrawSketch(request.style, request.size, random);
    return BuildPicture(sketch, SchemeOf(request.style), paletteSize, LineWidthOf(request.style, request.size), random);
}

} // namespace Brimora::Studio
