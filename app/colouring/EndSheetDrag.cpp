/*
 * Passes begin, move and end of a drag to the DrawUICtrl found through the node's parents, with
 * vertical movement turned into sheet units first. The events are used up even when no screen is
 * found.
 */
#include "app/colouring/EndSheetDrag.h"

#include "app/colouring/DrawUICtrl.h"
#include "engine/core/Node.h"

namespace Brimora::GamePlay {

float EndSheetDrag::ToSheetUnits(float pixels) const {
    const Engine::Node* parent = GetNode().Parent();
    const float scale = parent ? parent->GetTransform().LossyScale().y : 1;
    // A parent scale of 0.5 turns 10 pixels into 20 units; without a positive scale, pixels pass
    // unchanged.
    return scale > 0 ? pixels / scale : pixels;
}

void EndSheetDrag::OnBeginDrag(Engine::PointerEventData& e) {
    if (auto* screen = GetNode().GetComponentInParent<DrawUICtrl>())
        screen->BeginSheetDrag();
    e.Use();
}

void EndSheetDrag::OnDrag(Engine::PointerEventData& e) {
    if (auto* screen = GetNode().GetComponentInParent<DrawUICtrl>())
        screen->DragSheet(ToSheetUnits(e.delta.y));
    e.Use();
}

void EndSheetDrag::OnEndDrag(Engine::PointerEventData& e) {
    if (auto* screen = GetNode().GetComponentInParent<DrawUICtrl>())
        screen->EndSheetDrag();
    e.Use();
}

} // namespace Brimora::GamePlay
