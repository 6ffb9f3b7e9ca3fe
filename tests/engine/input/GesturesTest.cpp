/*
 * Drives the tap, long-press and pan/zoom components with simulated fingers and wheel steps, one
 * frame at a time. A helper hands an event to Input and runs the frame in which the components see
 * it; the callbacks then add positions to the fixture's vectors, and pan and zoom show in the
 * camera. The recognisers share the same input, so a test disables or tunes those that would
 * interfere. Camera checks mostly compare the world point under a finger or the cursor before and
 * after, which must not move.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Node.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

#include <vector>

using namespace Engine;

namespace {

class GesturesTest : public TestSupport::RuntimeFixture {
protected:
    // The view starts at orthographic size 10 on a 1080 x 1920 screen, so it is 20 world units
    // high and about 11.25 wide. The limits 2 and 40 leave room on both sides for the zoom tests
    // to run into them.
    GesturesTest() {
        Screen::Set(1080, 1920);
        Input::Instance();
        Node* board = ActiveScene().CreateNode("board");
        tap = board->AddComponent<TapGesture>();
        // The callbacks capture this and fill the fixture's vectors, so a test can check how often
        // a gesture fired as well as where.
        tap->onTap = [this](Vec2 at) { taps.push_back(at); };
        longPress = board->AddComponent<LongPressGesture>();
        longPress->onLongPressBegan = [this](Vec2 at) { longPresses.push_back(at); };

        Node* camNode = ActiveScene().CreateNode("camera");
        camera = camNode->AddComponent<Camera>();
        camera->orthographicSize = 10;
        panZoom = camNode->AddComponent<PanZoomCamera>();
        panZoom->minOrthographicSize = 2;
        panZoom->maxOrthographicSize = 40;
    }
    // Each call is one frame, as a finger event lands at the start of the next frame.
    void Down(int id, Vec2 at) { Input::Instance().PointerDown(id, at), Frames(1); }
    void Move(int id, Vec2 to) { Input::Instance().PointerMove(id, to), Frames(1); }
    void Up(int id, Vec2 at) { Input::Instance().PointerUp(id, at), Frames(1); }
    void Scroll(float steps, Vec2 at) { Input::Instance().Scroll(steps, at), Frames(1); }

    // A box of the overlay UI in screen pixels, as a button bar would be.
    void AddUiBox(float x, float y, float w, float h) {
        EventSystem::Instance();
        auto* canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
        Node* n = canvas->GetNode().CreateChild("bar");
        auto& r = n->ReplaceTransform<RectTransform>();
        // With anchors and pivot in the lower left corner, the anchored position is the box's own
        // lower left corner and sizeDelta is its full size.
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = {x, y};
        r.sizeDelta = {w, h};
        n->AddComponent<Image>();
    }

    Vec2 CameraPosition() const { return camera->GetTransform().Position().XY(); }
    // Depends on the camera's current position and size, so a test has to take the reference point
    // before it moves the view.
    Vec2 WorldAt(Vec2 screen) const { return camera->ScreenToWorldPoint(screen).XY(); }

    TapGesture* tap;
    LongPressGesture* longPress;
    Camera* camera;
    PanZoomCamera* panZoom;
    std::vector<Vec2> taps;
    std::vector<Vec2> longPresses;
};

// The loop makes the two checks one statement. Each argument is evaluated twice, so it should have
// no side effects.
#define EXPECT_VEC2_NEAR(a, b)                                                                                                   \
    do {                                                                                                                         \
        EXPECT_NEAR((a).x, (b).x, 1e-3f);                                                                                        \
        EXPECT_NEAR((a).y, (b).y, 1e-3f);                                                                                        \
    } while (0)

} // namespace

TEST_F(GesturesTest, ATapNeedsAShortPressThatStaysNearWhereItStarted) {
    struct Case {
        const char* what;
        Vec2 detour;   // the farthest the finger goes from its press
        Vec2 release;  // where it lifts, relative to the press
        int heldFrames;
        bool taps;
    };
    // The wobble of (12, -12) is about 17 pixels and passes, while 30 and 40 do not. The strayed
    // case lifts only 2 pixels from the press, so the farthest point reached counts, not the
    // release.
    const Case cases[] = {
        {"still", {0, 0}, {0, 0}, 3, true},
        {"small wobble", {12, -12}, {6, 4}, 3, true},
        {"moved too far", {0, 0}, {30, 0}, 3, false},
        {"strayed and came back", {0, 40}, {2, 0}, 3, false},
        {"held too long", {0, 0}, {0, 0}, 31, false},
    };
    longPress->SetEnabled(false); // the long hold would otherwise be refused for a second reason
    const Vec2 press{400, 800};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        taps.clear();
        Down(0, press);
        Move(0, press + c.detour);
        // The frames run by Down and the first Move are part of the hold, hence the subtraction.
        // heldFrames must be at least 2.
        Frames(c.heldFrames - 2);
        Move(0, press + c.release);
        Up(0, press + c.release);
        Frames(1);
        if (c.taps) {
            ASSERT_EQ(taps.size(), 1u);
            // A tap reports where the finger lifted, not where it was pressed.
            EXPECT_EQ(taps[0], press + c.release);
        } else {
            EXPECT_TRUE(taps.empty());
        }
    }
}

TEST_F(GesturesTest, ALongPressBeginsAtItsDurationOnceAndSwallowsTheTap) {
    tap->maximumDuration = 5; // only the long press may keep this press from tapping
    // Down itself runs the frame in which the press lands, so the waiting time is counted from the
    // end of this line.
    Down(0, {300, 300});
    Frames(29);
    EXPECT_TRUE(longPresses.empty()) << "29 frames is just short of half a second";
    Frames(2);
    ASSERT_EQ(longPresses.size(), 1u);
    EXPECT_EQ(longPresses[0], (Vec2{300, 300}));
    Frames(30);
    // Holding on for another 30 frames must not fire again: one press gives at most one long
    // press.
    EXPECT_EQ(longPresses.size(), 1u);
    Up(0, {300, 300});
    Frames(1);
    EXPECT_TRUE(taps.empty());

    // The next press of the same finger is judged afresh.
    Down(0, {300, 300});
    Up(0, {300, 300});
    EXPECT_EQ(taps.size(), 1u);
    EXPECT_EQ(longPresses.size(), 1u);
}

TEST_F(GesturesTest, ALongPressIsRefusedForAFingerThatMovedOrLiftedInTime) {
    Down(0, {300, 300});
    // The finger goes 30 pixels away and returns before the time is up. The excursion must be
    // remembered, as the position alone would look like a steady hold.
    Move(0, {300, 330});
    Move(0, {300, 300});
    Frames(40);
    EXPECT_TRUE(longPresses.empty());
    Up(0, {300, 300});

    // Lifted on the very frame the time comes up: a slow tap, neither gesture.
    Down(0, {300, 300});
    Frames(29);
    // The lift is queued without running a frame, so that it arrives together with the longer
    // frame below. That frame takes the hold from just under half a second to past it, and the
    // lift has to win.
    Input::Instance().PointerUp(0, {300, 300});
    Frames(1, 0.05);
    EXPECT_TRUE(longPresses.empty());
    EXPECT_TRUE(taps.empty());
}

TEST_F(GesturesTest, ASecondFingerTurnsThePressIntoAPinchUnlessMultiTouchIsOff) {
    panZoom->SetEnabled(false);
    Down(0, {300, 300});
    Down(1, {600, 600});
    Up(1, {600, 600});
    Up(0, {300, 300});
    // Finger 0 never moved and lifts last, on its own, yet its press stays spoiled by the second
    // finger.
    EXPECT_TRUE(taps.empty());
    Down(0, {300, 300});
    Down(1, {600, 600});
    Up(1, {600, 600});
    // Finger 0 stays down well past the long-press time after its partner has gone, which must not
    // revive the press.
    Frames(40);
    Up(0, {300, 300});
    EXPECT_TRUE(longPresses.empty());

    // With multi-touch off the second finger is ignored altogether, so finger 0 makes an ordinary
    // tap.
    Input::Instance().multiTouchEnabled = false;
    Down(0, {300, 300});
    Down(1, {600, 600});
    Up(1, {600, 600});
    Up(0, {300, 300});
    EXPECT_EQ(taps, (std::vector<Vec2>{{300, 300}}));
}

TEST_F(GesturesTest, APinchScalesTheViewByTheFingerDistanceAboutTheirMidpoint) {
    const Vec2 a{200, 600}, b{400, 600};
    // Taken before the fingers touch: this world point has to follow the midpoint from (300, 600)
    // to (350, 680).
    const Vec2 underMidpoint = WorldAt((a + b) * 0.5f);
    Down(0, a);
    Down(1, b);
    EXPECT_TRUE(panZoom->IsExecuting()) << "two fingers down hold the view even before they move";
    // Spread to twice the distance over a few frames while the pair drifts up and right.
    Move(0, {150, 620});
    Move(1, {480, 640});
    Move(0, {150, 680});
    Move(1, {550, 680});
    // The distance grows from 200 to 400 pixels, so the size halves to 5.
    EXPECT_NEAR(camera->orthographicSize, 10 * 200.0f / 400.0f, 1e-3f);
    EXPECT_VEC2_NEAR(WorldAt({350, 680}), underMidpoint);

    // Bringing the fingers together zooms out only as far as the largest size, still about
    // the midpoint.
    const Vec2 underNow = WorldAt({350, 680});
    Move(0, {340, 680});
    Move(1, {360, 680});
    // The distance shrinks from 400 to 20, which would ask for 5 * 400 / 20 = 100, and the limit
    // holds it at 40. The position must be worked out from the limited size, or the point under
    // the midpoint would slip.
    EXPECT_FLOAT_EQ(camera->orthographicSize, panZoom->maxOrthographicSize);
    EXPECT_VEC2_NEAR(WorldAt({350, 680}), underNow);
    Up(0, {340, 680});
    Up(1, {360, 680});
    Frames(2);
    EXPECT_FALSE(panZoom->IsExecuting());
}

TEST_F(GesturesTest, TheWheelZoomsAboutTheCursorWithinTheSizeLimits) {
    const Vec2 cursor{900, 1700};
    const Vec2 underCursor = WorldAt(cursor);
    Scroll(1, cursor);
    // One wheel step divides the size by 1.1, and a negative step multiplies it.
    EXPECT_NEAR(camera->orthographicSize, 10 / 1.1f, 1e-3f);
    EXPECT_VEC2_NEAR(WorldAt(cursor), underCursor);
    EXPECT_TRUE(panZoom->IsExecuting());
    Scroll(50, cursor);
    // Fifty more steps would bring the size to about 0.08, so the lower limit of 2 applies.
    EXPECT_FLOAT_EQ(camera->orthographicSize, 2);
    EXPECT_VEC2_NEAR(WorldAt(cursor), underCursor);
    Scroll(-100, cursor);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 40);
    EXPECT_VEC2_NEAR(WorldAt(cursor), underCursor);
    Frames(2);
    EXPECT_FALSE(panZoom->IsExecuting());
}

TEST_F(GesturesTest, OneFingerDragsTheViewPastTheThresholdOnlyWhenSingleFingerPanIsOn) {
    const Vec2 pressedWorld = WorldAt({500, 500});
    Down(0, {500, 500});
    // A move of (10, 5) is about 11 pixels, still inside the threshold.
    Move(0, {510, 505});
    EXPECT_EQ(CameraPosition(), (Vec2{0, 0})) << "within the threshold a press may still be a tap";
    EXPECT_FALSE(panZoom->IsExecuting());
    Move(0, {600, 700});
    // Once the threshold is passed the view catches up with the whole way from the press, so the
    // pressed world point is under the finger again without a lag.
    EXPECT_VEC2_NEAR(WorldAt({600, 700}), pressedWorld);
    Up(0, {650, 650});
    // The lift came at a new place with no move before it, so the release position must pan as
    // well.
    EXPECT_VEC2_NEAR(WorldAt({650, 650}), pressedWorld);
    EXPECT_TRUE(panZoom->IsExecuting());
    Frames(1);
    EXPECT_TRUE(panZoom->IsExecuting()) << "the frame after a gesture still counts";
    Frames(1);
    EXPECT_FALSE(panZoom->IsExecuting());
    EXPECT_TRUE(taps.empty());

    panZoom->singleFingerPan = false;
    const Vec2 before = CameraPosition();
    Down(0, {500, 500});
    Move(0, {800, 900});
    Up(0, {800, 900});
    EXPECT_EQ(CameraPosition(), before);
    EXPECT_FALSE(panZoom->IsExecuting());
}

TEST_F(GesturesTest, BoundsKeepTheViewOverTheRectangleAndCentreAViewLargerThanIt) {
    panZoom->bounds = Rect{-20, -20, 40, 40};
    // Half the height is 10 units, so half the width is 10 * 1080 / 1920 = 5.625.
    const float halfWidth = 10 * 1080.0f / 1920.0f;
    Down(0, {900, 900});
    Move(0, {100, 100}); // drags the view right and up, far past the edges
    Move(0, {-900, -900});
    Up(0, {-900, -900});
    // The rectangle reaches 20 on both axes and the view's edge may not pass it, so the centre
    // stops at 20 - 5.625 = 14.375 across and 10 up.
    EXPECT_VEC2_NEAR(CameraPosition(), (Vec2{20 - halfWidth, 20 - 10}));

    Scroll(-20, {540, 960}); // out to 40: taller and wider than the rectangle
    // At size 40 the view extends 22.5 to each side and 40 up and down. No position fits inside
    // the rectangle, so the view is centred on it.
    EXPECT_VEC2_NEAR(CameraPosition(), (Vec2{0, 0}));
}

TEST_F(GesturesTest, PointersThatBeginOverUiAreLeftToTheUi) {
    // The bar takes the bottom 300 pixels over the full width, so y = 100 is on it and y = 900 is
    // in the world.
    AddUiBox(0, 0, 1080, 300);
    Down(0, {500, 100});
    Up(0, {500, 100});
    Down(0, {500, 100});
    Move(0, {500, 900}); // dragged off the bar into the world
    Frames(40);
    Up(0, {500, 900});
    Scroll(3, {500, 100});
    // A pinch with one finger on the bar is no pinch, only a one-finger drag (off here).
    panZoom->singleFingerPan = false;
    Down(0, {500, 100});
    Down(1, {500, 1000});
    Move(0, {500, 50});
    Move(1, {500, 1500});
    Up(1, {500, 1500});
    Up(0, {500, 50});
    EXPECT_TRUE(taps.empty());
    EXPECT_TRUE(longPresses.empty());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 10);
    EXPECT_EQ(CameraPosition(), (Vec2{0, 0}));

    Scroll(3, {500, 900});
    EXPECT_LT(camera->orthographicSize, 10) << "the wheel zooms again away from the bar";
}

TEST_F(GesturesTest, WithMultiTouchOffTwoFingersNeitherZoomNorPan) {
    Input::Instance().multiTouchEnabled = false;
    // Without this, the finger that still counts would drag the view and hide what is tested here.
    panZoom->singleFingerPan = false;
    Down(0, {200, 600});
    Down(1, {400, 600});
    Move(0, {100, 600});
    Move(1, {700, 900});
    Up(0, {100, 600});
    Up(1, {700, 900});
    EXPECT_FLOAT_EQ(camera->orthographicSize, 10);
    EXPECT_EQ(CameraPosition(), (Vec2{0, 0}));
    EXPECT_FALSE(panZoom->IsExecuting());
}

TEST_F(GesturesTest, DisabledRecognisersIgnoreEverythingEvenFingersDownWhenReenabled) {
    tap->SetEnabled(false);
    panZoom->SetEnabled(false);
    Down(0, {300, 300});
    Up(0, {300, 300});
    Scroll(5, {300, 300});
    EXPECT_TRUE(taps.empty());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 10);

    // A finger that went down while the tap was off does not tap when it lifts.
    Down(0, {300, 300});
    // The component is switched on while the finger is already down. It has not seen the press
    // begin, so it has no start to judge the lift by.
    tap->SetEnabled(true);
    Frames(1);
    Up(0, {300, 300});
    EXPECT_TRUE(taps.empty());
}
