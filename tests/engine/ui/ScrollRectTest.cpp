/*
 * Plays finger drags, throws, wheel steps and direct calls against a scroll view and checks how
 * its content moves. MakeList builds a viewport with content pinned to its top or left edge; Drag
 * and Release feed pointer input and run frames, and the tests read the content's anchored
 * position and the list's velocity. Scrolling down raises the content's y and scrolling right
 * lowers its x, over a range of the content's length less the viewport's 1000. Input is in screen
 * pixels and positions are in canvas units, two to a pixel.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Node.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <memory>

using namespace Engine;

namespace {

enum class Axis { Vertical, Horizontal };

// A throw a little further, as an app's scroll view would refine the base.
struct ThrowFurther : ScrollRect {
    void OnEndDrag(PointerEventData& e) override {
        // The scaling has to come before the base call, so that the base ends the drag with the
        // raised velocity.
        velocity = velocity * 1.2f;
        ScrollRect::OnEndDrag(e);
    }
};

// A half-size screen (canvas scale 0.5): one screen pixel is two canvas units. The viewport
// is 1000 x 1000 units at (40, 460), i.e. screen pixels (20..520, 230..730).
class ScrollRectTest : public TestSupport::RuntimeFixture {
protected:
    static constexpr Vec2 ViewCentre{270, 480}; // screen pixels

    ScrollRectTest() {
        Screen::Set(540, 960);
        EventSystem::Instance();
        canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
    }
    void TearDown() override {
        RuntimeFixture::TearDown();
        // The screen size outlives the fixture, so it is put back for tests that run later.
        Screen::Set(1080, 1920);
    }

    template <class T = ScrollRect>
    T& MakeList(Axis axis, float length, ScrollRect::MovementType movement = ScrollRect::MovementType::Elastic) {
        Node* view = canvas->GetNode().CreateChild("view");
        auto& vr = view->ReplaceTransform<RectTransform>();
        vr.anchorMin = vr.anchorMax = vr.pivot = {0, 0};
        vr.anchoredPosition = {40, 460};
        vr.sizeDelta = {1000, 1000};
        view->AddComponent<Image>();
        Node* c = view->CreateChild("content");
        // content follows the newest list; a test that still needs an earlier one has to keep its
        // own pointer.
        content = &c->ReplaceTransform<RectTransform>();
        content->anchoredPosition = {0, 0};
        // Pinned to the top (vertical) or left (horizontal) edge, as lists are.
        if (axis == Axis::Vertical) {
            content->anchorMin = {0, 1};
            content->anchorMax = {1, 1};
            // With the pivot on the pinned edge, anchoredPosition 0 is the start of the list.
            // Across the axis sizeDelta is 0, so the anchors stretch the content to the viewport's
            // width.
            content->pivot = {0, 1};
            content->sizeDelta = {0, length};
        } else {
            content->anchorMin = {0, 0};
            content->anchorMax = {0, 1};
            content->pivot = {0, 0.5f};
            content->sizeDelta = {length, 0};
        }
        auto* scroll = view->AddComponent<T>();
        scroll->content = c;
        scroll->horizontal = axis == Axis::Horizontal;
        scroll->vertical = axis == Axis::Vertical;
        scroll->movementType = movement;
        Frames(1);
        return *scroll;
    }

    // Presses, passes the drag threshold, then moves `step` screen pixels per frame.
    Vec2 Drag(Vec2 from, Vec2 step, int frames, int holdFrames = 0) {
        Input& input = Input::Instance();
        input.PointerDown(0, from);
        Frames(1);
        // Moves 20 pixels along the step, which starts the drag but does not move the content:
        // five steps of 30 pixels later give 300 units with nothing added. step must not be zero,
        // since its length is the divisor.
        Vec2 threshold = step * (20 / step.Length());
        Vec2 at = from + threshold;
        input.PointerMove(0, at);
        Frames(1);
        for (int i = 0; i < frames; ++i) {
            at += step;
            input.PointerMove(0, at);
            Frames(1);
        }
        Frames(holdFrames);
        // The end point goes to Release, so the finger lifts where it last was and adds no
        // movement.
        return at;
    }
    void Release(Vec2 at) {
        Input::Instance().PointerUp(0, at);
        Frames(1);
    }
    float Along(Axis axis) const { return axis == Axis::Vertical ? content->anchoredPosition.y : content->anchoredPosition.x; }

    Canvas* canvas;
    RectTransform* content = nullptr;
};

} // namespace

TEST_F(ScrollRectTest, ADragMovesTheContentByTheFingersDistanceInCanvasUnitsOnItsOwnAxis) {
    struct Case {
        Axis axis;
        Vec2 step;     // screen pixels per frame, with a share across the list's axis
        Vec2 expected; // content movement in canvas units after five steps
    } cases[] = {
        {Axis::Vertical, {6, 30}, {0, 300}},
        {Axis::Horizontal, {-30, 6}, {-300, 0}},
    };
    for (const Case& c : cases) {
        ScrollRect& list = MakeList(c.axis, 5000);
        // Five steps of (6, 30) are 30 by 150 pixels, or 60 by 300 units; the 60 across the list's
        // axis must be dropped.
        Vec2 at = Drag(ViewCentre, c.step, 5);
        EXPECT_NEAR(content->anchoredPosition.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(content->anchoredPosition.y, c.expected.y, 1e-3f);
        EXPECT_TRUE(list.IsDragging());
        Release(at);
        EXPECT_FALSE(list.IsDragging());
        // The old list goes before the next is built in the same place, where both could lie under
        // the finger.
        Object::Destroy(&list.GetNode());
        Frames(1);
    }
}

TEST_F(ScrollRectTest, AReleasedThrowKeepsTheFingersSpeedAndSlowsDownByTheDecelerationRate) {
    ScrollRect& list = MakeList(Axis::Vertical, 100000);
    const float fingerSpeed = 10 * 2 * 60; // 10 px per frame, two units per pixel
    Release(Drag(ViewCentre, {0, 10}, 12));
    const float released = list.velocity.y;
    // The velocity may lag behind the finger's 1200 units a second after twelve steps, but must
    // stay between 720 and 1200.
    EXPECT_GT(released, 0.6f * fingerSpeed);
    EXPECT_LT(released, 1.0f * fingerSpeed);

    const float start = content->anchoredPosition.y;
    float lastPos = start, lastSpeed = released;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        EXPECT_GT(content->anchoredPosition.y, lastPos);
        EXPECT_LT(list.velocity.y, lastSpeed);
        lastPos = content->anchoredPosition.y;
        lastSpeed = list.velocity.y;
    }
    EXPECT_NEAR(list.velocity.y / released, 0.135f, 0.005f) << "a second of free movement keeps the rate's share";
    // Decay by a constant share only approaches zero, so the exact 0 checked next needs a cut-off
    // at some low speed.
    Frames(600);
    EXPECT_EQ(list.velocity.y, 0);
    // The free run covers v / ln(1 / rate) in all.
    EXPECT_NEAR(content->anchoredPosition.y - start, released / std::log(1 / 0.135f), 0.02f * released);
    EXPECT_EQ(content->anchoredPosition.x, 0);
}

TEST_F(ScrollRectTest, AFingerThatRestsBeforeLettingGoOrLandsOnAMovingListStopsIt) {
    ScrollRect& list = MakeList(Axis::Vertical, 100000);
    Release(Drag(ViewCentre, {0, 10}, 12, 30));
    float rested = content->anchoredPosition.y;
    Frames(120);
    // ln(1 / 0.135) is about 2, so a drift of 10 units means a release speed of about 20 units a
    // second, against 1200 during the drag.
    EXPECT_LT(content->anchoredPosition.y - rested, 10) << "half a second still leaves no throw";

    Vec2 at = Drag(ViewCentre, {0, 10}, 12);
    Release(at);
    Frames(5);
    ASSERT_GT(list.velocity.y, 100);
    // A press without any movement must be enough to catch the list and hold it exactly in place.
    Input::Instance().PointerDown(0, ViewCentre);
    Frames(1);
    float held = content->anchoredPosition.y;
    Frames(30);
    EXPECT_EQ(content->anchoredPosition.y, held);
    Input::Instance().PointerUp(0, ViewCentre);
    Frames(1);

    Release(Drag(ViewCentre, {0, 10}, 12));
    list.StopMovement();
    float stopped = content->anchoredPosition.y;
    Frames(30);
    EXPECT_EQ(content->anchoredPosition.y, stopped);
}

TEST_F(ScrollRectTest, ElasticContentPulledPastItsEdgeFollowsLessThanTheFingerAndSpringsBackInTime) {
    struct Case {
        float elasticity;
        float stillOutAt;  // seconds after release, well away from the edge
        float settledBy;   // seconds after release, at the edge
    } cases[] = {{0.1f, 0.05f, 0.6f}, {0.3f, 0.3f, 1.8f}};
    for (const Case& c : cases) {
        ScrollRect& list = MakeList(Axis::Vertical, 5000);
        list.elasticity = c.elasticity;
        Vec2 at = Drag(ViewCentre, {0, -40}, 10, 30); // 400 px = 800 units down, past the top
        // Content pulled down past the top has a negative y, so the sign is turned to get the
        // distance.
        float pulled = -content->anchoredPosition.y;
        EXPECT_GT(pulled, 100);
        EXPECT_LT(pulled, 400) << "a rubber band, not the finger";
        Release(at);
        int frames = 0;
        // The return is bounded from both sides. At frame 3 for elasticity 0.1, or 18 for 0.3,
        // more than a tenth of the pull must remain; after 36 or 108 frames the content must be at
        // the edge. A larger elasticity gives a slower return.
        for (; frames < int(c.settledBy * 60); ++frames) {
            if (frames == int(c.stillOutAt * 60)) {
                EXPECT_GT(-content->anchoredPosition.y, 0.1f * pulled) << c.elasticity;
            }
            EXPECT_LE(content->anchoredPosition.y, 0.01f) << "no bounce past the edge";
            Frames(1);
        }
        EXPECT_NEAR(content->anchoredPosition.y, 0, 0.5f) << c.elasticity;
        Frames(30);
        float rest = content->anchoredPosition.y;
        EXPECT_NEAR(rest, 0, 1e-3f);
        EXPECT_EQ(list.velocity.y, 0);
        Frames(30);
        EXPECT_EQ(content->anchoredPosition.y, rest) << "at rest, not creeping";
        Object::Destroy(&list.GetNode());
        Frames(1);
    }
}

TEST_F(ScrollRectTest, AThrowPastTheEndOvershootsOnlyWhenElastic) {
    for (auto movement : {ScrollRect::MovementType::Elastic, ScrollRect::MovementType::Clamped}) {
        ScrollRect& list = MakeList(Axis::Vertical, 3000, movement); // scrolls from 0 to 2000
        Vec2 at = Drag(ViewCentre, {0, -40}, 5);
        if (movement == ScrollRect::MovementType::Clamped) {
            EXPECT_EQ(content->anchoredPosition.y, 0) << "pulled past the top";
        }
        Release(at);
        // A second lets the elastic list spring back, so that both kinds start the throw from the
        // top.
        Frames(60);
        float furthest = 0;
        // Twelve steps of 40 pixels move 960 units, short of the end at 2000, so the throw has to
        // cover the rest.
        Release(Drag(ViewCentre, {0, 40}, 12));
        for (int i = 0; i < 180; ++i) {
            // Both kinds end at 2000, so the peak tells them apart: clamped content stops there
            // exactly, elastic content goes more than 10 units past it first.
            furthest = std::max(furthest, content->anchoredPosition.y);
            Frames(1);
        }
        if (movement == ScrollRect::MovementType::Clamped)
            EXPECT_EQ(furthest, 2000);
        else
            EXPECT_GT(furthest, 2010);
        EXPECT_NEAR(content->anchoredPosition.y, 2000, 0.01f);
        EXPECT_EQ(list.velocity.y, 0);
        Object::Destroy(&list.GetNode());
        Frames(1);
    }
}

TEST_F(ScrollRectTest, NormalisedPositionsRunFromTheLeftAndBottomEndsToTheRightAndTopEnds) {
    // The range is 5000 - 1000 = 4000. Vertical positions count from the bottom, so 0.25 lies 0.75
    // * 4000 = 3000 from the top; horizontal ones count from the left, so 0.25 is an x of -1000.
    struct Case {
        Axis axis;
        float normalised;
        float expected; // the content's anchored position on the axis
    } cases[] = {
        {Axis::Vertical, 1, 0},       {Axis::Vertical, 0, 4000},       {Axis::Vertical, 0.25f, 3000},
        {Axis::Horizontal, 0, 0},     {Axis::Horizontal, 1, -4000},    {Axis::Horizontal, 0.25f, -1000},
    };
    for (const Case& c : cases) {
        ScrollRect& list = MakeList(c.axis, 5000);
        Vec2 heard{-1, -1};
        list.AddValueChangedListener([&](Vec2 v) { heard = v; });
        if (c.axis == Axis::Vertical)
            list.SetVerticalNormalizedPosition(c.normalised);
        else
            list.SetHorizontalNormalizedPosition(c.normalised);
        EXPECT_NEAR(Along(c.axis), c.expected, 1e-2f);
        float read = c.axis == Axis::Vertical ? list.VerticalNormalizedPosition() : list.HorizontalNormalizedPosition();
        EXPECT_NEAR(read, c.normalised, 1e-5f);
        Frames(1);
        // Nothing is heard when the list already rested there.
        const bool moved = c.axis == Axis::Vertical ? c.normalised != 1 : c.normalised != 0;
        EXPECT_NEAR(c.axis == Axis::Vertical ? heard.y : heard.x, moved ? c.normalised : -1, 1e-5f);
        // The listener refers to the local heard, so the list has to be gone before the loop body
        // ends.
        Object::Destroy(&list.GetNode());
        Frames(1);
    }
}

TEST_F(ScrollRectTest, TheWheelStepsTowardsTheStartOrTheEndAndStopsAtTheEdges) {
    ScrollRect& list = MakeList(Axis::Vertical, 3000);
    list.scrollSensitivity = 150;
    // One wheel unit moves the list by scrollSensitivity, and negative values go towards the end:
    // 2 * 150 = 300.
    Input::Instance().Scroll(-2, ViewCentre);
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition.y, 300, 1e-3f);
    // Five units back would be 750, but the list stops at 0 although it is elastic. In the same
    // way -100 ends at 2000, not 15000.
    Input::Instance().Scroll(5, ViewCentre);
    Frames(1);
    EXPECT_EQ(content->anchoredPosition.y, 0);
    Input::Instance().Scroll(-100, ViewCentre);
    Frames(10);
    EXPECT_EQ(content->anchoredPosition.y, 2000);
}

TEST_F(ScrollRectTest, ASubclassScalingTheVelocityBeforeTheBaseEndOfDragThrowsFurther) {
    float travelled[2];
    for (int i = 0; i < 2; ++i) {
        ScrollRect& list = i == 0 ? MakeList(Axis::Vertical, 100000) : MakeList<ThrowFurther>(Axis::Vertical, 100000);
        // Both lists get the same drag, and the content is too long for either to reach its end.
        // Travel is then proportional to the release speed, and the ratio comes out as the factor
        // 1.2.
        Vec2 at = Drag(ViewCentre, {0, 10}, 12);
        float before = content->anchoredPosition.y;
        Release(at);
        Frames(600);
        travelled[i] = content->anchoredPosition.y - before;
        Object::Destroy(&list.GetNode());
        Frames(1);
    }
    EXPECT_NEAR(travelled[1] / travelled[0], 1.2f, 0.01f);
}

TEST_F(ScrollRectTest, ACopiedScrollViewDragsItsOwnContent) {
    ScrollRect& original = MakeList(Axis::Vertical, 5000);
    original.elasticity = 0.25f;
    RectTransform* originalContent = content;
    // An inactive original cannot take the drag meant for the copy, which is switched on
    // separately below.
    original.GetNode().SetActive(false);
    Node* copy = canvas->GetNode().AddChild(original.GetNode().Clone());
    copy->SetActive(true);
    Frames(1);
    auto* scroll = copy->GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->elasticity, 0.25f);
    ASSERT_NE(scroll->content.Get(), nullptr);
    // The copied reference must lead to the copy's own child, not back to the original's content.
    EXPECT_EQ(scroll->content->Parent(), copy);
    Release(Drag(ViewCentre, {0, 30}, 5));
    // Five steps of 30 pixels make 300 units and the throw adds to that. The fixture's content
    // still points at the original, so the copy's rectangle comes from its scroll view.
    EXPECT_GT(scroll->ContentRect()->anchoredPosition.y, 300);
    EXPECT_EQ(originalContent->anchoredPosition.y, 0);
}
