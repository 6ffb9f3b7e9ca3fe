/*
 * Supplies what graphics share: a hit test that brings the screen point into the node's own space,
 * edges included, and the conversion of float colours to bytes.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace Engine {

RectTransform* Graphic::Rect() const { return RectTransform::Of(GetNode()); }

bool Graphic::Raycast(Vec2 screenPoint, const Affine& toScreen) const {
    RectTransform* rect = Rect();
    if (!rect)
        return false;
    Vec3 local = toScreen.Inverse().Apply({screenPoint, 0});
    Engine::Rect r = rect->GetRect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Color32 Graphic::ToColor32(Color c) {
    // Clamping comes first so that out-of-range values cannot wrap in the byte: 1.2 gives 255, and
    // 0.5 rounds to 128.
    auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

} // namespace Engine
