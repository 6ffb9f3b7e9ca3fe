#pragma once

#include "app/picture/DrawMarkData.h"
#include "engine/core/Result.h"
#include "tools/studio/Palette.h"
#include "tools/studio/Raster.h"
#include "tools/studio/Sketch.h"
#include "tools/studio/Style.h"
#include "tools/studio/ZoneMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <set>
#include <vector>

namespace Brimora::Studio {

inline constexpr int MinPictureSize = 48;
// The largest picture the app opens (Engine::MaxImageSide).
inline constexpr int MaxPictureSize = 4096;
inline constexpr int MinPaletteSize = 8;
inline constexpr int MaxPaletteSize = 40;

// A finished colouring page in memory: what the package's four files are made from.
struct Picture {
    ZoneRaster zones;        // uid per pixel, 0 on outlines
    Raster<Rgb> colour;      // the zones in their palette colours under black outlines
    Raster<uint8_t> lineArt; // grey level: white zones, black outlines
    GamePlay::DrawMarkData mark;
};

struct PictureRequest {
    Style style = Style::StainedGlass;
    int size = 1024;
    uint64_t seed = 1;
    int paletteSize = 0; // 0: the style picks one for the size
};

// Outlines lineWidth pixels wide where regions meet (and along the image edge), and the
// zones they leave: one per 4-connected piece of a region with at least minArea pixels,
// at most MaxZoneId (the largest kept), uids in reading order of their first pixel.
// Smaller pieces become outline, and so does every pixel of `ink` (a drawing's own strokes).
struct ZoneLayout {
    ZoneRaster zones;
    Raster<uint8_t> outline; // 1 on every pixel of no zone
    Raster<float> toLine;    // squared distance to the nearest place where regions meet, up to half + 2
    double half = 0;         // how far the solid line reaches beyond that place
    std::vector<uint32_t> regionOf; // by uid - 1
    std::vector<int> areaOf;        // by uid - 1
};
ZoneLayout LayOutZones(const Raster<uint32_t>& regions, double lineWidth, int minArea, const Raster<uint8_t>* ink = nullptr);

// The colour picture (each zone in its colour, by uid - 1) and the line art, with the same
// one-pixel soft edge along the lines in both.
void PaintZones(const ZoneLayout& layout, const std::vector<Rgb>& colourOfZone, Picture& picture);

// Zones are neighbours when the outline between them is all that separates them: every
// outline pixel goes to the nearest zone (breadth first), and zones whose shares touch
// are neighbours. Indexed by uid.
std::vector<std::set<int>> ZoneNeighbours(const ZoneRaster& zones, int zoneCount);

// Groups of zones that take one colour each, and how they touch.
struct ColourGroups {
    std::vector<long> area;
    std::vector<int> tone; // the palette anchor asked for; -1: any
    std::vector<std::set<int>> neighbours;
};
// A palette index per colour group: neighbours differ where the palette allows, tones are
// kept where they can be, and every colour is used (the palette has no more colours than
// there are groups).
std::vector<int> AssignColours(const ColourGroups& groups, const std::vector<PaletteColour>& palette, Random& random);

// Why a picture of this size and palette cannot be made (paletteSize 0: chosen later), or
// nothing.
std::optional<std::string> SizeAndPaletteError(int size, int paletteSize);

// The same request always gives the same picture.
Engine::Result<Picture> GeneratePicture(const PictureRequest& request);

// Outlines where regions meet (lineWidth pixels wide, and along the image edge), one zone
// per 4-connected piece of a region, colours from `scheme` so that neighbouring zones
// differ where the palette allows, and a label circle for every zone. Pieces smaller than
// the smallest zone worth tapping become outline. Fails when fewer than MinPaletteSize
// colour groups are left.
Engine::Result<Picture> BuildPicture(const RegionSketch& sketch, const PaletteScheme& scheme, int paletteSize, double lineWidth,
                                     Random& random);

} // namespace Brimora::Studio
