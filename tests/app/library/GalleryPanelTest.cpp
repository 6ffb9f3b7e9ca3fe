// The gallery panel headless on a phone or a tablet: tabs, pages, restored category and
// offsets, driven by taps and drags.

#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/library/PictureCell.h"
#include "app/library/GalleryPanel.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/ObjectMgr.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;

namespace {

// Drives the gallery panel with taps, drags and bus messages and checks that the tab bar, the
// pager and the state saved in GameMgr agree. Each test builds the layers and the catalogue,
// presets saved state where it needs some, and then shows the panel; the accessors go through
// panel and work once it is set. The selected category is tracked in three places, the pager's
// curIndex, the tabs' isSelected and GameMgr's curCategory, while cateOffset keeps a scroll place
// per category index.
class GalleryPanelTest : public TestSupport::LibraryFixture {
protected:
    GalleryPanel& Open() {
        Engine::Node* node = Module::ObjectMgr::Instance()->Show("GalleryPanel", albumLayer);
        EXPECT_TRUE(node);
        Frames(2);
        panel = node->GetComponent<GalleryPanel>();
        return *panel;
    }
    GalleryPageView& Pager() { return *panel->galleryPageView; }
    NavListView& Tabs() { return *panel->navListView; }
    // Looks up the current page's list on each call, so after a page turn it gives the new page's
    // list; a reference kept from before the turn would still mean the old page.
    Engine::RecycledScroller& List() { return *Pager().CurrentList(); }
    Engine::RecycledScroller& TabList() { return *Tabs().hScroller; }
    // Where the tab bar scrolls to line up the end of a tab with the end of the view, as
    // far as it can scroll.
    float EndAligned(int tab) {
        Engine::RecycledScroller& t = TabList();
        // For example, a tab at 900 that is 250 wide in a 1080 viewport gives 900 + 250 - 1080 =
        // 70. A tab that already fits gives a negative number, which the clamp turns into 0.
        return std::clamp(t.CellPosition(tab) + t.CellSize(tab) - t.ViewportSize(), 0.0f, t.ScrollSize());
    }
    Engine::Vec2 PagerCentre() { return TestSupport::PointerDriver::ScreenCentre(Pager().GetNode()); }

    GalleryPanel* panel = nullptr;
};

} // namespace

TEST_F(GalleryPanelTest, APageHasARowPerTwoPicturesOnPhonesAndPerThreeOnTablets) {
    struct Case {
        bool tablet;
        // Rows are pictures divided by slots per row, rounded up: 5 give 3 rows of two or 2 rows
        // of three. With no pictures there is still one row, the 500 high loading cell.
        int pictures, rows;
        float height;
    } cases[] = {{false, 5, 3, 480}, {true, 5, 2, 320}, {false, 0, 1, 500}, {true, 0, 1, 500}, {false, 6, 3, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tablet ? "tablet " : "phone ") << c.pictures);
        if (c.tablet)
            UseTablet();
        else
            UsePhone();
        // Layers, catalogue and panel are made after the device is chosen, so that each case is
        // laid out for its own screen.
        BuildLayers();
        Catalogue(3, c.pictures);
        GalleryPanel& p = Open();
        Engine::RecycledScroller& list = List();
        EXPECT_EQ(list.NumberOfCells(), c.rows);
        for (int r = 0; r < list.NumberOfCells(); ++r)
            EXPECT_EQ(list.CellSize(r), c.height);
        if (c.pictures == 0) {
            EXPECT_TRUE(list.GetCellViewAtDataIndex(0)->GetComponent<LoadingCellView>());
        } else {
            const int last = c.rows - 1;
            auto* row = dynamic_cast<PictureRow*>(list.GetCellViewAtDataIndex(last));
            ASSERT_TRUE(row);
            EXPECT_EQ(row->GetNode().Name(), "cat0-" + std::to_string(last));
            const int perRow = c.tablet ? 3 : 2;
            // With 5 pictures on a phone the last row is 2: slot 0 is picture 4 and shows, slot 1
            // would be picture 5 and is hidden. On a tablet the last row is 1, and slot 2 is the
            // hidden one.
            for (int slot = 0; slot < perRow; ++slot)
                EXPECT_EQ(row->cells[size_t(slot)]->content->ActiveInHierarchy(), last * perRow + slot < c.pictures);
        }
        // Panel and canvas both go, with a frame to finish, before the next case builds its own;
        // otherwise two sets would exist side by side.
        Engine::Object::Destroy(&p.GetNode());
        Engine::Object::Destroy(canvas);
        Frames(1);
    }
}

TEST_F(GalleryPanelTest, TappingATabJumpsToItsPageWithoutScrollingTheTabBar) {
    BuildLayers();
    Catalogue(8, 12);
    Open();
    // Taken before the tap, since the tab bar's own place is what must stay the same.
    const float tabBarAt = TabList().ScrollPosition();
    Engine::Node* tab3 = TabList().GetCellViewAtDataIndex(3) ? &TabList().GetCellViewAtDataIndex(3)->GetNode() : nullptr;
    ASSERT_TRUE(tab3);
    pointer.Tap(*tab3);
    EXPECT_EQ(Pager().curIndex, 3);
    EXPECT_EQ(GameMgr::Instance()->curCategory, 3);
    EXPECT_EQ(Pager().CurrentCategory(), "cat3");
    // No frame has run since the tap, so the pager being at page 3 already, 3240 along with pages
    // 1080 wide, shows that it jumped.
    EXPECT_FLOAT_EQ(Pager().hScroller->ScrollPosition(), 3 * 1080.0f) << "no page animation";
    EXPECT_FLOAT_EQ(TabList().ScrollPosition(), tabBarAt);
    EXPECT_TRUE(Tabs().data[3].isSelected && !Tabs().data[0].isSelected);
    auto* cell = dynamic_cast<NavCellView*>(TabList().GetCellViewAtDataIndex(3));
    EXPECT_FLOAT_EQ(cell->bgImg->color.a, 1.0f);
    EXPECT_FLOAT_EQ(dynamic_cast<NavCellView*>(TabList().GetCellViewAtDataIndex(0))->bgImg->color.a, 0.01f);

    pointer.Tap(*tab3);
    EXPECT_EQ(Pager().curIndex, 3) << "the selected tab changes nothing";
}

TEST_F(GalleryPanelTest, ACategoryListArrivingWhileShownReplacesTabsAndPagesOnTheSameCategory) {
    BuildLayers();
    Catalogue(3, 4);
    // Set before Open, so the panel starts out during a refresh and holds back list changes until
    // the flag drops.
    player->isRefreshing = true;
    Open();
    pointer.Tap(TabList().GetCellViewAtDataIndex(2)->GetNode());
    ASSERT_EQ(Pager().CurrentCategory(), "cat2");

    // The new category goes in front, which moves cat2 from index 2 to 3. A panel that kept the
    // index instead of the name would end up on cat1.
    player->categoryConfig->data.insert(player->categoryConfig->data.begin(), {"cat9"});
    Frames(3);
    EXPECT_EQ(Tabs().data.size(), 3u) << "nothing changes before the refresh ends";

    player->isRefreshing = false;
    Frames(3);
    ASSERT_EQ(Tabs().data.size(), 4u);
    EXPECT_EQ(Tabs().data[0].n, "cat9");
    EXPECT_EQ(Pager().data.size(), 4u);
    EXPECT_EQ(Pager().CurrentCategory(), "cat2");
    EXPECT_EQ(GameMgr::Instance()->curCategory, 3);
    EXPECT_FLOAT_EQ(Pager().hScroller->ScrollPosition(), 3 * 1080.0f);
    EXPECT_TRUE(Tabs().data[3].isSelected);
}

TEST_F(GalleryPanelTest, TabsAreAsWideAsTheirNamesButNeverBelowTheMinimum) {
    BuildLayers();
    Catalogue(3, 4);
    // Names are changed before Open, so the tabs are measured with them from the start.
    player->categoryConfig->data[0].n = "a";
    player->categoryConfig->data[1].n = "a category with a very long name";
    Open();
    EXPECT_FLOAT_EQ(TabList().CellSize(0), Tabs().minWidth) << "\"a\" is short";
    // The expected width is measured with the tab list's own text component, so font and size are
    // the same as in the code under test.
    Tabs().preText->SetText("a category with a very long name");
    EXPECT_FLOAT_EQ(TabList().CellSize(1), Tabs().preText->PreferredWidth() + NavListView::TabPadding);
}

TEST_F(GalleryPanelTest, SwipingTurnsThePageAndBringsTheTabsAfterItIntoView) {
    BuildLayers();
    Catalogue(8, 12);
    Open();
    const Engine::Vec2 c = PagerCentre();
    // The finger travels 600 to the left, more than half of a 1080 wide page.
    pointer.Drag(c + Engine::Vec2{300, 0}, c - Engine::Vec2{300, 0}, 10);
    Frames(30);
    EXPECT_EQ(Pager().curIndex, 1);
    EXPECT_EQ(GameMgr::Instance()->curCategory, 1);
    EXPECT_NEAR(Pager().hScroller->ScrollPosition(), 1080, 0.5f);
    EXPECT_TRUE(Tabs().data[1].isSelected);
    // If the tab bar had nothing to scroll, its position and EndAligned would both be 0 and the
    // next check would pass without proving anything.
    ASSERT_GT(TabList().ScrollSize(), 0);
    EXPECT_NEAR(TabList().ScrollPosition(), EndAligned(3), 0.5f) << "the tab two places on ends at the right edge";

    // A short pull to the right on the first page asks for page -1: refused, no page change.
    pointer.Drag(c - Engine::Vec2{300, 0}, c + Engine::Vec2{300, 0}, 10);
    Frames(30);
    ASSERT_EQ(Pager().curIndex, 0);
    pointer.Drag(c - Engine::Vec2{60, 0}, c + Engine::Vec2{60, 0}, 6, 10);
    Frames(60);
    EXPECT_EQ(Pager().curIndex, 0);
    EXPECT_NEAR(Pager().hScroller->ScrollPosition(), 0, 0.5f);
}

TEST_F(GalleryPanelTest, AVerticalFlickScrollsThePageAndItsOffsetIsKept) {
    BuildLayers();
    Catalogue(3, 60);
    Open();
    const Engine::Vec2 c = PagerCentre();
    // Moving up the screen scrolls the list onward. The finger covers 600, so a position beyond
    // 600 below means the list coasted after the release.
    pointer.Fling(c - Engine::Vec2{0, 300}, c + Engine::Vec2{0, 300}, 4);
    Frames(120);
    EXPECT_EQ(Pager().curIndex, 0) << "a vertical flick does not turn the page";
    EXPECT_GT(List().ScrollPosition(), 600);
    EXPECT_FLOAT_EQ(GameMgr::Instance()->cateOffset[0], List().NormalizedScrollPosition());
}

TEST_F(GalleryPanelTest, ANewPanelOpensOnTheSavedCategoryAtTheSavedRowAFrameLater) {
    BuildLayers();
    Catalogue(8, 60);
    // Saved state goes in before the panel is shown, as an earlier panel would have left it.
    GameMgr::Instance()->curCategory = 6;
    GameMgr::Instance()->cateOffset[6] = 0.5f;
    Engine::Node* node = Module::ObjectMgr::Instance()->Show("GalleryPanel", albumLayer);
    panel = node->GetComponent<GalleryPanel>();
    Frames(1);
    Frames(1);
    EXPECT_EQ(Pager().curIndex, 6);
    EXPECT_EQ(Pager().CurrentCategory(), "cat6");
    EXPECT_NEAR(List().NormalizedScrollPosition(), 0.5f, 1e-4f);
    EXPECT_TRUE(Tabs().data[6].isSelected);
    // Makes sure tab 6 really lies beyond the first view, so that the next check needs a scrolled
    // tab bar.
    EXPECT_GT(EndAligned(6), 0);
    EXPECT_NEAR(TabList().ScrollPosition(), EndAligned(6), 0.5f) << "the selected tab ends at the right edge";
    EXPECT_FLOAT_EQ(GameMgr::Instance()->cateOffset[0], 0.0f) << "the first page's bind kept its own offset";
}

TEST_F(GalleryPanelTest, ReloadLevelOfThePagesCategoryPutsItBackAtTheTop) {
    BuildLayers();
    Catalogue(3, 60);
    // Opens the list partway down; starting at the top, the reset would have nothing to change.
    GameMgr::Instance()->cateOffset[0] = 0.7f;
    Open();
    ASSERT_GT(List().ScrollPosition(), 0);
    // The message carries a category name that must match the page's. The checks follow with no
    // frame between, so the handler has to act during the post.
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("cat1")));
    EXPECT_GT(List().ScrollPosition(), 0) << "another category's list";
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("cat0")));
    EXPECT_EQ(List().ScrollPosition(), 0);
    EXPECT_EQ(GameMgr::Instance()->cateOffset[0], 0);
}

TEST_F(GalleryPanelTest, ResetScrollAndCloseReachOnlyALivePanel) {
    BuildLayers();
    Catalogue(3, 60);
    GameMgr::Instance()->cateOffset[0] = 0.7f;
    Open();
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    Frames(9);
    EXPECT_GT(List().ScrollPosition(), 0) << "0.3 s, linear";
    // Together 21 frames, 0.35 s, a little past the scroll's 0.3 s; the check after nine frames
    // fell at 0.15 s, halfway.
    Frames(12);
    EXPECT_EQ(List().ScrollPosition(), List().CellPosition(0)) << "row 0's start at the top";
    Module::EventMgr::Instance()->PostMessage(Module::Msg::CloseGalleryPanel);
    Frames(1);
    // The assignment is intended: it also replaces the pointer to the closed panel with the result
    // of the search, which is null.
    EXPECT_FALSE(panel = albumLayer->GetComponentInChildren<GalleryPanel>());
    // The closed panel must have removed its handlers, or the bus would go on calling into a
    // destroyed object.
    EXPECT_EQ(Module::EventMgr::Instance()->HandlerCount(Module::Msg::ResetScroll), 0u);
    EXPECT_EQ(Module::EventMgr::Instance()->HandlerCount(Module::Msg::ReloadLevel), 0u);
}

TEST_F(GalleryPanelTest, AnOpenLevelListIsReopenedWithoutAnimation) {
    BuildLayers();
    Catalogue(3, 60);
    // These three values stand for a level list that was open when the library was left; the panel
    // reads them as it opens and shows the dialog on the level layer, not on the album layer.
    GameMgr::Instance()->curPop = "cat2";
    GameMgr::Instance()->curPopName = "cat2";
    GameMgr::Instance()->curPopOffset = 0.4f;
    Open();
    auto* dialog = levelLayer->GetComponentInChildren<LevelListDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->container->GetTransform().LocalPosition().x, 0) << "no slide";
    EXPECT_EQ(dialog->titleText->GetText(), "cat2");
    EXPECT_NEAR(dialog->levelDialogListView->vScroller->NormalizedScrollPosition(), 0.4f, 1e-4f);
}
