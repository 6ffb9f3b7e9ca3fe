// The whole library headless with the real scenes: browse, enter a picture, leave it, and
// find the library as it was left.

#include "support/LibraryFixture.h"
#include "support/PictureFixture.h"

#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/library/AlbumSceneCtrl.h"
#include "app/library/PictureCell.h"
#include "app/library/GalleryPanel.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;
using namespace Brimora::Album;
using Module::GameMgr;
namespace fs = std::filesystem;

namespace {

// Runs the real scenes through a full round trip: from the library into a picture and back, then
// compares what the new library shows with what was left. EnterAndLeave drives the trip for
// whichever list it is given, with Package supplying the picture to open. Each trip replaces the
// library scene, so panels, lists and rows found before it must be looked up again with Find
// afterwards. What survives is held outside the scene, in GameMgr and the player's records.
class LibraryReturnTest : public TestSupport::LibraryFixture {
protected:
    LibraryReturnTest() {
        player->triggerPause = true;
        // The catalogue has to be in place and the scenes registered before LoadScene, since the
        // library fills its lists from them as it starts.
        Catalogue(8, 60);
        RegisterScenes(*runtime);
        GameMgr::Instance()->curScene = 0;
        runtime->LoadScene(SceneIndex::Library);
        Frames(3);
    }

    template <class T>
    T* Find() {
        // Null when no such object lives in the current scene, which the tests also use to prove
        // that a panel or dialog is absent.
        auto found = runtime->FindObjectsOfType<T>();
        return found.empty() ? nullptr : found.front();
    }
    // A picture of two zones for every id the test enters.
    void Package(const std::string& id) {
        TestSupport::ZoneMapBuilder b(64, 32);
        b.Rect(1, 1, 31, 31, 1).Centre(1, 16, 16).Rect(33, 1, 63, 31, 2).Centre(2, 48, 16);
        auto pic = b.Build();
        TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
        fs::create_directories(GameMgr::Instance()->ZipCacheDir());
        // A fatal assertion needs a function returning void, and it leaves just this helper, not
        // the test that called it.
        ASSERT_TRUE(Studio::WritePackage(GameMgr::Instance()->ZipCacheDir(), id, TestSupport::EncodeFiles(pic), Settings("")));
    }
    // Taps the left picture of a picture row fully in view, enters it, and leaves it again.
    std::string EnterAndLeave(Engine::RecycledScroller& list) {
        PictureRow* row = nullptr;
        // The first row may be cut off at the top, so the search starts one below it. Rows of
        // another kind give null and are passed over: on the home list, starting from index 0, r =
        // 1 is the strip of categories and the search goes on to 2.
        for (int r = list.StartDataIndex() + 1; !row && r <= list.EndDataIndex(); ++r)
            row = dynamic_cast<PictureRow*>(list.GetCellViewAtDataIndex(r));
        EXPECT_TRUE(row);
        if (!row)
            return {};
        // Copied now, because the row goes away with the scene while the id is still needed for
        // the return value.
        const std::string id = row->levels[0]->n;
        Package(id);
        // The catalogue serves no thumbnails: the cell's placeholder takes the first tap to
        // ask again, and the second opens the picture.
        ServeThumbnail(id);
        // Waits for either outcome: a tap while the thumbnail is still loading would prove nothing
        // about entering.
        EXPECT_TRUE(RunUntil([&] { return row->cells[0]->Failed() || row->cells[0]->Loaded(); }));
        if (row->cells[0]->Failed()) {
            pointer.Tap(*row->cells[0]->content);
            EXPECT_TRUE(RunUntil([&] { return row->cells[0]->Loaded(); }));
        }
        pointer.Tap(*row->cells[0]->content);
        EXPECT_EQ(GameMgr::Instance()->curLevel, id);
        // The controller exists before its picture is ready, so finding it is not enough; quitting
        // waits for isInited as well.
        EXPECT_TRUE(RunUntil([&] {
            auto* draw = Find<GamePlay::DrawCtrl>();
            return draw && draw->isInited;
        }));
        auto* screen = Find<GamePlay::DrawUICtrl>();
        EXPECT_TRUE(screen);
        if (!screen)
            return id;
        screen->OnQuitConfirm();
        EXPECT_TRUE(RunUntil([&] { return Find<AlbumSceneCtrl>() != nullptr; }));
        Frames(30); // the cover over the library goes after 0.3 s

        return id;
    }

};

} // namespace

TEST_F(LibraryReturnTest, BackFromAPictureTheGalleryIsOnTheSameCategoryAndRow) {
    Module::EventMgr::Instance()->PostMessage(Module::Msg::SwitchLibraryPanel);
    Frames(2);
    GalleryPanel* gallery = Find<GalleryPanel>();
    ASSERT_TRUE(gallery);
    pointer.Tap(gallery->navListView->hScroller->GetCellViewAtDataIndex(3)->GetNode());
    Engine::RecycledScroller* page = gallery->galleryPageView->CurrentList();
    ASSERT_TRUE(page);
    const Engine::Vec2 c = TestSupport::PointerDriver::ScreenCentre(page->GetNode());
    // Drags 800 units through the middle of the page, 400 on either side of its centre.
    pointer.Drag(c - Engine::Vec2{0, 400}, c + Engine::Vec2{0, 400}, 20, 10);
    Frames(10);
    const float offset = page->NormalizedScrollPosition();
    // Without a real distance from the top, the comparison after the return would also pass for a
    // page that simply started over.
    ASSERT_GT(offset, 0.05f);

    const std::string id = EnterAndLeave(*page);
    EXPECT_EQ(GameMgr::Instance()->curAlbumType, Module::AlbumType::Gallery);
    gallery = Find<GalleryPanel>();
    ASSERT_TRUE(gallery);
    EXPECT_FALSE(Find<HomePanel>());
    EXPECT_EQ(gallery->galleryPageView->curIndex, 3);
    EXPECT_TRUE(gallery->navListView->data[3].isSelected);
    page = gallery->galleryPageView->CurrentList();
    ASSERT_TRUE(page);
    EXPECT_NEAR(page->NormalizedScrollPosition(), offset, 1e-4f);
    EXPECT_EQ(player->GetState(id), Module::LevelState::Normal) << "only opened, nothing coloured";
}

TEST_F(LibraryReturnTest, ALevelListOpenWhenAPictureWasEnteredIsThereAgainUntilBack) {
    HomePanel* home = Find<HomePanel>();
    ASSERT_TRUE(home);
    // The second row of the home list is the strip; its cell at index 1 opens cat1.
    auto* strip = dynamic_cast<PromListView*>(home->homeListView->vScroller->GetCellViewAtDataIndex(1));
    ASSERT_TRUE(strip);
    pointer.Tap(strip->promCellList[1]->GetNode());
    Frames(20);
    LevelListDialog* dialog = Find<LevelListDialog>();
    ASSERT_TRUE(dialog);
    Engine::RecycledScroller* grid = dialog->levelDialogListView->vScroller.Get();
    grid->SetNormalizedScrollPosition(0.5f);
    Frames(2);

    EnterAndLeave(*grid);
    dialog = Find<LevelListDialog>();
    ASSERT_TRUE(dialog) << "reopened by Home";
    EXPECT_TRUE(Find<HomePanel>());
    EXPECT_EQ(dialog->pop, "cat1");
    EXPECT_EQ(dialog->titleText->GetText(), "cat1");
    EXPECT_FLOAT_EQ(dialog->container->GetTransform().LocalPosition().x, 0) << "without the slide";
    grid = dialog->levelDialogListView->vScroller.Get();
    EXPECT_NEAR(grid->NormalizedScrollPosition(), 0.5f, 1e-4f);

    pointer.Tap(dialog->backBtn->GetNode());
    Frames(20);
    EXPECT_FALSE(Find<LevelListDialog>());
    home = Find<HomePanel>();
    // A second trip, this time from the home list with no dialog open, shows that back cleared the
    // stored category and did not merely close the dialog.
    EnterAndLeave(*home->homeListView->vScroller);
    EXPECT_FALSE(Find<LevelListDialog>()) << "back forgot it";
}
