/*
 * Takes a star rating and leads the player to the store page or to a feedback mail, depending on
 * the count. SetData puts the dialog in its unrated state, a star click stores the count in rate
 * and redraws stars and caption from it, and submitting reads rate to choose the address. Widgets
 * are bound by Awake or SetData, whichever runs first, and are checked for null before use.
 */
#include "app/ui/UIRateDialogCtrl.h"

#include "app/core/DefineUtility.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/PaintingShare.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Platform.h"

#include <cctype>

namespace Brimora::UI {

using Utility::DefineUtility;

namespace {

// Indexed by rate - 1, so one star reads RATE_DISLIKE and five read RATE_LOVE.
constexpr std::array<const char*, 5> RateKeys = {"RATE_DISLIKE", "RATE_BAD", "RATE_OK", "RATE_LIKE", "RATE_LOVE"};

void Open(const std::string& url) {
    if (!Engine::Platform::Urls().Open(url)) {
        Engine::Log::Warning("UIRateDialogCtrl", "the system did not take the rating address");
        UI::ShowToast(Module::StringExtension::ToLocale("LINK_FAILED"));
    }
}

} // namespace

std::string UIRateDialogCtrl::EscapeUriData(const std::string& text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char must not reach isalnum, and would give a wrong
    // index after the shift. Byte 0xE9 splits into 14 and 9 and becomes "%E9"; a space, 0x20,
    // becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

std::string UIRateDialogCtrl::FeedbackUrl(const std::string& mailbox) {
    return "mailto:" + mailbox + "?subject=" + EscapeUriData(FeedbackSubject) + "&body=" + EscapeUriData(FeedbackBody);
}

void UIRateDialogCtrl::BindWidgets() {
    // Both Awake and SetData come here; the flag keeps a second pass from adding the star
    // listeners twice.
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    closeBtn = Engine::BindWidget<Engine::Button>(root, "Container/CloseBtn");
    submitBtn = Engine::BindWidget<Engine::Button>(root, "Container/SubmitBtn");
    firstText = Engine::BindWidget<Engine::Text>(root, "Container/Title");
    for (size_t i = 0; i < starBtns.size(); ++i) {
        const std::string path = "Container/Stars/Star" + std::to_string(i + 1);
        starBtns[i] = Engine::BindWidget<ImageTrigger>(root, path);
        // The stars belong to the layout: each only ever sets its own count.
        if (Engine::Button* button = Engine::BindWidget<Engine::Button>(root, path))
            button->AddListener([this, i] { OnStarBtn(int(i) + 1); });
    }
}

void UIRateDialogCtrl::Awake() {
    UIWindow::Awake();
    BindWidgets();
}

void UIRateDialogCtrl::SetData() {
    BindWidgets();
    // Replaces the field's initial 5, so no star is lit and a submit without a choice is refused.
    rate = 0;
    if (Engine::Text* t = firstText.Get())
        t->SetText(Module::StringExtension::ToLocale("RATE_TITLE"));
    UpdateStarBtn();
    if (Engine::Button* submit = submitBtn.Get())
        submit->interactable = false;
    Engine::PreferenceStore& prefs = Engine::Platform::Prefs();
    // An existing value is kept; only a missing key is created.
    if (!prefs.HasKey(DefineUtility::RateCountKey))
        prefs.SetInt(DefineUtility::RateCountKey, 0);
}

void UIRateDialogCtrl::UpdateStarBtn() {
    for (size_t i = 0; i < starBtns.size(); ++i)
        if (ImageTrigger* star = starBtns[i].Get()) {
            // With rate 3, indexes 0 to 2 light up and 3 and 4 go dark.
            if (rate >= int(i) + 1)
                star->On();
            else
                star->Off();
        }
}

void UIRateDialogCtrl::UpdateText() {
    Engine::Text* t = firstText.Get();
    if (!t)
        return;
    // The range check guards the array index; an unrated dialog would get an empty caption.
    t->SetText(rate >= 1 && rate <= 5 ? Module::StringExtension::ToLocale(RateKeys[size_t(rate - 1)]) : std::string());
}

void UIRateDialogCtrl::OnStarBtn(int stars) {
    rate = stars;
    UpdateStarBtn();
    UpdateText();
    if (Engine::Button* submit = submitBtn.Get())
        submit->interactable = true;
}

void UIRateDialogCtrl::Start() {
    if (closeBtn)
        closeBtn->AddListener([this] { OnCloseBtn(); });
    if (submitBtn)
        submitBtn->AddListener([this] { OnSubmitBtn(); });
}

void UIRateDialogCtrl::OnSubmitBtn() {
    // Zero means no star has been chosen yet, so the window stays open.
    if (rate < 1 || rate > 5)
        return;
    Hide();
    if (Module::PlayerMgr* player = Module::PlayerMgr::Instance())
        player->triggerPause = false;
    if (rate == 5) {
        Open("market://details?id=" + Engine::Platform::Device().PackageId());
        // Only the five-star path records a count; lower ratings leave the stored value alone.
        Engine::Platform::Prefs().SetInt(DefineUtility::RateCountKey, 5);
        return;
    }
    Open(FeedbackUrl(DefineUtility::Settings().FeedbackMail));
}

void RegisterRateComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIRateDialogCtrl>("UIRateDialogCtrl").Base(types.Fields<UIWindow>());
    Module::ObjectMgr::RegisterWindow<UIRateDialogCtrl>("RateDialog");
}

} // namespace Brimora::UI
