#pragma once

#include "app/core/EventMgr.h"
#include "engine/core/Component.h"
#include "engine/core/DateTime.h"

namespace Engine {
class Canvas;
class PanZoomCamera;
}

namespace Brimora::GamePlay {
class DrawCtrl;
class DrawUICtrl;
}

namespace Brimora::UI {
class UIWarningDialogCtrl;
}

namespace Brimora {

// The colouring scene's own controller: sets the scene's UI layers up, shows toasts, and
// decides on return from the background whether the pause panel covers the picture.
class DrawSceneCtrl final : public Engine::Component {
public:
    // More time than this in the background brings the pause panel up on return.
    static constexpr double PauseSeconds = 5;

    Engine::Ref<GamePlay::DrawCtrl> paintCtrl;
    Engine::Ref<GamePlay::DrawUICtrl> paintUICtrl;
    Engine::Ref<Engine::Canvas> popCanvas;
    Engine::Ref<Engine::PanZoomCamera> zoomPan;
    Engine::DateTime pauseTime;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void FloatMessageHandler(const Engine::Object* sender, const Module::EventArgs& e);
    // A failed save: the warning dialog over the picture, one at a time (a disk that stays
    // full fails every periodic save).
    void WarningDialogHandler(const Engine::Object* sender, const Module::EventArgs& e);

private:
    bool handlerAdded = false;
    Engine::Ref<UI::UIWarningDialogCtrl> warning;
};

} // namespace Brimora
