// The works panel headless: the three tabs and their empty states, rows of the player's own
// pictures, taps by state, hearts in the favourites tab, and one place per tab.

#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/library/PictureCell.h"
#include "app/library/WorksPanel.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/UIEnterDialogCtrl.h"

#include <gtest/gtest.h>

#include <array>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;
using Module::WorksType;

namespace {

// Opens the works panel over records prepared in the player's data and checks which pictures each
// tab lists, in what order, and what a tap on them does. Open creates the panel and sets the
// pointer that Grid, Row and TapTab go through; after Close the pointer is stale until the next
// Open. The tab last shown and the place in each tab outlive the panel, so tests set curWorksType
// before Open or close and reopen to see them kept. Pictures that are opened are collected from
// the EnterLevel message.
class WorksPanelTest : public TestSupport::LibraryFixture {
protected:
    WorksPanelTest() {
        BuildLayers();
        Catalogue(1, 40);
        Module::EventMgr::Instance()->AddMessageHandler(
            Module::Msg::EnterLevel, Module::EventHandler::Bind(this, 0, [this](const Engine::Object*, const Module::EventArgs& e) {
                // Keeps just the id, the first argument of the message; arguments of another kind
                // throw.
                entered.push_back(std::get<std::string>(dynamic_cast<const Module::TwoEventArgs&>(e).arg1));
            }));
    }
    static std::string Id(int i) { return PictureId(0, i); }
    // Covers the ids from up to, but not including, from + count, each at 30 percent.
    void Started(int from, int count) {
        for (int i = from; i < from + count; ++i)
            player->UpdateProgress(Id(i), 30);
    }
    void Finished(int from, int count) {
        for (int i = from; i < from + count; ++i)
            player->CompleteLevel(Id(i));
    }

    WorksPanel& Open() {
        Engine::Node* node = Module::ObjectMgr::Instance()->Show("WorksPanel", albumLayer);
        EXPECT_TRUE(node);
        panel = node->GetComponent<WorksPanel>();
        // The grid is filled while these frames run, so rows must not be asked for earlier.
        Frames(2);
        return *panel;
    }
    void Close() {
        Module::EventMgr::Instance()->PostMessage(Module::Msg::CloseWorksPanel);
        Frames(1);
    }
    Engine::RecycledScroller& Grid() { return *panel->worksListView->vScroller; }
    PictureRow* Row(int i) { return dynamic_cast<PictureRow*>(Grid().GetCellViewAtDataIndex(i)); }
    // The ids shown by a row, "" for a hidden slot.
    std::vector<std::string> Ids(int i) {
        // Stays empty when there is no picture row at that index, which differs from a row whose
        // slots are all hidden.
        std::vector<std::string> out;
        if (PictureRow* row = Row(i))
            for (auto& cell : row->cells)
                out.push_back(cell->content->ActiveSelf() ? cell->Id() : "");
        return out;
    }
    bool EmptyShown() const { return panel->empty->ActiveSelf(); }
    // The lit tab is known by its text colour alone: red above 0.9.
    static bool On(const Engine::Ref<UI::ImageTextTrigger>& tab) { return tab->text->color.r > 0.9f; }
    void TapTab(const char* name) {
        pointer.Tap(*panel->GetNode().Find(std::string("Tabs/") + name));
        Frames(1);
    }
    UI::UIEnterDialogCtrl* Dialog() { return popLayer->GetComponentInChildren<UI::UIEnterDialogCtrl>(); }

    WorksPanel* panel = nullptr;
    std::vector<std::string> entered;
};

} // namespace

TEST_F(WorksPanelTest, EachTabShowsItsEmptyStateAndTextAndLightsItsOwnButton) {
    struct Case {
        const char* tab;
        WorksType type;
        const char* text;
    };
    Open();
    // The panel starts on the in-progress tab, so that one comes last. A tap on the tab already
    // shown does nothing, and starting with it would not test a switch.
    for (const Case c : {Case{"FinishedBtn", WorksType::Finished, "Nothing here yet. Pick a picture and start colouring!"},
                         Case{"FavoriteBtn", WorksType::Favorite, "No favourites yet. Tap the heart on a picture to keep it here."},
                         Case{"InProgressBtn", WorksType::InProgress, "Nothing here yet. Pick a picture and start colouring!"}}) {
        TapTab(c.tab);
        EXPECT_EQ(GameMgr::Instance()->curWorksType, c.type) << c.tab;
        EXPECT_TRUE(EmptyShown()) << c.tab;
        EXPECT_EQ(panel->emptyTxt->GetText(), c.text) << c.tab;
        EXPECT_EQ(Grid().NumberOfCells(), 0) << c.tab;
        EXPECT_EQ(On(panel->inProgressBtn), c.type == WorksType::InProgress) << c.tab;
        EXPECT_EQ(On(panel->finishedBtn), c.type == WorksType::Finished) << c.tab;
        EXPECT_EQ(On(panel->favoriteBtn), c.type == WorksType::Favorite) << c.tab;
    }
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    Frames(20); // nothing to scroll, nothing breaks
}

TEST_F(WorksPanelTest, APictureMovesFromInProgressToFinishedWhenItIsCompleted) {
    Started(0, 3);
    Open();
    EXPECT_FALSE(EmptyShown());
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(0), Id(1)}));
    // Three pictures fill one row and half of the next, whose right slot is hidden.
    EXPECT_EQ(Ids(1), (std::vector<std::string>{Id(2), ""}));
    EXPECT_EQ(Row(1)->GetNode().Name(), "InProgress1");
    Close();

    // Done while no panel is open, so no message could reach one: the new panel has to read the
    // records afresh.
    player->CompleteLevel(Id(1)); // as the colouring scene does, then back to the library
    Open();
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(0), Id(2)}));
    TapTab("FinishedBtn");
    EXPECT_EQ(Grid().NumberOfCells(), 1);
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(1), ""}));
    EXPECT_EQ(Row(0)->GetNode().Name(), "Finished0");
    Close();
    Open();
    EXPECT_TRUE(On(panel->finishedBtn)) << "a new panel opens on the tab last shown";
}

TEST_F(WorksPanelTest, StartedAndFinishedPicturesAskFirstAndOnlyANewFavouriteOpensAtOnce) {
    Started(0, 1);
    Finished(1, 1);
    // Marked in this order, Id(2) and then Id(0), so that the favourites tab must show them the
    // other way round. Id(0) is also started, while Id(2) is untouched.
    player->ModifyFav(Id(2));
    player->ModifyFav(Id(0));
    Open();
    // Calls the button's handler directly, as no thumbnail is served here and a tap would depend
    // on the cell's loading state.
    Row(0)->cells[0]->OnCellBtn();
    ASSERT_TRUE(Dialog());
    EXPECT_TRUE(Dialog()->inProcessNotifyPanel->ActiveSelf()) << "never the picture directly";
    // Removed so that the next Dialog() cannot find this one and pass by mistake.
    Engine::Object::Destroy(&Dialog()->GetNode());
    Frames(1);

    TapTab("FinishedBtn");
    Row(0)->cells[0]->OnCellBtn();
    ASSERT_TRUE(Dialog());
    EXPECT_TRUE(Dialog()->finishNotifyPanel->ActiveSelf());
    Engine::Object::Destroy(&Dialog()->GetNode());
    Frames(1);

    TapTab("FavoriteBtn");
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(0), Id(2)})) << "the latest favourite first";
    // The right cell is Id(2), neither started nor finished, so there is no progress to ask about.
    Row(0)->cells[1]->OnCellBtn();
    EXPECT_EQ(entered, (std::vector<std::string>{Id(2)}));
    Frames(1);
    EXPECT_FALSE(Dialog());
    EXPECT_TRUE(entered.size() == 1);
}

TEST_F(WorksPanelTest, UntickingAHeartInFavouritesTakesThePictureOutAtOnceAndTheLastLeavesTheEmptyState) {
    // Marked from 0 to 4 and listed latest first, the rows are 4 3, 2 1 and 0 with an empty slot.
    for (int i = 0; i < 5; ++i)
        player->ModifyFav(Id(i));
    GameMgr::Instance()->curWorksType = WorksType::Favorite;
    for (int i = 0; i < 5; ++i)
        ServeThumbnail(Id(i));
    Open();
    EXPECT_EQ(Grid().NumberOfCells(), 3);
    EXPECT_EQ(panel->worksListView->GetCellSize(Grid(), 0), 480);
    EXPECT_EQ(Ids(2), (std::vector<std::string>{Id(0), ""}));
    PictureCell* cell = Row(0)->cells[0].Get();
    ASSERT_TRUE(RunUntil([&] { return cell->Loaded(); }));
    EXPECT_TRUE(cell->favBtn->GetNode().ActiveSelf()) << "the heart shows in the favourites tab";
    pointer.Tap(cell->favBtn->GetNode());
    Frames(1);
    EXPECT_FALSE(player->IsFav(Id(4)));
    // With Id(4) gone the others move up: 3 2 and 1 0, two full rows. The grid is rebuilt, not
    // just the one cell cleared.
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(3), Id(2)}));
    EXPECT_EQ(Grid().NumberOfCells(), 2);

    // ModifyFav toggles, so this takes the four remaining hearts away. It changes the records
    // alone; the panel learns of it through the message posted next.
    for (int i = 0; i < 4; ++i)
        player->ModifyFav(Id(i));
    Module::EventMgr::Instance()->PostMessage(Module::Msg::RefreshCollection); // as a heart elsewhere does
    Frames(1);
    EXPECT_EQ(Grid().NumberOfCells(), 0);
    EXPECT_TRUE(EmptyShown());
}

TEST_F(WorksPanelTest, AHeartTickedInTheGalleryShowsInFavouritesAndOtherTabsHideTheHeart) {
    ServeThumbnail(Id(7));
    auto instance = Module::ObjectMgr::Instance()->CreateObject("GalleryCellView2");
    auto* row = albumLayer->AddChild(std::move(instance))->GetComponent<PictureRow>();
    Frames(1);
    const Module::LevelData level{Id(7), 0, 0};
    row->Show(std::array<const Module::LevelData*, 2>{&level, nullptr}, CellRules::Gallery);
    Frames(1);
    // The heart works before the thumbnail has arrived, so the test does not wait for it.
    row->Slot(0)->OnFavBtn();
    Engine::Object::Destroy(&row->GetNode());
    Frames(1);

    GameMgr::Instance()->curWorksType = WorksType::Favorite;
    Open();
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(7), ""}));

    // The picture is now a favourite and in progress at once, so both tabs list it and the same
    // picture can be compared.
    Started(7, 1);
    TapTab("InProgressBtn");
    PictureCell* cell = Row(0)->cells[0].Get();
    // Waiting for the load shows that the heart is hidden by the tab's rules and not merely
    // because the cell is unfinished.
    ASSERT_TRUE(RunUntil([&] { return cell->Loaded(); }));
    EXPECT_FALSE(cell->favBtn->GetNode().ActiveSelf());
    EXPECT_TRUE(cell->progBg->ActiveSelf());
}

TEST_F(WorksPanelTest, EachTabKeepsItsOwnPlaceAndRemoveRecordRebuildsTheGrid) {
    // 30 started pictures make 15 rows and 10 finished ones make 5, enough in both tabs to scroll.
    Started(0, 30);
    Finished(30, 10);
    Open();
    Grid().SetNormalizedScrollPosition(0.6f);
    Frames(1);
    TapTab("FinishedBtn");
    // A tab not visited yet starts at the top and does not take over the 0.6 of the one before.
    EXPECT_NEAR(Grid().NormalizedScrollPosition(), 0, 1e-4f);
    Grid().SetNormalizedScrollPosition(0.3f);
    Frames(1);
    TapTab("InProgressBtn");
    EXPECT_NEAR(Grid().NormalizedScrollPosition(), 0.6f, 1e-4f);
    TapTab("InProgressBtn"); // the tab shown: nothing
    EXPECT_NEAR(Grid().NormalizedScrollPosition(), 0.6f, 1e-4f);
    Close();
    Open();
    EXPECT_NEAR(Grid().NormalizedScrollPosition(), 0.6f, 1e-4f) << "across panels";

    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    Frames(20);
    // The reset goes to the top padding, where the first row begins, and not to 0.
    EXPECT_NEAR(Grid().ScrollPosition(), Grid().padding.top, 1e-3f);

    player->DeleteArchive(Id(0), false); // as the level dialog does
    Module::EventMgr::Instance()->PostMessage(Module::Msg::RemoveRecord);
    Frames(1);
    // 29 pictures still need 15 rows, so the number of cells is the same before and after. The ids
    // in the first row are what shows that the grid was rebuilt.
    EXPECT_EQ(Ids(0), (std::vector<std::string>{Id(1), Id(2)}));
    EXPECT_EQ(Grid().NumberOfCells(), 15);
}
