/*
 * Drives the library scene: it shows one panel at a time above a bottom bar, answers bus messages
 * with banners, warnings or the start of a picture, and schedules reminders. Start chooses Login
 * on a first entry or QuitDraw after a picture, and then goes on to SwitchPanel. The Panels table
 * ties each panel type to its window, close message and button. What must outlive the scene, such
 * as the current panel, the level and the warnings already shown, is kept on GameMgr.
 */
#include "app/library/AlbumSceneCtrl.h"

#include "app/import/UIImportDialogCtrl.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/BackgroundReturn.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/SavedWork.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <array>
#include <utility>
#include <vector>
#include <variant>

namespace Brimora {

using namespace Module;
using Utility::DefineUtility;

namespace {

// UTC measures the time spent away from the app, so a change of zone does not count; local time
// places the reminders on the player's own day.
Engine::DateTime UtcNow() { return Engine::Runtime::Get().GetClock().UtcNow(); }
Engine::DateTime LocalNow() { return Engine::Runtime::Get().GetClock().LocalNow(); }

void Post(const char* message) {
    if (EventMgr* bus = EventMgr::Instance())
        bus->PostMessage(message);
}

// The handlers in the order they are registered.
struct Handler {
    const char* message;
    void (AlbumSceneCtrl::*method)(const Engine::Object*, const EventArgs&);
};
// Start and OnDestroy both walk this table, so an entry added here is registered and removed
// together.
constexpr std::array<Handler, 5> Handlers{{
    {Msg::EnterLevel, &AlbumSceneCtrl::EnterLevelHandler},
    {Msg::FloatMessage, &AlbumSceneCtrl::FloatMessageHandler},
    {Msg::FloatDownMessage, &AlbumSceneCtrl::FloatDownMessageHandler},
    {Msg::WarningDialog, &AlbumSceneCtrl::WarningDialogHandler},
    {Msg::SwitchLibraryPanel, &AlbumSceneCtrl::SwitchLibraryPanelHandler},
}};

// The library's panels: the template each is shown from, the message that closes it, and
// its button in the bottom bar with that button's look. Switching panel tells every other
// panel to go, in this order, before the new one is shown.
struct PanelRow {
    AlbumType type;
    const char* window;
    const char* closeMessage;
    const char* button;
    Engine::Ref<UI::ImageTrigger> AlbumSceneCtrl::*trigger;
};
constexpr PanelRow Panels[] = {
    {AlbumType::Gallery, "GalleryPanel", Msg::CloseGalleryPanel, "GalleryBtn", &AlbumSceneCtrl::galleryTrigger},
    {AlbumType::Works, "WorksPanel", Msg::CloseWorksPanel, "WorksBtn", &AlbumSceneCtrl::worksTrigger},
    {AlbumType::Daily, "DailyPanel", Msg::CloseDailyPanel, "DailyBtn", &AlbumSceneCtrl::dailyTrigger},
    {AlbumType::Home, "HomePanel", Msg::CloseHomePanel, "HomeBtn", &AlbumSceneCtrl::homeTrigger},
};

// The gallery opens on the category asked for on the command line, when the catalogue has it.
void ApplyLaunchCategory(const std::string& category) {
    PlayerMgr* player = PlayerMgr::Instance();
    GameMgr* game = GameMgr::Instance();
    if (category.empty() || !player || !game || !player->categoryConfig)
        return;
    const auto& list = player->categoryConfig->data;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].n == category) {
            game->curCategory = int(i);
            return;
        }
    Engine::Log::Warning("AlbumSceneCtrl", "no category \"" + category + "\" in the catalogue; the gallery opens on the first");
    game->curCategory = 0;
    // Login calls this before it reads the notice, so the banner appears on the same entry.
    Launch().notice = StringExtension::ToLocale("NO_SUCH_CATEGORY", {category});
}

} // namespace

void AlbumSceneCtrl::Start() {
    if (EventMgr* bus = EventMgr::Instance()) {
        for (const Handler& h : Handlers)
            bus->AddMessageHandler(h.message, EventHandler::Of(this, h.method));
        handlersAdded = true;
    }
    Engine::Input::Instance().multiTouchEnabled = false;

    GameMgr* game = GameMgr::Instance();
    if (!game)
        return;
    // Set before Login, since StartImport takes a missing uiTrans to mean that the library is not
    // up and would put the file back in the launch request.
    game->uiTrans = popCanvas ? &popCanvas->GetNode() : nullptr;
    game->galleryTrans = levelCanvas ? &levelCanvas->GetNode() : nullptr;
    // A tablet's wide screen would blow the bar and the dialogs up if they followed its width.
    const float match = game->isPad ? 1.0f : 0.0f;
    for (const auto& canvas : {bottomCanvas, popCanvas})
        if (canvas)
            canvas->matchWidthOrHeight = match;

    // FitPanelLayer divides one canvas scale by the other, so both layouts are brought up to date
    // first.
    for (const auto& canvas : {albumCanvas, bottomCanvas})
        if (canvas)
            canvas->UpdateLayout();
    FitPanelLayer(); // before a panel measures itself

    // 0 is a first entry and 2 a return from a picture; the value becomes 1 below, once this
    // branch has read it. On a return the panel the player left is restored before QuitDraw runs.
    if (game->curScene == 0) {
        albumType = AlbumType::Home;
        Login();
    } else if (game->curScene == 2) {
        albumType = game->curAlbumType;
        QuitDraw();
    }
    game->curScene = 1;
    PlayerMgr* player = PlayerMgr::Instance();
    // Comes before SwitchPanel, which hides the badge again when the library opens on the daily
    // panel.
    CheckDailyNotify(player && player->CheckDailyDate());
    SwitchPanel();
}

void AlbumSceneCtrl::BindBottomBar(Engine::Node& bar) {
    // A missing button is logged and skipped, so the others still work. Its trigger is then not
    // set here, which is why SwitchPanel tests each trigger before using it.
    for (const PanelRow& row : Panels) {
        Engine::Node* node = bar.Find(row.button);
        if (node && row.type == AlbumType::Daily)
            dailyNotify = node->Find("Badge");
        auto* button = node ? node->GetComponent<Engine::Button>() : nullptr;
        if (!button) {
            Engine::Log::Error("AlbumSceneCtrl", std::string("the bottom bar has no ") + row.button);
            continue;
        }
        // The listener holds a Ref rather than this, so a press after the controller is gone does
        // nothing.
        button->AddListener([self = Engine::Ref<AlbumSceneCtrl>(this), type = row.type] {
            if (AlbumSceneCtrl* ctrl = self.Get())
                ctrl->OnPanelBtn(type);
        });
        this->*row.trigger = node->GetComponent<UI::ImageTrigger>();
    }
}

// The bar follows the screen's height on tablets and the panels its width: the panel layer's
// bottom edge is kept on the bar's top edge in the album layer's own units.
void AlbumSceneCtrl::LateUpdate() { FitPanelLayer(); }

void AlbumSceneCtrl::FitPanelLayer() {
    auto* rect = panelLayer ? Engine::RectTransform::Of(*panelLayer) : nullptr;
    if (!rect || !albumCanvas || !bottomCanvas || albumCanvas->ScaleFactor() <= 0)
        return;
    // Bar units times the bottom canvas's scale give screen pixels, and dividing by the album
    // scale gives album units. A bar of 100 units at scale 1.5 over an album scale of 2 would make
    // 75.
    const float bottom = BarHeight * bottomCanvas->ScaleFactor() / albumCanvas->ScaleFactor();
    if (rect->OffsetMin().y != bottom)
        rect->SetOffsetMin({0, bottom});
}

void AlbumSceneCtrl::OnDestroy() {
    Engine::Runtime* rt = Engine::Runtime::Current();
    if (!rt || rt->IsShuttingDown())
        return; // the bus may already be gone; asking for it would make a new one
    if (handlersAdded)
        if (EventMgr* bus = EventMgr::Instance())
            for (const Handler& h : Handlers)
                bus->RemoveEventHandler(h.message, EventHandler::Of(this, h.method));
    Engine::TweenMgr::Get().KillAll();
}

void AlbumSceneCtrl::Login() {
    Engine::Runtime::Get().MutableTime().targetFrameRate = TargetFrameRate;
    GameMgr* game = GameMgr::Instance();
    game->loadDrawError = 0;
    // A panel asked for on the command line (or by a reminder) replaces Home on the first entry.
    LaunchRequest& launch = Launch();
    // Each launch field is taken with std::exchange, which empties it, so a later entry does not
    // act on it again. A category is read only along with a panel.
    if (launch.panel) {
        albumType = *std::exchange(launch.panel, std::nullopt);
        ApplyLaunchCategory(std::exchange(launch.category, {}));
    }
    if (!launch.importFile.empty())
        UI::StartImport(std::exchange(launch.importFile, {}));
    if (PlayerMgr* player = PlayerMgr::Instance()) {
        // The stored count is compared before it is raised: the entry that finds 2 offers the
        // rating and stores 3. A saved RateCountKey suppresses the offer.
        const int openCount = player->OpenCount();
        if (openCount == 2 && !Engine::Platform::Prefs().HasKey(DefineUtility::RateCountKey))
            if (ObjectMgr* ui = ObjectMgr::Instance())
                ui->ShowRateDialog(PopLayer());
        player->OpenCount(openCount + 1);
    }
    if (std::string problem = std::exchange(launch.dataDirProblem, {}); !problem.empty())
        ShowWarningOnce(StringExtension::ToLocale("DATA_DIR_WARNING") + "\n" + problem);
    if (std::string notice = std::exchange(launch.notice, {}); !notice.empty())
        if (ObjectMgr* ui = ObjectMgr::Instance())
            ui->ShowUpBanner(PopLayer(), NoticeSeconds, notice);
    if (Engine::Platform::Notifications().IsInitialized()) {
        ScheduleNotification();
        // The library opens before the boot refresh ends; the reminders it brings replace these.
        if (PlayerMgr* player = PlayerMgr::Instance(); player && player->IsRefreshing())
            StartCoroutine(ScheduleAfterRefresh());
    }
    // Gives OnApplicationPause a time to measure from even if no pause has been noted yet.
    pauseTime = UtcNow();
}

Engine::Task<> AlbumSceneCtrl::ScheduleAfterRefresh() {
    co_await Engine::WaitUntil(&PlayerMgr::RefreshEnded);
    if (PlayerMgr::Instance())
        ScheduleNotification();
}

void AlbumSceneCtrl::QuitDraw() {
    GameMgr* game = GameMgr::Instance();
    ObjectMgr* ui = ObjectMgr::Instance();
    if (std::exchange(game->leaveSaveFailed, false))
        ShowWarningOnce(StringExtension::ToLocale("DISK_WARNING"));
    // After a failed load the player gets a banner, and the cover, the tab choice and the rating
    // are skipped. The code is reset so that the next return is not taken for a failure too.
    if (game->loadDrawError == -1) {
        if (ui)
            ui->ShowUpBanner(PopLayer(), 2, StringExtension::ToLocale("POPUP_LOAD_FAILED"));
        game->loadDrawError = 0;
        return;
    }
    if (loadingPanel) {
        loadingPanel->SetActive(true);
        StartCoroutine(HideLoadingPanel());
    }
    PlayerMgr* player = PlayerMgr::Instance();
    // A picture finished (or repainted) from the works list has moved to the other tab: the
    // list opens where it now is, not on the tab it has left.
    if (player && game->curAlbumType == AlbumType::Works && game->curWorksType != WorksType::Favorite) {
        // For example, a picture opened from the InProgress tab and then finished makes the list
        // open on Finished. Any other state leaves the tab as it was.
        const LevelState state = player->GetState(game->curLevel);
        if (state == LevelState::Finished)
            game->curWorksType = WorksType::Finished;
        else if (state == LevelState::InProgress)
            game->curWorksType = WorksType::InProgress;
    }
    if (player && player->NeedShowRate() && ui)
        ui->ShowRateDialog(PopLayer());
}

// The cover hides the panel while it builds; it fades out over its time instead of cutting
// away, so coming back from a picture reads as one movement, not a flash of a blank screen.
Engine::Task<> AlbumSceneCtrl::HideLoadingPanel() {
    // The starting alpha of each graphic is kept, both to scale from and to restore at the end.
    // The Refs let the loops skip a graphic destroyed between frames.
    std::vector<std::pair<Engine::Ref<Engine::Graphic>, float>> shown;
    if (loadingPanel)
        loadingPanel->Walk([&](Engine::Node& n) {
            for (Engine::Graphic* g : n.GetComponents<Engine::Graphic>())
                shown.emplace_back(g, g->Alpha());
        });
    const double start = Engine::Time::Now();
    for (double t = 0; t < 1; t = (Engine::Time::Now() - start) / LoadingCoverSeconds) {
        // Opacity falls slowly at first: halfway through it is 1 - 0.25 = 0.75, so a graphic whose
        // own alpha is 0.8 is drawn at 0.6.
        const float opacity = float(1 - t * t);
        for (auto& [graphic, alpha] : shown)
            if (graphic)
                graphic->SetAlpha(alpha * opacity);
        co_await Engine::NextFrame{};
    }
    if (loadingPanel)
        loadingPanel->SetActive(false);
    // Restoring the alphas leaves the hidden panel as it was found, ready to be switched on again.
    for (auto& [graphic, alpha] : shown)
        if (graphic)
            graphic->SetAlpha(alpha);
}

void AlbumSceneCtrl::SwitchPanel() {
    GameMgr* game = GameMgr::Instance();
    ObjectMgr* ui = ObjectMgr::Instance();
    if (!game || !ui)
        return;
    // Kept on GameMgr so that Start can reopen this panel after a picture.
    game->curAlbumType = albumType;
    // Opening the daily panel counts as having seen it, so the badge goes.
    if (albumType == AlbumType::Daily)
        CheckDailyNotify(false);
    for (const PanelRow& row : Panels)
        if (UI::ImageTrigger* t = (this->*row.trigger).Get())
            row.type == albumType ? t->On() : t->Off();

    const PanelRow* shown = nullptr;
    for (const PanelRow& row : Panels)
        if (row.type == albumType)
            shown = &row;
        else
            Post(row.closeMessage);
    Engine::Node* layer = panelLayer ? panelLayer.Get() : albumCanvas ? &albumCanvas->GetNode() : nullptr;
    if (shown)
        ui->Show(shown->window, layer);
}

void AlbumSceneCtrl::OnPanelBtn(AlbumType type) {
    // Pressing the button of the panel already shown asks for a scroll reset instead of showing it
    // again.
    if (albumType == type) {
        Post(Msg::ResetScroll);
        return;
    }
    albumType = type;
    SwitchPanel();
}

void AlbumSceneCtrl::OnHomeBtn() { OnPanelBtn(AlbumType::Home); }
void AlbumSceneCtrl::OnGalleryBtn() { OnPanelBtn(AlbumType::Gallery); }
void AlbumSceneCtrl::OnDailyBtn() { OnPanelBtn(AlbumType::Daily); }
void AlbumSceneCtrl::OnWorksBtn() { OnPanelBtn(AlbumType::Works); }

void AlbumSceneCtrl::EnterDraw(const std::string& level, int /*code*/) {
    if (level.empty())
        return;
    // Being offline is no obstacle when the package is already on the device. Only when both are
    // missing does the entry stop, with a banner and curLevel untouched.
    if (!Engine::Platform::Device().IsNetworkReachable() && !GamePlay::PackageOnDevice(level)) {
        Engine::Log::Info("AlbumSceneCtrl", "picture " + level + " is not on this device and there is no network");
        if (ObjectMgr* ui = ObjectMgr::Instance())
            ui->ShowUpBanner(PopLayer(), NoticeSeconds, StringExtension::ToLocale("NEED_NETWORK"));
        return;
    }
    GameMgr::Instance()->curLevel = level;
    Engine::Runtime::Get().LoadScene(SceneIndex::Colouring);
}

void AlbumSceneCtrl::CheckDailyNotify(bool show) {
    if (dailyNotify)
        dailyNotify->SetActive(show);
    // Hiding the badge also calls UpdateDailyTime, so passing false does more than change the
    // display.
    if (!show)
        if (PlayerMgr* player = PlayerMgr::Instance())
            player->UpdateDailyTime();
}

void AlbumSceneCtrl::ScheduleNotification() {
    Engine::LocalNotifications& notifications = Engine::Platform::Notifications();
    // Everything is cancelled first, so a second call, as ScheduleAfterRefresh makes after Login,
    // replaces the reminders rather than doubling them. With no list the old ones stay cancelled.
    notifications.CancelAll();
    notifications.ClearDelivered();
    PlayerMgr* player = PlayerMgr::Instance();
    const std::vector<NotifyContent>* list = player ? player->GetNotify() : nullptr;
    if (!list)
        return;
    for (const NotifyContent& n : *list) {
        // Checked before a DateTime is built from the values; an entry out of range is skipped and
        // the rest are still scheduled.
        if (n.h < 0 || n.h > 23 || n.m < 0 || n.m > 59) {
            Engine::Log::Warning("AlbumSceneCtrl", "skipped a reminder at " + std::to_string(n.h) + ":" + std::to_string(n.m));
            continue;
        }
        const Engine::DateTime now = LocalNow();
        // At 9:10 a reminder for 9:30 or 8:45 first comes tomorrow, while one for 10:00 still
        // comes today.
        Engine::DateTime first(now.Year(), now.Month(), now.Day(), n.h, n.m, 0);
        // Only the hour is compared: a reminder later within the current hour waits a day.
        if (now.Hour() >= n.h)
            first = first.AddDays(1);
        notifications.Schedule(StringExtension::ToLocale(n.t), StringExtension::ToLocale(n.b), first,
                               Engine::NotificationRepeat::Daily);
    }
}

void AlbumSceneCtrl::OnApplicationPause(bool paused) {
    PlayerMgr* player = PlayerMgr::Instance();
    if (paused) {
        // The time is noted only while triggerPause is set and triggerCount is not above zero;
        // otherwise the earlier pauseTime stays in force.
        if (player && player->triggerPause && player->triggerCount <= 0)
            pauseTime = UtcNow();
        return;
    }
    if (!ReturnFromBackground())
        return;
    if (UtcNow().SecondsSince(pauseTime) > DefineUtility::RestartInterval) {
        Engine::Log::Info("AlbumSceneCtrl", "back after more than four hours: starting afresh");
        Engine::Runtime::Get().LoadScene(SceneIndex::Boot);
    }
}

Engine::Node* AlbumSceneCtrl::PopLayer() const { return popCanvas ? &popCanvas->GetNode() : nullptr; }

void AlbumSceneCtrl::EnterLevelHandler(const Engine::Object*, const EventArgs& e) {
    // The cast gives null for another argument type, and get_if gives null for another
    // alternative, so a message with other contents is ignored.
    const auto* args = dynamic_cast<const TwoEventArgs*>(&e);
    const auto* level = args ? std::get_if<std::string>(&args->arg1) : nullptr;
    if (level)
        EnterDraw(*level);
}

void AlbumSceneCtrl::FloatMessageHandler(const Engine::Object*, const EventArgs& e) {
    const auto* args = dynamic_cast<const TwoEventArgs*>(&e);
    const auto* text = args ? std::get_if<std::string>(&args->arg1) : nullptr;
    // The seconds must be held as a float: 2.0f shows the banner, while an int 2 gives null and
    // shows nothing.
    const auto* seconds = args ? std::get_if<float>(&args->arg2) : nullptr;
    ObjectMgr* ui = ObjectMgr::Instance();
    if (text && seconds && ui)
        ui->ShowUpBanner(PopLayer(), *seconds, *text);
}

void AlbumSceneCtrl::FloatDownMessageHandler(const Engine::Object*, const EventArgs&) {
    if (ObjectMgr* ui = ObjectMgr::Instance())
        ui->ShowDownBanner(PopLayer(), 1.5f, StringExtension::ToLocale("NEW_PIC_LOADED"));
}

void AlbumSceneCtrl::WarningDialogHandler(const Engine::Object*, const EventArgs& e) {
    const auto* args = dynamic_cast<const OneEventArgs*>(&e);
    if (const auto* text = args ? std::get_if<std::string>(&args->arg) : nullptr)
        ShowWarningOnce(*text);
}

// Every failed save posts its warning: one dialog says it, not a stack of the same. A data
// directory that cannot be used has said why already, which covers the failed saves.
void AlbumSceneCtrl::ShowWarningOnce(const std::string& text) {
    GameMgr* game = GameMgr::Instance();
    ObjectMgr* ui = ObjectMgr::Instance();
    // The managers are tested before the insert, so a text that could not be shown is not marked
    // as shown. The insert's second is false for a repeat.
    if (!game || !ui || !game->shownWarnings.insert(text).second)
        return;
    // rfind from position 0 tests for a prefix. Login's text begins with DATA_DIR_WARNING, and
    // marking DISK_WARNING here silences the one QuitDraw may raise later.
    if (text.rfind(StringExtension::ToLocale("DATA_DIR_WARNING"), 0) == 0)
        game->shownWarnings.insert(StringExtension::ToLocale("DISK_WARNING"));
    ui->ShowWarningDialog(PopLayer(), text, false);
}

// Whatever the message carries, it leads to the gallery; if that is already shown, OnPanelBtn asks
// for a scroll reset.
void AlbumSceneCtrl::SwitchLibraryPanelHandler(const Engine::Object*, const EventArgs&) { OnGalleryBtn(); }

} // namespace Brimora
