/*
 * Feeds pointer input through the event system and checks which components hear about it, in what
 * order. Boxes with known rectangles are built under one canvas, and recorders on them write their
 * events to a shared log. A simulated press, move and release runs one frame after each step,
 * since input is handled as frames pass. Buttons, masks and graphics that ignore raycasts are then
 * tested by counting clicks.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Node.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"

#include <string>
#include <vector>

using namespace Engine;

namespace {

// Implements the whole set of pointer and drag handlers, so the log shows both what arrived and
// what did not. The log pointer must be set before the first event, which Record() does.
struct Recorder : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler, IInitializePotentialDragHandler,
                  IBeginDragHandler, IDragHandler, IEndDragHandler {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnPointerDown(PointerEventData&) override { log->push_back(name + ".down"); }
    void OnPointerUp(PointerEventData&) override { log->push_back(name + ".up"); }
    void OnPointerClick(PointerEventData&) override { log->push_back(name + ".click"); }
    void OnInitializePotentialDrag(PointerEventData&) override { log->push_back(name + ".initdrag"); }
    void OnBeginDrag(PointerEventData&) override { log->push_back(name + ".begindrag"); }
    void OnDrag(PointerEventData&) override { log->push_back(name + ".drag"); }
    void OnEndDrag(PointerEventData&) override { log->push_back(name + ".enddrag"); }
};

class EventSystemTest : public TestSupport::RuntimeFixture {
protected:
    EventSystemTest() {
        Screen::Set(1080, 1920);
        EventSystem::Instance();
        canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
    }
    // Zero anchors and pivot place the box's corner at x, y from the parent's corner, so 100, 100,
    // 400, 400 covers 100 to 500 on both axes. Coordinates are relative to the parent, not the
    // screen.
    Node& Box(Node& parent, const char* name, float x, float y, float w, float h) {
        Node* n = parent.CreateChild(name);
        auto& r = n->ReplaceTransform<RectTransform>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = {x, y};
        r.sizeDelta = {w, h};
        // Gives the box a graphic, which is what a pointer can hit.
        n->AddComponent<Image>();
        return *n;
    }
    Recorder& Record(Node& n) {
        auto* r = n.AddComponent<Recorder>();
        r->log = &log;
        r->name = n.Name();
        return *r;
    }
    // Equal points make a plain tap; points far apart make a drag. Pointer 0 is used throughout.
    void Tap(Vec2 at, Vec2 releaseAt) {
        Input::Instance().PointerDown(0, at);
        Frames(1);
        Input::Instance().PointerMove(0, releaseAt);
        Frames(1);
        Input::Instance().PointerUp(0, releaseAt);
        Frames(1);
    }
    Canvas* canvas;
    std::vector<std::string> log;
};

} // namespace

TEST_F(EventSystemTest, ATapGoesToTheTopMostTargetAndBubblesUpToAHandler) {
    Node& panel = Box(canvas->GetNode(), "panel", 0, 0, 1080, 1920);
    Record(panel);
    Node& card = Box(panel, "card", 100, 100, 400, 400);
    Box(card, "label", 150, 150, 100, 100); // no handler: the event goes up to the card
    Record(card);
    // The pointer shifts by about 3 units, which stays below the drag threshold, so the click
    // still comes. The panel lies behind and has handlers as well, but hears nothing once the card
    // has taken the event.
    Tap({200, 200}, {203, 201});
    EXPECT_EQ(log, (std::vector<std::string>{"card.down", "card.initdrag", "card.up", "card.click"}));
    log.clear();
    // Beyond the card, which ends at 500, so the panel is hit.
    Tap({900, 1500}, {900, 1500});
    EXPECT_EQ(log, (std::vector<std::string>{"panel.down", "panel.initdrag", "panel.up", "panel.click"}));
}

TEST_F(EventSystemTest, MovingPastTheThresholdTurnsAPressIntoADragWithoutAClick) {
    Node& list = Box(canvas->GetNode(), "list", 0, 0, 1080, 1920);
    Record(list);
    // A shift of 100 units passes the threshold. The first drag event follows the begin event at
    // once, the release comes before the end of the drag, and no click is sent.
    Tap({500, 500}, {500, 600});
    EXPECT_EQ(log, (std::vector<std::string>{"list.down", "list.initdrag", "list.begindrag", "list.drag", "list.up",
                                             "list.enddrag"}));
}

TEST_F(EventSystemTest, ButtonsClickOnlyWhenInteractableAndNotThroughMasksOrNonTargets) {
    Node& view = Box(canvas->GetNode(), "view", 0, 0, 500, 500);
    view.AddComponent<RectMask2D>();
    Node& inside = Box(view, "inside", 0, 0, 400, 400);
    // Spans 450 to 850 while the mask ends at 500, so the tap at 700 is within the box but outside
    // the visible part.
    Node& clipped = Box(view, "clipped", 450, 450, 400, 400); // mostly outside the mask
    int clicks = 0, clippedClicks = 0;
    auto* button = inside.AddComponent<Button>();
    button->AddListener([&] { ++clicks; });
    clipped.AddComponent<Button>()->AddListener([&] { ++clippedClicks; });
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(clicks, 1);
    Tap({700, 700}, {700, 700});
    EXPECT_EQ(clippedClicks, 0) << "the part outside the mask cannot be hit";
    button->interactable = false;
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(clicks, 1);

    button->interactable = true;
    // Added to the canvas last, so it lies on top of the view and would swallow the tap if it were
    // a raycast target.
    Node& overlay = Box(canvas->GetNode(), "overlay", 0, 0, 1080, 1920);
    overlay.GetComponent<Image>()->raycastTarget = false;
    Tap({100, 100}, {100, 100});
    EXPECT_EQ(clicks, 2) << "a graphic that is not a raycast target lets the tap through";
    // Pointer 7 was never pressed, so it is over nothing.
    EXPECT_FALSE(EventSystem::Instance().IsPointerOverUI(7));
}
