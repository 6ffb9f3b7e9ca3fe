/*
 * Builds the colouring screen inside a test scene and checks what it shows and does, with fakes
 * standing in for the gallery, the share sheet, notifications and analytics. The fixture's
 * constructor prepares archives, managers and fakes; a test then calls Build and drives the screen
 * through its methods, its buttons, the back key or a simulated absence. Results are read back
 * from the screen's nodes, the fakes' call records, the player's flags and the toasts collected
 * from FloatMessage. Saving, sharing and video making end some frames after the call that starts
 * them, so those tests run frames until a condition holds before they check. The level key "pic1"
 * ties together package, progress and output file names.
 */
#include "support/AppFixture.h"
#include "support/PictureFixture.h"
#include "support/WebPVideo.h"

#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawScreen.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/boot/AppHost.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/TimelapseShare.h"
#include "app/widgets/AnimatedWidgets.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/Canvas.h"

#include <filesystem>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Brimora::Module::StringExtension;

namespace {

// One FloatMessage as it was received: its first argument as the text, its second as the seconds.
struct Toast {
    std::string text;
    float seconds;
};

// The screen as the colouring scene builds it, from the UI and locale archives this build
// packed, over a session that never wakes: these tests look at the screen's own rules.
class DrawScreenTest : public TestSupport::AppFixture {
protected:
    // The archives are copied before the two managers are initialised, so the files are in
    // AssetsDir() by the time Init runs. copy_file throws when the source is missing or the target
    // already exists, which stops the test here rather than at a null node later on.
    DrawScreenTest() {
        for (const char* archive : {"/pure.assetbundle", "/roke.assetbundle"})
            std::filesystem::copy_file(FindAssetsDir("") + archive, AssetsDir() + archive);
        Module::ObjectMgr::Instance()->Init();
        Module::LocaleMgr::Instance()->Init();
        // At this size the layout figures in the tests equal pixels: the touch area's box comes
        // out 1080 wide, and a tap at {300, 500} puts the ring at exactly that position.
        Engine::Screen::Set(1080, 1920);
        gallery = Install<Engine::FakeGallery>(&Engine::Platform::SetGallery);
        share = Install<Engine::FakeShareSheet>(&Engine::Platform::SetShare);
        notifications = Install<Engine::FakeLocalNotifications>(&Engine::Platform::SetNotifications);
        analytics = Install<Engine::FakeAnalytics>(&Engine::Platform::SetAnalytics);
        // With analytics ready, a return to the app reports the activation directly. One test
        // turns this off to follow the late path.
        analytics->initialized = true;
        game = Module::GameMgr::Instance();
        // The same key names the package in ZipCacheDir, the saved DrawProgress, the entry in
        // progressArchive and the files that saving and sharing produce, so CachePackage has to
        // use it too.
        game->curLevel = "pic1";
        player = Module::PlayerMgr::Instance();
        player->triggerPause = true; // as after the player archive's Init
        player->packageColour = GamePlay::PackageColour;
        Module::EventMgr::Instance()->AddMessageHandler(
            Module::Msg::FloatMessage, Module::EventHandler::Bind(this, 0, [this](const Engine::Object*, const Module::EventArgs& e) {
                // The casts double as checks: a FloatMessage with other argument types throws here
                // instead of being recorded wrongly.
                auto& args = dynamic_cast<const Module::TwoEventArgs&>(e);
                toasts.push_back({std::get<std::string>(args.arg1), std::get<float>(args.arg2)});
            }));
    }

    // Hands a fake over to the platform and keeps a plain pointer for the test to inspect. The
    // pointer is taken before the move, because the unique_ptr is null afterwards; from then on
    // the setter's side owns the fake. Base is deduced from the setter, so a caller spells out
    // just the fake's type.
    template <class Fake, class Base>
    Fake* Install(void (*set)(std::unique_ptr<Base>)) {
        auto fake = std::make_unique<Fake>();
        Fake* raw = fake.get();
        set(std::move(fake));
        return raw;
    }

    // Creates the screen in the active scene with a DrawCtrl and a camera that live on the free
    // nodes below, then runs one frame before the test looks at it. A test that needs stored
    // progress for the screen's start writes it before Init, as the progress test does.
    void Build() {
        sceneCtrl = BuildColouringScreen(ActiveScene(), *session->AddComponent<DrawCtrl>(), *world->AddComponent<Engine::PanZoomCamera>());
        ASSERT_NE(sceneCtrl, nullptr);
        ui = sceneCtrl->paintUICtrl.Get();
        ASSERT_NE(ui, nullptr);
        Frames(1);
    }

    // A real package in the download cache: two zones, the first filled.
    void CachePackage() {
        // The size of 11 by 6 is what the save test expects from the decoded painting. Zones 1 and
        // 2 get palettes 1 and 2.
        TestSupport::GeneratedPicture pic = TestSupport::ZoneMapBuilder(11, 6).Rect(1, 1, 5, 5, 1).Rect(6, 1, 10, 5, 2).Build();
        TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
        ASSERT_TRUE(Studio::WritePackage(game->ZipCacheDir(), "pic1", TestSupport::EncodeFiles(pic), Settings("")));
        // With zone 1 of two finished the picture is half done. The video test saves a progress
        // with both zones over this one.
        GamePlay::DrawProgress half;
        half.AddFinish(1);
        ASSERT_TRUE(half.Save("pic1"));
    }

    // Simulates leaving the app and coming back. The clock moves between the two calls, so the
    // screen sees the gap without real waiting. Tests check panels straight after this without
    // running a frame, so the screen's reaction has to happen within these calls.
    void AwayFor(double seconds) {
        runtime->SetApplicationPaused(true);
        clock.Advance(seconds);
        runtime->SetApplicationPaused(false);
    }

    // An empty reference counts as not shown, and so does a node that is active itself but sits
    // under an inactive parent. Tests that care about a node's own flag use ActiveSelf instead.
    bool Shown(const Engine::Ref<Engine::Node>& node) const { return node && node->ActiveInHierarchy(); }
    // Looks at the direct children of the pop-up canvas; a banner nested deeper would not be
    // counted. The comparison adds 1 for a child that has the component and 0 otherwise.
    size_t Banners() const {
        size_t n = 0;
        for (const auto& child : sceneCtrl->popCanvas->GetNode().Children())
            n += child->GetComponent<UI::UIPopBannerCtrl>() != nullptr;
        return n;
    }

    // Free nodes: the session and the camera control are wired but never wake.
    std::unique_ptr<Engine::Node> session = Engine::Node::Create("DrawCtrl");
    std::unique_ptr<Engine::Node> world = Engine::Node::Create("Camera");
    const Studio::PictureFiles cachedFiles =
        TestSupport::EncodeFiles(TestSupport::ZoneMapBuilder(8, 6).Voronoi(2, 2, 3).Build(2));
    Engine::FakeGallery* gallery = nullptr;
    Engine::FakeShareSheet* share = nullptr;
    Engine::FakeLocalNotifications* notifications = nullptr;
    Engine::FakeAnalytics* analytics = nullptr;
    Module::GameMgr* game = nullptr;
    Module::PlayerMgr* player = nullptr;
    // Both stay null until Build fills them in, and a second Build points them at the newer
    // screen.
    DrawSceneCtrl* sceneCtrl = nullptr;
    DrawUICtrl* ui = nullptr;
    // Collected in order of arrival over the whole test, so a size of 1 also proves that no second
    // message came.
    std::vector<Toast> toasts;
};

} // namespace

// The links are checked from both ends, session to screen and screen to session, because
// BuildColouringScreen has to set both: the session's own waking plays no part here.
TEST_F(DrawScreenTest, TheScreenIsWiredToTheSessionAndOpensOnTheLoadingOverlay) {
    Build();
    DrawCtrl* drawCtrl = session->GetComponent<DrawCtrl>();
    EXPECT_EQ(drawCtrl->drawUI.Get(), ui);
    EXPECT_EQ(drawCtrl->drawScene.Get(), sceneCtrl);
    ASSERT_NE(ui->paletteListView.Get(), nullptr);
    EXPECT_EQ(drawCtrl->paletteListView.Get(), ui->paletteListView.Get());
    EXPECT_EQ(ui->paletteListView->GetNode().GetComponent<Engine::RecycledScroller>()->axis, Engine::RecycledScroller::Axis::Horizontal);
    EXPECT_EQ(ui->drawCtrl.Get(), drawCtrl);
    EXPECT_EQ(sceneCtrl->paintCtrl.Get(), drawCtrl);
    EXPECT_EQ(sceneCtrl->zoomPan.Get(), world->GetComponent<Engine::PanZoomCamera>());
    EXPECT_EQ(ui->level, "pic1");

    // Init has not run yet, so the loading overlay is up and the play panel hidden. Init swaps the
    // two, as the progress test shows.
    EXPECT_TRUE(Shown(ui->loading));
    EXPECT_FALSE(Shown(ui->playPanel));
    EXPECT_FALSE(Shown(ui->endPanel));
    EXPECT_FALSE(Shown(ui->quitPanel));
    EXPECT_FALSE(Shown(ui->pausePanel));
    EXPECT_EQ(game->curScene, 2);
    // Both point at the pop-up canvas, the same node under which Banners counts.
    EXPECT_EQ(game->uiTrans.Get(), &sceneCtrl->popCanvas->GetNode());
    EXPECT_EQ(game->galleryTrans.Get(), &sceneCtrl->popCanvas->GetNode());
}

// A match value of 1 scales the layer by the screen's height and 0 by its width.
TEST_F(DrawScreenTest, ThePopUpLayerFollowsTheScreenHeightOnTabletsAndTheWidthOnPhones) {
    for (bool pad : {true, false}) {
        game->isPad = pad;
        Build();
        EXPECT_FLOAT_EQ(sceneCtrl->popCanvas->matchWidthOrHeight, pad ? 1.0f : 0.0f) << (pad ? "tablet" : "phone");
        // The first pass's pop-up canvas goes, and a frame runs, before the next Build makes its
        // own.
        Engine::Object::Destroy(&sceneCtrl->popCanvas->GetNode());
        Frames(1);
    }
}

TEST_F(DrawScreenTest, TheProgressStartsFromTheStoredValueAndThenShowsTheComputedOne) {
    player->progressArchive.Set("pic1", 1); // one zone of 1000 filled: stored as 1
    Build();
    ui->Init(1000);
    EXPECT_EQ(ui->progTxt->GetText(), "1%");
    EXPECT_FLOAT_EQ(ui->progBar->fillAmount, 0.01f);
    EXPECT_EQ(ui->preProg, 1);
    EXPECT_FALSE(Shown(ui->loading));
    EXPECT_TRUE(Shown(ui->playPanel));
    // These ask for the node's own flag, so the labels must be switched off themselves and not
    // merely sit under something hidden. hintInfi and fillInfi are visible at the same time.
    EXPECT_FALSE(ui->hintTxt->GetNode().ActiveSelf());
    EXPECT_FALSE(ui->fillTxt->GetNode().ActiveSelf());
    EXPECT_TRUE(Shown(ui->hintInfi));
    EXPECT_TRUE(Shown(ui->fillInfi));
    EXPECT_TRUE(ui->continueObj->ActiveSelf());

    ui->UpdateProgress(0);
    EXPECT_EQ(ui->progTxt->GetText(), "0%");
    EXPECT_FLOAT_EQ(ui->progBar->fillAmount, 0);
    EXPECT_EQ(ui->preProg, 0);
}

TEST_F(DrawScreenTest, TheBottomOfTheScreenIsLaidOutAndTouchesArePictureOnlyAboveIt) {
    Build();
    struct Placement {
        const char* what;
        Engine::Ref<Engine::Node> node;
        Engine::Vec2 anchorMin, anchorMax, pivot, offsetMin, offsetMax;
    };
    // Offsets are distances from the anchors. The hint button hangs on the bottom left corner and
    // covers x 50 to 150 and y 230 to 330; the zoom button hangs on the bottom right, so -150 to
    // -50 means x 930 to 1030 on a 1080-wide screen. The buttons start 10 above the touch area's
    // lower edge at 220, which itself lies 20 above the strip's top at 200.
    const Placement cases[] = {
        {"hint", ui->hintBtn, {0, 0}, {0, 0}, {0, 0}, {50, 230}, {150, 330}},
        {"fill", ui->fillBtn, {0, 0}, {0, 0}, {0, 0}, {160, 230}, {260, 330}},
        {"zoom", ui->zoomObj, {1, 0}, {1, 0}, {1, 0}, {-150, 230}, {-50, 330}},
        {"bottom strip", ui->btmBgRect, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 200}},
        {"palette bar", ui->paletteBar, {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {0, 200}},
        {"touch area", ui->touchArea, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 220}, {0, 0}},
    };
    for (const auto& c : cases) {
        auto* r = Engine::RectTransform::Of(*c.node);
        EXPECT_EQ(r->anchorMin, c.anchorMin) << c.what;
        EXPECT_EQ(r->anchorMax, c.anchorMax) << c.what;
        EXPECT_EQ(r->pivot, c.pivot) << c.what;
        EXPECT_EQ(r->OffsetMin(), c.offsetMin) << c.what;
        EXPECT_EQ(r->OffsetMax(), c.offsetMax) << c.what;
    }
    auto* box = ui->touchArea->GetComponent<Engine::BoxCollider2D>();
    // The height is 1920 less the 220 left free at the bottom. The collider does not follow from
    // the rectangle checks above, so it is compared on its own.
    EXPECT_EQ(box->size, (Engine::Vec2{1080, 1700}));
    // y grows upwards: 210 is just below the edge at 220, and 230 just above it.
    EXPECT_FALSE(ui->InTouchArea({540, 210})) << "the palette bar and the strip below it";
    EXPECT_TRUE(ui->InTouchArea({540, 230}));
    EXPECT_TRUE(ui->InTouchArea({10, 1910}));
    // The whole picture is fitted above the hint, fill and undo buttons, not under them.
    Engine::Vec2 screen;
    float top = 0, bottom = 0;
    ui->PictureBand(screen, top, bottom);
    // 330 is the upper edge of the hint, fill and zoom buttons. The picture is therefore fitted
    // from 330 up, while touches already count as picture touches from 220.
    EXPECT_EQ(bottom, 330);
}

TEST_F(DrawScreenTest, ComingBackShowsThePausePanelOnlyAfterMoreThanFiveSeconds) {
    Build();
    AwayFor(4);
    EXPECT_FALSE(Shown(ui->pausePanel));
    // Comparing the whole list shows that one return makes exactly one call, even when the absence
    // was too short for the pause panel.
    EXPECT_EQ(notifications->calls, (std::vector<std::string>{"ClearDelivered"}));
    EXPECT_EQ(analytics->calls, (std::vector<std::string>{"ReportAppActivation"}));

    // The quit panel is opened first so that the return has something to replace.
    ui->OpenQuitPanel();
    AwayFor(6);
    EXPECT_TRUE(Shown(ui->pausePanel));
    EXPECT_FALSE(Shown(ui->quitPanel)) << "the pause panel replaces the quit confirmation";
    ui->pausePanel->GetComponent<Engine::Button>()->Click();
    EXPECT_FALSE(Shown(ui->pausePanel));

    // Without initialised analytics the return starts Initialize, and the activation is reported
    // once that finishes. Reporting straight away would show up as a different last call.
    analytics->initialized = false;
    AwayFor(1);
    EXPECT_EQ(analytics->calls.back(), "Initialize");
    analytics->FinishInitialize();
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation") << "the activation follows a late initialisation";
}

TEST_F(DrawScreenTest, ThePermissionPromptAndTheShareSheetDoNotBringThePausePanelUp) {
    Build();
    ui->OnSaveBtn(); // not yet asked
    EXPECT_EQ(gallery->permissionRequests, 1);
    // The count is the number of returns that will not raise the pause panel. It goes from 2 to 0
    // over the next two absences, although both last far longer than five seconds.
    EXPECT_EQ(player->triggerCount, 2);
    EXPECT_TRUE(gallery->saves.empty()) << "the player taps save again";
    AwayFor(30);
    AwayFor(30);
    EXPECT_FALSE(Shown(ui->pausePanel));
    EXPECT_EQ(player->triggerCount, 0);
    AwayFor(30);
    EXPECT_TRUE(Shown(ui->pausePanel)) << "a third return is the player's own";
    // The pause panel is up at this point, and the check after the next absence needs it closed.
    ui->OnPauseBtn();

    CachePackage();
    ui->OnShareBtn();
    // Sharing uses the flag rather than the count: while it is false the next return is passed
    // over, even after 120 seconds, and that return sets it back to true.
    EXPECT_FALSE(player->triggerPause);
    EXPECT_FALSE(ui->shareBtn->interactable);
    // The button is locked while the painting is made, so its release marks the end of the work.
    ASSERT_TRUE(RunUntil([&] { return ui->shareBtn->interactable; }));
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_EQ(share->shared[0].imagePath, game->ThumbnailCacheDir() + "pic1_painting.jpg");
    EXPECT_EQ(share->shared[0].subject, "");
    EXPECT_EQ(share->shared[0].text, "");
    AwayFor(120);
    EXPECT_FALSE(Shown(ui->pausePanel));
    EXPECT_TRUE(player->triggerPause);
}

// No CachePackage here, so there is nothing to paint from. The button must still be released, or
// the player could not try again.
TEST_F(DrawScreenTest, SharingAPictureWithoutItsPackageOpensNothingAndSaysSo) {
    Build();
    ui->OnShareBtn();
    ASSERT_TRUE(RunUntil([&] { return ui->shareBtn->interactable; }));
    EXPECT_TRUE(share->shared.empty());
    Frames(2);
    ASSERT_EQ(toasts.size(), 1u);
    // The expected text goes through the same locale lookup as the screen's, so the check holds in
    // whatever language the test runs.
    EXPECT_EQ(toasts[0].text, StringExtension::ToLocale("SHARE_FAILED"));
}

TEST_F(DrawScreenTest, AGrantedSaveGoesOnceIntoTheProductsAlbumWithAToast) {
    Build();
    CachePackage();
    gallery->state = Engine::GalleryPermission::Granted;
    ui->FinishStep2();
    ui->OnSaveBtn();
    EXPECT_FALSE(player->triggerPause);
    EXPECT_FALSE(ui->saveBtn->interactable);
    // Waits for the gallery and not for the button, because after a successful save the button
    // stays locked. The failing save below waits for the button instead.
    ASSERT_TRUE(RunUntil([&] { return !gallery->saves.empty(); }));
    Frames(2);
    ASSERT_EQ(gallery->saves.size(), 1u);
    EXPECT_EQ(gallery->saves[0].album, "Test");
    EXPECT_EQ(gallery->saves[0].fileName, "pic1.jpg");
    // Decoding proves that the path handed to the gallery holds a readable image, and 11 by 6 that
    // it has the size of the package's picture.
    auto saved = Engine::DecodeImage(Utility::IOUtility::LoadString(gallery->saves[0].imagePath));
    ASSERT_TRUE(saved) << "the painting, at the picture's size";
    EXPECT_EQ(saved->width, 11);
    EXPECT_EQ(saved->height, 6);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, StringExtension::ToLocale("SAVED_TO", {"Test"}));
    // The toast message also leads to one banner on the pop-up canvas.
    EXPECT_EQ(Banners(), 1u);
    EXPECT_FALSE(ui->saveBtn->interactable) << "one save per end panel";
}

TEST_F(DrawScreenTest, ASaveWithoutThePackageGivesTheButtonBackAndSaysSo) {
    Build();
    gallery->state = Engine::GalleryPermission::Granted;
    ui->OnSaveBtn();
    // Works as a wait because OnSaveBtn locks the button before it returns, as the granted save
    // shows; otherwise the condition would hold at once and prove nothing.
    ASSERT_TRUE(RunUntil([&] { return ui->saveBtn->interactable; }));
    EXPECT_TRUE(gallery->saves.empty());
    Frames(2);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, StringExtension::ToLocale("SAVE_FAILED"));
}

// Once the player has refused, the screen neither asks again nor starts a save. triggerPause stays
// true, since the app is not left and the next long absence should count as usual.
TEST_F(DrawScreenTest, ADeniedSaveOnlyExplainsWhy) {
    Build();
    gallery->state = Engine::GalleryPermission::Denied;
    ui->OnSaveBtn();
    Frames(2);
    EXPECT_EQ(gallery->permissionRequests, 0);
    EXPECT_TRUE(gallery->saves.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, StringExtension::ToLocale("NO_PERMISSION_ALBUM"));
    EXPECT_NE(toasts[0].text, "NO_PERMISSION_ALBUM") << "a real text from the locale tables";
    EXPECT_FLOAT_EQ(toasts[0].seconds, 1.5f);
    EXPECT_EQ(Banners(), 1u);
    EXPECT_TRUE(player->triggerPause);
}

TEST_F(DrawScreenTest, DislikingTurnsTheButtonGreenAndThanksThePlayer) {
    Build();
    const Engine::Color grey{0.5f, 0.5f, 0.5f, 1}, green{150 / 255.0f, 179 / 255.0f, 105 / 255.0f, 1};
    EXPECT_EQ(ui->disImg->color, grey);
    EXPECT_EQ(ui->disTxt->color, grey);
    EXPECT_EQ(ui->disTxt->GetText(), StringExtension::ToLocale("DISLIKE_DESC"));
    EXPECT_TRUE(ui->disMark->ActiveSelf());
    // The end panel is brought up before the click.
    ui->FinishStep2();
    ui->disBtn->Click();
    // The button locks after one click, so the same picture cannot be disliked twice from here.
    EXPECT_FALSE(ui->disBtn->interactable);
    EXPECT_EQ(ui->disImg->color, green);
    EXPECT_EQ(ui->disTxt->color, green);
    EXPECT_EQ(ui->disTxt->GetText(), StringExtension::ToLocale("DISLIKE_DONE_DESC"));
    EXPECT_FALSE(ui->disMark->ActiveSelf());
}

// Finishing has two steps: the first takes the colouring controls away, the second brings the end
// panel with a usable save button. The hint button and the palette bar are checked separately from
// the play panel, as hiding that panel need not hide them.
TEST_F(DrawScreenTest, FinishingSwapsTheColouringControlsForTheEndPanel) {
    Build();
    ui->Init(10);
    ui->FinishStep1();
    EXPECT_FALSE(Shown(ui->playPanel));
    EXPECT_FALSE(ui->hintBtn->ActiveSelf());
    EXPECT_FALSE(Shown(ui->paletteBar));
    ui->FinishStep2();
    EXPECT_TRUE(Shown(ui->endPanel));
    EXPECT_TRUE(ui->saveBtn->interactable);
}

TEST_F(DrawScreenTest, ATapPlaysTheRingAtTheFingerInThePaletteColour) {
    Build();
    UI::GifCtrl* gif = ui->gifCtrl.Get();
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(gif->FrameCount(), 6);
    const Engine::Color red{1, 0, 0, 1};
    ui->ClickGif({300, 500}, red);
    EXPECT_EQ(gif->GetTransform().Position().XY(), (Engine::Vec2{300, 500}));
    EXPECT_EQ(gif->ImageSource->color, red);
    EXPECT_TRUE(gif->IsPlaying);
    EXPECT_EQ(gif->ImageSource->sprite, gif->SpriteFrames[0]);
    // Half a second at 60 frames per second, enough for the six sprites to run through once. A
    // looping ring would still be playing.
    Frames(30);
    EXPECT_FALSE(gif->IsPlaying);
    EXPECT_EQ(gif->ImageSource->sprite, gif->SpriteFrames[5]) << "ends on the empty frame";
}

TEST_F(DrawScreenTest, TheBackButtonClosesAWindowOverTheScreenBeforeAskingToLeave) {
    Build();
    ui->Init(10);
    // The reference turns empty when the dialog's node is destroyed, which is how the test sees
    // that the window has closed. The frames around the key press leave time for it to open and to
    // go.
    Engine::Ref<Engine::Node> warning = &Module::ObjectMgr::Instance()->ShowWarningDialog(&ui->GetNode(), "Saved.", false)->GetNode();
    Frames(15);
    Engine::Input::Instance().Back();
    Frames(20);
    EXPECT_FALSE(warning);
    EXPECT_FALSE(Shown(ui->quitPanel)) << "that press belonged to the window";
    Engine::Input::Instance().Back();
    Frames(1);
    EXPECT_TRUE(Shown(ui->quitPanel));
}

TEST_F(DrawScreenTest, TheBackButtonAsksBeforeLeavingAndConfirmingReturnsToTheLibrary) {
    Build();
    ui->Init(10);
    DrawCtrl* drawCtrl = session->GetComponent<DrawCtrl>();
    // The session never wakes in these tests, so touch is switched on by hand; otherwise the
    // checks that it is disabled and restored would have no starting state.
    drawCtrl->EnableTouch();
    Engine::Node& screen = ui->GetNode();
    screen.Find("PlayPanel/TopBar/BackBtn/Face")->GetComponent<Engine::Button>()->Click();
    EXPECT_TRUE(Shown(ui->quitPanel));
    EXPECT_FALSE(drawCtrl->TouchEnabled());

    Engine::Input::Instance().Back(); // Escape on the desktop
    Frames(1);
    EXPECT_FALSE(Shown(ui->quitPanel)) << "back again cancels";
    EXPECT_TRUE(drawCtrl->TouchEnabled());

    Engine::Input::Instance().Back();
    Frames(1);
    ASSERT_TRUE(Shown(ui->quitPanel));
    screen.Find("QuitPanel/Card/ConfirmBtn")->GetComponent<Engine::Button>()->Click();
    EXPECT_TRUE(Shown(ui->loading));
    EXPECT_FALSE(drawCtrl->TouchEnabled()) << "the session was closed";
    // The scene changes during this frame, so the screen's nodes are read before it and just the
    // active scene after it.
    Frames(1);
    EXPECT_EQ(ActiveScene().Index(), SceneIndex::Library);
}

TEST_F(DrawScreenTest, TheEndSheetsShareVideoSavesTheTimeLapseAndLeavingCancelsTheNext) {
    Build();
    CachePackage();
    GamePlay::DrawProgress done;
    done.AddFinish(1);
    done.AddFinish(2);
    ASSERT_TRUE(done.Save("pic1"));
    gallery->state = Engine::GalleryPermission::Granted;
    ui->FinishStep2();
    ASSERT_TRUE(ui->videoShare);
    // A side of 48 and 10 frames per second keep the clip quick to make. The values are set before
    // the click that starts the work, and the width of 48 is checked below.
    ui->videoShare->settings = {.side = 48, .framesPerSecond = 10};
    Engine::Button* button = ui->GetNode().Find("EndPanel/Sheet/Actions/VideoBtn/Face")->GetComponent<Engine::Button>();
    button->Click();
    EXPECT_TRUE(ui->videoShare->Running());
    EXPECT_TRUE(ui->GetNode().Find("EndPanel/Sheet/VideoShare/Row")->ActiveInHierarchy());
    ASSERT_TRUE(RunUntil([&] { return !ui->videoShare->Running(); }));
    ASSERT_EQ(gallery->saves.size(), 1u);
    EXPECT_EQ(gallery->saves[0].fileName, "pic1.webp");
    const auto video = TestSupport::WebPVideo::Decode(Utility::IOUtility::LoadString(gallery->saves[0].imagePath));
    EXPECT_EQ(video.width, 48);
    // A single frame would be a still picture; two or more show that the zones appear over time.
    EXPECT_GE(video.frames.size(), 2u);
    Frames(2);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, StringExtension::ToLocale("VIDEO_SAVED_TO", {"Test"}));

    // The first clip is removed so that a file found at this path in the end could only come from
    // the second, cancelled run.
    std::filesystem::remove(gallery->saves[0].imagePath);
    button->Click();
    ui->OnContinueBtn(); // the sheet goes with the picture
    // The checks wait for the cancelled work to settle and for three more frames, so that a late
    // save or a leftover file would be noticed.
    UI::SettleCancelledVideos();
    Frames(3);
    EXPECT_EQ(gallery->saves.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(gallery->saves[0].imagePath));
}
