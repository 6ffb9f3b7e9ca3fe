#include "app/picture/DrawMarkData.h"

namespace Brimora::GamePlay {

std::optional<DrawMarkData> DrawMarkData::Parse(std::string_view json) { return Utility::Deserialize<DrawMarkData>(json); }

const DrawZone* DrawMarkData::GetZone(int uid) const {
    for (const auto& z : zones)
        if (z.uid == uid)
            return &z;
    return nullptr;
}

std::pair<int, int> DrawMarkData::GetZonePoint(int uid, int texHeight) const {
    const DrawZone* z = GetZone(uid);
    if (!z)
        return {-1, -1};
    return {z->centerX, texHeight - 1 - z->centerY};
}

const PaletteMarkData* DrawMarkData::GetPalette(int id) const {
    for (const auto& p : sketches)
        if (p.id == id)
            return &p;
    return nullptr;
}

const std::vector<int>* DrawMarkData::GetPaletteZones(int pId) const {
    const PaletteMarkData* p = GetPalette(pId);
    return p ? &p->zones : nullptr;
}

std::unordered_set<int> DrawMarkData::GetZoneIds() const {
    std::unordered_set<int> ids;
    for (const auto& z : zones)
        if (z.uid != 0)
            ids.insert(z.uid);
    return ids;
}

std::vector<int> DrawMarkData::GetZones() const {
    std::vector<int> ids;
    for (const auto& z : zones)
        if (z.uid != 0)
            ids.push_back(z.uid);
    return ids;
}

void DrawMarkData::Clear() {
    std::vector<DrawZone>().swap(zones);
    std::vector<PaletteMarkData>().swap(sketches);
}

} // namespace Brimora::GamePlay
