// Home headless: its rows, the carousel's pages over time and under the finger, the
// promotion slots and the latest list arriving.

#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/library/PictureCell.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/ObjectMgr.h"
#include "engine/platform/UrlOpener.h"

#include <gtest/gtest.h>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;

namespace {

// Checks Home's rows, its self-turning carousel, the promotion strip and its reaction to the
// latest list. A test builds layers and catalogue, calls Open, and then reaches the carousel and
// the strip as rows 0 and 1 of Home's list, so these must be in view when asked for. Time passes
// in frames, 60 to a second, and the carousel's timing is checked by counting them. Links end up
// in a fake opener, and messages sent by the panel in a Counter.
struct Counter {
    int count = 0;
    void On(const Engine::Object*, const Module::EventArgs&) { ++count; }
};

class HomePanelTest : public TestSupport::LibraryFixture {
protected:
    HomePanelTest() {
        auto urls = std::make_unique<Engine::FakeUrlOpener>();
        // The platform takes ownership of the opener in the next line; the raw pointer is kept to
        // read what was opened, and is good as long as that opener stays installed.
        opened = urls.get();
        Engine::Platform::SetUrls(std::move(urls));
    }
    HomePanel& Open() {
        Engine::Node* node = Module::ObjectMgr::Instance()->Show("HomePanel", albumLayer);
        EXPECT_TRUE(node);
        Frames(2);
        panel = node->GetComponent<HomePanel>();
        return *panel;
    }
    Engine::RecycledScroller& List() { return *panel->homeListView->vScroller; }
    TopBarListView& Carousel() { return *dynamic_cast<TopBarListView*>(List().GetCellViewAtDataIndex(0)); }
    PromListView& Strip() { return *dynamic_cast<PromListView*>(List().GetCellViewAtDataIndex(1)); }
    // The carousel entry in view: the one whose page starts at the carousel's position.
    int ShownEntry() {
        Engine::RecycledScroller& c = *Carousel().hScroller;
        // Rounds to the nearest page, so a slide that ends a fraction short still counts: 2159.7 /
        // 1080 + 0.5 is 2.4997, which gives entry 2.
        return int(c.ScrollPosition() / 1080 + 0.5f);
    }
    // Null when no level list is open, which some tests use as the expected result.
    LevelListDialog* Dialog() { return levelLayer->GetComponentInChildren<LevelListDialog>(); }

    HomePanel* panel = nullptr;
    Engine::FakeUrlOpener* opened = nullptr;
};

} // namespace

TEST_F(HomePanelTest, TheRowsFollowTheLatestListOnPhonesAndTablets) {
    struct Case {
        bool tablet;
        int latest;
        // The carousel, the strip and the title come first. Seven pictures then need four rows of
        // two or three rows of three, followed by the 350 high row with MoreCtrl. Without pictures
        // a 500 high loading cell takes the place of both. On the tablet the two banners are
        // scaled by 0.65: 400 becomes 260 and 450 becomes 292.5.
        std::vector<float> sizes;
    } cases[] = {
        {false, 7, {400, 450, 100, 480, 480, 480, 480, 350}},
        {true, 7, {260, 292.5f, 100, 360, 360, 360, 350}}, // the banners smaller, the picture rows square
        {false, 0, {400, 450, 100, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tablet ? "tablet " : "phone ") << c.latest);
        if (c.tablet)
            UseTablet();
        else
            UsePhone();
        BuildLayers();
        Catalogue(3, 12, c.latest);
        HomePanel& p = Open();
        ASSERT_EQ(List().NumberOfCells(), int(c.sizes.size()));
        for (int r = 0; r < List().NumberOfCells(); ++r)
            EXPECT_FLOAT_EQ(List().CellSize(r), c.sizes[size_t(r)]) << "row " << r;
        // Goes to the end first, so that the last rows have views to look up.
        List().SetNormalizedScrollPosition(1);
        Frames(1);
        const int last = List().NumberOfCells() - 1;
        auto* lastRow = List().GetCellViewAtDataIndex(last);
        ASSERT_TRUE(lastRow);
        if (c.latest == 0) {
            EXPECT_TRUE(lastRow->GetComponent<LoadingCellView>());
        } else {
            EXPECT_TRUE(lastRow->GetComponent<MoreCtrl>());
            auto* pictures = dynamic_cast<PictureRow*>(List().GetCellViewAtDataIndex(last - 1));
            ASSERT_TRUE(pictures);
            EXPECT_EQ(pictures->GetNode().Name(), std::to_string(last - 1));
            EXPECT_EQ(pictures->category, "latest");
            if (!c.tablet) {
                EXPECT_FALSE(pictures->cells[1]->content->ActiveInHierarchy()) << "7 pictures: the last row's right slot is empty";
            }
        }
        Engine::Object::Destroy(&p.GetNode());
        Engine::Object::Destroy(canvas);
        Frames(1);
    }
}

TEST_F(HomePanelTest, TheCarouselTurnsJustAfterEveryFiveSecondsAndWrapsAround) {
    BuildLayers();
    Catalogue(3, 12);
    Open();
    ASSERT_EQ(Carousel().dataCount, 3);
    EXPECT_EQ(ShownEntry(), 0);
    // Counted from the frame the carousel was bound (the panel's first) or turned.
    int sinceChange = 2;
    // sinceChange starts at 2 for the two frames Open ran. The page order takes in the wrap from 2
    // to 0 and one turn after it, so the timer is also checked past the wrap.
    for (int page : {1, 2, 0, 1}) {
        SCOPED_TRACE(page);
        const int before = Carousel().curIndex;
        // The limit of 400 frames ends the loop if the carousel stops turning; the range check
        // below then fails instead of the test hanging.
        while (Carousel().curIndex == before && sinceChange < 400) {
            Frames(1);
            ++sinceChange;
        }
        // Five seconds are 300 frames; the three extra frames allowed below cover the frame in
        // which the turn is noticed.
        EXPECT_GE(sinceChange, 300) << "not before five seconds";
        EXPECT_LE(sinceChange, 303) << "just after";
        EXPECT_EQ(Carousel().curIndex, page);
        Frames(31); // the 0.5 s slide
        // The slide's frames belong to the next wait, because the five seconds run from the turn
        // and not from the end of the slide.
        sinceChange = 31;
        EXPECT_EQ(ShownEntry(), page);
        auto& dots = Carousel().indicator->indicatorList;
        ASSERT_EQ(dots.size(), 3u);
        // The dot of the shown page has the on colour and the other two must not, so a dot left
        // lit from the page before fails as well.
        for (int dot = 0; dot < 3; ++dot)
            EXPECT_EQ(dots[size_t(dot)]->color == Carousel().indicator->onColor, dot == page);
    }
}

TEST_F(HomePanelTest, DraggingBackFromTheFirstEntryShowsTheLast) {
    BuildLayers();
    Catalogue(3, 12);
    Open();
    const Engine::Vec2 c = TestSupport::PointerDriver::ScreenCentre(Carousel().GetNode());
    pointer.Drag(c - Engine::Vec2{200, 0}, c + Engine::Vec2{200, 0}, 8);
    // Checked before another frame runs: the index changes when the drag ends, and the slide to
    // the last entry follows.
    EXPECT_EQ(Carousel().curIndex, 2);
    Frames(40);
    EXPECT_EQ(ShownEntry(), 2);
    // The 40 frames since the release are all that was counted, so time from before the drag is
    // dropped and a page is not turned right after the user moved it.
    EXPECT_NEAR(Carousel().SinceTurn(), 40 / 60.0, 1e-4) << "the count starts again at the drag's end";
    pointer.Drag(c + Engine::Vec2{200, 0}, c - Engine::Vec2{200, 0}, 8);
    Frames(40);
    EXPECT_EQ(ShownEntry(), 0) << "and on past the last to the first";
}

TEST_F(HomePanelTest, AnUprightDragStartedOnTheCarouselScrollsHome) {
    BuildLayers();
    // Forty latest pictures make twenty rows on a phone, plenty for the list to scroll 300 without
    // reaching its end.
    Catalogue(3, 12, 40);
    Open();
    const Engine::Vec2 c = TestSupport::PointerDriver::ScreenCentre(Carousel().GetNode());
    // The 300 upward outweigh the 20 sideways, so the drag has to go to Home's list although it
    // began on the carousel, which must stay at its first entry.
    pointer.Drag(c, c + Engine::Vec2{20, 300}, 10, 10);
    EXPECT_NEAR(List().ScrollPosition(), 300, 40);
    EXPECT_EQ(Carousel().curIndex, 0);
    EXPECT_NEAR(Carousel().hScroller->ScrollPosition(), 0, 0.5f);
}

// On a tablet the carousel and the strip are shown scaled down: taps still land on them.
TEST_F(HomePanelTest, EntriesThatNameACategoryOpenItsLevelList) {
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        tablet ? UseTablet() : UsePhone();
        Module::GameMgr::Instance()->curPop.clear(); // the dialogs went without closing
        BuildLayers();
        Catalogue(3, 12);
        HomePanel& p = Open();
        pointer.Tap(Carousel().GetNode());
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(Dialog()->pop, "cat0");
        // The dialog is destroyed directly, so that the next tap must open a new one and cannot be
        // satisfied by this one.
        Engine::Object::Destroy(&Dialog()->GetNode());
        Frames(1);

        // This counter lives for one pass of the loop, so its handler has to be removed before the
        // pass ends; the bus would otherwise keep a pointer to a dead object.
        Counter switches;
        Module::EventMgr::Instance()->AddMessageHandler(Module::Msg::SwitchLibraryPanel, Module::EventHandler::Of(&switches, &Counter::On));
        ASSERT_GE(Strip().promCellList.size(), 3u);
        pointer.Tap(Strip().promCellList[1]->GetNode());
        ASSERT_TRUE(Dialog()) << "a promotion of kind 1";
        EXPECT_EQ(Dialog()->pop, "cat1");
        Engine::Object::Destroy(&Dialog()->GetNode());
        Frames(1);
        pointer.Tap(Strip().promCellList[2]->GetNode());
        EXPECT_FALSE(Dialog());
        EXPECT_EQ(switches.count, 1) << "any other kind switches to the gallery";
        Module::EventMgr::Instance()->RemoveEventHandler(Module::Msg::SwitchLibraryPanel, Module::EventHandler::Of(&switches, &Counter::On));
        Engine::Object::Destroy(&p.GetNode());
        Engine::Object::Destroy(canvas);
        Frames(1);
    }
}

TEST_F(HomePanelTest, ALinkEntryOpensOnlyWebPages) {
    BuildLayers();
    Catalogue(3, 12);
    // Set before Open so that the carousel binds these entries. The first two are of the same kind
    // and differ in their address scheme, and just the https one may open. The third names a real
    // category but has a kind that must do nothing.
    player->topConfig->data = {{"top_a", 3, "https://example.org/page"}, {"top_b", 3, "file:///etc/passwd"}, {"top_c", 7, "cat0"}};
    Open();
    for (int entry = 0; entry < 3; ++entry) {
        // Brings the entry under the carousel's centre, where the tap lands; the frame lets the
        // list settle on it first.
        Carousel().hScroller->JumpToDataIndex(entry);
        Frames(1);
        pointer.Tap(Carousel().GetNode());
    }
    EXPECT_EQ(opened->opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_FALSE(Dialog());
}

TEST_F(HomePanelTest, TheLatestListArrivingPutsHomeBackAtTheTopWithAToast) {
    BuildLayers();
    Catalogue(3, 12, 0);
    Open();
    ASSERT_EQ(List().NumberOfCells(), 4);
    Counter toasts;
    Module::EventMgr::Instance()->AddMessageHandler(Module::Msg::FloatDownMessage, Module::EventHandler::Of(&toasts, &Counter::On));
    // The data changes first and the message follows, since the handler reads the list as it
    // stands when the message comes.
    Catalogue(3, 12, 9);
    // A reload of another category must leave Home alone: no toast is sent.
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("cat0")));
    EXPECT_EQ(toasts.count, 0);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("latest")));
    EXPECT_EQ(toasts.count, 1);
    // Three fixed rows, nine pictures in pairs, which makes five rows, and the closing row with
    // MoreCtrl.
    EXPECT_EQ(List().NumberOfCells(), 3 + 5 + 1);
    EXPECT_EQ(List().ScrollPosition(), 0);
}

TEST_F(HomePanelTest, ItsPositionIsKeptForTheNextHome) {
    BuildLayers();
    Catalogue(3, 12, 40);
    Open();
    List().SetNormalizedScrollPosition(0.6f);
    Frames(1);
    EXPECT_NEAR(GameMgr::Instance()->homeOffset, 0.6f, 1e-4f);
    // The place has to survive in GameMgr, as the panel that saved it is gone before the next one
    // opens.
    Module::EventMgr::Instance()->PostMessage(Module::Msg::CloseHomePanel);
    Frames(1);
    Open();
    EXPECT_NEAR(List().NormalizedScrollPosition(), 0.6f, 1e-4f);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ResetScroll);
    // Twenty frames are 0.33 s, long enough for the scroll to finish, so the position can be
    // compared with 0 exactly.
    Frames(20);
    EXPECT_EQ(List().ScrollPosition(), 0);
}
