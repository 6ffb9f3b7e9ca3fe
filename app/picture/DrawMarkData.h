#pragma once

#include "app/data/RecordJson.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Brimora::GamePlay {

using Utility::Field;

// One pixel position of the bottom-up raster; each coordinate truncated to 16 bits.
struct Point {
    int16_t x = 0;
    int16_t y = 0;
    Point() = default;
    Point(int px, int py) : x(static_cast<int16_t>(px)), y(static_cast<int16_t>(py)) {}
    bool operator==(const Point&) const = default;
};

// One zone of a picture: a region filled with one tap. Positions count y from the top.
struct DrawZone {
    int centerX = 0;
    int centerY = 0;
    int diameter = 0;
    int sketchId = 0;
    int uid = 0;
    static constexpr auto Fields() {
        return std::make_tuple(Field("centerX", &DrawZone::centerX), Field("centerY", &DrawZone::centerY),
                               Field("diameter", &DrawZone::diameter), Field("sketchId", &DrawZone::sketchId),
                               Field("uid", &DrawZone::uid));
    }
};

// One palette colour and the uids of the zones that take it.
struct PaletteMarkData {
    int r = 0;
    int g = 0;
    int b = 0;
    int id = 0;
    std::vector<int> zones;
    static constexpr auto Fields() {
        return std::make_tuple(Field("r", &PaletteMarkData::r), Field("g", &PaletteMarkData::g), Field("b", &PaletteMarkData::b),
                               Field("id", &PaletteMarkData::id), Field("zones", &PaletteMarkData::zones));
    }
};

// The mark data of a picture ("<id>_mark.json"). Lookups scan from the start and return the
// first match.
struct DrawMarkData {
    std::vector<DrawZone> zones;
    std::vector<PaletteMarkData> sketches;
    static constexpr auto Fields() {
        return std::make_tuple(Field("zones", &DrawMarkData::zones), Field("sketches", &DrawMarkData::sketches));
    }

    // A zone map carries the ids 1 to 5592 (16,777,215 div 3000), so no picture has more
    // zones; more palettes or palette entries than zones cannot be right either.
    static constexpr size_t MaxZoneCount = 5592;
    // About five times what 5592 zones take when written out with indentation.
    static constexpr size_t MaxBytes = size_t{4} << 20;

    // None for a text that is not a JSON object of the right shape (a non-integer where an
    // int belongs makes the whole file unreadable). Also none, logged with the reason, for a
    // text over MaxBytes, more than MaxZoneCount zones, palettes or palette entries (counted
    // before anything is built), or a zone centre outside the largest picture the app opens;
    // a centreX of -1 marks a zone that is never filled by program and is kept.
    static std::optional<DrawMarkData> Parse(std::string_view json);
    // Why the zone centres do not fit a picture of w x h, or none when they all do.
    std::optional<std::string> CentreOutside(int w, int h) const;

    int ZoneCount() const { return static_cast<int>(zones.size()); }
    const DrawZone* GetZone(int uid) const;
    // The zone's seed point in the bottom-up raster: (centerX, texHeight - 1 - centerY);
    // (-1, -1) when no zone has that uid or the row does not fit an int.
    std::pair<int, int> GetZonePoint(int uid, int texHeight) const;
    const PaletteMarkData* GetPalette(int id) const;
    const std::vector<int>* GetPaletteZones(int pId) const;
    std::unordered_set<int> GetZoneIds() const;
    std::vector<int> GetZones() const;
    void Clear();
};

} // namespace Brimora::GamePlay
