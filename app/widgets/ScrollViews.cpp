#include "app/widgets/ScrollViews.h"

#include "engine/core/Node.h"

#include <cmath>

namespace Brimora::UI {

namespace {

// Every component of every ancestor taking H, nearest first.
template <class H, class F>
void ToAncestors(Engine::Node& node, F&& f) {
    for (Engine::Node* n = node.Parent(); n && !n->IsSceneRoot(); n = n->Parent())
        Engine::ExecuteEvent<H>(n, f);
}

} // namespace

void ScrollRectCustom::OnEndDrag(Engine::PointerEventData& e) {
    velocity = velocity * velocityRatio_Ver;
    Engine::ScrollRect::OnEndDrag(e);
}

void ScrollRectReEx::OnBeginDrag(Engine::PointerEventData& e) {
    ScrollRectCustom::OnBeginDrag(e);
    firstX = e.position.x;
    // A drag handed on without moves measures no distance, not the previous drag's.
    secondX = firstX;
}

void ScrollRectReEx::OnDrag(Engine::PointerEventData& e) {
    ScrollRectCustom::OnDrag(e);
    secondX = e.position.x;
}

int ScrollRectPage::TargetPage(float distance) const {
    if (distance < -Threshold)
        return curIndex - 1;
    if (distance > Threshold)
        return curIndex + 1;
    // A short pull outwards at either end still reports the page beyond it.
    if (curIndex == 0 && distance < 0)
        return -1;
    if (curIndex + 1 == pageCount && distance > 0)
        return pageCount;
    return curIndex;
}

void ScrollRectPage::OnBeginDrag(Engine::PointerEventData& e) {
    if (beginDragEvent)
        beginDragEvent();
    ScrollRectReEx::OnBeginDrag(e);
}

void ScrollRectPage::OnEndDrag(Engine::PointerEventData& e) {
    const int target = TargetPage(firstX - secondX);
    // The finger's hold always ends, or the next drag could not begin; the throw waits for
    // the owner, who usually animates the pages itself.
    const Engine::Vec2 released = velocity;
    StopMovement();
    Engine::ScrollRect::OnEndDrag(e);
    if (!endDragEvent)
        return;
    Engine::Ref<ScrollRectPage> self(this);
    endDragEvent(target, [self, released](bool handled) {
        ScrollRectPage* page = self.Get();
        if (handled || !page)
            return;
        page->velocity = released * page->velocityRatio_Ver;
    });
}

void ScrollRectNested::Start() {
    if (!srre)
        if (Engine::Node* parent = GetNode().Parent(); parent && parent->Parent())
            srre = parent->Parent()->GetComponent<ScrollRectReEx>();
    if (!pageContainer)
        pageContainer = GetNode().Find("Container");
}

void ScrollRectNested::OnInitializePotentialDrag(Engine::PointerEventData& e) {
    // Every ancestor hears of the finger: it may yet be handed the drag.
    ToAncestors<Engine::IInitializePotentialDragHandler>(GetNode(), [&](auto& h) { h.OnInitializePotentialDrag(e); });
    ScrollRectCustom::OnInitializePotentialDrag(e);
}

void ScrollRectNested::OnBeginDrag(Engine::PointerEventData& e) {
    if (fingerID != NoFinger || ParentOwnsDrag())
        return;
    StopCoroutine(decay);
    offset = 0;
    sliderDir = SliderDir::None;
    const float dx = std::abs(e.delta.x), dy = std::abs(e.delta.y);
    routeToParent = (!horizontal && dx > dy) || (!vertical && dx < dy);
    if (routeToParent)
        ToAncestors<Engine::IBeginDragHandler>(GetNode(), [&](auto& h) { h.OnBeginDrag(e); });
    else
        ScrollRectCustom::OnBeginDrag(e);
    if (srre)
        srre->SetParentEvent(routeToParent);
    fingerID = e.pointerId;
}

void ScrollRectNested::OnDrag(Engine::PointerEventData& e) {
    if (e.pointerId != fingerID)
        return;
    if (std::abs(e.delta.x) < std::abs(e.delta.y)) {
        sliderDir = e.delta.y > 0 ? SliderDir::Up : SliderDir::Down;
        offset = e.delta.y;
    }
    if (routeToParent)
        ToAncestors<Engine::IDragHandler>(GetNode(), [&](auto& h) { h.OnDrag(e); });
    else if (!ParentOwnsDrag())
        ScrollRectCustom::OnDrag(e);
}

void ScrollRectNested::OnEndDrag(Engine::PointerEventData& e) {
    if (e.pointerId != fingerID)
        return;
    decay = StartCoroutine(Decay());
    if (routeToParent) {
        ToAncestors<Engine::IEndDragHandler>(GetNode(), [&](auto& h) { h.OnEndDrag(e); });
    } else if (ParentOwnsDrag()) {
        // No throw, but the list's own hold still ends so that its next drag can begin.
        StopMovement();
        Engine::ScrollRect::OnEndDrag(e);
    } else {
        ScrollRectCustom::OnEndDrag(e);
    }
    routeToParent = false;
    if (srre)
        srre->SetParentEvent(false);
    fingerID = NoFinger;
}

Engine::Task<> ScrollRectNested::Decay() {
    while (std::abs(offset) > 0.1f) {
        offset *= 0.9f;
        co_await Engine::NextFrame{};
    }
    offset = 0;
    sliderDir = SliderDir::None;
}

} // namespace Brimora::UI
