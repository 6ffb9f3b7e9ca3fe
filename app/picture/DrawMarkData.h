#pragma once

#include "app/data/RecordJson.h"

#include <cstdint>
#include <optional>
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

    // None for a text that is not a JSON object of the right shape (a non-integer where an
    // int belongs makes the whole file unreadable).
    static std::optional<DrawMarkData> Parse(std::string_view json);

    int ZoneCount() const { return static_cast<int>(zones.size()); }
    const DrawZone* GetZone(int uid) const;
    // The zone's seed point in the bottom-up raster: (centerX, texHeight - 1 - centerY);
    // (-1, -1) when no zone has that uid.
    std::pair<int, int> GetZonePoint(int uid, int texHeight) const;
    const PaletteMarkData* GetPalette(int id) const;
    const std::vector<int>* GetPaletteZones(int pId) const;
    std::unordered_set<int> GetZoneIds() const;
    std::vector<int> GetZones() const;
    void Clear();
};

} // namespace Brimora::GamePlay
