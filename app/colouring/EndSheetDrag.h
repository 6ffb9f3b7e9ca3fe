#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Brimora::GamePlay {

// Sits on the end sheet: a drag that starts anywhere on it (a button too) moves the sheet
// with the finger, and on release it settles open or collapsed (DrawUICtrl decides which).
class EndSheetDrag final : public Engine::Component,
                           public Engine::IInitializePotentialDragHandler,
                           public Engine::IBeginDragHandler,
                           public Engine::IDragHandler,
                           public Engine::IEndDragHandler {
public:
    void OnInitializePotentialDrag(Engine::PointerEventData&) override {}
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

private:
    // Screen pixels to the sheet's own units.
    float ToSheetUnits(float pixels) const;
};

} // namespace Brimora::GamePlay
