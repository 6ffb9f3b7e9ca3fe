#pragma once

#include "app/core/EventMgr.h"
#include "app/core/GameTypes.h"
#include "engine/core/Component.h"
#include "engine/core/DateTime.h"
#include "engine/core/Task.h"

#include <string>

namespace Engine {
class Canvas;
class Node;
}

namespace Brimora::UI {
class ImageTrigger;
}

namespace Brimora {

// The library scene's controller: the bottom bar and the one panel above it, the hand-over
// to a picture and the return from it, the scene's toasts and warning dialog, the duties of
// the first entry of a run, and the restart after a long stay in the background.
class AlbumSceneCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Canvas> albumCanvas;
    Engine::Ref<Engine::Canvas> bottomCanvas;
    Engine::Ref<Engine::Canvas> levelCanvas;
    Engine::Ref<Engine::Canvas> popCanvas;
    Engine::Ref<UI::ImageTrigger> homeTrigger;
    Engine::Ref<UI::ImageTrigger> galleryTrigger;
    Engine::Ref<UI::ImageTrigger> dailyTrigger;
    Engine::Ref<UI::ImageTrigger> worksTrigger;
    Engine::Ref<Engine::Node> dailyNotify;
    Engine::Ref<Engine::Node> loadingPanel;
    Module::AlbumType albumType = Module::AlbumType::Home;
    Engine::DateTime pauseTime;
    // Where panels go: the album layer above the bottom bar.
    Engine::Ref<Engine::Node> panelLayer;

    // How long the cover stays after returning from a picture.
    static constexpr double LoadingCoverSeconds = 0.3;
    static constexpr int TargetFrameRate = 60;
    static constexpr float NoticeSeconds = 3;
    // The bar's height in its own canvas's units.
    static constexpr float BarHeight = 180;

    // Takes the four buttons, their looks and the Daily badge from the bar's instance.
    void BindBottomBar(Engine::Node& bar);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void OnHomeBtn();
    void OnGalleryBtn();
    void OnDailyBtn();
    void OnWorksBtn();
    void SwitchPanel();
    void EnterDraw(const std::string& level, int code = 0);
    void CheckDailyNotify(bool show);
    void Login();
    void QuitDraw();
    void ScheduleNotification();

    void EnterLevelHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void FloatMessageHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void FloatDownMessageHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void WarningDialogHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void SwitchLibraryPanelHandler(const Engine::Object* sender, const Module::EventArgs& e);

private:
    void OnPanelBtn(Module::AlbumType type);
    void FitPanelLayer();
    Engine::Node* PopLayer() const;
    void ShowWarningOnce(const std::string& text);
    Engine::Task<> HideLoadingPanel();
    Engine::Task<> ScheduleAfterRefresh();
    bool handlersAdded = false;
};

} // namespace Brimora
