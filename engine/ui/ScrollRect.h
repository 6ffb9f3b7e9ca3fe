#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// A scroll view: a drag moves the content child inside the viewport; on release the content
// keeps the drag's speed and slows down, and content dragged or thrown past the edges
// springs back. All positions and velocities are in the viewport's local space (canvas
// units), which assumes the content is a direct child of the viewport.
//
// Subclasses refine the drag by overriding the handlers and calling the base ones; the
// release velocity is already in `velocity` when OnEndDrag runs, so a subclass may scale it
// before handing the event on.
class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<Node> content;  // the moving child (a RectTransform node)
    Ref<Node> viewport; // the node itself when empty
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds the content takes to spring back (roughly: the smooth-damp's time constant).
    float elasticity = 0.1f;
    bool inertia = true;
    // The share of the speed left after one second of free movement.
    float decelerationRate = 0.135f;
    // Canvas units per mouse-wheel notch.
    float scrollSensitivity = 100;
    // Units per second, written by drags and read by the free movement; writable.
    Vec2 velocity;

    // 0 shows the left or bottom end, 1 the right or top end (so 1 is the top of a vertical
    // list); a content no larger than the viewport reads 0 or 1 by its side. Setting one
    // stops the movement on that axis.
    Vec2 NormalizedPosition() const { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vec2 value);
    float HorizontalNormalizedPosition() const { return NormalizedOn(0); }
    float VerticalNormalizedPosition() const { return NormalizedOn(1); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedOn(0, value); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedOn(1, value); }

    // Paths below this node, bound when it wakes while content or viewport is still empty
    // (how a template names them).
    void SetContentPath(std::string path) { contentPath = std::move(path); }
    void SetViewportPath(std::string path) { viewportPath = std::move(path); }
    // The bound widget's path when there is one, so a copy binds its own.
    std::string ContentPath() const;
    std::string ViewportPath() const;

    void StopMovement() { velocity = {}; }
    bool IsDragging() const { return dragging; }

    // Moves the content. During a drag the finger keeps its hold: the drag continues from
    // the new place instead of snapping back.
    void SetContentAnchoredPosition(Vec2 position);

    // Called with the normalised position after the content, its size or the viewport
    // changed (once per frame at most, from LateUpdate). Returns an id for removing it.
    int AddValueChangedListener(std::function<void(Vec2)> listener);
    void RemoveValueChangedListener(int id);

    RectTransform* ContentRect() const;
    RectTransform* ViewRect() const;
    // A screen point in the viewport's local space, through the canvas's screen mapping.
    Vec2 ScreenToViewport(Vec2 screen) const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e, float delta) override;

    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;

protected:
    // The content's and the viewport's extent in the viewport's space. A content smaller
    // than the viewport counts as viewport-sized, grown about its pivot, so a short list
    // rests against its pivot's side.
    struct Bounds {
        Vec2 viewMin, viewMax;
        Vec2 contentMin, contentMax;
        bool operator==(const Bounds&) const = default;
    };
    Bounds ComputeBounds() const;
    // What to add to the content's position, after moving it by delta, to bring it back
    // inside the viewport on the scrolling axes.
    Vec2 OffsetIntoBounds(const Bounds& b, Vec2 delta) const;
    bool Scrolls(int axis) const { return axis == 0 ? horizontal : vertical; }

private:
    float NormalizedOn(int axis) const;
    void SetNormalizedOn(int axis, float value);
    void NotifyIfChanged();

    bool dragging = false;
    int dragPointerId = 0;
    Vec2 pointerStart;
    Vec2 contentStart;

    Vec2 lastPosition;
    Bounds lastBounds{};
    bool notified = false;

    struct Listener {
        int id;
        std::function<void(Vec2)> call;
    };
    std::vector<Listener> listeners;
    int nextListenerId = 1;

    // Paths below the node, so a copy binds its own content and viewport when it wakes.
    std::string contentPath, viewportPath;
};

} // namespace Engine
