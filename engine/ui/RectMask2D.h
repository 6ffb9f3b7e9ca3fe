#pragma once

#include "engine/core/Component.h"

namespace Engine {

// Clips everything drawn below its node to the node's rectangle (a scroll view's viewport).
class RectMask2D final : public Component {
public:
    RectMask2D() { uiRole = UiRole::Mask; }
};

} // namespace Engine
