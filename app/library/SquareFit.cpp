/*
 * Recomputes a node's centred square on waking and each frame after, writing to the rect only when
 * the side has changed.
 */
#include "app/library/SquareFit.h"

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Brimora::Album {

void SquareFit::Fit() {
    Engine::RectTransform* rect = Engine::RectTransform::Of(GetNode());
    if (!rect)
        return;
    const Engine::Vec2 parent = rect->ParentSize();
    const float side = std::max(0.0f, std::min(parent.x, parent.y) - 2 * inset);
    // fitted starts at -1, below any clamped side, so the first pass writes.
    if (side == fitted)
        return;
    fitted = side;
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = {0, 0};
    rect->sizeDelta = {side, side};
}

} // namespace Brimora::Album
