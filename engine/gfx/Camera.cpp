/*
 * Keeps the list of enabled cameras and converts between world units and screen pixels. Both
 * conversions go through UnitsPerPixel and the node's position, so they undo each other in x and
 * y.
 */
#include "engine/gfx/Camera.h"

#include "engine/core/ComponentTypes.h"
#include "engine/core/Node.h"
#include "engine/gfx/Screen.h"

#include <algorithm>

namespace Engine {

namespace {
std::vector<Camera*>& EnabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

const std::vector<Camera*>& Camera::Enabled() { return EnabledCameras(); }
void Camera::OnEnable() { EnabledCameras().push_back(this); }
void Camera::OnDisable() { std::erase(EnabledCameras(), this); }

// With orthographicSize 5 and a screen 1000 pixels high, this is 10 / 1000 = 0.01. A screen
// without height gives 1, which keeps the division in WorldToScreenPoint finite.
float Camera::UnitsPerPixel() const { return Screen::Height() > 0 ? 2 * orthographicSize / float(Screen::Height()) : 1; }

Vec2 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 centre = GetNode().GetTransform().Position();
    float scale = 1 / UnitsPerPixel();
    return {(world.x - centre.x) * scale + Screen::Width() / 2.0f, (world.y - centre.y) * scale + Screen::Height() / 2.0f};
}

// The node's rotation plays no part, and the result lies at z = 0.
Vec3 Camera::ScreenToWorldPoint(Vec2 screen) const {
    Vec3 centre = GetNode().GetTransform().Position();
    float units = UnitsPerPixel();
    return {(screen.x - Screen::Width() / 2.0f) * units + centre.x, (screen.y - Screen::Height() / 2.0f) * units + centre.y, 0};
}

void RegisterGfxComponents() {
    ComponentTypes::Instance()
        .Declare<Camera>("Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("clearBackground", &Camera::clearBackground);
}

} // namespace Engine
