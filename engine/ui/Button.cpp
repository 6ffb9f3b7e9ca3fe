/*
 * Turns pointer events into listener calls and keeps the target graphic's colour in step with the
 * pressed and interactable state. Awake stores the graphic's own colour once, and each tint
 * multiplies that stored colour rather than the current one, so repeated tints do not pile up.
 */
#include "engine/ui/Button.h"

#include "engine/core/Node.h"
#include "engine/ui/Graphic.h"

namespace Engine {

void Button::Awake() {
    if (!targetGraphic)
        targetGraphic = GetNode().GetComponent<Graphic>();
    if (targetGraphic) {
        baseColor = targetGraphic->color;
        baseTaken = true;
    }
    lastInteractable = interactable;
    ApplyTint();
}

void Button::LateUpdate() {
    // The flag is a public field with no setter, so a change to it is noticed by polling.
    if (lastInteractable != interactable) {
        lastInteractable = interactable;
        if (!interactable)
            pressed = false;
        ApplyTint();
    }
}

void Button::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g || !baseTaken)
        return;
    // Disabled wins over pressed. With the default disabled tint, a base alpha of 0.8 becomes 0.4.
    Color tint = !interactable ? disabledTint : (pressed ? pressedTint : Color{1, 1, 1, 1});
    g->color = {baseColor.r * tint.r, baseColor.g * tint.g, baseColor.b * tint.b, baseColor.a * tint.a};
}

void Button::OnPointerDown(PointerEventData&) {
    if (!interactable)
        return;
    pressed = true;
    ApplyTint();
}

void Button::OnPointerUp(PointerEventData&) {
    pressed = false;
    ApplyTint();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (!interactable)
        return;
    e.Use();
    Click();
}

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled())
        return;
    // A listener may destroy the button or add listeners: run a copy.
    auto run = listeners;
    for (auto& listener : run)
        listener();
}

} // namespace Engine
