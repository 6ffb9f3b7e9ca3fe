#pragma once

#include "engine/core/Runtime.h"
#include "engine/ui/PointerEvents.h"

#include <map>

namespace Engine {

class Graphic;

// Routes the pointers of Input to the top-most UI graphic under them: press, click,
// initialise-potential-drag, begin drag, drag, end drag and scroll, Unity-style.
class EventSystem final : public Subsystem {
public:
    static EventSystem& Instance();

    // Distance in screen pixels a press must travel before it becomes a drag.
    float dragThreshold = 10;

    // The top-most raycast-target graphic of an overlay canvas at a screen point, if any.
    Node* RaycastTop(Vec2 screen) const;
    // Whether the pointer with this id is over a UI graphic (world gestures skip those).
    bool IsPointerOverUI(int pointerId) const;

    void EarlyUpdate() override;

private:
    void Press(PointerEventData& e);
    void Move(PointerEventData& e);
    void Release(PointerEventData& e);
    std::map<int, PointerEventData> pointers;
};

} // namespace Engine
