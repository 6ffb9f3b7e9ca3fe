/*
 * Turns the touches reported by Input into UI events. For each touch EarlyUpdate refreshes a
 * stored pointer record, finds the graphic under it where the phase calls for that, and passes the
 * record to Press, Move or Release. The record carries the press target, the drag target and the
 * click eligibility from one frame to the next, so those three steps depend on what the earlier
 * ones left in it.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRenderSystem.h"

namespace Engine {

EventSystem& EventSystem::Instance() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<EventSystem>())
        return *existing;
    // Input is read first in every frame. Its hit test looks the system up at each call, so
    // it never outlives what it asks.
    Input::Instance().SetUiHitTest({[](int fingerId) {
                                        auto* events = Runtime::Get().GetSystem<EventSystem>();
                                        return events && events->IsPointerOverUI(fingerId);
                                    },
                                    [](Vec2 screen) {
                                        auto* events = Runtime::Get().GetSystem<EventSystem>();
                                        return events && events->RaycastTop(screen);
                                    }});
    return rt.AddSystem(std::make_unique<EventSystem>());
}

Node* EventSystem::RaycastTop(Vec2 screen) const {
    Node* top = nullptr;
    UiRenderSystem::Instance().ForEachGraphic([&](Graphic& g, const Affine& toScreen, const ScissorRect* clip) {
        if (!g.raycastTarget)
            return;
        // The far edges are excluded: a clip at x 0 with width 100 takes 0 but not 100, so two
        // clips sharing an edge never both accept a point on it.
        if (clip && !(screen.x >= clip->x && screen.y >= clip->y && screen.x < clip->x + clip->width && screen.y < clip->y + clip->height))
            return;
        if (g.Raycast(screen, toScreen))
            top = &g.GetNode(); // drawing order: the last hit is on top
    }, true);
    return top;
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
    // Answers from the hit stored by the last EarlyUpdate, without a new raycast; an unknown id
    // counts as not over the UI.
    auto it = pointers.find(pointerId);
    return it != pointers.end() && it->second.pointerEnter;
}

void EventSystem::Press(PointerEventData& e) {
    e.pressPosition = e.position;
    e.delta = {};
    e.dragging = false;
    e.used = false;
    e.eligibleForClick = true;
    Node* hit = e.pointerEnter.Get();
    Node* pressTarget = FindEventHandler<IPointerDownHandler>(hit);
    if (pressTarget)
        ExecuteEvent<IPointerDownHandler>(pressTarget, [&](auto& h) { h.OnPointerDown(e); });
    // A node that takes clicks but not presses still gets the click.
    if (!pressTarget)
        pressTarget = FindEventHandler<IPointerClickHandler>(hit);
    e.pointerPress = pressTarget;
    e.clickTime = Time::UnscaledNow();
    // The drag target is looked up on its own and may differ from the press target. Move uses that
    // difference to decide whether the press must be let go.
    e.pointerDrag = FindEventHandler<IDragHandler>(hit);
    if (e.pointerDrag)
        ExecuteEvent<IInitializePotentialDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnInitializePotentialDrag(e); });
}

void EventSystem::Move(PointerEventData& e) {
    if (!e.pointerDrag)
        return;
    if (!e.dragging) {
        // The distance is measured from the press, not from the last position. With a threshold of
        // 10, an offset of (6, 8) starts the drag and (6, 7) does not.
        if ((e.position - e.pressPosition).Length() < dragThreshold)
            return;
        e.dragging = true;
        ExecuteEvent<IBeginDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnBeginDrag(e); });
        // A drag that starts moves the press away from a click.
        if (e.pointerPress && e.pointerPress != e.pointerDrag)
            ExecuteEvent<IPointerUpHandler>(e.pointerPress.Get(), [&](auto& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        // A node that takes both press and drag stays the press target, so that Release still
        // sends its pointer-up. A different press target has just had its pointer-up and must not
        // get a second one.
        if (e.pointerPress != e.pointerDrag)
            e.pointerPress.Reset();
    }
    // The move that crosses the threshold sends both begin-drag and drag. The target is tested
    // again because the begin handler may have destroyed it.
    if (e.pointerDrag)
        ExecuteEvent<IDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnDrag(e); });
}

void EventSystem::Release(PointerEventData& e) {
    if (e.pointerPress)
        ExecuteEvent<IPointerUpHandler>(e.pointerPress.Get(), [&](auto& h) { h.OnPointerUp(e); });
    Node* clickTarget = FindEventHandler<IPointerClickHandler>(e.pointerEnter.Get());
    // The release must resolve to the same node as the press, so a finger that slides off a button
    // before lifting does not click it.
    if (e.eligibleForClick && e.pointerPress && clickTarget == e.pointerPress.Get())
        ExecuteEvent<IPointerClickHandler>(clickTarget, [&](auto& h) { h.OnPointerClick(e); });
    if (e.dragging && e.pointerDrag)
        ExecuteEvent<IEndDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnEndDrag(e); });
    e.pointerPress.Reset();
    e.pointerDrag.Reset();
    e.dragging = false;
    e.eligibleForClick = false;
}

void EventSystem::EarlyUpdate() {
    Input& input = Input::Instance();
    for (const Touch& t : input.Touches()) {
        PointerEventData& e = pointers[t.fingerId];
        e.pointerId = t.fingerId;
        // A new finger has no earlier position to compare with; Press resets this delta to zero.
        e.delta = t.position - e.position;
        e.position = t.position;
        // A resting finger keeps its last hit, so a graphic that appears under it goes unnoticed
        // until the finger moves or lifts.
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Moved)
            e.pointerEnter = RaycastTop(t.position);
        switch (t.phase) {
        case TouchPhase::Began: Press(e); break;
        case TouchPhase::Moved: Move(e); break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled: Release(e); break;
        case TouchPhase::Stationary: break;
        }
    }
    if (input.ScrollDelta() != 0) {
        // Scrolling uses a temporary record, so it leaves the stored presses and drags alone.
        PointerEventData e;
        e.position = input.ScrollPosition();
        if (Node* target = FindEventHandler<IScrollHandler>(RaycastTop(e.position)))
            ExecuteEvent<IScrollHandler>(target, [&](auto& h) { h.OnScroll(e, input.ScrollDelta()); });
    }
    std::erase_if(pointers, [&](const auto& p) { return !input.GetTouch(p.first); });
}

} // namespace Engine
