#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

// A box in its node's local space (centred on offset) that says whether a screen point lies
// on it; a screen region that takes touches without drawing anything or blocking the UI.
class BoxCollider2D final : public Component {
public:
    Vec2 size{1, 1};
    Vec2 offset;

    bool OverlapPoint(Vec2 screen) const;
};

} // namespace Engine
