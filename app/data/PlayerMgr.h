#pragma once

#include "app/core/Singleton.h"

namespace Brimora::Module {

// The player's records and the catalogue in memory for the whole run.
class PlayerMgr final : public Singleton<PlayerMgr> {
public:
    // Scroll slots made when there is no category list.
    static constexpr int DefaultCategoryCount = 50;

    bool IsInited = false;

    // Loads the player data and the catalogue, then reports itself initialised.
    void Init();
    // The number of categories, or DefaultCategoryCount when there is no list.
    int CategoryCount() const;
};

} // namespace Brimora::Module
