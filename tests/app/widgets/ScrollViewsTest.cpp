/*
 * Drives scroll views, pagers, nested lists and a selector mostly through simulated fingers, and
 * checks where the content goes and what a release leaves behind. The fixture puts a canvas on a
 * half-size screen, and its helpers add a view, a content strip and the scroller under test. Input
 * goes in as a press, moves and a lift, with a frame run after each step so that it is handled
 * before the next one. Positions of the finger are in screen pixels while content positions are in
 * canvas units, so an expected movement is twice the finger's.
 */
#include "support/RuntimeFixture.h"

#include "app/widgets/MultiSelector.h"
#include "app/widgets/ScrollViews.h"
#include "engine/core/Node.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

#include <cmath>
#include <functional>
#include <optional>

using namespace Brimora::UI;
using Engine::Input;
using Engine::Node;
using Engine::RectTransform;
using Engine::Vec2;

namespace {

// A half-size screen (canvas scale 0.5): one screen pixel is two canvas units. Views are
// 1000 x 1000 units at (40, 460), i.e. screen pixels (20..520, 230..730).
class ScrollViewsTest : public TestSupport::RuntimeFixture {
protected:
    // Midpoint of a placed view: (20 + 520) / 2 = 270 and (230 + 730) / 2 = 480. The view reaches
    // 250 pixels from here to each side.
    static constexpr Vec2 ViewCentre{270, 480}; // screen pixels

    // 540 / 1080 gives the scale of 0.5 that the expected movements rely on, so the size is set
    // before the canvas is created.
    ScrollViewsTest() {
        Engine::Screen::Set(540, 960);
        Engine::EventSystem::Instance();
        canvas = ActiveScene().CreateNode("canvas");
        canvas->AddComponent<Engine::Canvas>();
    }
    // The screen size is shared by the whole process, so it goes back to 1080 x 1920 here;
    // otherwise later tests in the same run would start on the half-size screen.
    void TearDown() override {
        RuntimeFixture::TearDown();
        Engine::Screen::Set(1080, 1920);
    }

    // Both anchors and the pivot sit in the parent's lower left corner, so sizeDelta is the real
    // size and anchoredPosition is the distance from that corner.
    static Node& View(Node& parent, const std::string& name) {
        Node* view = parent.CreateChild(name);
        auto& r = view->ReplaceTransform<RectTransform>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.anchoredPosition = {0, 0};
        r.sizeDelta = {1000, 1000};
        view->AddComponent<Engine::Image>();
        return *view;
    }
    // A content pinned to the left edge (a row of pages) or to the top (a list).
    static RectTransform& Content(Node& view, bool horizontal, float length) {
        // Across the scrolling axis the anchors stretch and sizeDelta is 0, so the content is as
        // tall or wide as the view, and length counts along the axis alone. A list has its pivot
        // at the top, so a growing y moves its rows upwards.
        auto& c = view.CreateChild("content")->ReplaceTransform<RectTransform>();
        c.anchoredPosition = {0, 0};
        if (horizontal) {
            c.anchorMin = {0, 0};
            c.anchorMax = {0, 1};
            c.pivot = {0, 0.5f};
            c.sizeDelta = {length, 0};
        } else {
            c.anchorMin = {0, 1};
            c.anchorMax = {1, 1};
            c.pivot = {0, 1};
            c.sizeDelta = {0, length};
        }
        return c;
    }
    // Builds content and scroller for exactly one axis, since vertical is the opposite of
    // horizontal. The content pointer is set after the component is added, and the tests run a
    // frame before they send input.
    template <class T>
    T& Scroller(Node& view, bool horizontal, float length) {
        RectTransform& c = Content(view, horizontal, length);
        auto* s = view.AddComponent<T>();
        s->content = &c.GetNode();
        s->horizontal = horizontal;
        s->vertical = !horizontal;
        return *s;
    }
    // In canvas units the view spans 40..1040 by 460..1460; halved, that is the pixel rectangle
    // the fixture's comment gives.
    Node& PlacedView(const std::string& name) {
        Node& view = View(*canvas, name);
        RectTransform::Of(view)->anchoredPosition = {40, 460};
        return view;
    }

    // Presses, passes the drag threshold (where the drag begins), then moves `step` screen
    // pixels per frame; returns the last position.
    Vec2 Drag(Vec2 from, Vec2 step, int frames, int finger = 0) {
        Input& input = Input::Instance();
        input.PointerDown(finger, from);
        Frames(1);
        // Scales the first move to 20 pixels along the step: {0, 10} is doubled to {0, 20}, and
        // {-30, 3} shrinks to about {-19.9, 2}. The direction that decides the routing is thus
        // already that of the later moves. The step must not be zero, as its length is the
        // divisor.
        Vec2 at = from + step * (20 / step.Length());
        input.PointerMove(finger, at);
        Frames(1);
        for (int i = 0; i < frames; ++i) {
            at += step;
            input.PointerMove(finger, at);
            Frames(1);

        }
        return at;
    }
    // Callers pass the position of the last move, so the lift itself adds no movement to the drag
    // or its release speed.
    void Release(Vec2 at, int finger = 0) {
        Input::Instance().PointerUp(finger, at);
        Frames(1);
    }

    Node* canvas;
};

} // namespace

namespace {

// Sees the engine's release speed just before and after the throw's scaling.
struct ThrowProbe : ScrollRectCustom {
    Vec2 before, after;
    void OnEndDrag(Engine::PointerEventData& e) override {
        before = velocity;
        ScrollRectCustom::OnEndDrag(e);
        after = velocity;
    }
};

} // namespace

TEST_F(ScrollViewsTest, AReleasedThrowLeavesAtOnePointTwoTimesTheEnginesSpeed) {
    // The drag covers 12 x 10 pixels, or 240 canvas units, so 100000 units of content leave the
    // throw ample room before the end of the list.
    auto& list = Scroller<ThrowProbe>(PlacedView("list"), false, 100000);
    Frames(1);
    Release(Drag(ViewCentre, {0, 10}, 12));
    // Without a real release speed the next check could pass as 0 == 0 * 1.2.
    ASSERT_GT(list.before.y, 100);
    EXPECT_FLOAT_EQ(list.after.y, list.before.y * 1.2f);
    EXPECT_FALSE(list.IsDragging());
    const float start = list.ContentRect()->anchoredPosition.y;
    Frames(10);
    EXPECT_GT(list.ContentRect()->anchoredPosition.y, start + 100) << "the throw runs on";
}

// The turning distance lies between 199 and 201 pixels: page 2 stays for 199 and goes to 3 for
// 201. Pulling outwards at an end is different, as 50 pixels already report -1 from page 0 or 5
// from page 4. An owner must therefore expect targets outside 0..pageCount - 1.
TEST_F(ScrollViewsTest, APagerTurnsPastTheThresholdAndReportsTheEndsUnclamped) {
    struct Case {
        int curIndex;
        float leftwards; // screen pixels from where the drag began; negative is rightwards
        int target;
    } cases[] = {
        {2, 199, 2}, {2, 201, 3}, {2, -199, 2}, {2, -201, 1}, {2, 0, 2},
        {0, -50, -1}, {0, -201, -1}, {0, 50, 0}, {0, 201, 1},
        {4, 50, 5}, {4, 201, 5}, {4, -50, 4}, {4, -201, 3},
    };
    for (const Case& c : cases) {
        Node& view = PlacedView("pager");
        auto& pager = Scroller<ScrollRectPage>(view, true, 5000);
        pager.curIndex = c.curIndex;
        pager.pageCount = 5;
        // Empty until the event fires, so a missing report is told apart from a report of page 0
        // or -1.
        std::optional<int> target;
        int begun = 0;
        pager.beginDragEvent = [&] { ++begun; };
        pager.endDragEvent = [&](int t, std::function<void(bool)>) { target = t; };
        Frames(1);

        // Ten pixels leftwards to pass the threshold, so the drag begins there.
        const Vec2 from{400, 480};
        Input::Instance().PointerDown(0, from);
        Frames(1);
        // The distance counts from here, not from the press. For the 199 case the finger ends at x
        // = 390 - 199 = 191, which is 209 pixels from the press, and the page must still not turn.
        const Vec2 begin = from + Vec2{-10, 0};
        Input::Instance().PointerMove(0, begin);
        Frames(1);
        EXPECT_EQ(begun, 1);
        const Vec2 end = begin + Vec2{-c.leftwards, 0};
        Input::Instance().PointerMove(0, end);
        Frames(1);
        Release(end);

        ASSERT_TRUE(target) << c.curIndex << " " << c.leftwards;
        EXPECT_EQ(*target, c.target) << c.curIndex << " " << c.leftwards;
        // The next case places another pager of the same name at the same spot, so this one has to
        // be gone or two would lie under the finger.
        Engine::Object::Destroy(&view);
        Frames(1);
    }
}

// The owner answers through the callback it is handed: false lets the pager run on with its
// release speed, true stops it. Giving no answer, or having no listener at all, also ends in a
// standstill, so the throw needs an explicit false.
TEST_F(ScrollViewsTest, APagersOwnerChoosesBetweenMovingThePagesAndTheReleaseThrow) {
    struct Case {
        std::optional<bool> answer; // none: the owner never answers
        bool listening;
        bool throws;
    } cases[] = {{false, true, true}, {true, true, false}, {std::nullopt, true, false}, {std::nullopt, false, false}};
    for (const Case& c : cases) {
        Node& view = PlacedView("pager");
        auto& pager = Scroller<ScrollRectPage>(view, true, 5000);
        pager.curIndex = 2;
        pager.pageCount = 5;
        RectTransform& content = *pager.ContentRect();
        // Page 2 of 1000-unit pages. The content can travel between -4000 and 0, so from the
        // middle neither end interferes with the throw.
        content.anchoredPosition = {-2000, 0};
        std::function<void(bool)> done;
        if (c.listening)
            pager.endDragEvent = [&](int, std::function<void(bool)> d) { done = std::move(d); };
        Frames(1);

        Release(Drag(ViewCentre, {-10, 0}, 12));
        if (c.answer) {
            ASSERT_TRUE(done);
            // The answer comes after the release frame has already run. The callback must still
            // work then, and the release speed must still be available for a throw.
            done(*c.answer);
        }
        Frames(1);
        if (c.throws) {
            EXPECT_LT(pager.velocity.x, -100);
        } else {
            EXPECT_EQ(pager.velocity.x, 0);
            // A speed of 0 does not rule out some other movement, such as a pull back into place,
            // so 30 further frames must leave the content where it is.
            const float rest = content.anchoredPosition.x;
            Frames(30);
            EXPECT_EQ(content.anchoredPosition.x, rest) << "the owner moves the pages";
        }
        EXPECT_FALSE(pager.IsDragging()) << "the next drag can begin";
        Engine::Object::Destroy(&view);
        Frames(1);
    }
}

namespace {

// A horizontal pager whose first page is a vertical nested list.
struct Nested {
    // The pointers refer to components in the scene; pages and rows are the content transforms of
    // pager and list, which the tests move directly to set up a case.
    ScrollRectReEx* pager;
    RectTransform* pages;
    ScrollRectNested* list;
    RectTransform* rows;
};

} // namespace

class NestedScrollTest : public ScrollViewsTest {
protected:
    // The list is a child of the pager's content and as large as the pager's view, so a press at
    // the view's centre lands on the list, inside both scrollers.
    NestedScrollTest() {
        Node& pagerView = PlacedView("pager");
        n.pager = &Scroller<ScrollRectReEx>(pagerView, true, 3000);
        n.pages = n.pager->ContentRect();
        Node& listView = View(n.pages->GetNode(), "list");
        n.list = &Scroller<ScrollRectNested>(listView, false, 5000);
        n.rows = n.list->ContentRect();
        Frames(1);
    }
    Nested n{};
};

// The larger part of the step picks the receiver. Five moves of 30 pixels give 150 pixels or 300
// canvas units, the threshold move not counting. The 3 pixels on the other axis would add up to 30
// units and must vanish. The first case is repeated last to show that a drag kept by the list
// leaves no routing behind.
TEST_F(NestedScrollTest, ADragAcrossTheListsAxisMovesTheAncestorAndTheListKeepsTheFinger) {
    struct Case {
        Vec2 step;     // screen pixels per frame
        bool routed;
        Vec2 pages;    // pager content movement, canvas units
        Vec2 rows;     // list content movement, canvas units
    } cases[] = {
        {{-30, 3}, true, {-300, 0}, {0, 0}},
        {{3, 30}, false, {0, 0}, {0, 300}},
        {{-30, 3}, true, {-300, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        n.pages->anchoredPosition = {0, 0};
        // Rows start 1000 units down the list, so they could move either way and an unwanted shift
        // would show.
        n.rows->anchoredPosition = {0, 1000};
        Frames(1);
        const Vec2 pagesStart = n.pages->anchoredPosition, rowsStart = n.rows->anchoredPosition;
        const Vec2 at = Drag(ViewCentre, c.step, 5);
        EXPECT_EQ(n.list->routeToParent, c.routed);
        EXPECT_EQ(n.pager->IsParentEvent(), c.routed);
        EXPECT_EQ(n.list->fingerID, 0);
        EXPECT_TRUE(n.list->scrollRectEvent());
        EXPECT_EQ(n.pager->IsDragging(), c.routed);
        EXPECT_EQ(n.list->IsDragging(), !c.routed);
        EXPECT_NEAR(n.pages->anchoredPosition.x - pagesStart.x, c.pages.x, 1e-3f);
        EXPECT_NEAR(n.rows->anchoredPosition.y - rowsStart.y, c.rows.y, 1e-3f);

        Release(at);
        EXPECT_FALSE(n.list->routeToParent);
        EXPECT_FALSE(n.pager->IsParentEvent());
        EXPECT_EQ(n.list->fingerID, ScrollRectNested::NoFinger);
        EXPECT_FALSE(n.pager->IsDragging());
        EXPECT_FALSE(n.list->IsDragging());
        if (c.routed) {
            EXPECT_LT(n.pager->velocity.x, -100) << "the ancestor's release throws";
            EXPECT_GT(n.pager->firstX - n.pager->secondX, 0) << "the ancestor saw the moves";
        } else {
            EXPECT_GT(n.list->velocity.y, 100);
        }
        // Every case ends in a throw, and speed left over would shift the start positions of the
        // next one, which are read after a frame has run.
        n.pager->StopMovement();
        n.list->StopMovement();
    }
}

TEST_F(NestedScrollTest, ASecondFingerIsIgnoredUntilTheFirstLifts) {
    n.rows->anchoredPosition = {0, 1000};
    Frames(1);
    Vec2 first = Drag(ViewCentre, {0, 20}, 3);
    const float rowsAfterFirst = n.rows->anchoredPosition.y;

    // Finger 1 starts on the same list and moves sideways, which would be routed to the pager if
    // it were the first finger down.
    Vec2 second = Drag(ViewCentre + Vec2{-100, -100}, {-30, 0}, 4, 1);
    EXPECT_EQ(n.list->fingerID, 0);
    EXPECT_FALSE(n.pager->IsParentEvent());
    EXPECT_EQ(n.pages->anchoredPosition.x, 0) << "the second finger's sideways drag went nowhere";
    EXPECT_EQ(n.rows->anchoredPosition.y, rowsAfterFirst);

    // Twenty more pixels are 40 canvas units, so the first finger's drag went on undisturbed.
    first += Vec2{0, 20};
    Input::Instance().PointerMove(0, first);
    Frames(1);
    EXPECT_NEAR(n.rows->anchoredPosition.y, rowsAfterFirst + 40, 1e-3f) << "the first finger still drags";

    // Lifting the ignored finger must not clear the id of the one that is still down.
    Release(second, 1);
    EXPECT_EQ(n.list->fingerID, 0);
    Release(first);
    EXPECT_EQ(n.list->fingerID, ScrollRectNested::NoFinger);

    // Idle again: the next drag is taken.
    Release(Drag(ViewCentre, {-30, 0}, 3, 1));
    // Three moves of 30 pixels make 180 canvas units to the left, so the drag by finger 1 did
    // reach the pager this time.
    EXPECT_LT(n.pages->anchoredPosition.x, -100);
}

// The offset holds the finger's last vertical step in screen pixels, 30 rather than 60. After the
// drag it shrinks by the factor 0.9 per frame until it is cut to exactly 0, and the direction
// lasts until then.
TEST_F(NestedScrollTest, TheLastVerticalMoveFadesByATenthEachFrameAfterTheDrag) {
    struct Case {
        Vec2 step;
        SliderDir dir;
    } cases[] = {{{2, 30}, SliderDir::Up}, {{2, -30}, SliderDir::Down}, {{2, 30}, SliderDir::Up}};
    for (const Case& c : cases) {
        n.rows->anchoredPosition = {0, 2000};
        Frames(1);
        const Vec2 at = Drag(ViewCentre, c.step, 4);
        EXPECT_NEAR(n.list->offset, c.step.y, 1e-3f);
        EXPECT_EQ(n.list->sliderDir, c.dir);

        Release(at);
        // The release has run a frame of its own, so the fade has already begun here.
        float last = n.list->offset;
        EXPECT_LT(std::abs(last), std::abs(c.step.y));
        int frames = 0;
        // The limit of 120 frames ends the loop if the offset does not reach 0; the check after
        // the loop then fails.
        while (n.list->offset != 0 && frames < 120) {
            Frames(1);
            ++frames;
            // The last step jumps to 0 instead of multiplying, so it is left out of the ratio
            // check.
            if (n.list->offset != 0) {
                EXPECT_FLOAT_EQ(n.list->offset, last * 0.9f);
                EXPECT_EQ(n.list->sliderDir, c.dir);
            }
            last = n.list->offset;
        }
        // 30 * 0.9^40 is about 0.44, so more than 40 frames mean the cut comes below half a pixel.
        EXPECT_GT(frames, 40);
        EXPECT_EQ(n.list->offset, 0);
        EXPECT_EQ(n.list->sliderDir, SliderDir::None);
        n.list->StopMovement();
    }
}

namespace {

// Stands in for an owner that accepts each choice: it notes the index it was asked for, then has
// the base class apply it.
struct ThemeSelector : MultiSelector {
    std::vector<int> asked;
    void ProcessSelector(int index) override {
        asked.push_back(index);
        UpdateSelector(index);
    }
};

} // namespace

// A tapped cell passes on its own index, while UpdateSelector goes by position in childs: tapping
// the third entry asks for 12, yet UpdateSelector(1) shows the second mark. An index without an
// entry, such as 7, is still stored and clears all marks.
TEST_F(ScrollViewsTest, ATappedEntryAsksItsSelectorWhichMarksOnlyThatEntry) {
    Node& root = View(*canvas, "selector");
    auto* selector = root.AddComponent<ThemeSelector>();
    std::vector<Node*> marks;
    std::vector<Engine::Button*> buttons;
    for (int i = 0; i < 3; ++i) {
        Node& entry = View(root, "entry" + std::to_string(i));
        auto* cell = entry.AddComponent<MultiSelectorCell>();
        cell->btn = entry.AddComponent<Engine::Button>();
        cell->checkMark = entry.CreateChild("check");
        cell->index = 10 + i; // the value handed over, not the position
        marks.push_back(cell->checkMark.Get());
        buttons.push_back(cell->btn.Get());
        selector->childs.emplace_back(cell);
    }
    Frames(1);

    // The entries lie on top of each other in the parent's corner, so a pointer could not pick
    // one; the button is clicked directly.
    buttons[2]->Click();
    EXPECT_EQ(selector->asked, std::vector<int>{12});

    struct Case {
        int index;
        bool shown[3];
    } cases[] = {{1, {false, true, false}}, {0, {true, false, false}}, {1, {false, true, false}}, {7, {false, false, false}}};
    for (const Case& c : cases) {
        selector->UpdateSelector(c.index);
        EXPECT_EQ(selector->curIndex, c.index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(marks[i]->ActiveSelf(), c.shown[i]) << c.index << " " << i;
    }
}
