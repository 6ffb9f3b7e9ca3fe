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
    Engine::Ref<Engine::Text> titleText;
    Engine::Ref<Engine::Text> descText;
    Engine::Ref<Engine::Button> confirmBtn;
    Engine::Ref<Engine::Button> cancelBtn;
    ConfirmDelegate ConfirmProcess;

    // title and desc are text keys.
    void SetData(const std::string& title, const std::string& desc, ConfirmDelegate process);
    // Names the buttons by text keys (the template's are OK and Cancel), so they say what they do.
    void SetButtons(const std::string& confirmKey, const std::string& cancelKey);
    void OnConfirmBtn();
    void OnCanceBtn();

    void Awake() override;
    void Start() override;
};

// A message with one OK button; with reopen, OK restarts the app from the boot scene. The
// retry template adds a Retry button beside it, which runs the retry callback and leaves
// closing to it.
class UIWarningDialogCtrl final : public UIWindow {
public:
    Engine::Ref<Engine::Text> descText;
    Engine::Ref<Engine::Button> okBtn;
    Engine::Ref<Engine::Button> retryBtn;
    bool reopen = false;
    std::function<void()> retry;

    // desc is already localised.
    void SetData(const std::string& desc, bool reopenApp);
    void OnOkBtn();
    void OnRetryBtn();
    void OnBack() override { OnOkBtn(); }

    void Awake() override;
    void Start() override;
};

// A toast: slides from beginY to endY, optionally fades to 0.2, and removes itself. With a
// maxWidth it is as wide as its text on one line plus the text's insets, between minWidth and
// maxWidth; a longer text wraps into even lines and the toast grows to hold them.
class UIPopBannerCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> background;
    Engine::Ref<Engine::Text> text;
    float beginY = 0;
    float endY = 0;
    bool isFade = false;
    float minWidth = 0;
    float maxWidth = 0; // 0: the template's width, whatever the text

    void Awake() override;
    void Show(const std::string& txt, float interval);

private:
    void FitToText();
    template <class G>
    static void FadeTo(const Engine::Ref<G>& graphic, const char* id, float seconds);
};

} // namespace Brimora::UI
