#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

#include <functional>
#include <vector>

namespace Engine {

class Graphic;

// A clickable control: runs its listeners on a click (press and release over it without a
// drag) while interactable, and tints its target graphic while pressed or disabled.
class Button final : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic; // tinted; the graphic on the same node when not set
    Color pressedTint{0.85f, 0.85f, 0.85f, 1};
    Color disabledTint{1, 1, 1, 0.5f};

    void AddListener(std::function<void()> listener) { listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners.clear(); }
    // As a click would, for code and tests.
    void Click();

    void Awake() override;
    void LateUpdate() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

private:
    void ApplyTint();
    std::vector<std::function<void()>> listeners;
    bool pressed = false;
    Color baseColor{1, 1, 1, 1};
    bool baseTaken = false;
    bool lastInteractable = true;
};

} // namespace Engine
