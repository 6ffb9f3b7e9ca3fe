/*
 * Carries the screen point back through the inverse of the node-to-screen matrix and compares it
 * with the box there, so rotation and scale need no separate handling.
 */
#include "engine/ui/BoxCollider2D.h"

#include "engine/core/Node.h"
#include "engine/ui/Canvas.h"

#include <cmath>

namespace Engine {

bool BoxCollider2D::OverlapPoint(Vec2 screen) const {
    Affine toScreen = GetTransform().WorldMatrix();
    // Without a canvas above the node, its world coordinates are taken as screen pixels.
    if (Canvas* canvas = GetNode().GetComponentInParent<Canvas>())
        toScreen = canvas->ToScreen() * toScreen;
    Vec2 local = toScreen.Inverse().Apply({screen, 0}).XY();
    return std::abs(local.x - offset.x) <= size.x / 2 && std::abs(local.y - offset.y) <= size.y / 2;
}

} // namespace Engine
