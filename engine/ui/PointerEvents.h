#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"

namespace Engine {

struct PointerEventData {
    int pointerId = 0;
    Vec2 position;      // screen pixels
    Vec2 delta;         // since the last event
    Vec2 pressPosition; // where the press began
    double clickTime = 0;
    Ref<Node> pointerEnter;  // the node under the pointer
    Ref<Node> pointerPress;  // the node that took the press
    Ref<Node> pointerDrag;   // the node that takes the drag
    bool dragging = false;
    bool eligibleForClick = false;
    bool used = false;
    void Use() { used = true; }
};

// Components take pointer events by implementing these; the event goes to the first node,
// from the one under the pointer upwards, that has a component taking it.
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e, float delta) = 0;
};

// The first node from `start` upwards with an active, enabled component implementing H.
template <class H>
Node* FindEventHandler(Node* start) {
    for (Node* n = start; n && !n->IsSceneRoot(); n = n->Parent())
        for (const auto& c : n->Components())
            if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled())
                return n;
    return nullptr;
}

// Calls f(handler) on every active component of the node implementing H; true if any did.
template <class H, class F>
bool ExecuteEvent(Node* node, F&& f) {
    if (!node)
        return false;
    bool handled = false;
    // Indexes: a handler may add components; a destroyed node stops the delivery.
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        if (auto* h = dynamic_cast<H*>(c); h && c->IsActiveAndEnabled() && !c->IsDestroying()) {
            f(*h);
            handled = true;
        }
    }
    return handled;
}

} // namespace Engine
