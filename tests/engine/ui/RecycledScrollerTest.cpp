/*
 * Drives a list that shows many rows through a few pooled cells, and checks which rows have cells,
 * where they lie and when cells are reused. The fixture builds a canvas and an inactive cell
 * template; MakeList adds a viewport with the scroller and a Source. The scroller asks the Source
 * for a row's cell, and the Source gets one back from the scroller and notes the row in it. Clones
 * of the template share one counter with the fixture, which tells a reused cell from a new one.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/ComponentTypes.h"
#include "engine/core/Node.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"

#include <memory>
#include <vector>

using namespace Engine;

namespace {

using Axis = RecycledScroller::Axis;
using Spacing = RecycledScroller::JumpSpacing;

// Counts its clones through a pointer that a clone passes on, so clones of clones land in the same
// counter. created must be set before the first Clone, which writes through it. shown and
// refreshed are not copied: a new cell starts with -1 and 0.
struct Cell : RecycledCellView {
    int* created = nullptr;
    int shown = -1; // the row the source bound it to
    int refreshed = 0;
    void RefreshCellView() override { ++refreshed; }
    std::unique_ptr<Component> Clone() const override {
        auto copy = std::make_unique<Cell>();
        copy->created = created;
        ++*created;
        return copy;
    }
};

struct Source : Component, IRecycledScrollerDataSource {
    std::vector<float> sizes;
    const Cell* cellTemplate = nullptr;
    bool byNode = false; // asks for cells by the template's node instead of its cell view
    int GetNumberOfCells(RecycledScroller&) override { return int(sizes.size()); }
    float GetCellSize(RecycledScroller&, int dataIndex) override { return sizes[size_t(dataIndex)]; }
    // The scroller supplies the cell, reused or cloned, and binding it here is just noting the
    // row. The cast in the node branch relies on the template's node carrying a Cell.
    RecycledCellView* GetCellView(RecycledScroller& scroller, int dataIndex) override {
        auto* cell = byNode ? static_cast<Cell*>(scroller.GetCellView(cellTemplate->GetNode()))
                            : scroller.GetCellView(*cellTemplate);
        cell->shown = dataIndex;
        return cell;
    }
};

// Screen and canvas at the reference size, so screen pixels are canvas units. A vertical
// list's viewport is 1000 x 500 at (40, 460); a horizontal one's 1000 x 200.
class RecycledScrollerTest : public TestSupport::RuntimeFixture {
protected:
    RecycledScrollerTest() {
        // A copied list keeps its rows; the tests hand the copy a source of their own anyway.
        ComponentTypes::Instance().Declare<Source>("Source").Copied(&Source::sizes).Copied(&Source::cellTemplate);
        Screen::Set(1080, 1920);
        EventSystem::Instance();
        canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
        Node* t = canvas->GetNode().CreateChild("cell");
        t->ReplaceTransform<RectTransform>();
        t->AddComponent<Image>();
        cellTemplate = t->AddComponent<Cell>();
        cellTemplate->created = &created;
        t->SetActive(false);
    }

    // Anchors and pivot at the bottom left make anchoredPosition the viewport's lower-left corner.
    // The source needs its sizes and template before ReloadData, which asks for them within the
    // call. list and source then point at the newest list.
    RecycledScroller& MakeList(Axis axis, std::vector<float> sizes, float spacing = 0, RecycledScroller::Padding padding = {}) {
        Node* view = canvas->GetNode().CreateChild("list");
        auto& vr = view->ReplaceTransform<RectTransform>();
        vr.anchorMin = vr.anchorMax = vr.pivot = {0, 0};
        vr.anchoredPosition = {40, 460};
        vr.sizeDelta = axis == Axis::Vertical ? Vec2{1000, 500} : Vec2{1000, 200};
        view->AddComponent<Image>();
        view->AddComponent<ScrollRect>();
        auto* scroller = view->AddComponent<RecycledScroller>();
        scroller->axis = axis;
        scroller->spacing = spacing;
        scroller->padding = padding;
        source = view->AddComponent<Source>();
        source->sizes = std::move(sizes);
        source->cellTemplate = cellTemplate;
        scroller->SetDataSource(source);
        scroller->ReloadData();
        list = scroller;
        return *scroller;
    }
    static std::vector<float> Rows(int count, float size) { return std::vector<float>(size_t(count), size); }

    // The cell's rectangle in the viewport's space (origin at its bottom-left corner).
    Rect InView(const RecycledCellView& cell) const {
        // Going through world space shows where a cell really ends up, whatever nodes lie between
        // it and the viewport. Corners 0 and 2 are the lower left and upper right.
        Affine toView = list->GetNode().GetTransform().WorldMatrix().Inverse();
        auto corners = RectTransform::Of(cell.GetNode())->GetWorldCorners();
        Vec3 a = toView.Apply(corners[0]), b = toView.Apply(corners[2]);
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    // Every row from StartDataIndex to EndDataIndex has its own active cell showing it.
    void ExpectCellsShowTheirRows() const {
        // An empty list reports -1 as its start, and the i >= 0 test then skips the loop. The
        // lookups after it check that indices just outside the range, negative ones included, give
        // null.
        for (int i = list->StartDataIndex(); i >= 0 && i <= list->EndDataIndex(); ++i) {
            auto* cell = static_cast<Cell*>(list->GetCellViewAtDataIndex(i));
            ASSERT_NE(cell, nullptr) << i;
            EXPECT_EQ(cell->DataIndex(), i);
            EXPECT_EQ(cell->shown, i);
            EXPECT_TRUE(cell->GetNode().ActiveSelf());
        }
        EXPECT_EQ(list->GetCellViewAtDataIndex(list->StartDataIndex() - 1), nullptr);
        EXPECT_EQ(list->GetCellViewAtDataIndex(list->EndDataIndex() + 1), nullptr);
    }
    int ActiveCellNodes() const {
        int n = 0;
        // Pooled cells stay in the content but inactive, and destroyed nodes can still be listed
        // as children, so neither kind is counted.
        for (const auto& child : list->Content()->GetNode().Children())
            n += child->ActiveSelf() && !child->IsDestroying();
        return n;
    }

    Canvas* canvas;
    Cell* cellTemplate;
    Source* source = nullptr;
    RecycledScroller* list = nullptr;
    int created = 0;
};

} // namespace

TEST_F(RecycledScrollerTest, OnlyTheRowsInTheViewportHaveCellsPlacedWhereTheRowsAre) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100));
    EXPECT_EQ(s.ContentSize(), 100000);
    EXPECT_EQ(s.ScrollSize(), 99500);
    struct Case {
        float position;
        // A row that merely touches the view's edge is out: at 100 the view spans 100 to 600, so
        // row 0, ending at 100, and row 6, starting at 600, have no cell. At 50 it cuts rows 0 and
        // 5, which makes six.
        int first, last;
    } cases[] = {{0, 0, 4}, {50, 0, 5}, {100, 1, 5}, {12345, 123, 128}, {99500, 995, 999}};
    for (const Case& c : cases) {
        s.SetScrollPosition(c.position);
        Frames(1);
        EXPECT_EQ(s.StartDataIndex(), c.first) << c.position;
        EXPECT_EQ(s.EndDataIndex(), c.last) << c.position;
        ExpectCellsShowTheirRows();
        EXPECT_EQ(ActiveCellNodes(), c.last - c.first + 1);
        for (int i = c.first; i <= c.last; ++i) {
            Rect r = InView(*s.GetCellViewAtDataIndex(i));
            // Row starts count down from the content's top while y runs up. At 12345, row 123
            // starts at 12300, so its top is at 500 + 45 = 545, above the view's edge.
            EXPECT_NEAR(r.yMax(), 500 - (i * 100 - c.position), 1e-2f) << i;
            EXPECT_NEAR(r.height, 100, 1e-3f);
            EXPECT_NEAR(r.x, 0, 1e-3f);
            EXPECT_NEAR(r.width, 1000, 1e-3f);
        }
    }
    EXPECT_FALSE(cellTemplate->GetNode().ActiveSelf()) << "the template itself is never shown";
}

TEST_F(RecycledScrollerTest, SpacingPaddingAndLookAheadShapeTheContentAndTheRange) {
    std::vector<float> sizes;
    for (int i = 0; i < 200; ++i)
        sizes.push_back(50 + float(i % 4) * 25);
    // Padding reads left, right, top, bottom. The content is 17500 of rows, 199 * 10 of spacing
    // and 30 + 20 of padding, 19540 in all.
    RecycledScroller& s = MakeList(Axis::Vertical, sizes, 10, {15, 5, 30, 20});
    std::vector<float> tops; // each row's start, from the content's top
    float at = 30;
    for (size_t i = 0; i < sizes.size(); ++i) {
        at += i > 0 ? 10 : 0;
        tops.push_back(at);
        at += sizes[i];
    }
    const float total = at + 20;
    EXPECT_FLOAT_EQ(s.ContentSize(), total);
    s.lookAhead = 100;
    for (float position : {0.0f, 777.0f, s.ScrollSize()}) {
        s.SetScrollPosition(position);
        // No frame runs before this, so SetScrollPosition must update the cells itself, also at 0,
        // where the list already stands but lookAhead has grown.
        ExpectCellsShowTheirRows();
        for (int i = 0; i < 200; ++i) {
            // lookAhead widens the range at both ends. At position 0 it reaches to 600, so row 6,
            // starting at 565, has a cell and row 7, starting at 675, has none.
            bool inRange = tops[size_t(i)] < position + 500 + 100 && tops[size_t(i)] + sizes[size_t(i)] > position - 100;
            EXPECT_EQ(s.GetCellViewAtDataIndex(i) != nullptr, inRange) << i << " at " << position;
            if (!inRange)
                continue;
            Rect r = InView(*s.GetCellViewAtDataIndex(i));
            EXPECT_NEAR(r.yMax(), 500 - (tops[size_t(i)] - position), 1e-2f);
            EXPECT_NEAR(r.height, sizes[size_t(i)], 1e-3f);
            EXPECT_NEAR(r.x, 15, 1e-3f);
            EXPECT_NEAR(r.xMax(), 995, 1e-3f);
        }
    }
}

TEST_F(RecycledScrollerTest, ScrollingTheWholeListReusesABoundedNumberOfCells) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100));
    std::vector<int> recycledRows;
    int becameVisible = 0;
    s.cellViewWillRecycle = [&](RecycledCellView& cell) { recycledRows.push_back(cell.DataIndex()); };
    s.cellViewBecameVisible = [&](RecycledCellView&) { ++becameVisible; };
    s.ReloadData(0); // the callbacks now see the first rows shown
    // The reload may give back cells that were shown before the callbacks were set; leaving them
    // in would upset the balance of shown and returned cells checked at the end.
    recycledRows.clear();
    s.SetScrollPosition(100);
    // Moving from 0 to 100 swaps row 0 for row 5. The callback must run before the cell loses its
    // DataIndex, or the row could not be told.
    EXPECT_EQ(recycledRows, std::vector<int>{0}) << "the callback still sees the row that left";

    int mostActive = 0;
    for (float step : {37.0f, 260.0f, 730.0f, 51.0f}) {
        // Were the two handles to have separate pools, this pass would clone new cells and created
        // would exceed mostActive.
        source->byNode = step == 51; // the same pool by either handle on the template
        for (float p = 0; p <= s.ScrollSize(); p += step) {
            s.SetScrollPosition(p);
            Frames(1);
            mostActive = std::max(mostActive, s.EndDataIndex() - s.StartDataIndex() + 1);
        }
    }
    ExpectCellsShowTheirRows();
    EXPECT_LE(created, mostActive) << "a row leaving gives its cell to the row entering";
    // Cells in view and pooled cells are both children of the content, so the count matches the
    // clones made as long as none is destroyed.
    EXPECT_EQ(int(list->Content()->GetNode().ChildCount()), created);
    EXPECT_EQ(becameVisible - int(recycledRows.size()), s.EndDataIndex() - s.StartDataIndex() + 1)
        << "every cell shown since the reload was given back, except those in view";
}

TEST_F(RecycledScrollerTest, CellsFollowAFlingFrameByFrameWithoutGaps) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100));
    Input& input = Input::Instance();
    Vec2 at{500, 700};
    input.PointerDown(0, at);
    Frames(1);
    // The finger moves up 400 units, which raises the scroll position; the rest of the way past
    // 1000 must come from the throw.
    for (int i = 0; i < 10; ++i) {
        at.y += 40;
        input.PointerMove(0, at);
        Frames(1);
    }
    input.PointerUp(0, at);
    float last = -1;
    for (int frame = 0; frame < 120; ++frame) {
        Frames(1);
        ASSERT_GE(s.StartDataIndex(), 0);
        // The first row must reach the view's top at 500 and begin below it, and the last row must
        // straddle 0 likewise. That rules out both a gap and a cell kept outside the view.
        Rect first = InView(*s.GetCellViewAtDataIndex(s.StartDataIndex()));
        Rect end = InView(*s.GetCellViewAtDataIndex(s.EndDataIndex()));
        EXPECT_GE(first.yMax(), 500) << "the top of the view is covered";
        EXPECT_LT(first.yMin(), 500);
        EXPECT_LE(end.yMin(), 0) << "the bottom of the view is covered";
        EXPECT_GT(end.yMax(), 0);
        EXPECT_GE(s.ScrollPosition(), last);
        last = s.ScrollPosition();
    }
    EXPECT_GT(last, 1000) << "the throw carried the list on";
    ExpectCellsShowTheirRows();
}

TEST_F(RecycledScrollerTest, ReloadingAtANormalisedPositionShowsTheRowsThere) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100));
    float heard = -1;
    s.scrolled = [&](RecycledScroller&, float normalized, float) { heard = normalized; };
    s.ReloadData(0.5f);
    // Half of 100000 - 500 is 49750. The view then ends at 50250, so it runs from row 497 at 49700
    // to row 502 at 50200.
    EXPECT_FLOAT_EQ(s.ScrollPosition(), 49750);
    EXPECT_EQ(s.StartDataIndex(), 497);
    EXPECT_EQ(s.EndDataIndex(), 502);
    EXPECT_FLOAT_EQ(heard, 0.5f);
    ExpectCellsShowTheirRows();
    int before = created;

    source->sizes = Rows(10, 100);
    s.ReloadData(1);
    EXPECT_FLOAT_EQ(s.NormalizedScrollPosition(), 1);
    EXPECT_FLOAT_EQ(s.ScrollPosition(), 500) << "0 is the top, 1 the bottom of a vertical list";
    EXPECT_EQ(s.StartDataIndex(), 5);
    EXPECT_EQ(s.EndDataIndex(), 9);
    ExpectCellsShowTheirRows();
    EXPECT_EQ(created, before) << "a reload reuses the pooled cells";

    source->sizes = Rows(3, 100); // shorter than the view: it cannot scroll
    s.ReloadData(1);
    // 300 of rows less a 500 view would be -200; the range is held at 0, so even normalised 1
    // lands at the top.
    EXPECT_EQ(s.ScrollSize(), 0);
    EXPECT_EQ(s.ScrollPosition(), 0);
    EXPECT_EQ(s.EndDataIndex(), 2);
    Frames(30);
    EXPECT_EQ(s.ScrollPosition(), 0) << "a short list rests at its top";
}

TEST_F(RecycledScrollerTest, AnImmediateJumpLandsThePointOfTheRowAtThePointOfTheView) {
    // The target is the row's start plus cellOffset of its height, less scrollerOffset of the
    // view's height. Rows are 110 apart, so row 500 starts at 55000, and offsets of 0.5 and 0.5
    // give 55000 + 50 - 250 = 54800. Counted takes the spacing on both sides into the row, which
    // then runs from 54990 to 55110. Results are kept within 0 and 109990 - 500 = 109490.
    struct Case {
        int row;
        float scrollerOffset, cellOffset;
        Spacing spacing;
        float expected;   // scroll position
        bool geometric;   // not cut by the ends: the row's point lies on the view's point
    } cases[] = {
        {500, 0, 0, Spacing::Ignored, 55000, true},
        {500, 1, 1, Spacing::Ignored, 55100 - 500, true},
        {500, 0.5f, 0.5f, Spacing::Ignored, 55050 - 250, true},
        {500, 0, 0, Spacing::Counted, 55000 - 10, false},
        {500, 1, 1, Spacing::Counted, 55100 + 10 - 500, false},
        {0, 1, 0, Spacing::Counted, 0, false},           // kept at the start
        {999, 0, 0, Spacing::Ignored, 109990 - 500, false}, // kept at the end
    };
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100), 10);
    for (const Case& c : cases) {
        int done = 0;
        // With a duration of 0 the completion runs inside the call, before a frame passes.
        s.JumpToDataIndex(c.row, c.scrollerOffset, c.cellOffset, c.spacing, Ease::Linear, 0, [&] { ++done; });
        EXPECT_EQ(done, 1);
        EXPECT_NEAR(s.ScrollPosition(), c.expected, 1e-2f) << c.row << " " << c.scrollerOffset;
        ExpectCellsShowTheirRows();
        if (c.geometric) {
            Rect r = InView(*s.GetCellViewAtDataIndex(c.row));
            EXPECT_NEAR(r.yMax() - r.height * c.cellOffset, 500 - 500 * c.scrollerOffset, 1e-2f);
        }
        Frames(5);
        EXPECT_NEAR(s.ScrollPosition(), c.expected, 1e-2f) << "and stays";
    }
}

TEST_F(RecycledScrollerTest, ATweenedJumpMovesOverItsTimeAndGivesWayToAFinger) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(1000, 100));
    int done = 0;
    s.JumpToDataIndex(300, 0, 0, Spacing::Ignored, Ease::Linear, 0.3f, [&] { ++done; });
    // At 60 frames a second 0.3 s is 18 frames, so nine are half. A frame moves about 1667 units,
    // so the tolerance is less than one frame. After 15 frames the jump still runs; after 19 it is
    // done.
    Frames(9);
    EXPECT_TRUE(s.IsJumping());
    EXPECT_NEAR(s.ScrollPosition(), 15000, 1100) << "half way after half the time";
    ExpectCellsShowTheirRows();
    Frames(6);
    EXPECT_EQ(done, 0);
    Frames(4);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(s.IsJumping());
    EXPECT_EQ(s.ScrollPosition(), 30000);
    EXPECT_EQ(s.StartDataIndex(), 300);
    Frames(10);
    EXPECT_EQ(done, 1);

    s.JumpToDataIndex(0, 0, 0, Spacing::Ignored, Ease::OutQuad, 1, [&] { ++done; });
    Frames(5);
    Input& input = Input::Instance();
    input.PointerDown(0, {500, 700});
    Frames(1);
    input.PointerMove(0, {500, 760});
    Frames(1);
    EXPECT_FALSE(s.IsJumping());
    float held = s.ScrollPosition();
    // The 90 frames outlast the jump's one second, so a jump still running under the finger would
    // show as movement.
    Frames(90);
    EXPECT_EQ(s.ScrollPosition(), held) << "the finger holds the list";
    input.PointerUp(0, {500, 760});
    Frames(90);
    EXPECT_EQ(done, 1) << "a jump cut short does not complete";

    s.JumpToDataIndex(900, 0, 0, Spacing::Ignored, Ease::Linear, 0.5f, [&] { ++done; });
    Frames(3);
    // A reload drops the running jump: the 60 frames after it exceed the jump's 0.5 s, yet neither
    // the position nor done may change.
    s.ReloadData(0);
    Frames(60);
    EXPECT_EQ(s.ScrollPosition(), 0);
    EXPECT_EQ(done, 1);
}

TEST_F(RecycledScrollerTest, HorizontalListsRunFromTheLeftAndFollowAHorizontalDrag) {
    RecycledScroller& s = MakeList(Axis::Horizontal, Rows(40, 120), 0, {0, 0, 10, 30});
    EXPECT_EQ(s.ScrollSize(), 4800 - 1000);
    EXPECT_EQ(s.StartDataIndex(), 0);
    EXPECT_EQ(s.EndDataIndex(), 8);
    for (int i = 0; i <= 8; ++i) {
        Rect r = InView(*s.GetCellViewAtDataIndex(i));
        EXPECT_NEAR(r.x, float(i) * 120, 1e-3f);
        EXPECT_NEAR(r.width, 120, 1e-3f);
        // The top padding of 10 and the bottom padding of 30 inset the cell in the 200-high view,
        // leaving y from 30 to 190.
        EXPECT_NEAR(r.y, 30, 1e-3f);
        EXPECT_NEAR(r.yMax(), 190, 1e-3f);
    }

    Input& input = Input::Instance();
    input.PointerDown(0, {600, 560});
    Frames(1);
    input.PointerMove(0, {580, 560}); // past the drag threshold: the drag starts here
    Frames(1);
    input.PointerMove(0, {430, 560});
    Frames(1);
    // The 20 pixels that start the drag do not scroll; 580 to 430 gives 150. The view then spans
    // 150 to 1150, which is rows 1 to 9.
    EXPECT_NEAR(s.ScrollPosition(), 150, 1e-3f) << "a finger moving left shows what lies to the right";
    EXPECT_EQ(s.StartDataIndex(), 1);
    EXPECT_EQ(s.EndDataIndex(), 9);
    ExpectCellsShowTheirRows();
    input.PointerUp(0, {430, 560});
    Frames(1);

    // There is no spacing, so Counted changes nothing: row 10 ends at 1320 and the list goes to
    // 320. No frame runs before the check, so the default duration must jump at once.
    s.JumpToDataIndex(10, 1, 1, Spacing::Counted);
    Rect r = InView(*s.GetCellViewAtDataIndex(10));
    EXPECT_NEAR(r.xMax(), 1000, 1e-2f) << "the row's far edge at the view's far edge";
    s.SetNormalizedScrollPosition(1);
    EXPECT_EQ(s.EndDataIndex(), 39);
    EXPECT_NEAR(InView(*s.GetCellViewAtDataIndex(39)).xMax(), 1000, 1e-2f);
    // On this axis the scroller and its ScrollRect both have 1 at the far end. On the vertical
    // axis they are opposite: the ScrollRect has 1 at the top.
    EXPECT_NEAR(s.scrollRect->HorizontalNormalizedPosition(), 1, 1e-5f);
}

TEST_F(RecycledScrollerTest, RefreshBindsOnlyTheCellsInViewAndClearingEmptiesThePool) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(100, 100));
    s.SetScrollPosition(50);   // six rows in view
    s.SetScrollPosition(2000); // five: one cell waits in the pool
    EXPECT_EQ(created, 6);
    s.RefreshActiveCellViews();
    for (const auto& child : s.Content()->GetNode().Children()) {
        auto* cell = child->GetComponent<Cell>();
        // The pooled cell has a negative DataIndex and must be left alone by the refresh.
        EXPECT_EQ(cell->refreshed, cell->DataIndex() >= 0 ? 1 : 0);
    }
    s.ClearRecycled();
    Frames(1);
    EXPECT_EQ(int(s.Content()->GetNode().ChildCount()), 5);
    // Rows 20 to 25 are now in view; five cells exist, so the sixth must be cloned.
    s.SetScrollPosition(2050);
    EXPECT_EQ(created, 7) << "the pool was empty";
    ExpectCellsShowTheirRows();
}

TEST_F(RecycledScrollerTest, ADestroyedDataSourceLeavesAnEmptyList) {
    RecycledScroller& s = MakeList(Axis::Vertical, Rows(100, 100));
    Object::Destroy(source);
    Frames(1);
    // After the frame the scroller must report null, not a pointer to the destroyed source.
    EXPECT_EQ(s.DataSource(), nullptr);
    s.ReloadData(0.5f);
    EXPECT_EQ(s.NumberOfCells(), 0);
    EXPECT_EQ(s.StartDataIndex(), -1);
    EXPECT_EQ(ActiveCellNodes(), 0);
    Frames(5);
}

TEST_F(RecycledScrollerTest, ACopiedListLaysOutItsRowsInItsOwnContainer) {
    RecycledScroller& original = MakeList(Axis::Horizontal, Rows(40, 120), 6);
    original.GetNode().SetActive(false);
    Node* copy = canvas->GetNode().AddChild(original.GetNode().Clone());
    auto* s = copy->GetComponent<RecycledScroller>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->axis, Axis::Horizontal);
    EXPECT_EQ(s->spacing, 6);
    // GetCellView works on the scroller passed to it, so one source can serve both lists.
    s->SetDataSource(source);
    s->ReloadData(0.5f);
    ASSERT_NE(s->Content(), nullptr);
    EXPECT_EQ(s->Content()->GetNode().Parent(), copy);
    EXPECT_EQ(s->Content(), copy->GetComponent<ScrollRect>()->ContentRect());
    // Rows are 126 apart and the content is 4800 + 39 * 6 = 5034 long, so half of the 4034 range
    // is 2017, inside row 16.
    EXPECT_GT(s->StartDataIndex(), 0);
    for (int i = s->StartDataIndex(); i <= s->EndDataIndex(); ++i)
        EXPECT_EQ(s->GetCellViewAtDataIndex(i)->GetNode().Parent(), &s->Content()->GetNode());
    Frames(1);
    EXPECT_EQ(int(s->Content()->GetNode().ChildCount()), s->EndDataIndex() - s->StartDataIndex() + 1)
        << "the cells copied with the list are gone";
}
