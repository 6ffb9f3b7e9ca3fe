#pragma once

#include "app/ui/UIWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>

namespace Brimora::UI {

using ConfirmDelegate = std::function<void()>;

// A question with confirm and cancel; confirm closes the dialog, then runs the callback.
class UIConfirmDialogCtrl final : public UIWindow {
public:
    Engine::Text* titleText = nullptr;
    Engine::Text* descText = nullptr;
    Engine::Button* confirmBtn = nullptr;
    Engine::Button* cancelBtn = nullptr;
    ConfirmDelegate ConfirmProcess;

    // title and desc are text keys.
    void SetData(const std::string& title, const std::string& desc, ConfirmDelegate process);
    void OnConfirmBtn();
    void OnCanceBtn();

    void Awake() override;
    void Start() override;
};

// A message with one OK button; with reopen, OK restarts the app from the boot scene.
class UIWarningDialogCtrl final : public UIWindow {
public:
    Engine::Text* descText = nullptr;
    Engine::Button* okBtn = nullptr;
    bool reopen = false;

    // desc is already localised.
    void SetData(const std::string& desc, bool reopenApp);
    void OnOkBtn();

    void Awake() override;
    void Start() override;
};

// A toast: slides from beginY to endY, optionally fades to 0.2, and removes itself.
class UIPopBannerCtrl final : public Engine::Component {
public:
    Engine::Image* background = nullptr;
    Engine::Text* text = nullptr;
    float beginY = 0;
    float endY = 0;
    bool isFade = false;

    void Awake() override;
    void Show(const std::string& txt, float interval);
};

} // namespace Brimora::UI
