/*
 * Runs the horizontal colour bar on a real recycled scroller and checks selection, scrolling,
 * progress, removal and pattern display. The fixture builds the list and ten sample colours;
 * InitBar hands them to the list, and the tests then click cells or call the list's methods.
 * Outcomes are read from the list's data, from the cells in view and from the palette ids posted
 * through PaletteSelect. Rows out of view have data but no cell, and cells are reused for other
 * rows, so a cell is looked up by its row when it is needed. Animations are stepped by frame
 * counts, with 12 frames making 0.2 seconds.
 */
#include "support/AppFixture.h"

#include "app/colouring/PaletteListView.h"
#include "app/colouring/PatternOverlay.h"
#include "app/core/GameMgr.h"
#include "app/boot/AppHost.h"
#include "app/ui/ObjectMgr.h"
#include "engine/gfx/Screen.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/Canvas.h"

#include <filesystem>
#include <stdexcept>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Engine::Color;

namespace {

constexpr float Spacing = 8;
// Distance between the starts of neighbouring cells, which are 120 wide. Row 4 covers 512 to 632
// and is cut by the 600-wide view, and row 5 starts at 640, outside it.
constexpr float Pitch = 120 + Spacing;
constexpr float ViewWidth = 600; // rows 0..4 in view at the start

// The bar as the screen builds it: a 600-wide horizontal list with the real cell template
// from the UI archive this build packed, and ten colours with ids 11..20.
class PaletteListViewTest : public TestSupport::AppFixture {
protected:
    // The archive is copied before ObjectMgr is initialised, since the cell template comes out of
    // it.
    PaletteListViewTest() {
        std::filesystem::copy_file(FindAssetsDir("") + "/pure.assetbundle", AssetsDir() + "/pure.assetbundle");
        Module::ObjectMgr::Instance()->Init();
        Engine::Screen::Set(1080, 1920);
        canvas = ActiveScene().CreateNode("canvas");
        canvas->ReplaceTransform<Engine::RectTransform>();
        canvas->AddComponent<Engine::Canvas>();
        Engine::Node* bar = canvas->CreateChild("List");
        auto& rect = bar->ReplaceTransform<Engine::RectTransform>();
        // With anchors and pivot in one corner, sizeDelta is the plain size, so the view is
        // exactly ViewWidth wide and the scroll targets below can be calculated.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.anchoredPosition = {40, 100};
        rect.sizeDelta = {ViewWidth, 150};
        bar->AddComponent<Engine::ScrollRect>();
        scroller = bar->AddComponent<Engine::RecycledScroller>();
        scroller->axis = Engine::RecycledScroller::Axis::Horizontal;
        scroller->spacing = Spacing;
        list = bar->AddComponent<PaletteListView>();
        Module::EventMgr::Instance()->AddMessageHandler(
            Module::Msg::PaletteSelect, Module::EventHandler::Bind(this, 0, [this](const Engine::Object* sender, const Module::EventArgs& e) {
                // The list posts its picks without a sender, so a handler can rely on the palette
                // id alone.
                EXPECT_EQ(sender, nullptr);
                posted.push_back(std::get<int>(dynamic_cast<const Module::OneEventArgs&>(e).arg));
            }));
        Frames(1);
        // Entry i holds a colour, palette id 11 + i and two zones. For i = 1 that is colour (20,
        // 10, 5), id 12 and zones 102 and 103.
        for (int i = 0; i < 10; ++i)
            mark.sketches.push_back({20 * i, 10 * i, 5 * i, 11 + i, {100 + 2 * i, 101 + 2 * i}});
        ids = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    }

    // Passes on ids, mark and progress as they stand now, so a test changes them before this call.
    void InitBar() {
        list->Init(ids, mark, progress);
        Frames(1); // the cells start: their buttons listen from then on
    }
    // Throws when the row has no cell, so a failing test stops instead of crashing the run.
    PaletteCellView& Cell(int row) {
        // The reference is good for the row just until the list scrolls or reloads; after that the
        // cell may be hidden or bound to another row, and it has to be looked up again.
        PaletteCellView* cell = list->VisibleCell(row);
        if (!cell)
            throw std::runtime_error("row " + std::to_string(row) + " has no cell");
        return *cell;
    }
    float Scale(int row) { return Cell(row).GetTransform().localScale.x; }
    // The background is switched on for the selected row, together with the scale of 1.1.
    bool Backed(int row) { return Cell(row).bg->ActiveSelf(); }

    Engine::Node* canvas;
    Engine::RecycledScroller* scroller;
    PaletteListView* list;
    DrawMarkData mark;
    DrawProgress progress;
    std::vector<int> ids;
    std::vector<int> posted;
};

TEST_F(PaletteListViewTest, InitShowsEachColourWithItsProgressAndSelectsTheFirst) {
    mark.sketches[1].zones = {102, 103, 104, 105};
    mark.sketches[2].zones.clear();
    // Zones 102 and 104 are two of the four that colour 12 owns, which gives 0.5. Zone 999 belongs
    // to no colour and must not count.
    progress.finishZones = {102, 104, 999};
    // The order of ids decides the order of the rows, not that of the mark data, so colour 12
    // comes first and is selected.
    ids = {12, 11, 13};
    InitBar();

    ASSERT_EQ(list->data.size(), 3u);
    EXPECT_EQ(list->data[0].paletteId, 12);
    EXPECT_FLOAT_EQ(list->data[0].progress, 0.5f);
    EXPECT_FLOAT_EQ(list->data[1].progress, 0);
    EXPECT_FLOAT_EQ(list->data[2].progress, 0) << "a colour without zones";
    EXPECT_EQ(list->data[0].color, (Color{20 / 255.0f, 10 / 255.0f, 5 / 255.0f, 1}));
    EXPECT_EQ(list->curIndex, 0);
    EXPECT_TRUE(list->data[0].isCur);

    PaletteCellView& first = Cell(0);
    EXPECT_EQ(first.GetNode().Name(), "12");
    EXPECT_EQ(first.numTxt->GetText(), "12");
    EXPECT_EQ(first.paletteImg->color, list->data[0].color);
    EXPECT_FLOAT_EQ(first.progImg->fillAmount, 0.5f);
    EXPECT_FALSE(first.check->ActiveSelf());
    EXPECT_FLOAT_EQ(Scale(0), 1.1f);
    EXPECT_TRUE(Backed(0));
    EXPECT_FLOAT_EQ(Scale(1), 1);
    EXPECT_FALSE(Backed(1));
    EXPECT_FLOAT_EQ(Cell(1).GetTransform().LocalPosition().z, 0);
}

TEST_F(PaletteListViewTest, RingAndNumberFollowTheLuminanceOfTheColour) {
    struct Case {
        Color colour, ring, number;
    };
    // A bright colour gets a ring at half its value and a black number, a dark one a ring at twice
    // its value and a white number. For (0.3, 0.6, 0.2) doubling gives (0.6, 1.2, 0.4), and the
    // green is cut to 1. Yellow counts as bright although it has no blue, and black stays black
    // when doubled.
    const Case cases[] = {
        {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}},
        {{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {{0.8f, 0.8f, 0.8f, 1}, {0.4f, 0.4f, 0.4f, 1}, {0, 0, 0, 1}},
        {{0.3f, 0.6f, 0.2f, 1}, {0.6f, 1, 0.4f, 1}, {1, 1, 1, 1}}, // doubled, green saturates
        {{1, 1, 0, 1}, {0.5f, 0.5f, 0, 1}, {0, 0, 0, 1}},
    };
    auto node = Module::ObjectMgr::Instance()->CreateObject("PaletteCell");
    ASSERT_NE(node, nullptr);
    // A single cell without a list takes the cases one after another, so SetData must also
    // overwrite what the case before left behind.
    auto* cell = canvas->AddChild(std::move(node))->GetComponent<PaletteCellView>();
    ASSERT_NE(cell, nullptr);
    for (const Case& c : cases) {
        PaletteData row;
        row.Init(7, c.colour, 0.25f);
        cell->SetData(row);
        const Color ring = cell->progImg->color, number = cell->numTxt->color;
        EXPECT_NEAR(ring.r, c.ring.r, 1e-5);
        EXPECT_NEAR(ring.g, c.ring.g, 1e-5);
        EXPECT_NEAR(ring.b, c.ring.b, 1e-5);
        // Alpha stays 1: halving and doubling apply to the three colour channels.
        EXPECT_EQ(ring.a, 1);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(cell->paletteImg->color, c.colour);
        EXPECT_EQ(cell->numTxt->GetText(), "7");
        EXPECT_FLOAT_EQ(cell->progImg->fillAmount, 0.25f);
    }
}

TEST_F(PaletteListViewTest, ATapSelectsAndPostsOnceAndTheSelectedColourPostsNothing) {
    InitBar();
    Cell(2).button->Click();
    EXPECT_EQ(posted, std::vector<int>{13});
    EXPECT_EQ(list->curIndex, 2);
    EXPECT_FALSE(list->data[0].isCur);
    EXPECT_TRUE(list->data[2].isCur);
    EXPECT_FLOAT_EQ(Scale(0), 1);
    EXPECT_FALSE(Backed(0));
    EXPECT_FLOAT_EQ(Scale(2), 1.1f);
    EXPECT_TRUE(Backed(2));

    Cell(2).button->Click();
    // The second argument marks a long press. Even that posts nothing for the current colour.
    list->OnPaletteCellDelegate(13, true);
    EXPECT_EQ(posted.size(), 1u) << "already selected";
    // Longer than the 12 frames a scroll takes, so one started by the tap would have shown.
    Frames(20);
    EXPECT_FLOAT_EQ(scroller->ScrollPosition(), 0) << "a tap never scrolls";

    // The selection falls back to row 0, yet the id is posted as it was given.
    list->OnPaletteCellDelegate(99, false);
    EXPECT_EQ(list->curIndex, 0) << "a colour not on the bar falls back to the first row";
    EXPECT_EQ(posted.back(), 99);
}

TEST_F(PaletteListViewTest, ALongPressScrollsThePickAndItsRightNeighbourIntoView) {
    InitBar();
    list->OnPaletteCellDelegate(17, true); // row 6: its neighbour, row 7, ends at the bar's far edge
    EXPECT_EQ(posted, std::vector<int>{17});
    // Row 7 starts at 896 and ends at 1016; with the spacing of 8 that is 1024, and less the
    // view's 600 the target is 424. After 6 of the 12 frames the scroller should be near 212.
    const float target = 7 * Pitch + 120 + Spacing - ViewWidth;
    Frames(6);
    EXPECT_NEAR(scroller->ScrollPosition(), target / 2, 1) << "linear over 0.2 s";
    Frames(7);
    EXPECT_NEAR(scroller->ScrollPosition(), target, 1e-3);
    EXPECT_TRUE(Cell(6).data.isCur);

    list->OnPaletteCellDelegate(20, true); // the last row has no neighbour: it goes to itself
    Frames(13);
    // The last row ends at 1152 + 120 = 1272, so the target is 672. No spacing is added, because
    // no cell follows.
    EXPECT_NEAR(scroller->ScrollPosition(), 9 * Pitch + 120 - ViewWidth, 1e-3);
    EXPECT_FLOAT_EQ(Scale(9), 1.1f);
}

TEST_F(PaletteListViewTest, ProgressReachesVisibleCellsAtOnceAndHiddenOnesWhenShown) {
    InitBar();
    list->UpdateProgress(1, 0.5f);
    EXPECT_FLOAT_EQ(Cell(1).progImg->fillAmount, 0.5f);
    // Row 8 has no cell yet, so the value goes into its data and appears when a cell is bound to
    // the row. No frame is run after the scroll, so the binding must happen within
    // SetScrollPosition.
    list->UpdateProgress(8, 0.75f);
    list->UpdateProgress(10, 1); // no such row
    scroller->SetScrollPosition(scroller->ScrollSize());
    EXPECT_FLOAT_EQ(Cell(8).progImg->fillAmount, 0.75f);
    EXPECT_EQ(Cell(8).GetNode().Name(), "19");
}

// Without a cell there is nothing to animate: the callback runs inside RemoveCell with false and
// no tween starts. Taking the row out of the data is left to the callback, which here just records
// the flag.
TEST_F(PaletteListViewTest, AColourFinishedOutOfViewIsRemovedAtOnce) {
    InitBar();
    std::vector<bool> results;
    list->RemoveCell(8, [&](bool animated) { results.push_back(animated); });
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(list->inAnim);
    EXPECT_EQ(Engine::TweenMgr::Get().PlayingCount(), 0u);
}

TEST_F(PaletteListViewTest, RemovalTicksFillsShrinksThenCompletesAndIgnoresPicksMeanwhile) {
    InitBar();
    PaletteCellView& cell = Cell(1);
    // The tween's id starts with the cell's instance id, so removals of different cells do not
    // share one.
    const std::string id = std::to_string(cell.GetInstanceID()) + "sketch_deleted";
    int completed = 0;
    list->RemoveCell(1, [&](bool animated) {
        EXPECT_TRUE(animated);
        EXPECT_TRUE(cell.button->interactable) << "the button reacts again before the session is told";
        ++completed;
        // Deletes row 1 and selects row 1 of what is left. That is colour 13, which moves up from
        // row 2.
        list->DoDelete(1, 1);
    });
    EXPECT_TRUE(list->inAnim);
    EXPECT_TRUE(Engine::TweenMgr::Get().IsTweening(id));
    EXPECT_TRUE(cell.check->ActiveSelf());
    EXPECT_FLOAT_EQ(cell.progImg->fillAmount, 1);
    EXPECT_FALSE(cell.button->interactable);

    // While inAnim is set, neither a click nor a direct call changes the selection or posts an id.
    Cell(3).button->Click();
    list->OnPaletteCellDelegate(15, true);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(list->curIndex, 0);
    EXPECT_TRUE(list->data[0].isCur);

    // The ring step takes these 12 frames at full size, and the shrinking the next 12. Frame 18 is
    // halfway through the shrinking, hence 0.5, and by frame 26 the removal is complete.
    Frames(12);
    EXPECT_NEAR(cell.GetTransform().localScale.x, 1, 0.02) << "the ring step comes first";
    Frames(6);
    EXPECT_NEAR(cell.GetTransform().localScale.x, 0.5f, 0.02);
    Frames(8);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Engine::TweenMgr::Get().IsTweening(id));
    EXPECT_FALSE(list->inAnim);
    ASSERT_EQ(list->data.size(), 9u);
    EXPECT_EQ(list->curIndex, 1);
    EXPECT_EQ(Cell(1).GetNode().Name(), "13");
    EXPECT_FLOAT_EQ(Scale(1), 1) << "rebound at full size";
    EXPECT_FALSE(Cell(1).check->ActiveSelf());
}

TEST_F(PaletteListViewTest, ARemovalScrolledOutOfViewStillCompletesAndNeverShowsOnAnotherRow) {
    InitBar();
    // A Ref rather than a plain reference, because the cell is destroyed later in the test and the
    // Ref then turns empty.
    Engine::Ref<PaletteCellView> shrinking = &Cell(1);
    bool done = false;
    list->RemoveCell(1, [&](bool) { done = true; });
    Frames(3);
    scroller->SetScrollPosition(scroller->ScrollSize()); // rows 5..9 take the pooled cells
    ASSERT_TRUE(shrinking);
    EXPECT_FALSE(shrinking->GetNode().ActiveSelf());
    EXPECT_GT(shrinking->GetTransform().Position().x, 5000) << "moved out of sight";
    for (int row = scroller->StartDataIndex(); row <= scroller->EndDataIndex(); ++row) {
        // The shrinking cell must not be handed to a new row, which would then appear at the wrong
        // scale. The selected row 0 is out of view too, so the rows shown are all at scale 1.
        EXPECT_NE(&Cell(row), shrinking.Get());
        EXPECT_FLOAT_EQ(Scale(row), 1) << row;
    }
    Frames(30);
    EXPECT_TRUE(done);
    Frames(1);
    EXPECT_FALSE(shrinking) << "a cell taken out of the pool for its animation goes afterwards";
}

TEST_F(PaletteListViewTest, DoDeleteIgnoresRowsOutOfRangeAndKeepsTheScrollPosition) {
    InitBar();
    const int n = int(list->data.size());
    // The first number is the row to delete, the second the row to select afterwards. Both are
    // checked against the count before the deletion.
    const std::pair<int, int> rejected[] = {{-1, 0}, {0, -1}, {n, 0}, {0, n}};
    for (auto [pre, cur] : rejected) {
        // Set by hand to show that a rejected call leaves the flag alone, while the accepted one
        // below clears it.
        list->inAnim = true;
        list->DoDelete(pre, cur);
        EXPECT_EQ(int(list->data.size()), n) << pre << "," << cur;
        EXPECT_EQ(list->curIndex, 0);
        EXPECT_TRUE(list->inAnim);
    }

    scroller->SetScrollPosition(300);
    // The relative position is kept, not the distance. 300 of 672 is about 0.446; with nine rows
    // the range shrinks to 544, so the same share lies near 243.
    const float normalised = scroller->NormalizedScrollPosition();
    list->DoDelete(n - 1, n - 2);
    EXPECT_EQ(int(list->data.size()), n - 1);
    EXPECT_EQ(list->data.back().paletteId, 19);
    EXPECT_EQ(list->curIndex, n - 2);
    EXPECT_FALSE(list->inAnim);
    EXPECT_NEAR(scroller->NormalizedScrollPosition(), normalised, 1e-4);
    EXPECT_EQ(scroller->NumberOfCells(), n - 1);
}

} // namespace

TEST_F(PaletteListViewTest, WithThePatternModeEachCellShowsItsColoursOwnPatternAndWithoutItNone) {
    // The bar lists the colours in another order than the mark data: a cell's pattern is its
    // colour's, wherever it sits in the bar.
    ids = {13, 11, 12};
    for (bool on : {true, false}) {
        // Set before InitBar so that the cells are bound with the mode in force. The loop ends
        // with false, which leaves the shared GameMgr with the mode off.
        Module::GameMgr::Instance()->patternMode = on;
        InitBar();
        for (int row = 0; row < 3; ++row) {
            const Engine::Image* pattern = Cell(row).patternImg.Get();
            const bool shown = pattern && pattern->GetNode().ActiveInHierarchy();
            EXPECT_EQ(shown, on) << row;
            if (!shown)
                continue;
            // Ids start at 11 in the mark data, so colour 13 in row 0 has index 2, and colours 11
            // and 12 have indices 0 and 1.
            const int index = ids[size_t(row)] - 11;
            // Compares the sprites themselves, so PatternDisc has to return the same one for the
            // same index and ink.
            EXPECT_EQ(pattern->sprite, PatternDisc(index, TakesLightInk(Cell(row).data.color))) << row;
        }
        if (on) {
            EXPECT_NE(Cell(0).patternImg->sprite, Cell(1).patternImg->sprite);
        }
    }
}
