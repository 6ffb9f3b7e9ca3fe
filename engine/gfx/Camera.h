#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace Engine {

// An orthographic 2D camera looking down -z. The view is centred on the node's position and
// is orthographicSize world units from its centre to its top edge.
class Camera final : public Component {
public:
    float orthographicSize = 5;
    Color backgroundColor{0.97f, 0.96f, 0.94f, 1};
    int depth = 0;
    bool clearBackground = true;

    // Screen pixels (origin bottom-left) of a world point, and back.
    Vec2 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec2 screen) const;
    // World units per screen pixel.
    float UnitsPerPixel() const;

    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<Camera*>& Enabled();
};

// Declares Camera with the component types.
void RegisterGfxComponents();

} // namespace Engine
