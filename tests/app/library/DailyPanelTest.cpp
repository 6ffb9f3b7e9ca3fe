// The daily panel headless: today's cell, month titles and rows of earlier days for a series
// that crosses a month and a year on phones and tablets, taps by the picture's live state,
// the heart, and the list's place across panels.

#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/library/DailyPanel.h"
#include "app/library/HomePanel.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/UIEnterDialogCtrl.h"

#include <gtest/gtest.h>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;

namespace {

// Runs the daily panel without a display on a fixed date, 3 January 2025, and compares its rows,
// taps, heart and scroll place with hand-worked values. The fixture's constructor sets the clock,
// the daily list and the message handlers; Open then shows the panel and stores it in panel, which
// List, Cell, Slots and Title read, so they need an Open first. Input goes in through cell
// buttons, the pointer or bus messages, and results come back from the cells, from the counter fed
// by the bus, and from state in GameMgr that outlives a panel.
struct Counter {
    std::vector<std::string> entered;
    int collections = 0;
    void Enter(const Engine::Object*, const Module::EventArgs& e) {
        // Both steps throw on a mismatch, the cast on another argument class and the get on a
        // value that is no string, so a changed message fails the test instead of recording a
        // wrong id.
        entered.push_back(std::get<std::string>(dynamic_cast<const Module::TwoEventArgs&>(e).arg1));
    }
    void Collection(const Engine::Object*, const Module::EventArgs&) { ++collections; }
};

class DailyPanelTest : public TestSupport::LibraryFixture {
protected:
    DailyPanelTest() {
        BuildLayers();
        Catalogue(1, 4);
        // 3 January 2025; one picture a day since Christmas 2024 (d0 on the 25th ... d9 today).
        clock.SetLocalNow(Engine::DateTime(2025, 1, 3, 10, 0, 0));
        Module::DailyConfig config;
        config.sd = "25/12/2024";
        // The list runs on past today: d10 to d29 fall after 3 January, and the expected rows
        // contain none of them.
        for (int i = 0; i < 30; ++i)
            config.data.push_back({"d" + std::to_string(i), 0, 0});
        player->dailyConfig = config;
        auto* bus = Module::EventMgr::Instance();
        // The handlers write to the fixture's own counter, and gtest builds a new fixture for each
        // test, so counts start from zero.
        bus->AddMessageHandler(Module::Msg::EnterLevel, Module::EventHandler::Of(&counter, &Counter::Enter));
        bus->AddMessageHandler(Module::Msg::RefreshCollection, Module::EventHandler::Of(&counter, &Counter::Collection));
    }

    // Calling this again in one test points panel at the new panel; cells and lists fetched from
    // the earlier one must not be used after that.
    DailyPanel& Open() {
        player->dailyLevels.clear(); // grouped for the device in use
        Engine::Node* node = Module::ObjectMgr::Instance()->Show("DailyPanel", albumLayer);
        EXPECT_TRUE(node);
        panel = node->GetComponent<DailyPanel>();
        Frames(2);
        return *panel;
    }
    Engine::RecycledScroller& List() { return *panel->dailyListView->vScroller; }
    template <class T>
    T* Cell(int i) {
        // The cast gives null when the view is of another type as well as when there is no view,
        // so callers check it before use.
        return dynamic_cast<T*>(List().GetCellViewAtDataIndex(i));
    }
    // Asks the list view for sizes by index instead of measuring cells, so rows outside the
    // viewport are covered too.
    std::vector<float> Sizes() {
        std::vector<float> sizes;
        for (int i = 0; i < List().NumberOfCells(); ++i)
            sizes.push_back(panel->dailyListView->GetCellSize(List(), i));
        return sizes;
    }
    // The picture and the day of each slot of a row, "" and 0 for a hidden slot.
    std::vector<std::pair<std::string, std::string>> Slots(int i) {
        auto* row = Cell<PictureRow>(i);
        EXPECT_TRUE(row) << "no row at " << i;
        std::vector<std::pair<std::string, std::string>> out;
        if (!row)
            return out;
        for (auto& cell : row->cells) {
            // A slot needs both active content and level data to count as shown; the data test
            // also guards the dereference below.
            if (cell->content->ActiveSelf() && cell->levelData)
                out.emplace_back(cell->levelData->n, cell->extraTxt->GetText());
            else
                out.emplace_back("", "");
        }
        return out;
    }
    std::string Title(int i) {
        auto* title = Cell<TextCellView>(i);
        return title ? title->cellText->GetText() : "<no title>";
    }
    void ScrollToEnd() {
        List().SetNormalizedScrollPosition(1);
        Frames(2);
    }

    DailyPanel* panel = nullptr;
    Counter counter;
};

using Slot = std::pair<std::string, std::string>;

} // namespace

TEST_F(DailyPanelTest, OnAPhoneTodayLeadsThenMonthTitlesAndRowsOfTwoBackAcrossTheYear) {
    Open();
    // Today (500), January's title (100), d8 and d7 (480), December's title (100), then the seven
    // days d6 to d0 in pairs, which takes four rows of 480.
    EXPECT_EQ(Sizes(), (std::vector<float>{500, 100, 480, 100, 480, 480, 480, 480}));
    auto* today = Cell<PictureCell>(0);
    ASSERT_TRUE(today);
    EXPECT_EQ(today->Id(), "d9");
    EXPECT_EQ(today->extraTxt->GetText(), "January 3") << "one line";
    EXPECT_EQ(Title(1), "January");
    EXPECT_EQ(Slots(2), (std::vector<Slot>{{"d8", "2"}, {"d7", "1"}}));
    EXPECT_EQ(Title(3), "December");
    EXPECT_EQ(Slots(4), (std::vector<Slot>{{"d6", "31"}, {"d5", "30"}}));
    EXPECT_EQ(Cell<PictureRow>(4)->GetNode().Name(), "4");
    ScrollToEnd();
    EXPECT_EQ(Slots(7), (std::vector<Slot>{{"d0", "25"}, {"", ""}})) << "the first day alone, the right slot hidden";
}

TEST_F(DailyPanelTest, OnATabletRowsHoldThreeAndTheRowBeforeAMonthTitleMayEndEarly) {
    // The device is chosen before Open, because Open clears the day groups so that they are made
    // again for this device.
    UseTablet();
    Open();
    // The seven December days split 3, 3, 1, so December needs three rows here instead of four,
    // and d0 lands in row 6.
    EXPECT_EQ(Sizes(), (std::vector<float>{500, 100, 320, 100, 320, 320, 320}));
    EXPECT_EQ(Slots(2), (std::vector<Slot>{{"d8", "2"}, {"d7", "1"}, {"", ""}}));
    EXPECT_EQ(Title(3), "December");
    EXPECT_EQ(Slots(4), (std::vector<Slot>{{"d6", "31"}, {"d5", "30"}, {"d4", "29"}}));
    ScrollToEnd();
    EXPECT_EQ(Slots(6), (std::vector<Slot>{{"d0", "25"}, {"", ""}, {"", ""}}));
}

TEST_F(DailyPanelTest, WithoutADailyListThePanelShowsNoRows) {
    player->dailyConfig.reset();
    Open();
    EXPECT_EQ(List().NumberOfCells(), 0);
    // The scroll and close messages are sent with no rows at all: neither may depend on a row 0
    // being there.
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    Frames(20);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::CloseDailyPanel);
    Frames(1);
    EXPECT_FALSE(albumLayer->GetComponentInChildren<DailyPanel>());
}

TEST_F(DailyPanelTest, ATapOpensThePictureUnlessItIsFinishedAndTheStateIsReadAtTheTap) {
    ServeThumbnail("d9");
    ServeThumbnail("d8");
    Open();
    auto* today = Cell<PictureCell>(0);
    ASSERT_TRUE(RunUntil([&] { return today->Loaded(); }));
    today->OnCellBtn();
    EXPECT_EQ(counter.entered, (std::vector<std::string>{"d9"}));

    // Finished after the cell was bound: the level dialog, as a finished picture.
    player->CompleteLevel("d8");
    // Row 2 starts with yesterday, so its first slot is d8, bound while the picture was still
    // unfinished.
    PictureCell* cell = Cell<PictureRow>(2)->cells[0].Get();
    cell->OnCellBtn();
    Frames(1);
    auto* dialog = popLayer->GetComponentInChildren<UI::UIEnterDialogCtrl>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->level, "d8");
    EXPECT_TRUE(dialog->finishNotifyPanel->ActiveSelf());
    // The count stays at one: the finished picture brought up the dialog and sent no EnterLevel.
    EXPECT_EQ(counter.entered.size(), 1u);

    player->CompleteLevel("d9");
    today->OnCellBtn();
    EXPECT_EQ(counter.entered.size(), 1u) << "today's finished picture asks first too";
}

TEST_F(DailyPanelTest, APastDaysHeartTogglesTheFavouriteAndTellsTheWorksPanel) {
    ServeThumbnail("d8");
    Open();
    PictureCell* cell = Cell<PictureRow>(2)->cells[0].Get();
    ASSERT_TRUE(RunUntil([&] { return cell->Loaded(); }));
    ASSERT_TRUE(cell->favBtn->GetNode().ActiveSelf());
    // A real pointer tap, not a direct call of the button's handler, so a heart that let the tap
    // through to the picture would show up in entered.
    pointer.Tap(cell->favBtn->GetNode());
    EXPECT_TRUE(player->IsFav("d8"));
    EXPECT_EQ(counter.collections, 1);
    EXPECT_EQ(cell->favImg->sprite->name, "like_fill");
    EXPECT_TRUE(counter.entered.empty()) << "the heart is not a tap on the picture";
}

TEST_F(DailyPanelTest, TheListKeepsItsPlaceForTheNextPanelAndResetScrollGoesToTheTopInAThirdOfASecond) {
    Open();
    List().SetNormalizedScrollPosition(0.75f);
    Frames(1);
    EXPECT_NEAR(GameMgr::Instance()->dailyOffset, 0.75f, 1e-4f);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::CloseDailyPanel);
    Frames(1);

    Open();
    EXPECT_NEAR(List().NormalizedScrollPosition(), 0.75f, 1e-4f);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    // Nine frames at 60 a second are 0.15 s, about halfway, so the list must still be moving; the
    // eleven after it make 0.33 s, enough to arrive.
    Frames(9);
    EXPECT_GT(List().ScrollPosition(), 1);
    Frames(11);
    EXPECT_NEAR(List().ScrollPosition(), List().padding.top, 1e-3f) << "today's cell at the top, under the list's padding";
    EXPECT_LT(GameMgr::Instance()->dailyOffset, 0.01f);
}
