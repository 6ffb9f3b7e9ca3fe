#include "app/picture/DrawProgress.h"

#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"

namespace Brimora::GamePlay {

void DrawProgress::AddFinish(int id) {
    if (hashZones.insert(id).second)
        finishZones.push_back(id);
}

bool DrawProgress::IsComplete(const DrawMarkData* prd) const {
    return prd && static_cast<int>(finishZones.size()) >= prd->ZoneCount();
}

void DrawProgress::ToHash() { hashZones = std::unordered_set<int>(finishZones.begin(), finishZones.end()); }

void DrawProgress::Clear() {
    finishZones.clear();
    hashZones.clear();
}

std::unordered_set<int>& DrawProgress::UnFinishZones(std::unordered_set<int>& all) const {
    for (int id : hashZones)
        all.erase(id);
    return all;
}

DrawProgress DrawProgress::Load(const std::string& level) {
    auto loaded = Utility::IOUtility::LoadT<DrawProgress>(Module::GameMgr::Instance()->GameSaveDir() + FileName(level), true);
    if (!loaded)
        return {};
    loaded->ToHash();
    return std::move(*loaded);
}

bool DrawProgress::Save(const std::string& level) const {
    return Utility::IOUtility::SaveT(*this, Module::GameMgr::Instance()->GameSaveDir(), FileName(level), true);
}

} // namespace Brimora::GamePlay
