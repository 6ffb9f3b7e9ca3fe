#include "app/picture/DrawProgress.h"

#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>

namespace Brimora::GamePlay {

void DrawProgress::AddFinish(int id) {
    if (hashZones.insert(id).second)
        finishZones.push_back(id);
}

bool DrawProgress::RemoveFinish(int id) {
    if (!hashZones.erase(id))
        return false;
    // Taken back is almost always the last filled.
    auto it = std::find(finishZones.rbegin(), finishZones.rend(), id);
    if (it != finishZones.rend())
        finishZones.erase(std::next(it).base());
    return true;
}

// Compares counts, not uids; without mark data the answer is false.
bool DrawProgress::IsComplete(const DrawMarkData* prd) const {
    return prd && static_cast<int>(finishZones.size()) >= prd->ZoneCount();
}

void DrawProgress::ToHash() { hashZones = std::unordered_set<int>(finishZones.begin(), finishZones.end()); }

void DrawProgress::Clear() {
    finishZones.clear();
    hashZones.clear();
}

// Erases from the caller's own set and returns that same set: given 1, 2, 3 with 2 filled, it is
// left holding 1 and 3.
std::unordered_set<int>& DrawProgress::UnFinishZones(std::unordered_set<int>& all) const {
    for (int id : hashZones)
        all.erase(id);
    return all;
}

// A damaged file is moved aside before the picture's next save could overwrite it; one that
// cannot be read may be intact and stays (the first save then keeps it aside, see IOUtility).
DrawProgress DrawProgress::Load(const std::string& level) {
    const std::string path = Module::GameMgr::Instance()->GameSaveDir() + FileName(level);
    auto load = Utility::IOUtility::ReadT<DrawProgress>(path, true);
    if (load.state == Utility::RecordState::Damaged) {
        Engine::Log::Warning("DrawProgress", "damaged progress file " + FileName(level) + " moved aside; the picture starts afresh");
        Engine::MoveAsideDamaged(path);
    } else if (load.state == Utility::RecordState::Unreadable) {
        Engine::Log::Warning("DrawProgress", "cannot read progress file " + FileName(level) + ": " + load.error +
                                                 "; left untouched, the picture opens without it");
    }
    if (!load.record)
        return {};
    // Without this, IsFinish would deny every loaded zone and AddFinish would append it a second
    // time.
    load.record->ToHash();
    return std::move(*load.record);
}

bool DrawProgress::Save(const std::string& level) const {
    return Utility::IOUtility::SaveT(*this, Module::GameMgr::Instance()->GameSaveDir(), FileName(level), true);
}

} // namespace Brimora::GamePlay
