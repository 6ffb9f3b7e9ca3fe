#pragma once

#include "app/data/RecordJson.h"
#include "app/picture/DrawMarkData.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace Brimora::GamePlay {

// Which zones of one picture were filled, in filling order. Stored as "<id>_p.sv", an
// enciphered record whose plain text is {"finishZones":[...]}.
struct DrawProgress {
    std::vector<int> finishZones;
    std::unordered_set<int> hashZones; // not stored; rebuilt by ToHash after loading

    static constexpr auto Fields() { return std::make_tuple(Utility::Field("finishZones", &DrawProgress::finishZones)); }

    void AddFinish(int id);
    // Takes a filled zone back; false when it was not filled.
    bool RemoveFinish(int id);
    bool IsFinish(int id) const { return hashZones.contains(id); }
    bool IsComplete(const DrawMarkData* prd) const;
    void ToHash();
    void Clear();
    std::unordered_set<int>& UnFinishZones(std::unordered_set<int>& all) const;

    // The saved progress of a picture, or a fresh empty record when there is none or it
    // cannot be read.
    static DrawProgress Load(const std::string& level);
    // False when the file could not be written (the disk warning has been posted).
    bool Save(const std::string& level) const;
    static std::string FileName(const std::string& level) { return level + "_p.sv"; }
};

} // namespace Brimora::GamePlay
