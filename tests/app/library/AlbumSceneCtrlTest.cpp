/*
 * Exercises the library scene from arrival to departure: which panel opens, how the bar's buttons
 * and posted messages switch panels, what a back press closes, and which dialogs, toasts and
 * reminders appear. A test first puts its state into the shared managers, then calls Enter to load
 * the scene, and then taps, posts messages or runs frames before it looks at the nodes. That order
 * matters, because much of what is checked is decided while the scene starts. Enter's argument
 * tells the scene whether it follows a start of the app or a return from a picture.
 */
#include "support/AppFixture.h"

#include "app/boot/AppHost.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/library/AlbumSceneCtrl.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/core/Log.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Brimora;
using Module::AlbumType;

class AlbumSceneCtrlTest : public TestSupport::AppFixture {
protected:
    AlbumSceneCtrlTest() {
        // Without an overwrite option copy_file throws when the target exists, so this relies on
        // the assets folder being without these two bundles whenever a test begins.
        for (const char* archive : {"/pure.assetbundle", "/roke.assetbundle"})
            std::filesystem::copy_file(FindAssetsDir("") + archive, AssetsDir() + archive);
        Engine::Screen::Set(1080, 1920, 420);
        Engine::EventSystem::Instance();
        Module::ObjectMgr::Instance()->Init();
        Module::LocaleMgr::Instance()->Init();
        player = &LoadPlayer();
        player->triggerPause = true; // as PlayerMgr.Init leaves it
        // Enter asks for scenes by index, so they have to be registered before a test can load
        // one.
        RegisterScenes(*runtime);
    }

    // Enters the library as the boot scene (curScene 0) or a picture (2) would leave it.
    AlbumSceneCtrl& Enter(int fromScene) {
        // Must be set before the load, since the scene uses it to tell a start from a return. Once
        // the library is up the value is 1, so it has to be set again for each entry.
        Module::GameMgr::Instance()->curScene = fromScene;
        runtime->LoadScene(SceneIndex::Library);
        Frames(2); // loaded at the end of the first, started in the second
        auto found = runtime->FindObjectsOfType<AlbumSceneCtrl>();
        // Some tests enter more than once. A count of one then also shows that the controller of
        // the previous library scene is gone.
        EXPECT_EQ(found.size(), 1u);
        return *found.front();
    }

    static Engine::Node& Panels(AlbumSceneCtrl& ctrl) { return *ctrl.panelLayer; }
    // A trigger that was never assigned counts as not selected instead of being dereferenced.
    static bool Selected(const Engine::Ref<UI::ImageTrigger>& trigger) { return trigger && trigger->selectImage->ActiveSelf(); }
    // Clicks the button itself, with no pointer input, and runs one frame so that callers look at
    // the panels after the switch has settled.
    void Tap(AlbumSceneCtrl& ctrl, const char* button) {
        ctrl.bottomCanvas->GetNode().Find(std::string("AlbumSceneBar/") + button)->GetComponent<Engine::Button>()->Click();
        Frames(1);
    }
    // Returns an index into counters, not the count. The handler and the vector share ownership of
    // the counter, so the address handed to Bind stays valid while either of them holds it.
    int Count(const std::string& message) {
        auto counter = std::make_shared<int>(0);
        Module::EventMgr::Instance()->AddMessageHandler(
            message, Module::EventHandler::Bind(counter.get(), 0, [counter](const Engine::Object*, const Module::EventArgs&) { ++*counter; }));
        counters.push_back(counter);
        return int(counters.size()) - 1;
    }

    Module::PlayerMgr* player = nullptr;
    std::vector<std::shared_ptr<int>> counters;
};

TEST_F(AlbumSceneCtrlTest, AFreshStartOpensHomeAndPublishesTheLayers) {
    AlbumSceneCtrl& ctrl = Enter(0);
    Module::GameMgr* game = Module::GameMgr::Instance();
    EXPECT_EQ(ctrl.albumType, AlbumType::Home);
    EXPECT_EQ(game->curAlbumType, AlbumType::Home);
    EXPECT_EQ(game->curScene, 1);
    EXPECT_EQ(game->uiTrans.Get(), &ctrl.popCanvas->GetNode());
    EXPECT_EQ(game->galleryTrans.Get(), &ctrl.levelCanvas->GetNode());
    ASSERT_EQ(Panels(ctrl).Children().size(), 1u);
    EXPECT_EQ(Panels(ctrl).Children().front()->Name(), "HomePanel");
    EXPECT_TRUE(Selected(ctrl.homeTrigger));
    EXPECT_FALSE(Selected(ctrl.galleryTrigger));
    EXPECT_EQ(runtime->GetTime().targetFrameRate, AlbumSceneCtrl::TargetFrameRate);
    EXPECT_FALSE(Engine::Input::Instance().multiTouchEnabled);
    // The panels stand on the bar, not under it.
    EXPECT_FLOAT_EQ(Engine::RectTransform::Of(Panels(ctrl))->OffsetMin().y, AlbumSceneCtrl::BarHeight);
}

// One press closes the top-most window, whatever its kind; with none open the library stays.
TEST_F(AlbumSceneCtrlTest, BackClosesTheTopMostWindowOfEveryKindThenDoesNothing) {
    AlbumSceneCtrl& ctrl = Enter(0);
    Engine::Node* pop = &ctrl.popCanvas->GetNode();
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    auto back = [&] {
        Engine::Input::Instance().Back();
        // Leaves time for a window to finish closing before its reference is tested. The fifteen
        // frames before a press do the same for its opening.
        Frames(20);
    };
    struct Case {
        const char* name;
        std::function<Engine::Node*()> show;
    };
    // The first five windows hang under the pop canvas and the level list under the level canvas,
    // so a back press has to find windows in both places.
    const Case cases[] = {
        {"options", [&] { return ui->ShowOptionPanel(pop); }},
        {"rate", [&] { return ui->ShowRateDialog(pop); }},
        {"warning", [&] { return &ui->ShowWarningDialog(pop, "Full.", false)->GetNode(); }},
        {"confirm", [&] { return &ui->ShowConfirmDialog(pop, "DELETE", "DELETE_WARNING", [] {})->GetNode(); }},
        {"level dialog", [&] { return ui->ShowEnterDialog(pop, "a1", Module::NotifyType::Progress); }},
        {"level list", [&] { return Album::ShowLevelListDialog(&ctrl.levelCanvas->GetNode(), "cat1", "Cat", false); }},
    };
    for (const Case& c : cases) {
        // Held as a Ref because the window is expected to be destroyed: the reference then tests
        // false, where a plain pointer would dangle.
        Engine::Ref<Engine::Node> window = c.show();
        ASSERT_TRUE(window) << c.name;
        Frames(15);
        back();
        EXPECT_FALSE(window) << c.name;
    }

    Engine::Ref<Engine::Node> options = ui->ShowOptionPanel(pop);
    // The confirm dialog is a child of the options panel. If the press closed the panel first,
    // both would vanish together, so the checks below look for the child gone and the parent still
    // there.
    Engine::Ref<Engine::Node> confirm = &ui->ShowConfirmDialog(options.Get(), "CLEAR_CACHE", "CACHE_WARNING", [] {})->GetNode();
    Frames(15);
    back();
    EXPECT_FALSE(confirm);
    EXPECT_TRUE(options) << "one press, one window";
    back();
    EXPECT_FALSE(options);
    back();
    EXPECT_EQ(runtime->ActiveScene()->Index(), SceneIndex::Library);
    ASSERT_EQ(Panels(ctrl).Children().size(), 1u);
    EXPECT_EQ(Panels(ctrl).Children().front()->Name(), "HomePanel");
}

TEST_F(AlbumSceneCtrlTest, WithoutNetworkOnlyAPictureOnTheDeviceIsEntered) {
    Enter(0);
    // The network goes away after the library has opened, so the refusal comes from the attempt to
    // enter a picture and not from the scene's start.
    device->reachable = false;
    auto enter = [&](const char* level) {
        Module::EventMgr::Instance()->PostMessage(Module::Msg::EnterLevel, nullptr, Module::TwoEventArgs{std::string(level), 1});
        Frames(2);
    };
    enter("far1");
    EXPECT_EQ(runtime->ActiveScene()->Index(), SceneIndex::Library);
    auto toasts = runtime->FindObjectsOfType<UI::UIPopBannerCtrl>();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front()->text->GetText(), Module::StringExtension::ToLocale("NEED_NETWORK"));
    // The refusal has to come before the level is recorded as current, not merely before the scene
    // changes.
    EXPECT_NE(Module::GameMgr::Instance()->curLevel, "far1");

    // The content is not a real package. A file of that name in the cache folder is enough for the
    // scene change checked here.
    Write(Module::GameMgr::Instance()->ZipCacheDir() + "near1.pdf", "a package downloaded before");
    enter("near1");
    EXPECT_EQ(runtime->ActiveScene()->Index(), SceneIndex::Colouring);
}

// However many saves fail, and whatever they say, one dialog tells each cause; an unusable
// data directory is the cause of every failed save, so it alone is told.
TEST_F(AlbumSceneCtrlTest, EachWarningIsShownOnceAndTheDataDirectorySpeaksForTheFailedSaves) {
    // The problem is set before Enter and four failed-save warnings follow it. Of these five
    // causes for a dialog just one dialog results, and its text is that of the data directory.
    Launch().dataDirProblem = "/nowhere/brimora\n(it is a file, not a folder)";
    Enter(0);
    for (int i = 0; i < 4; ++i)
        Module::EventMgr::Instance()->PostMessage(Module::Msg::WarningDialog, nullptr,
                                                  Module::OneEventArgs{Module::StringExtension::ToLocale("DISK_WARNING")});
    Frames(2);
    auto dialogs = runtime->FindObjectsOfType<UI::UIWarningDialogCtrl>();
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string text = dialogs.front()->descText->GetText();
    EXPECT_NE(text.find("/nowhere/brimora"), std::string::npos) << text;
    EXPECT_NE(text.find("it is a file, not a folder"), std::string::npos) << text;
    // The text is emptied once it has been shown, so a later visit to the library has nothing left
    // to tell.
    EXPECT_EQ(Launch().dataDirProblem, "");
}

TEST_F(AlbumSceneCtrlTest, EachButtonShowsItsPanelAndOnlyOneAtATime) {
    AlbumSceneCtrl& ctrl = Enter(0);
    struct Step {
        const char* button;
        AlbumType type;
        const char* panel;
        const Engine::Ref<UI::ImageTrigger>* trigger;
    };
    // No step taps the panel already shown, since that would scroll it instead of switching. Daily
    // comes up twice, so a panel that was closed must also be able to come back.
    const Step steps[] = {{"DailyBtn", AlbumType::Daily, "DailyPanel", &ctrl.dailyTrigger},
                          {"WorksBtn", AlbumType::Works, "WorksPanel", &ctrl.worksTrigger},
                          {"GalleryBtn", AlbumType::Gallery, "GalleryPanel", &ctrl.galleryTrigger},
                          {"DailyBtn", AlbumType::Daily, "DailyPanel", &ctrl.dailyTrigger},
                          {"HomeBtn", AlbumType::Home, "HomePanel", &ctrl.homeTrigger}};
    for (const Step& s : steps) {
        Tap(ctrl, s.button);
        EXPECT_EQ(ctrl.albumType, s.type) << s.button;
        EXPECT_EQ(Module::GameMgr::Instance()->curAlbumType, s.type) << s.button;
        ASSERT_EQ(Panels(ctrl).Children().size(), 1u) << s.button;
        EXPECT_EQ(Panels(ctrl).Children().front()->Name(), s.panel);
        // Compares the addresses of the controller's own members, so exactly one of the four
        // triggers may be lit: the one named in the step.
        for (const auto* t : {&ctrl.homeTrigger, &ctrl.galleryTrigger, &ctrl.dailyTrigger, &ctrl.worksTrigger})
            EXPECT_EQ(Selected(*t), t == s.trigger) << s.button;
    }
}

// The panels destroy themselves on these messages; each switch posts the other three in this
// order, and before the new panel exists.
TEST_F(AlbumSceneCtrlTest, ASwitchTellsTheOtherPanelsToGoInAFixedOrderBeforeShowingTheNewOne) {
    AlbumSceneCtrl& ctrl = Enter(0);
    struct Record {
        std::vector<std::string> posted;
        std::string target;
        bool targetExisted = false;
    };
    auto record = std::make_shared<Record>();
    for (const char* message : {"CloseHomePanel", "CloseGalleryPanel", "CloseDailyPanel", "CloseWorksPanel"})
        Module::EventMgr::Instance()->AddMessageHandler(
            message, Module::EventHandler::Bind(record.get(), 0, [record, message, &ctrl](const Engine::Object*, const Module::EventArgs&) {
                // Runs while the message is being delivered, so it sees the panel layer as it
                // stands at that moment. If the new panel were made before the others were told to
                // go, its name would already be among the children.
                record->posted.push_back(message);
                for (const auto& child : Panels(ctrl).Children())
                    record->targetExisted |= child->Name() == record->target;
            }));
    struct Case {
        const char* button;
        const char* panel;
        std::vector<std::string> closes;
    };
    // The closing messages go out whether or not those panels are open. From Home, GalleryBtn
    // posts the Works, Daily and Home messages in that order although only Home is showing; the
    // target's own message is not posted.
    const Case cases[] = {
        {"GalleryBtn", "GalleryPanel", {"CloseWorksPanel", "CloseDailyPanel", "CloseHomePanel"}},
        {"DailyBtn", "DailyPanel", {"CloseGalleryPanel", "CloseWorksPanel", "CloseHomePanel"}},
        {"WorksBtn", "WorksPanel", {"CloseGalleryPanel", "CloseDailyPanel", "CloseHomePanel"}},
        {"HomeBtn", "HomePanel", {"CloseGalleryPanel", "CloseWorksPanel", "CloseDailyPanel"}},
    };
    for (const Case& c : cases) {
        *record = {{}, c.panel, false};
        Tap(ctrl, c.button);
        EXPECT_EQ(record->posted, c.closes) << c.button;
        EXPECT_FALSE(record->targetExisted) << c.button;
        ASSERT_EQ(Panels(ctrl).Children().size(), 1u) << c.button;
        EXPECT_EQ(Panels(ctrl).Children().front()->Name(), c.panel);
    }
}

TEST_F(AlbumSceneCtrlTest, TheShownPanelsButtonScrollsItToTheTopWithoutMakingItAgain) {
    AlbumSceneCtrl& ctrl = Enter(0);
    Tap(ctrl, "WorksBtn");
    // If the second tap built the panel again, this reference to the first one would go empty. The
    // child count alone could not tell a kept panel from a replaced one.
    Engine::Ref<Engine::Node> works = Panels(ctrl).Children().front().get();
    // Counting starts after the panel is already up, so the single message expected belongs to the
    // second tap.
    const int resets = Count(Module::Msg::ResetScroll);
    Tap(ctrl, "WorksBtn");
    EXPECT_EQ(*counters[size_t(resets)], 1);
    EXPECT_TRUE(works);
    EXPECT_EQ(Panels(ctrl).Children().size(), 1u);

    // The home panel's more row asks for the gallery.
    Module::EventMgr::Instance()->PostMessage(Module::Msg::SwitchLibraryPanel);
    // Checked without running a frame, so the switch has to happen inside PostMessage.
    EXPECT_EQ(ctrl.albumType, AlbumType::Gallery);
}

TEST_F(AlbumSceneCtrlTest, TheRateDialogComesOnTheSecondStartUnlessTheUserWasAskedBefore) {
    struct Case {
        int openCount;
        bool rateKey;
        bool shown;
    };
    // The rule reads the stored count before raising it: with 2 stored and no key the dialog
    // appears and 3 is stored. With 1 or 3 stored it stays away, and so it does with 2 when the
    // key exists.
    for (const Case c : {Case{1, false, false}, Case{2, false, true}, Case{2, true, false}, Case{3, false, false}}) {
        player->OpenCount(c.openCount);
        // The value written is 0, so it is the presence of the key that marks the user as asked,
        // not what it holds.
        if (c.rateKey)
            prefs->SetInt(Utility::DefineUtility::RateCountKey, 0);
        // A new capture for each case, made before Enter, keeps a dialog logged in an earlier case
        // from counting here.
        Engine::LogCapture log;
        Enter(0);
        EXPECT_EQ(log.Contains("RateDialog"), c.shown) << c.openCount << " " << c.rateKey;
        EXPECT_EQ(player->OpenCount(), c.openCount + 1);
        // A key left over from the third case would by itself keep the dialog away in the fourth,
        // which is meant to show that a count of 3 does so.
        prefs->DeleteKey(Utility::DefineUtility::RateCountKey);
    }
}

TEST_F(AlbumSceneCtrlTest, RemindersAreScheduledDailyFromTheNextOccurrenceOfTheirHour) {
    // The fixture's clock reads 10:00 local time.
    player->gameConfig = Module::GameConfig{{{9, 0, "NOTIFY_TITLE_MORNING", "NOTIFY_BODY_MORNING"},
                                             {10, 30, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"},
                                             {20, 30, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"},
                                             {25, 0, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"}}};
    auto& fake = static_cast<Engine::FakeLocalNotifications&>(Engine::Platform::Notifications());
    // This reminder stands for one left by an earlier run. It must be cancelled, or the final
    // count would be four instead of three.
    fake.Schedule("stale", "from an earlier run", Engine::DateTime(2024, 3, 3, 8, 0));
    // Forgets the Schedule call made just above, so that calls[0] is the first thing the library
    // itself does.
    fake.calls.clear();
    Enter(0);
    ASSERT_GE(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0], "CancelAll");
    EXPECT_EQ(fake.calls[1], "ClearDelivered");
    const Engine::DateTime today = clock.LocalNow().Date();
    // At 10:00 the 9:00 reminder has passed and waits for tomorrow. The one at 10:30 waits too,
    // because the current hour no longer counts as ahead. 20:30 is still to come today: 20.5 *
    // 3600 is 73,800 seconds after midnight.
    const std::vector<Engine::DateTime> expected{today.AddDays(1).AddSeconds(9 * 3600), today.AddDays(1).AddSeconds(10.5 * 3600),
                                                 today.AddSeconds(20.5 * 3600)};
    ASSERT_EQ(fake.scheduled.size(), expected.size()) << "the reminder at hour 25 is refused";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fake.scheduled[i].when, expected[i]) << i;
        EXPECT_EQ(fake.scheduled[i].repeat, Engine::NotificationRepeat::Daily);
    }
    EXPECT_EQ(fake.scheduled[0].title, Module::StringExtension::ToLocale("NOTIFY_TITLE_MORNING"));
    EXPECT_EQ(fake.scheduled[0].body, Module::StringExtension::ToLocale("NOTIFY_BODY_MORNING"));
}

TEST_F(AlbumSceneCtrlTest, RemindersOfARefreshThatEndsAfterTheLibraryOpenedReplaceTheStoredOnes) {
    player->gameConfig = Module::GameConfig{{{9, 0, "NOTIFY_TITLE_MORNING", "NOTIFY_BODY_MORNING"}}};
    // With a refresh under way the library schedules from the stored configuration at once, then
    // schedules again when the flag drops.
    player->isRefreshing = true;
    auto& fake = static_cast<Engine::FakeLocalNotifications&>(Engine::Platform::Notifications());
    Enter(0);
    ASSERT_EQ(fake.scheduled.size(), 1u);
    Frames(3);
    EXPECT_EQ(fake.scheduled.size(), 1u) << "nothing more while the refresh runs";

    player->gameConfig = Module::GameConfig{
        {{20, 30, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"}, {21, 0, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"}}};
    player->isRefreshing = false;
    Frames(2);
    // Two and not three: the stored 9:00 reminder is replaced by the new pair, not added to.
    ASSERT_EQ(fake.scheduled.size(), 2u);
    EXPECT_EQ(fake.scheduled[0].when, clock.LocalNow().Date().AddSeconds(20.5 * 3600));
}

TEST_F(AlbumSceneCtrlTest, ReturningFromAPictureCoversTheScreenBriefly) {
    // On a return the panel comes from the type remembered in GameMgr, so Works is set here to
    // differ from the Home panel of a fresh start.
    Module::GameMgr::Instance()->curAlbumType = AlbumType::Works;
    AlbumSceneCtrl& ctrl = Enter(2);
    EXPECT_EQ(ctrl.albumType, AlbumType::Works) << "the panel the picture was entered from";
    EXPECT_TRUE(ctrl.loadingPanel->ActiveSelf());
    // At sixty frames a second, and leaving aside the frames Enter has run, this stops four frames
    // short of the cover's time. The six that follow end two frames past it.
    Frames(int(AlbumSceneCtrl::LoadingCoverSeconds * 60) - 4);
    EXPECT_TRUE(ctrl.loadingPanel->ActiveSelf());
    Frames(6);
    EXPECT_FALSE(ctrl.loadingPanel->ActiveSelf());
}

// The works list comes back on the tab that now holds the picture left.
TEST_F(AlbumSceneCtrlTest, BackFromAPictureTheWorksListOpensWhereThePictureNowIs) {
    using Module::WorksType;
    player->finishLevels = {"done1"};
    player->inProgLevels = {"half1"};
    struct Case {
        const char* level;
        WorksType from;
        WorksType to;
    };
    // The tab follows the list that now holds the level: done1, left from InProgress, comes back
    // on Finished. Favorite is kept although done1 is a finished picture, since a favourite can be
    // in either state.
    const Case cases[] = {
        {"done1", WorksType::InProgress, WorksType::Finished}, // just finished
        {"half1", WorksType::Finished, WorksType::InProgress}, // repainted and started again
        {"done1", WorksType::Favorite, WorksType::Favorite},
        {"half1", WorksType::InProgress, WorksType::InProgress},
    };
    for (const Case& c : cases) {
        Module::GameMgr* game = Module::GameMgr::Instance();
        game->curAlbumType = AlbumType::Works;
        game->curWorksType = c.from;
        game->curLevel = c.level;
        Enter(2);
        EXPECT_EQ(game->curWorksType, c.to) << c.level << " from tab " << int(c.from);
    }
}

TEST_F(AlbumSceneCtrlTest, BackFromAPictureTheRateDialogFollowsTheFinishedCount) {
    struct Case {
        int finished;
        bool shown;
    };
    // On a return the finished count decides instead of the number of starts: one finished picture
    // brings no dialog, two bring it.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        player->statArchive->fc = c.finished;
        Engine::LogCapture log;
        Enter(2);
        EXPECT_EQ(log.Contains("RateDialog"), c.shown) << c.finished;
    }
}

TEST_F(AlbumSceneCtrlTest, APictureThatFailedToLoadLeadsBackToAToastOnly) {
    Module::GameMgr::Instance()->loadDrawError = -1;
    player->statArchive->fc = 5; // would ask for a rating on an ordinary return
    Engine::LogCapture log;
    AlbumSceneCtrl& ctrl = Enter(2);
    // The error is cleared as it is reported, so the next return is treated as an ordinary one. It
    // takes the place of both the loading cover and the rating dialog.
    EXPECT_EQ(Module::GameMgr::Instance()->loadDrawError, 0);
    EXPECT_FALSE(ctrl.loadingPanel->ActiveSelf());
    EXPECT_TRUE(ctrl.popCanvas->GetNode().Find("UpBanner"));
    EXPECT_FALSE(log.Contains("RateDialog"));
}

TEST_F(AlbumSceneCtrlTest, TheAppStartsAfreshOnlyAfterMoreThanFourHoursAway) {
    struct Case {
        double away;
        bool triggerPause;
        bool restarts;
    };
    // Four hours are 14,400 seconds, and exactly that long is not yet enough; one second more
    // restarts the app. An absence of 90,000 seconds with triggerPause off does not restart it,
    // but turns the flag back on for the next time.
    for (const Case c : {Case{14400, true, false}, Case{90000, false, false}, Case{14401, true, true}}) {
        Enter(0);
        player->triggerPause = c.triggerPause;
        player->triggerCount = 0;
        // The clock has to move between the pause and the resume, because the time away is what
        // lies between those two events.
        runtime->SetApplicationPaused(true);
        clock.Advance(c.away);
        runtime->SetApplicationPaused(false);
        Frames(1);
        EXPECT_EQ(ActiveScene().Index(), c.restarts ? SceneIndex::Boot : SceneIndex::Library) << c.away;
        EXPECT_TRUE(player->triggerPause) << "a return from sharing re-arms the rule";
    }
}

TEST_F(AlbumSceneCtrlTest, EnteringAPictureLeavesForTheColouringScene) {
    AlbumSceneCtrl& ctrl = Enter(0);
    // An empty level id is ignored and no scene change is queued.
    ctrl.EnterDraw("");
    EXPECT_FALSE(runtime->HasPendingSceneLoad());
    Module::EventMgr::Instance()->PostMessage(Module::Msg::EnterLevel, nullptr, Module::TwoEventArgs{std::string("an01"), 1});
    EXPECT_EQ(Module::GameMgr::Instance()->curLevel, "an01");
    // No frame has run yet, so the scene change is only waiting, while the current level is
    // already recorded for the next scene.
    EXPECT_TRUE(runtime->HasPendingSceneLoad());
}

TEST_F(AlbumSceneCtrlTest, TheDailyBadgeShowsUntilDailyIsOpenedThatDay) {
    // Yesterday's date makes the badge light up. The second Enter builds a new scene, so the badge
    // can stay hidden there only if opening Daily was recorded outside the first one.
    player->statArchive->ldt = clock.LocalNow().AddDays(-1);
    AlbumSceneCtrl& ctrl = Enter(0);
    EXPECT_TRUE(ctrl.dailyNotify->ActiveSelf());
    Tap(ctrl, "DailyBtn");
    EXPECT_FALSE(ctrl.dailyNotify->ActiveSelf());
    Tap(ctrl, "HomeBtn");
    AlbumSceneCtrl& again = Enter(2);
    EXPECT_FALSE(again.dailyNotify->ActiveSelf()) << "hidden for the rest of the day";
}

TEST_F(AlbumSceneCtrlTest, ALaunchRequestOpensThePanelAndCategoryAskedFor) {
    player->categoryConfig = Module::CategoryConfig{{{"animals"}, {"ocean"}}};
    // The request wins over the Home panel that a fresh start would show, and it is cleared once
    // used so that a later visit is not sent there again.
    Launch().panel = AlbumType::Daily;
    AlbumSceneCtrl& ctrl = Enter(0);
    EXPECT_EQ(ctrl.albumType, AlbumType::Daily);
    EXPECT_FALSE(Launch().panel) << "used once";

    Launch().panel = AlbumType::Gallery;
    Launch().category = "ocean";
    Enter(0);
    // The category is asked for by id but stored as its position: ocean is the second entry of the
    // configuration set above, so the index is 1.
    EXPECT_EQ(Module::GameMgr::Instance()->curCategory, 1);
    EXPECT_EQ(Module::GameMgr::Instance()->curAlbumType, AlbumType::Gallery);
}

} // namespace

TEST_F(AlbumSceneCtrlTest, APictureThatCouldNotBeSavedOnLeavingLeadsBackToTheWarning) {
    // Set by hand as a failed save on leaving the picture would leave it. The library shows the
    // disk warning and clears the flag, so the second Enter finds nothing to report.
    Module::GameMgr::Instance()->leaveSaveFailed = true;
    AlbumSceneCtrl& ctrl = Enter(2);
    auto* warning = ctrl.popCanvas->GetNode().Find("WarningDialog");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->GetComponent<UI::UIWarningDialogCtrl>()->descText->GetText(), Module::StringExtension::ToLocale("DISK_WARNING"));
    EXPECT_FALSE(Module::GameMgr::Instance()->leaveSaveFailed);
    AlbumSceneCtrl& again = Enter(2);
    EXPECT_FALSE(again.popCanvas->GetNode().Find("WarningDialog")) << "shown once";
}
