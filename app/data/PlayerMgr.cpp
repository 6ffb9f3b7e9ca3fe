#include "app/data/PlayerMgr.h"

#include "app/core/GameMgr.h"

namespace Brimora::Module {

void PlayerMgr::Init() {
    // The archives and the catalogue are not stored yet: the player starts with none.
    GameMgr::Instance()->InitOffsetData();
    IsInited = true;
}

int PlayerMgr::CategoryCount() const { return DefaultCategoryCount; }

} // namespace Brimora::Module
