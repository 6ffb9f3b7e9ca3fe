// The level list dialog headless: opened from the factory on the level layer, scrolled,
// closed by back or destroyed with its scene, and reopened where it was.

#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/library/PictureCell.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/ObjectMgr.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;

namespace {

// Checks that the level list dialog and the place kept in GameMgr stay in step as the dialog
// opens, scrolls, closes and comes back. A test calls Open first, which sets the pointer that Grid
// and ScrollGrid go through; once the dialog is destroyed, that pointer is stale until the next
// Open. curPop and curPopName are filled when the dialog starts, curPopOffset when it is
// destroyed, and back clears all three. Starting, sliding and destroying happen while Frames runs,
// so expectations before and after a Frames call look at different moments.
class LevelListDialogTest : public TestSupport::LibraryFixture {
protected:
    LevelListDialogTest() {
        BuildLayers();
        Catalogue(3, 60);
    }
    LevelListDialog& Open(const std::string& cate, bool force) {
        // The category is passed as the title too, which is why titleText and curPopName are later
        // expected to equal it.
        Engine::Node* node = ShowLevelListDialog(levelLayer, cate, cate, force);
        EXPECT_TRUE(node);
        dialog = node->GetComponent<LevelListDialog>();
        return *dialog;
    }
    Engine::RecycledScroller& Grid() { return *dialog->levelDialogListView->vScroller; }
    void ScrollGrid(float normalized) {
        Grid().SetNormalizedScrollPosition(normalized);
        Frames(1);
    }
    // Searches the layer instead of using the dialog pointer, which may belong to a destroyed
    // component by now.
    bool Gone() { return !levelLayer->GetComponentInChildren<LevelListDialog>(); }

    LevelListDialog* dialog = nullptr;
};

} // namespace

TEST_F(LevelListDialogTest, ItSlidesInUnlessForcedAndRemembersItselfWhenItStarts) {
    LevelListDialog& d = Open("cat1", false);
    EXPECT_FLOAT_EQ(d.container->GetTransform().LocalPosition().x, 1080) << "from the right edge";
    Frames(1);
    EXPECT_EQ(GameMgr::Instance()->curPop, "cat1");
    EXPECT_EQ(GameMgr::Instance()->curPopName, "cat1");
    Frames(30);
    EXPECT_FLOAT_EQ(d.container->GetTransform().LocalPosition().x, 0);
    EXPECT_EQ(d.titleText->GetText(), "cat1");
    // 60 pictures in rows of two make 30 cells.
    EXPECT_EQ(Grid().NumberOfCells(), 30);
    EXPECT_EQ(Grid().GetCellViewAtDataIndex(0)->GetNode().Name(), "cat1-0");

    LevelListDialog& forced = Open("cat2", true);
    EXPECT_FLOAT_EQ(forced.container->GetTransform().LocalPosition().x, 0) << "no animation";
}

TEST_F(LevelListDialogTest, GoingWithTheSceneKeepsItsPlaceAndBackForgetsIt) {
    Open("cat1", true);
    Frames(2);
    ScrollGrid(0.5f);
    EXPECT_FLOAT_EQ(GameMgr::Instance()->curPopOffset, 0) << "taken only when the dialog goes";
    Engine::Object::Destroy(&dialog->GetNode()); // as the scene change does
    Frames(1);
    EXPECT_EQ(GameMgr::Instance()->curPop, "cat1");
    EXPECT_NEAR(GameMgr::Instance()->curPopOffset, 0.5f, 1e-4f);

    Open(GameMgr::Instance()->curPop, true);
    Frames(1);
    EXPECT_NEAR(Grid().NormalizedScrollPosition(), 0.5f, 1e-4f);
    pointer.Tap(dialog->backBtn->GetNode());
    EXPECT_EQ(GameMgr::Instance()->curPop, "");
    EXPECT_EQ(GameMgr::Instance()->curPopName, "");
    EXPECT_EQ(GameMgr::Instance()->curPopOffset, 0);
    Frames(20);
    EXPECT_TRUE(Gone()) << "slid out and destroyed";
    // Destruction is what stored the offset earlier in this test, so the value is read again once
    // the slide has ended and the dialog is gone: a late write here would open the next dialog
    // part-way down.
    EXPECT_EQ(GameMgr::Instance()->curPopOffset, 0) << "a dialog closed by back leaves no offset";

    Open("cat2", true);
    Frames(1);
    EXPECT_EQ(Grid().ScrollPosition(), 0) << "the next dialog starts at the top";
}

TEST_F(LevelListDialogTest, TheBackKeyClosesItLikeItsBackButton) {
    Open("cat1", true);
    Frames(2);
    Engine::Input::Instance().Back();
    Frames(20);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(GameMgr::Instance()->curPop, "");
}

TEST_F(LevelListDialogTest, ReloadLevelReachesOnlyItsOwnCategory) {
    Open("cat1", true);
    Frames(2);
    ScrollGrid(0.6f);
    // Read away from the top, so that a dialog answering to the wrong category would show as a
    // jump to the first cell.
    const float at = Grid().ScrollPosition();
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("cat2")));
    EXPECT_EQ(Grid().ScrollPosition(), at);
    Module::EventMgr::Instance()->PostMessage(Module::Msg::ReloadLevel, nullptr, Module::OneEventArgs(std::string("cat1")));
    // No frame runs between posting and reading: the handler has done its work when PostMessage
    // returns.
    EXPECT_EQ(Grid().ScrollPosition(), Grid().CellPosition(0));
    Engine::Object::Destroy(&dialog->GetNode());
    Frames(1);
    // The EventMgr instance outlives the dialog, so a handler left behind would be called for a
    // destroyed object.
    EXPECT_EQ(Module::EventMgr::Instance()->HandlerCount(Module::Msg::ReloadLevel), 0u);
    EXPECT_EQ(Module::EventMgr::Instance()->HandlerCount(Module::Msg::RemoveRecord), 0u);
}

TEST_F(LevelListDialogTest, AnEmptyCategoryShowsTheLoadingRowAndNoCategoryNothing) {
    Open("nothing-yet", true);
    Frames(1);
    ASSERT_EQ(Grid().NumberOfCells(), 1);
    EXPECT_EQ(Grid().CellSize(0), 500);
    EXPECT_TRUE(Grid().GetCellViewAtDataIndex(0)->GetComponent<LoadingCellView>());
    Open("", true);
    Frames(1);
    EXPECT_EQ(Grid().DataSource(), nullptr) << "nothing is asked for";
}
