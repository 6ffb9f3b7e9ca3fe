#pragma once

// Refinements of the engine's scroll view: a longer throw, paging by drag distance, and
// lists inside a pager that hand drags across their own axis to the pager. Fields are the
// ScrollRect's template properties and their own, of the same name.

#include "engine/core/Task.h"
#include "engine/ui/ScrollRect.h"

#include <functional>
#include <optional>
#include <string>

namespace Brimora::UI {

enum class SliderDir { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

// Throws a little further than the engine's scroll view.
class ScrollRectCustom : public Engine::ScrollRect {
public:
    float velocityRatio_Ver = 1.2f; // both axes, despite the name

    void OnEndDrag(Engine::PointerEventData& e) override;
};

// Remembers where a drag started and where it is now, and whether a nested list has handed
// the current drag to it.
class ScrollRectReEx : public ScrollRectCustom {
public:
    bool isParentEvent = false;
    float firstX = 0;  // screen pixels
    float secondX = 0; // screen pixels

    bool IsParentEvent() const { return isParentEvent; }
    void SetParentEvent(bool value) { isParentEvent = value; }

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
};

// A pager: the end of a drag picks the target page by the drag's distance and leaves the
// move to the owner. The target may be -1 or pageCount at the ends; the owner decides
// whether that wraps or is refused.
class ScrollRectPage : public ScrollRectReEx {
public:
    // Answer true when the owner moves the pages itself, false to let the release throw.
    using EndDrag = std::function<void(int target, std::function<void(bool)> done)>;

    float Threshold = 200; // screen pixels
    int curIndex = 0;      // kept by the owner
    int pageCount = 0;     // kept by the owner
    EndDrag endDragEvent;
    std::function<void()> beginDragEvent;

    // The page a drag of `distance` (start x minus end x, positive leftwards) ends on.
    int TargetPage(float distance) const;

    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
};

// A list inside a pager's page (the pager's ScrollRectReEx sits on its grandparent). A drag
// that runs across the list's own axis belongs to the ancestors for as long as the finger
// stays down; other fingers are ignored until it lifts.
class ScrollRectNested : public ScrollRectCustom {
public:
    static constexpr int NoFinger = -9;

    Engine::Ref<ScrollRectReEx> srre;
    Engine::Ref<Engine::Node> pageContainer; // the child named "Container"
    bool routeToParent = false;
    int fingerID = NoFinger;
    float offset = 0; // the latest vertical movement, fading out after the drag
    SliderDir sliderDir = SliderDir::None;

    bool scrollRectEvent() const { return fingerID != NoFinger; }

    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

    void Start() override;

private:
    bool ParentOwnsDrag() const { return srre && srre->IsParentEvent(); }
    Engine::Task<> Decay();
    Engine::TaskHandle decay;
};

} // namespace Brimora::UI
