#pragma once

#include "tools/studio/Raster.h"

#include <algorithm>
#include <cstdint>

namespace Brimora::Studio {

// The zone map carries a zone's uid in the colour value v = R + 256·G + 65536·B: the app
// reads uid = v / 3000. Each zone is drawn in the middle of its band so that an error in R
// alone (at most ±255) never changes the id; the app's fills still compare colours exactly.
inline constexpr int ZoneBand = 3000;
inline constexpr int MaxZoneId = 0xFFFFFF / ZoneBand; // 5592

inline constexpr int ColourValue(Rgb c) { return c.r + 256 * c.g + 65536 * c.b; }
inline constexpr int ZoneIdOf(Rgb c) { return ColourValue(c) / ZoneBand; }
// The top band runs past 24 bits; its zone takes the middle of the part that fits.
inline constexpr Rgb ZoneColour(int uid) {
    const int v = uid <= 0 ? 0 : std::min(ZoneBand * uid + ZoneBand / 2, (ZoneBand * uid + 0xFFFFFF) / 2);
    return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t((v >> 16) & 0xFF)};
}

// A picture's zones, pixel by pixel: the uid, 0 for outlines and background.
using ZoneRaster = Raster<uint16_t>;

} // namespace Brimora::Studio
