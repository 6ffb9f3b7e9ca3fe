#pragma once

#include "app/picture/DrawMarkData.h"
#include "engine/core/Result.h"
#include "tools/studio/Palette.h"
#include "tools/studio/Raster.h"
#include "tools/studio/Sketch.h"
#include "tools/studio/Style.h"
#include "tools/studio/ZoneMap.h"

#include <cstdint>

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
