#pragma once

#include "app/data/RecordJson.h"
#include "engine/core/DateTime.h"

namespace Brimora::Module {

// The player's statistics record ("sa.dat"). Members nothing reads are kept so that stored
// files keep their shape.
struct StatArchive {
    Engine::DateTime flt; // first launch (local time)
    Engine::DateTime lrt;
    Engine::DateTime ldt; // date of the last daily visit
    bool newbee = true;
    int hints = 3;
    int fills = 3;
    int fc = 0; // completions, repeats included
    int oc = 1; // app opens
    int qc = 0;

    static constexpr auto Fields() {
        using Utility::Field;
        return std::make_tuple(Field("flt", &StatArchive::flt), Field("lrt", &StatArchive::lrt), Field("ldt", &StatArchive::ldt),
                               Field("newbee", &StatArchive::newbee), Field("hints", &StatArchive::hints),
                               Field("fills", &StatArchive::fills), Field("fc", &StatArchive::fc), Field("oc", &StatArchive::oc),
                               Field("qc", &StatArchive::qc));
    }
};

enum class LevelState { Normal = 0, InProgress = 1, Finished = 2 };

} // namespace Brimora::Module
