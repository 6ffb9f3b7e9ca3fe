/*
 * Connects the colouring scene to the app-wide managers. Start subscribes to toast and warning
 * messages and publishes the pop-up canvas as the parent for shared UI; OnDestroy undoes the
 * subscriptions. Both message handlers unpack their arguments by type and show the result on
 * popCanvas. Pausing stores a time that resuming compares with the limit to decide on the pause
 * panel.
 */
#include "app/colouring/DrawSceneCtrl.h"

#include "app/colouring/DrawUICtrl.h"
#include "app/core/GameMgr.h"
#include "app/core/Scenes.h"
#include "app/data/BackgroundReturn.h"
#include "app/images/ImageMgr.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"

#include <variant>

namespace Brimora {

using namespace Module;

namespace {

// UTC, so a time zone change while the app is away does not alter the measured pause.
Engine::DateTime Now() { return Engine::Runtime::Get().GetClock().UtcNow(); }

} // namespace

// The library's thumbnails are not needed while a picture is open.
void DrawSceneCtrl::Awake() {
    if (ImageMgr* images = ImageMgr::Instance())
        images->Clear();
}

void DrawSceneCtrl::Start() {
    if (EventMgr* bus = EventMgr::Instance()) {
        bus->AddMessageHandler(Msg::FloatMessage, EventHandler::Of(this, &DrawSceneCtrl::FloatMessageHandler));
        bus->AddMessageHandler(Msg::WarningDialog, EventHandler::Of(this, &DrawSceneCtrl::WarningDialogHandler));
        // Remembered so that OnDestroy leaves the bus alone if Start never ran or found no bus.
        handlerAdded = true;
    }
    GameMgr* game = GameMgr::Instance();
    if (Engine::Canvas* canvas = popCanvas.Get()) {
        // A tablet's wide screen would blow dialogs up if they followed its width.
        canvas->matchWidthOrHeight = game && game->isPad ? 1.0f : 0.0f;
        if (game)
            game->uiTrans = game->galleryTrans = &canvas->GetNode();
    }
    if (game)
        game->curScene = 2;
    Engine::Input::Instance().multiTouchEnabled = true; // pinch needs two fingers
}

void DrawSceneCtrl::OnDestroy() {
    if (!handlerAdded)
        return;
    Engine::Runtime* rt = Engine::Runtime::Current();
    if (rt && rt->IsShuttingDown())
        return; // the bus may already be gone; asking for it would make a new one
    if (EventMgr* bus = EventMgr::Instance()) {
        // Built from the same object and method as in Start, so that the bus can match the
        // subscription.
        bus->RemoveEventHandler(Msg::FloatMessage, EventHandler::Of(this, &DrawSceneCtrl::FloatMessageHandler));
        bus->RemoveEventHandler(Msg::WarningDialog, EventHandler::Of(this, &DrawSceneCtrl::WarningDialogHandler));
    }
}

// Expects a string and then a float number of seconds. Other argument types, such as a double, are
// dropped without a message.
void DrawSceneCtrl::FloatMessageHandler(const Engine::Object*, const EventArgs& e) {
    auto* args = dynamic_cast<const TwoEventArgs*>(&e);
    if (!args)
        return;
    const auto* text = std::get_if<std::string>(&args->arg1);
    const auto* seconds = std::get_if<float>(&args->arg2);
    ObjectMgr* ui = ObjectMgr::Instance();
    if (!text || !seconds || !ui || !popCanvas)
        return;
    ui->ShowUpBanner(&popCanvas->GetNode(), *seconds, *text);
}

void DrawSceneCtrl::WarningDialogHandler(const Engine::Object*, const EventArgs& e) {
    const auto* args = dynamic_cast<const OneEventArgs*>(&e);
    const auto* text = args ? std::get_if<std::string>(&args->arg) : nullptr;
    ObjectMgr* ui = ObjectMgr::Instance();
    // While the earlier dialog is still referenced, further warnings are dropped rather than
    // queued.
    if (!text || !ui || !popCanvas || warning)
        return;
    if (UI::UIWarningDialogCtrl* dialog = ui->ShowWarningDialog(&popCanvas->GetNode(), *text, false))
        warning = Engine::Ref<UI::UIWarningDialogCtrl>(dialog);
}

void DrawSceneCtrl::OnApplicationPause(bool paused) {
    if (paused) {
        pauseTime = Now(); // nothing is saved here: the session saves at its own save points
        return;
    }
    // A resume that this call does not accept as a return from the background leaves the panel
    // alone, however long the pause was.
    if (!ReturnFromBackground())
        return;
    // Strictly more than the limit: exactly 5 seconds shows nothing, 5.1 seconds brings the panel
    // up.
    if (Now().SecondsSince(pauseTime) > PauseSeconds && paintUICtrl)
        paintUICtrl->ShowPausePanel();
}

} // namespace Brimora
