// The whole colouring scene, headless: the picture, its screen and the palette bar, driven
// through the pointer input the window would feed.

#include "support/AppFixture.h"
#include "support/PictureFixture.h"
#include "support/PointerDriver.h"

#include "app/colouring/ColouringScene.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/boot/AppHost.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenMgr.h"
#include "engine/platform/Platform.h"
#include "app/core/DefineUtility.h"
#include "app/colouring/DrawKeys.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Module::GameMgr;
using Module::PlayerMgr;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;
namespace fs = std::filesystem;

namespace {

constexpr const char* Id = "pic";

// Tests write a generated picture as a package, load the colouring scene on it and then drive it
// through pointer and key input or by direct calls. Open must come before ScreenOf and
// ScreenOfZone, which read the controller it finds.
class ColouringSceneTest : public TestSupport::AppFixture {
protected:
    ColouringSceneTest() {
        fs::copy_file(FindAssetsDir("") + "/pure.assetbundle", AssetsDir() + "/pure.assetbundle");
        // A fixed screen size, since some tests press or scroll at fixed points such as 540, 1750.
        Engine::Screen::Set(1080, 1920, 420);
        Module::ObjectMgr::Instance()->Init();
        LoadPlayer();
        // The scene builder is given no picture id, so the picture is named here; it must match
        // the id that Open packages under.
        GameMgr::Instance()->curLevel = Id;
        runtime->RegisterScene(SceneIndex::Colouring, "Draw", BuildColouringScene);
    }

    // May be called again within a test: the package is replaced and the scene loaded anew, so
    // references from an earlier call must not be used any more. Progress saved under the id
    // outlives the reload, which is why tests that reopen an unfinished picture first save an
    // empty one.
    DrawCtrl& Open(const GeneratedPicture& pic) {
        fs::create_directories(GameMgr::Instance()->ZipCacheDir());
        EXPECT_TRUE(Studio::WritePackage(GameMgr::Instance()->ZipCacheDir(), Id, TestSupport::EncodeFiles(pic), Settings("")));
        runtime->LoadScene(SceneIndex::Colouring);
        Frames(1);
        auto found = runtime->FindObjectsOfType<DrawCtrl>();
        EXPECT_EQ(found.size(), 1u);
        ctrl = found.empty() ? nullptr : found.front();
        // The picture is ready some frames after its scene; the controller's UI and zone data are
        // read once isInited is set.
        EXPECT_TRUE(RunUntil([&] { return ctrl && ctrl->isInited; }));
        ui = ctrl->drawUI.Get();
        return *ctrl;
    }

    // Where a raster pixel of the picture is on the screen.
    Engine::Vec2 ScreenOf(int x, int y) const {
        // The picture's origin is its middle, with one local unit to a pixel, and the half aims at
        // the centre of the pixel. In a picture 304 by 102, pixel 50, 50 becomes -101.5, -0.5.
        Engine::Vec3 local{float(x - ctrl->texWidth / 2) + 0.5f, float(y - ctrl->texHeight / 2) + 0.5f, 0};
        return ctrl->mainCamera->WorldToScreenPoint(ctrl->GetNode().GetTransform().TransformPoint(local));
    }
    Engine::Vec2 ScreenOfZone(int uid) const {
        auto [x, y] = ctrl->drawMarkData.GetZonePoint(uid, ctrl->texHeight);
        return ScreenOf(x, y);
    }

    // The number of frames held decides the gesture: the tests use 3 for a tap and 40 for a long
    // press. The two frames after the release let the scene act on it.
    void Press(Engine::Vec2 at, int holdFrames) {
        Engine::Input::Instance().PointerDown(0, at);
        Frames(holdFrames);
        Engine::Input::Instance().PointerUp(0, at);
        Frames(2);
    }

    Engine::Ref<DrawCtrl> ctrl;
    DrawUICtrl* ui = nullptr;
};

// Big square zones in a row, one palette each as given.
GeneratedPicture Row(const std::vector<int>& palettes) {
    // Zone uids start at 1 while the list starts at 0. Three palettes give a picture 304 by 102
    // with zone centres at x 51, 152 and 253, so the fixed points 50, 50 and 150, 50 used by the
    // tests fall in zones 1 and 2.
    const int n = int(palettes.size());
    ZoneMapBuilder b(101 * n + 1, 102);
    std::map<int, int> paletteOf;
    for (int i = 0; i < n; ++i) {
        b.Rect(1 + 101 * i, 1, 101 + 101 * i, 101, i + 1).Centre(i + 1, 51 + 101 * i, 51);
        paletteOf[i + 1] = palettes[size_t(i)];
    }
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, paletteOf);
    return pic;
}

} // namespace

TEST_F(ColouringSceneTest, ATapFillsTheZoneUnderTheFingerAndOnlyWithItsColour) {
    DrawCtrl& c = Open(Row({1, 2, 1}));
    // The picture opens with palette 1 selected and zone 2 has palette 2, so this tap must not
    // fill.
    Press(ScreenOfZone(2), 3);
    EXPECT_TRUE(c.drawProg.finishZones.empty());
    // Another colour's zone: the selected cell shakes and the zone's number flashes.
    PaletteCellView* cell = c.paletteListView->VisibleCell(c.curPaletteIdx);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(Engine::TweenMgr::Get().IsTweening(cell->NudgeTweenId()));
    EXPECT_TRUE(Engine::TweenMgr::Get().IsTweening(FillSession::FlashId(2)));
    EXPECT_FALSE(Engine::TweenMgr::Get().IsTweening(FillSession::FlashId(1)));
    // By now the shake has ended, and the cell must be back at 1.1, the size of a selected cell,
    // with nothing left over from the shake.
    Frames(60);
    EXPECT_FALSE(Engine::TweenMgr::Get().IsTweening(cell->NudgeTweenId()));
    EXPECT_FLOAT_EQ(cell->GetTransform().localScale.x, 1.1f);
    Press(ScreenOfZone(3), 3);
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{3});
    // One zone of three is filled, and the number label of the filled zone is removed with it.
    EXPECT_EQ(ui->progTxt->GetText(), "33%");
    EXPECT_EQ(c.numDict.count(3), 0u);
}

TEST_F(ColouringSceneTest, ALongPressPicksTheColourUnderTheFingerAndBringsItsCellIntoView) {
    std::vector<int> palettes;
    // Fourteen colours are more than the bar shows at once, so the cell of the thirteenth has to
    // be scrolled to.
    for (int p = 1; p <= 14; ++p)
        palettes.push_back(p);
    DrawCtrl& c = Open(Row(palettes));
    PaletteListView& bar = *c.paletteListView;
    ASSERT_EQ(bar.hScroller->ScrollPosition(), 0);
    Press(ScreenOfZone(13), 40);
    EXPECT_EQ(c.curPalettes[size_t(c.curPaletteIdx)], 13);
    // The bar counts from 0, so palette 13 sits at index 12.
    EXPECT_EQ(bar.curIndex, 12);
    Frames(20);
    EXPECT_GT(bar.hScroller->ScrollPosition(), 0);
    EXPECT_TRUE(c.drawProg.finishZones.empty());
}

// A zone 100 pixels across and one of 8, on a picture shown whole at the opening zoom (the
// picture is large enough that the whole of it is farther than the closest zoom).
TEST_F(ColouringSceneTest, ZoomingInShowsTheZoomButtonAndTheLabelsByTheirSizeOnScreen) {
    ZoneMapBuilder b(1016, 1002);
    b.Rect(1, 1, 1001, 1001, 1).Centre(1, 501, 501).Rect(1004, 1, 1011, 8, 2).Centre(2, 1007, 4);
    GeneratedPicture pic = b.Build();
    // Diameters are set by hand to fall clearly on either side of the label limits: 100 is
    // readable from afar, 8 is not. The asserts after opening confirm that the values survived the
    // package.
    for (DrawZone& zone : pic.mark.zones)
        zone.diameter = zone.uid == 1 ? 100 : 8;
    TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
    DrawCtrl& c = Open(pic);
    Frames(2);
    ASSERT_GT(c.drawMarkData.GetZone(1)->diameter, 60);
    ASSERT_LT(c.drawMarkData.GetZone(2)->diameter, 12);
    EXPECT_FALSE(ui->zoomObj->ActiveSelf());
    EXPECT_TRUE(c.numDict.at(1)->ActiveSelf()); // readable from the start
    EXPECT_FALSE(c.numDict.at(2)->ActiveSelf()); // a speck
    // A smaller orthographic size is a closer view. The zoom button is expected once the size
    // falls under a fifth of the far size.
    const float close = c.FarSize() / 5;
    // The limit of 40 steps turns a zoom that stops moving into a failed assert instead of an
    // endless loop.
    for (int i = 0; i < 40 && c.mainCamera->orthographicSize >= close; ++i) {
        Engine::Input::Instance().Scroll(1, {540, 1100});
        Frames(1);
    }
    Frames(2);
    ASSERT_LT(c.mainCamera->orthographicSize, close);
    EXPECT_TRUE(ui->zoomObj->ActiveSelf());
    EXPECT_TRUE(c.numDict.at(1)->ActiveSelf() && c.numDict.at(2)->ActiveSelf());
    // The button goes all the way back to the far size, which hides both the button and the small
    // zone's label again.
    ui->OnZoomBtn();
    Frames(30);
    EXPECT_FLOAT_EQ(c.mainCamera->orthographicSize, c.FarSize());
    EXPECT_FALSE(ui->zoomObj->ActiveSelf());
    EXPECT_FALSE(c.numDict.at(2)->ActiveSelf());
}

TEST_F(ColouringSceneTest, TheShownProgressStartsFromTheStoredOne) {
    // 40 by 25 cells make 1000 zones, so a single fill is 0.1 percent and the stored value can
    // differ from the computed one.
    GeneratedPicture pic = ZoneMapBuilder(240, 150).Voronoi(40, 25, 7).Outline().Build(5);
    ASSERT_EQ(pic.mark.ZoneCount(), 1000);
    DrawProgress one;
    one.AddFinish(pic.mark.zones.front().uid);
    one.Save(Id);
    // The stored progress says 1 while one zone of 1000 computes to 0. The opening shows the
    // stored value; the next fill shows the computed one, 2 of 1000 or 0%, and leaves the stored 1
    // as it was.
    PlayerMgr::Instance()->UpdateProgress(Id, 1);
    DrawCtrl& c = Open(pic);
    EXPECT_EQ(ui->progTxt->GetText(), "1%");
    // Finds a zone of the first colour that is still empty, because DrawColor has to be given a
    // zone of the selected colour that is not yet filled.
    const int next = *std::find_if(c.drawMarkData.GetPaletteZones(c.curPalettes[0])->begin(),
                                   c.drawMarkData.GetPaletteZones(c.curPalettes[0])->end(),
                                   [&](int uid) { return !c.drawProg.IsFinish(uid); });
    auto [x, y] = c.drawMarkData.GetZonePoint(next, c.texHeight);
    ASSERT_TRUE(c.DrawColor(x, y, {}));
    EXPECT_EQ(ui->progTxt->GetText(), "0%");
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 1);
}

TEST_F(ColouringSceneTest, TheLastFillLeavesNoNumberOrRingOnTheFinishedPicture) {
    for (bool byTheFillTool : {false, true}) {
        SCOPED_TRACE(byTheFillTool ? "the fill tool" : "a tap");
        DrawCtrl& c = Open(Row({1, 1}));
        ASSERT_TRUE(c.DrawColor(50, 50, {}));
        ASSERT_EQ(c.PulsingZones(), std::vector<int>{2}) << "one left: it pulses";
        ASSERT_EQ(c.numDict.count(2), 1u);
        if (byTheFillTool)
            c.DoFill();
        else
            ASSERT_TRUE(c.DrawColor(150, 50, {}));
        // 180 frames leave time for the last fill to play out and the end panel to open. Labels
        // and rings are checked after that, so one added late is caught too.
        Frames(60 * 3);
        ASSERT_TRUE(ui->endPanel->ActiveInHierarchy());
        EXPECT_TRUE(c.numDict.empty());
        EXPECT_TRUE(c.PulsingZones().empty());
        const Engine::Node* pulses = c.GetNode().Find("Pulses");
        EXPECT_TRUE(!pulses || pulses->Children().empty());
        // Saves an empty progress under the same id; otherwise the second pass would open on a
        // finished picture.
        DrawProgress none;
        ASSERT_TRUE(none.Save(Id));
    }
}

TEST_F(ColouringSceneTest, TheLastZoneOpensTheEndPanelAndTheReplayCanRestart) {
    DrawCtrl& c = Open(Row({1, 2}));
    ASSERT_TRUE(c.DrawColor(50, 50, {}));
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); })); // the first colour's cell has gone
    // No colour is chosen by the test: once the first colour is used up the selection has moved on
    // to the second, or this fill would be refused. As it is the last zone, touch goes off at
    // once.
    ASSERT_TRUE(c.DrawColor(150, 50, {}));
    EXPECT_FALSE(c.TouchEnabled());
    Frames(60 * 3);
    EXPECT_TRUE(ui->endPanel->ActiveInHierarchy());
    EXPECT_FALSE(ui->playPanel->ActiveInHierarchy());
    // Reads one byte of the board, stored row after row: in this picture, 203 wide, the point 50,
    // 50 is byte 50 + 50 * 203 = 10200. A value of 0 shows the zone's colour and 255 means it is
    // not drawn yet.
    auto alphaAt = [&](int x, int y) { return c.drawBoard->RawData()[size_t(x + y * c.texWidth)]; };
    // A replay still under way has to end before the restart, so that the 255 read later can come
    // from the restart alone.
    ASSERT_TRUE(RunUntil([&] { return !c.IsReplaying(); }, 30));
    EXPECT_EQ(alphaAt(50, 50), 0);
    ui->OnPlayBtn();
    EXPECT_EQ(alphaAt(50, 50), 0); // the first zone is drawn at once, the second waits
    EXPECT_EQ(alphaAt(150, 50), 255);
    Frames(60 * 6);
    EXPECT_EQ(alphaAt(150, 50), 0);
}

TEST_F(ColouringSceneTest, LeavingThroughTheQuitPanelSavesAndReturnsToTheLibrary) {
    DrawCtrl& c = Open(Row({1, 1, 2}));
    ASSERT_TRUE(c.DrawColor(50, 50, {}));
    // Back opens the quit panel instead of leaving, and the picture takes no touch while the panel
    // is up.
    Engine::Input::Instance().Back();
    Frames(2);
    EXPECT_TRUE(ui->quitPanel->ActiveInHierarchy());
    EXPECT_FALSE(c.TouchEnabled());
    ui->OnQuitConfirm();
    Frames(2);
    EXPECT_EQ(runtime->ActiveScene()->Index(), SceneIndex::Library);
    // Read back from disk, not from the controller, which went with its scene.
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{1});
    EXPECT_TRUE(fs::exists(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(Id)));
}

TEST_F(ColouringSceneTest, QuittingTheAppMidPictureSavesAsLeavingDoes) {
    DrawCtrl& c = Open(Row({1, 1, 2}));
    Press(ScreenOfZone(1), 3);
    Press(ScreenOfZone(2), 3);
    ASSERT_EQ(c.drawProg.finishZones, (std::vector<int>{1, 2}));
    const std::string thumbnail = GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(Id);
    const std::string archive = Utility::IOUtility::Join(GameMgr::Instance()->GameProgressDir(), PlayerMgr::ProgressArchiveFile);
    // Shows that the files found after the shutdown were written by it and not by a periodic save.
    ASSERT_FALSE(fs::exists(thumbnail)) << "nothing was saved before the quit";

    // What closing the window does: the frame loop stops at the quit request and the app
    // shuts down.
    runtime->Quit();
    runtime->Shutdown();

    EXPECT_EQ(DrawProgress::Load(Id).finishZones, (std::vector<int>{1, 2}));
    // An unreadable file becomes an empty string, which fails to decode, so a missing thumbnail
    // ends at the assert below.
    auto image = Engine::DecodeImage(Engine::ReadWholeFile(thumbnail).value_or(""));
    ASSERT_TRUE(image) << image.ErrorMessage();
    EXPECT_EQ(image->width, Utility::DefineUtility::PngBig);
    auto progress = Utility::IOUtility::LoadT<Engine::OrderedMap<std::string, int>>(archive, true);
    ASSERT_TRUE(progress && progress->Find(Id));
    // Two of three zones is 66.7 percent; the stored whole number is rounded down.
    EXPECT_EQ(*progress->Find(Id), 66);
}

// A full disk while colouring, played by a file where the progress folder should be (which
// stops root too): the player sees the warning over the picture, once however many saves
// fail, and again in the library when the picture could not be saved on leaving.
TEST_F(ColouringSceneTest, AFailedSaveWarnsOverThePictureAndAgainInTheLibrary) {
    DrawCtrl& c = Open(Row({1, 1, 2}));
    ASSERT_TRUE(c.DrawColor(50, 50, {}));
    // The folder above the save folder is replaced by a plain file of the same name, so no folder
    // can be made below it. This comes after opening and filling, which need a working disk.
    const fs::path saves = fs::path(GameMgr::Instance()->GameSaveDir()).parent_path();
    fs::remove_all(saves);
    Write(saves.string(), "");
    auto scene = runtime->FindObjectsOfType<DrawSceneCtrl>();
    ASSERT_EQ(scene.size(), 1u);
    Engine::Node& pop = scene.front()->popCanvas->GetNode();
    // Counts the dialogs afresh at each call, since the canvas gains and loses children as dialogs
    // open and close.
    auto dialogs = [&] {
        return std::count_if(pop.Children().begin(), pop.Children().end(),
                             [](const auto& child) { return child->Name() == "WarningDialog"; });
    };
    // 7320 frames are 122 seconds at 60 frames a second, a little over two minutes, so that the
    // second save falls within them. The count must still be 1 afterwards.
    Frames(2 * 61 * 60); // two periodic saves fail
    ASSERT_EQ(dialogs(), 1);
    auto* warning = pop.Find("WarningDialog")->GetComponent<UI::UIWarningDialogCtrl>();
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->descText->GetText(), Module::StringExtension::ToLocale("DISK_WARNING"));
    warning->OnOkBtn();
    Frames(30);
    EXPECT_EQ(dialogs(), 0);

    // Another fill before leaving gives the save on exit new work to write. That save fails as
    // well, and leaving must go on regardless.
    ASSERT_TRUE(c.DrawColor(150, 50, {}));
    ui->OnQuitConfirm();
    Frames(2);
    EXPECT_EQ(runtime->ActiveScene()->Index(), SceneIndex::Library);
    EXPECT_TRUE(GameMgr::Instance()->leaveSaveFailed) << "the library shows it";
    // Removes the plain file, so the path is free for a folder again.
    fs::remove(saves);
}

TEST_F(ColouringSceneTest, EachCellCountsTheZonesItsColourHasLeft) {
    DrawCtrl& c = Open(Row({1, 2, 1, 1}));
    PaletteListView& bar = *c.paletteListView;
    // The cell is looked up at each call, as the bar may hand out another one after it refreshes.
    // Palette 1 owns zones 1, 3 and 4, hence 3, then 2 after a fill and 3 again after the undo.
    auto left = [&](int index) { return bar.VisibleCell(index)->leftTxt->GetText(); };
    EXPECT_EQ(left(0), "3");
    EXPECT_EQ(left(1), "1");
    Press(ScreenOfZone(1), 3);
    Frames(2);
    EXPECT_EQ(left(0), "2");
    ASSERT_TRUE(c.Undo());
    Frames(2);
    EXPECT_EQ(left(0), "3");
}

// The keys as the window hands them over, read by the screen in its frame.
TEST_F(ColouringSceneTest, KeysChooseColoursZoomUndoAndOpenTheHelp) {
    DrawCtrl& c = Open(Row({1, 2, 3}));
    // Keys are read by the screen in its own frame, so nothing has changed yet when KeyDown
    // returns; the two frames are needed before a check.
    auto key = [&](Engine::Key k, unsigned mods = 0) {
        Engine::Input::Instance().KeyDown({k, mods, false});
        Frames(2);
    };
    auto selected = [&] { return c.curPalettes[size_t(c.curPaletteIdx)]; };
    key(Engine::Key::Digit3);
    EXPECT_EQ(selected(), 3);
    key(Engine::Key::Left);
    EXPECT_EQ(selected(), 2);
    key(Engine::Key::Digit9); // no ninth colour
    EXPECT_EQ(selected(), 2);
    const float far = c.mainCamera->orthographicSize;
    key(Engine::Key::Plus);
    EXPECT_LT(c.mainCamera->orthographicSize, far);
    key(Engine::Key::Minus);
    EXPECT_FLOAT_EQ(c.mainCamera->orthographicSize, far);
    // Zone 2 is the one zone of palette 2, so filling it finishes the colour. The test waits for
    // touch to come back before it sends the undo key, and does so again after the redo.
    Press(ScreenOfZone(2), 3);
    ASSERT_EQ(c.drawProg.finishZones, std::vector<int>{2});
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
    key(Engine::Key::Z, Engine::KeyMod::Ctrl);
    EXPECT_TRUE(c.drawProg.finishZones.empty());
    key(Engine::Key::Z, Engine::KeyMod::Ctrl | Engine::KeyMod::Shift);
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{2});
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
    key(Engine::Key::Question);
    // The help must be open before the digit is sent, or the digit would choose the first colour
    // as it does elsewhere.
    ASSERT_TRUE(ui->HelpShown());
    key(Engine::Key::Digit1); // covered by the help: nothing
    EXPECT_NE(selected(), 1);
    Engine::Input::Instance().Back();
    Frames(2);
    EXPECT_FALSE(ui->HelpShown());
    EXPECT_FALSE(ui->quitPanel->ActiveSelf()); // Escape closed the help, not the picture
}

// Tests the mapping by itself, with no scene: a key and its modifiers go in and a command comes
// out.
TEST(DrawKeysTest, TheKeyboardMap) {
    using Engine::Key;
    namespace M = Engine::KeyMod;
    struct Case {
        Key key;
        unsigned mods;
        DrawKeyAction action;
    };
    // Colour commands carry an index from 0, so digit 1 gives 0 and digit 0 gives 9, the tenth
    // colour; other commands carry -1. Arrows alone step through the colours and pan with Shift or
    // Alt, with up as positive y. An empty action means that the key does nothing, as for Z
    // without Ctrl or a digit with it.
    const Case cases[] = {
        {Key::Digit1, 0, {DrawCommand::Colour, 0, {}}},
        {Key::Digit9, 0, {DrawCommand::Colour, 8, {}}},
        {Key::Digit0, 0, {DrawCommand::Colour, 9, {}}},
        {Key::Digit1, M::Ctrl, {}},
        {Key::Left, 0, {DrawCommand::PreviousColour, -1, {}}},
        {Key::Right, 0, {DrawCommand::NextColour, -1, {}}},
        {Key::Left, M::Shift, {DrawCommand::Pan, -1, {-1, 0}}},
        {Key::Up, M::Alt, {DrawCommand::Pan, -1, {0, 1}}},
        {Key::W, 0, {DrawCommand::Pan, -1, {0, 1}}},
        {Key::S, 0, {DrawCommand::Pan, -1, {0, -1}}},
        {Key::D, 0, {DrawCommand::Pan, -1, {1, 0}}},
        {Key::Plus, 0, {DrawCommand::ZoomIn, -1, {}}},
        {Key::Minus, 0, {DrawCommand::ZoomOut, -1, {}}},
        {Key::Z, M::Ctrl, {DrawCommand::Undo, -1, {}}},
        {Key::Z, M::Ctrl | M::Shift, {DrawCommand::Redo, -1, {}}},
        {Key::Y, M::Ctrl, {DrawCommand::Redo, -1, {}}},
        {Key::Z, 0, {}},
        {Key::F, 0, {DrawCommand::Find, -1, {}}},
        {Key::Question, 0, {DrawCommand::Help, -1, {}}},
        {Key::F11, 0, {}},
    };
    for (const Case& k : cases) {
        // Rows have no names, so a failure is identified by its key code and modifiers.
        SCOPED_TRACE(int(k.key));
        SCOPED_TRACE(k.mods);
        EXPECT_EQ(MapDrawKey({k.key, k.mods, false}), k.action);
    }
}

TEST_F(ColouringSceneTest, TheCoachMarksShowOnceOnTheFirstPictureAndCanBeSkipped) {
    auto& prefs = Engine::Platform::Prefs();
    struct Case {
        bool firstPicture;
        bool skip; // else Next through all three
    };
    for (Case k : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(k.firstPicture);
        SCOPED_TRACE(k.skip);
        // Forgets that the marks were seen, so the three cases do not depend on one another.
        prefs.DeleteKey(Utility::DefineUtility::CoachMarksKey);
        GameMgr::Instance()->firstEnterLevel = k.firstPicture;
        Open(Row({1, 2}));
        if (!k.firstPicture) {
            EXPECT_EQ(ui->CoachStep(), -1); // a player from before the marks
            EXPECT_FALSE(ui->coachPanel->ActiveSelf());
            continue;
        }
        ASSERT_EQ(ui->CoachStep(), 0);
        EXPECT_TRUE(ui->coachPanel->ActiveSelf());
        if (k.skip) {
            ui->EndCoach();
        } else {
            // The loop stops on the last step. The call after it goes past the end, which closes
            // the marks and sets the step to -1, as skipping does.
            for (int step = 1; step < DrawUICtrl::CoachSteps; ++step) {
                ui->OnCoachNext();
                EXPECT_EQ(ui->CoachStep(), step);
            }
            ui->OnCoachNext();
        }
        EXPECT_EQ(ui->CoachStep(), -1);
        EXPECT_FALSE(ui->coachPanel->ActiveSelf());
        GameMgr::Instance()->firstEnterLevel = true; // even so: they were seen
        Open(Row({1, 2}));
        EXPECT_EQ(ui->CoachStep(), -1);
    }
}

TEST_F(ColouringSceneTest, TheCoachMarksGoOnWhenThePlayerDoesWhatTheyAsk) {
    struct Case {
        bool pickFirst; // else the first fill is with the colour selected at the start
    };
    for (Case k : {Case{true}, Case{false}}) {
        SCOPED_TRACE(k.pickFirst);
        Engine::Platform::Prefs().DeleteKey(Utility::DefineUtility::CoachMarksKey);
        GameMgr::Instance()->firstEnterLevel = true;
        // Palette 2 has two zones, so one fill does not finish it, while palette 1 has one and
        // loses its cell. The two cases thus cover a fill with and without a cell leaving the bar.
        DrawCtrl& c = Open(Row({1, 2, 2}));
        ASSERT_EQ(ui->CoachStep(), 0);
        Frames(5);
        EXPECT_EQ(ui->CoachStep(), 0) << "nothing done, nothing goes on";
        if (k.pickFirst) {
            c.paletteListView->OnPaletteCellDelegate(2, true);
            Frames(2);
            EXPECT_EQ(ui->CoachStep(), 1);
            Press(ScreenOfZone(2), 3);
        } else {
            // Filling at once jumps from step 0 to step 2, past the mark about the fill itself.
            Press(ScreenOfZone(1), 3);
        }
        Frames(2);
        ASSERT_EQ(c.drawProg.finishZones.size(), 1u);
        EXPECT_EQ(ui->CoachStep(), 2) << "a fill shows the player knows the first two";
        ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); })); // a finished colour's cell has left
        EXPECT_EQ(ui->CoachStep(), 2);
        // Zooming is what the last mark asks for, so it ends the marks without a press on Next.
        Engine::Input::Instance().KeyDown({Engine::Key::Plus, 0, false});
        Frames(30);
        EXPECT_EQ(ui->CoachStep(), -1);
        EXPECT_FALSE(ui->coachPanel->ActiveSelf());
        // The default of -1 tells a key that was not written from the stored 0.
        EXPECT_EQ(Engine::Platform::Prefs().GetInt(Utility::DefineUtility::CoachMarksKey, -1), 0) << "gone through";
        // Clears the fill made here, so the next case opens on an empty picture.
        DrawProgress none;
        ASSERT_TRUE(none.Save(Id));
    }
}

// The auto button asks first; once going, a dialog over the picture holds it and a tap
// anywhere stops it for good, with the button and touch given back.
TEST_F(ColouringSceneTest, TheWandAsksPausesUnderADialogAndStopsOnATap) {
    // Eight zones of one colour give the wand enough work that it can be held and stopped before
    // it is done.
    DrawCtrl& c = Open(Row({1, 1, 1, 1, 1, 1, 1, 1}));
    auto filled = [&] { return c.drawProg.finishZones.size(); };
    ui->AutoPaint();
    Frames(2);
    auto* confirm = ui->GetNode().GetComponentInChildren<UI::UIConfirmDialogCtrl>();
    ASSERT_NE(confirm, nullptr);
    // Two seconds pass at 30 frames a second, so a wand that started without an answer would have
    // filled something.
    Frames(60, 1.0 / 30);
    EXPECT_FALSE(c.IsAutoPainting());
    EXPECT_EQ(filled(), 0u) << "nothing is coloured before the answer";
    confirm->OnConfirmBtn();
    // 18 frames are 0.6 seconds, enough for the first fill but not for eight.
    Frames(18, 1.0 / 30);
    ASSERT_TRUE(c.IsAutoPainting());
    ASSERT_GT(filled(), 0u);

    ui->OpenQuitPanel();
    const size_t underDialog = filled();
    Frames(60, 1.0 / 30);
    EXPECT_EQ(filled(), underDialog) << "the wand holds while a dialog is open";
    ui->OnQuitCancel();
    // Only 0.2 seconds pass, so the wand must go on soon after the dialog closes, without being
    // asked again.
    Frames(6, 1.0 / 30);
    ASSERT_GT(filled(), underDialog);

    // The point lies far from the thin row of zones; a tap there stops the wand as well as one on
    // the picture.
    Press({540, 1750}, 1);
    const size_t stopped = filled();
    Frames(60, 1.0 / 30);
    EXPECT_FALSE(c.IsAutoPainting());
    EXPECT_EQ(filled(), stopped);
    // Fewer than eight filled shows that the wand stopped because of the tap and not because it
    // ran out of zones.
    EXPECT_LT(stopped, 8u);
    EXPECT_TRUE(c.TouchEnabled());
    EXPECT_TRUE(ui->autoBtn->interactable);
}

// A finished picture opens on its end panel, whole above the sheet; the sheet goes down to
// its title and the picture grows into the room it leaves, and back.
TEST_F(ColouringSceneTest, TheEndSheetOfAFinishedPictureCollapsesAndThePictureRefits) {
    // The picture is tall, 102 by 304, so its height limits the fit and the room the sheet gives
    // up shows in the camera size.
    ZoneMapBuilder b(102, 304);
    b.Rect(1, 1, 101, 101, 1).Rect(1, 102, 101, 202, 2).Rect(1, 203, 101, 303, 3);
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}, {3, 1}});
    DrawProgress done;
    // With the three zones finished before the opening, the scene goes straight to its end panel.
    for (int uid : {1, 2, 3})
        done.AddFinish(uid);
    ASSERT_TRUE(done.Save(Id));
    DrawCtrl& c = Open(pic);
    EXPECT_TRUE(ui->endPanel->ActiveSelf());
    EXPECT_FALSE(ui->playPanel->ActiveSelf());
    const float aboveSheet = c.mainCamera->orthographicSize;
    Engine::Node& sheet = *ui->endPanel->Find("Sheet");
    auto sheetY = [&] { return Engine::RectTransform::Of(sheet)->anchoredPosition.y; };
    // The open and collapsed positions are measured here and below, then serve as the two ends for
    // the drags.
    const float openY = sheetY();
    ui->ToggleSheet();
    Frames(30);
    EXPECT_TRUE(ui->SheetCollapsed());
    // A smaller size means a larger picture: the collapse must bring it at least a fifth closer.
    EXPECT_LT(c.mainCamera->orthographicSize, aboveSheet * 0.8f);
    const float collapsedY = sheetY();
    ui->ToggleSheet();
    Frames(30);
    EXPECT_FALSE(ui->SheetCollapsed());
    EXPECT_NEAR(c.mainCamera->orthographicSize, aboveSheet, 0.5f);

    // Dragged, from its title or from a button on it: it follows the finger, then settles at
    // the end it went towards, or back where it was after a short drag.
    Engine::EventSystem::Instance(); // as the app's boot makes it: the pointers reach the UI
    struct Drag {
        const char* from;
        float dy; // screen pixels, up positive
        bool collapsed;
    };
    // The order of the drags matters, as each starts where the last one settled. The sheet starts
    // open: -300 collapses it, 100 is too short and it falls back, 400 opens it, -60 is again too
    // short, and -250 from a button collapses it.
    for (const Drag d : {Drag{"Title", -300, true}, Drag{"Title", 100, true}, Drag{"Title", 400, false},
                         Drag{"Actions/ReplayBtn/Face", -60, false}, Drag{"Actions/ReplayBtn/Face", -250, true}}) {
        SCOPED_TRACE(std::string(d.from) + " " + std::to_string(d.dy));
        const Engine::Vec2 at = TestSupport::PointerDriver::ScreenCentre(*sheet.Find(d.from));
        const float before = sheetY();
        Engine::Input::Instance().PointerDown(0, at);
        Frames(1);
        // The finger moves in ten equal steps, one a frame: -300 goes 30 pixels at a time. A
        // single jump would not show that the sheet follows along.
        for (int i = 1; i <= 10; ++i) {
            Engine::Input::Instance().PointerMove(0, at + Engine::Vec2{0, d.dy * float(i) / 10});
            Frames(1);
        }
        // The expected position is held between the two ends, so a drag longer than the way, such
        // as 400 upwards, stops at the open position.
        EXPECT_NEAR(sheetY(), std::clamp(before + d.dy, collapsedY, openY), 40) << "under the finger";
        Engine::Input::Instance().PointerUp(0, at + Engine::Vec2{0, d.dy});
        Frames(30);
        EXPECT_EQ(ui->SheetCollapsed(), d.collapsed);
        EXPECT_NEAR(sheetY(), d.collapsed ? collapsedY : openY, 0.5f);
        // The camera must agree with the sheet after the drag, also when the sheet fell back to
        // where it was.
        EXPECT_EQ(c.mainCamera->orthographicSize < aboveSheet * 0.8f, d.collapsed);
    }
}
