#pragma once

#include "app/ui/UIWindow.h"
#include "app/widgets/MultiSelector.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Brimora::UI {

// The highlight theme chooser: one entry per colouring-screen theme, in the same order.
class UIThemeSelectCtrl final : public MultiSelector {
public:
    void SetData();
    void ProcessSelector(int index) override;
};

// The settings page: switches that write through at once, the theme, rate, clearing the
// download caches, the terms, privacy and picture credits pages and the version.
class UIOptionPanelCtrl final : public UIWindow {
public:
    Engine::Ref<Engine::Button> closeBtn;
    Engine::Ref<Engine::Button> soundBtn;
    Engine::Ref<Engine::Node> soundOn, soundOff;
    Engine::Ref<Engine::Button> vibrationBtn;
    Engine::Ref<Engine::Node> vibrationOn, vibrationOff;
    Engine::Ref<Engine::Button> fillAnimBtn;
    Engine::Ref<Engine::Node> fillAnimOn, fillAnimOff;
    Engine::Ref<Engine::Button> patternBtn;
    Engine::Ref<Engine::Node> patternOn, patternOff;
    Engine::Ref<Engine::Button> rateBtn;
    Engine::Ref<Engine::Button> clearBtn;
    Engine::Ref<Engine::Button> termBtn;
    Engine::Ref<Engine::Button> policyBtn;
    Engine::Ref<Engine::Button> creditsBtn; // hidden where the deployment names no credits page
    Engine::Ref<UIThemeSelectCtrl> highlightSelector;
    Engine::Ref<Engine::Text> verText;
    Engine::Ref<Engine::Node> progressMask;

    void SetData();
    void RefreshSound();
    void RefreshVibration();
    void RefreshFillAnim();
    void RefreshPattern();
    void OnCloseBtn() { Hide(); }
    void OnSoundBtn();
    void OnVibrationBtn();
    void OnFillAnimBtn();
    void OnPatternBtn();
    void OnRateBtn();
    void OnClearBtn();
    void DoClear();
    void OnTermBtn();
    void OnPolicyBtn();
    void OnCreditsBtn();

    void Awake() override;
    void Start() override;

private:
    void BindWidgets();
    Engine::Task<> ClearSequence();
    bool bound = false;
};

void RegisterOptionComponents();

} // namespace Brimora::UI
