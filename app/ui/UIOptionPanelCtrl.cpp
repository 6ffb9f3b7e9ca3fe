/*
 * Shows the player's settings and applies changes to them at once. Each switch is a flag in
 * GameMgr with a copy in the stored preferences: a tap flips the flag, stores it and redraws the
 * switch from it, while the theme selector does much the same with an index. SetData fills the
 * panel from the current state and Start connects the buttons. The remaining buttons open web
 * pages, the rating dialog, or a confirmation that leads to clearing the cache.
 */
#include "app/ui/UIOptionPanelCtrl.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/PaintingShare.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Platform.h"

namespace Brimora::UI {

using Module::GameMgr;
using Utility::DefineUtility;

namespace {

void ShowLook(const Engine::Ref<Engine::Node>& on, const Engine::Ref<Engine::Node>& off, bool value) {
    if (Engine::Node* n = on.Get(); n && n->ActiveSelf() != value)
        n->SetActive(value);
    // The off node must be the opposite of value, so it needs changing exactly when its state
    // equals value: with value true, an active off node is hidden.
    if (Engine::Node* n = off.Get(); n && n->ActiveSelf() == value)
        n->SetActive(!value);
}

// Flips a setting of GameMgr and stores it as 1 or 0 under its key.
void Toggle(bool GameMgr::*flag, const char* key) {
    // Without a GameMgr neither the flag nor the stored number changes, so the two cannot drift
    // apart here.
    GameMgr* game = GameMgr::Instance();
    if (!game)
        return;
    game->*flag = !(game->*flag);
    Engine::Platform::Prefs().SetInt(key, game->*flag ? 1 : 0);
}

// Reads as false while there is no GameMgr, so the switches then show their off look.
bool Flag(bool GameMgr::*flag) {
    GameMgr* game = GameMgr::Instance();
    return game && game->*flag;
}

// An empty address counts as a failure without asking the platform. The page's name goes only to
// the log; the player sees the same toast for each page.
void OpenUrl(const std::string& url, const char* what) {
    if (url.empty() || !Engine::Platform::Urls().Open(url)) {
        Engine::Log::Warning("UIOptionPanelCtrl", std::string("could not open the ") + what + " page");
        UI::ShowToast(Module::StringExtension::ToLocale("LINK_FAILED"));
    }
}

} // namespace

// Reads the stored preference, not GameMgr's theme; index 0 is selected when nothing has been
// stored yet.
void UIThemeSelectCtrl::SetData() { UpdateSelector(Engine::Platform::Prefs().GetInt(DefineUtility::ThemeSettingKey, 0)); }

// Marks the choice, stores it, then hands it to the running game. The stored index is what SetData
// reads the next time the panel opens.
void UIThemeSelectCtrl::ProcessSelector(int index) {
    UpdateSelector(index);
    Engine::Platform::Prefs().SetInt(DefineUtility::ThemeSettingKey, index);
    if (GameMgr* game = GameMgr::Instance())
        game->theme = index;
}


void UIOptionPanelCtrl::BindWidgets() {
    // Whichever of Awake and SetData comes first does the binding. Listeners are not added here
    // but in Start.
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    // A template may lack some of these widgets, so the code that uses the refs tests them first.
    auto button = [&](const char* path) { return Engine::Ref<Engine::Button>(Engine::BindWidget<Engine::Button>(root, path)); };
    closeBtn = button("Container/Header/CloseBtn");
    soundBtn = button("Container/Switches/Sound");
    soundOn = root.Find("Container/Switches/Sound/Switch/On");
    soundOff = root.Find("Container/Switches/Sound/Switch/Off");
    vibrationBtn = button("Container/Switches/Vibration");
    vibrationOn = root.Find("Container/Switches/Vibration/Switch/On");
    vibrationOff = root.Find("Container/Switches/Vibration/Switch/Off");
    fillAnimBtn = button("Container/Switches/FillAnim");
    fillAnimOn = root.Find("Container/Switches/FillAnim/Switch/On");
    fillAnimOff = root.Find("Container/Switches/FillAnim/Switch/Off");
    patternBtn = button("Container/Switches/Patterns");
    patternOn = root.Find("Container/Switches/Patterns/Switch/On");
    patternOff = root.Find("Container/Switches/Patterns/Switch/Off");
    rateBtn = button("Container/Links/Rate");
    clearBtn = button("Container/Links/Clear");
    termBtn = button("Container/Links/Term");
    policyBtn = button("Container/Links/Policy");
    creditsBtn = button("Container/Links/Credits");
    highlightSelector = Engine::BindWidget<UIThemeSelectCtrl>(root, "Container/Themes/Selector");
    verText = Engine::BindWidget<Engine::Text>(root, "Container/Version/Value");
    progressMask = root.Find("ProgressMask");
}

void UIOptionPanelCtrl::Awake() {
    // This override replaces the window's own Awake, so the base set-up has to be called
    // explicitly.
    UIWindow::Awake();
    BindWidgets();
}

void UIOptionPanelCtrl::SetData() {
    BindWidgets();
    if (UIThemeSelectCtrl* selector = highlightSelector.Get())
        selector->SetData();
    RefreshSound();
    RefreshVibration();
    RefreshFillAnim();
    RefreshPattern();
    if (Engine::Text* t = verText.Get())
        t->SetText(Engine::Platform::Device().AppVersion());
    // The link is hidden when there is no address, since OpenUrl could only answer the tap with a
    // failure toast.
    if (Engine::Button* b = creditsBtn.Get())
        b->GetNode().SetActive(!DefineUtility::CreditsUrl().empty());
}

// The refreshers read the flag back from GameMgr instead of being told the new value, so the same
// ones serve both SetData and the taps.
void UIOptionPanelCtrl::RefreshSound() { ShowLook(soundOn, soundOff, Flag(&GameMgr::sound)); }
void UIOptionPanelCtrl::RefreshVibration() { ShowLook(vibrationOn, vibrationOff, Flag(&GameMgr::vibration)); }
void UIOptionPanelCtrl::RefreshFillAnim() { ShowLook(fillAnimOn, fillAnimOff, Flag(&GameMgr::fillAnim)); }
void UIOptionPanelCtrl::RefreshPattern() { ShowLook(patternOn, patternOff, Flag(&GameMgr::patternMode)); }

void UIOptionPanelCtrl::Start() {
    const std::pair<Engine::Ref<Engine::Button>*, void (UIOptionPanelCtrl::*)()> bindings[] = {
        {&closeBtn, &UIOptionPanelCtrl::OnCloseBtn},   {&soundBtn, &UIOptionPanelCtrl::OnSoundBtn},
        {&vibrationBtn, &UIOptionPanelCtrl::OnVibrationBtn}, {&fillAnimBtn, &UIOptionPanelCtrl::OnFillAnimBtn},
        {&patternBtn, &UIOptionPanelCtrl::OnPatternBtn}, {&rateBtn, &UIOptionPanelCtrl::OnRateBtn},
        {&clearBtn, &UIOptionPanelCtrl::OnClearBtn},
        {&termBtn, &UIOptionPanelCtrl::OnTermBtn},     {&policyBtn, &UIOptionPanelCtrl::OnPolicyBtn},
        {&creditsBtn, &UIOptionPanelCtrl::OnCreditsBtn},
    };
    // The handler is copied into each closure because the table is local to this call. A missing
    // button is passed over.
    for (const auto& entry : bindings)
        if (Engine::Button* b = entry.first->Get())
            b->AddListener([this, op = entry.second] { (this->*op)(); });
}

void UIOptionPanelCtrl::OnSoundBtn() {
    // The flip comes first because the refresh draws from the flag. With sound on, a tap sets the
    // flag to false, stores 0, hides the On node and shows the Off node; the other three switches
    // work the same way.
    Toggle(&GameMgr::sound, DefineUtility::SoundSettingKey);
    RefreshSound();
}

void UIOptionPanelCtrl::OnVibrationBtn() {
    Toggle(&GameMgr::vibration, DefineUtility::VibrateSettingKey);
    RefreshVibration();
}

void UIOptionPanelCtrl::OnFillAnimBtn() {
    Toggle(&GameMgr::fillAnim, DefineUtility::FillAnimationSettingKey);
    RefreshFillAnim();
}

void UIOptionPanelCtrl::OnPatternBtn() {
    Toggle(&GameMgr::patternMode, DefineUtility::PatternModeSettingKey);
    RefreshPattern();
}

void UIOptionPanelCtrl::OnRateBtn() {
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    GameMgr* game = GameMgr::Instance();
    // Placed under GameMgr's uiTrans and not under this panel, so the rating dialog does not
    // depend on the panel staying open.
    if (ui && game)
        ui->ShowRateDialog(game->uiTrans.Get());
}

void UIOptionPanelCtrl::OnClearBtn() {
    // The player may confirm after the panel is gone, so the callback goes through a Ref and
    // clears nothing in that case.
    Engine::Ref<UIOptionPanelCtrl> self(this);
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
        ui->ShowConfirmDialog(&GetNode(), "CLEAR_CACHE", "CACHE_WARNING", [self] {
            if (UIOptionPanelCtrl* panel = self.Get())
                panel->DoClear();
        });
}

void UIOptionPanelCtrl::DoClear() { StartCoroutine(ClearSequence()); }

Engine::Task<> UIOptionPanelCtrl::ClearSequence() {
    if (Engine::Node* mask = progressMask.Get())
        mask->SetActive(true);
    // Gives the mask time to be drawn. DeleteCache runs without suspending, so without this wait
    // the mask would be switched on and off within one frame and never be seen.
    co_await Engine::Seconds{0.5};
    if (Module::PlayerMgr* player = Module::PlayerMgr::Instance())
        player->DeleteCache();
    // Looked up again, because the node may have gone during the wait.
    if (Engine::Node* mask = progressMask.Get())
        mask->SetActive(false);
}

void UIOptionPanelCtrl::OnTermBtn() { OpenUrl(DefineUtility::TermUrl(), "terms of use"); }

void UIOptionPanelCtrl::OnPolicyBtn() { OpenUrl(DefineUtility::PrivacyUrl(), "privacy"); }

void UIOptionPanelCtrl::OnCreditsBtn() { OpenUrl(DefineUtility::CreditsUrl(), "picture credits"); }

void RegisterOptionComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIThemeSelectCtrl>("UIThemeSelectCtrl").Base(types.Fields<MultiSelector>());
    types.Declare<UIOptionPanelCtrl>("UIOptionPanelCtrl").Base(types.Fields<UIWindow>());
    // SetData takes nothing here, so the panel can be opened by name alone;
    // ObjectMgr::ShowOptionPanel relies on exactly this name.
    Module::ObjectMgr::RegisterWindow<UIOptionPanelCtrl>("OptionPanel");
}

} // namespace Brimora::UI
