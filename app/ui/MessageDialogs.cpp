/*
 * Drives two modal dialogs and a toast whose widgets are looked up by path in their templates.
 * Awake binds the widgets, Start attaches the button listeners, and a widget that is absent is
 * skipped. The button handlers do nothing once the dialog is hiding, Cancel apart, so a late tap
 * cannot run a callback or a scene load. The toast sets and measures its text, starts its tweens
 * and schedules its own removal in a single Show call.
 */
#include "app/ui/MessageDialogs.h"

#include "app/core/Locale.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "engine/assets/Template.h"
#include "engine/core/Node.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include <utility>

namespace Brimora::UI {

using Engine::BindWidget;
using Module::StringExtension;

void UIConfirmDialogCtrl::Awake() {
    UIWindow::Awake();
    titleText = BindWidget<Engine::Text>(GetNode(), "Container/Title");
    descText = BindWidget<Engine::Text>(GetNode(), "Container/Desc");
    confirmBtn = BindWidget<Engine::Button>(GetNode(), "Container/ConfirmBtn");
    cancelBtn = BindWidget<Engine::Button>(GetNode(), "Container/CancelBtn");
}

void UIConfirmDialogCtrl::Start() {
    if (confirmBtn)
        confirmBtn->AddListener([this] { OnConfirmBtn(); });
    if (cancelBtn)
        cancelBtn->AddListener([this] { OnCanceBtn(); });
}

void UIConfirmDialogCtrl::SetData(const std::string& title, const std::string& desc, ConfirmDelegate process) {
    // The question mark is added here, after translation, so a title whose text already ends in
    // one would show two.
    if (titleText)
        titleText->SetText(StringExtension::ToLocale(title) + "?");
    if (descText)
        descText->SetText(StringExtension::ToLocale(desc));
    ConfirmProcess = std::move(process);
}

void UIConfirmDialogCtrl::SetButtons(const std::string& confirmKey, const std::string& cancelKey) {
    // A button that is missing, or whose Label has no Locale, is passed over and keeps what its
    // template gave it.
    for (auto [button, key] : {std::pair{confirmBtn, &confirmKey}, std::pair{cancelBtn, &cancelKey}})
        if (Engine::Node* label = button ? button->GetNode().Find("Label") : nullptr)
            if (auto* locale = label->GetComponent<Locale>())
                locale->key(*key);
}

void UIConfirmDialogCtrl::OnConfirmBtn() {
    // At most once, and never once the dialog is closing (a tap after Cancel).
    if (IsHiding())
        return;
    Hide();
    // The exchange empties the member before the call, and the local copy keeps the function alive
    // while it runs.
    if (auto process = std::exchange(ConfirmProcess, nullptr)) // the callback may destroy this dialog's parent
        process();
}

void UIConfirmDialogCtrl::OnCanceBtn() { Hide(); }

void UIWarningDialogCtrl::Awake() {
    UIWindow::Awake();
    descText = BindWidget<Engine::Text>(GetNode(), "Container/Desc");
    okBtn = BindWidget<Engine::Button>(GetNode(), "Container/OkBtn");
    // Not every template has this button; without it retryBtn stays null and Start attaches
    // nothing.
    if (Engine::Node* node = GetNode().Find("Container/RetryBtn"))
        retryBtn = node->GetComponent<Engine::Button>();
}

void UIWarningDialogCtrl::Start() {
    if (okBtn)
        okBtn->AddListener([this] { OnOkBtn(); });
    if (retryBtn)
        retryBtn->AddListener([this] { OnRetryBtn(); });
}

void UIWarningDialogCtrl::OnRetryBtn() {
    // The callback is kept, so a later tap runs it again for as long as the dialog is not hiding.
    if (!IsHiding() && retry)
        retry();
}

void UIWarningDialogCtrl::SetData(const std::string& desc, bool reopenApp) {
    if (descText)
        descText->SetText(desc);
    reopen = reopenApp;
}

// OnBack forwards here, so dismissing the dialog that way takes the same path, scene load
// included.
void UIWarningDialogCtrl::OnOkBtn() {
    if (IsHiding())
        return;
    if (!reopen) {
        Hide();
        return;
    }
    HideForce();
    Engine::Runtime::Get().LoadScene(SceneIndex::Boot);
}

void UIPopBannerCtrl::Awake() {
    background = GetNode().GetComponent<Engine::Image>();
    text = BindWidget<Engine::Text>(GetNode(), "Text");
}

template <class G>
void UIPopBannerCtrl::FadeTo(const Engine::Ref<G>& graphic, const char* id, float seconds) {
    if (!graphic)
        return;
    // The lambdas hold a Ref and test it at each step: a graphic that has gone reads as 0 and is
    // not written.
    Engine::TweenMgr::Get()
        .To<float>(graphic.Get(), [graphic] { return graphic ? graphic->Alpha() : 0.0f; },
                   [graphic](float a) {
                       if (graphic)
                           graphic->SetAlpha(a);
                   },
                   0.2f, seconds)
        ->SetEase(Engine::Ease::InQuad)
        .SetId(id);
}

void UIPopBannerCtrl::FitToText() {
    auto* rect = Engine::RectTransform::Of(GetNode());
    auto* textRect = text ? Engine::RectTransform::Of(text->GetNode()) : nullptr;
    if (maxWidth <= 0 || !rect || !textRect)
        return;
    // The insets and the height of one line are the template's; the text fills the rest.
    const Engine::Vec2 box = rect->sizeDelta;
    // Measured before sizeDelta changes below, while the box and its text still have matching
    // sizes.
    const float inset = box.x - textRect->GetRect().width;
    const float oneLine = text->PreferredHeightForLines(1);
    // With an inset of 40 and limits 200 and 600, text 300 wide gives 340, and text 700 wide stops
    // at 600 and wraps.
    const float width = std::clamp(text->PreferredWidth() + inset, std::max(minWidth, inset), std::max(maxWidth, minWidth));
    rect->sizeDelta.x = width;
    text->balanced = true;
    // The height is asked for after the new width is set, since wrapping depends on it. For a box
    // 80 high with lines of 30, two lines give 60 + 80 - 30 = 110; one line keeps 80.
    rect->sizeDelta.y = std::max(box.y, text->PreferredHeight() + box.y - oneLine);
}

void UIPopBannerCtrl::Show(const std::string& txt, float interval) {
    if (text)
        text->SetText(txt);
    // Needs the new text in place, because it measures it.
    FitToText();
    Engine::Transform& t = GetTransform();
    t.localScale = {1, 1, 1};
    t.SetLocalPosition({0, beginY, 0});
    GetNode().SetActive(true);
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    // The node's transform is looked up at each step: it may be replaced meanwhile.
    Engine::Ref<Engine::Node> self = &GetNode();
    auto rect = [self] { return self ? Engine::RectTransform::Of(*self) : nullptr; };
    if (rect())
        tweens.To<float>(&GetNode(), [rect] { return rect() ? rect()->anchoredPosition.y : 0.0f; },
                         [rect](float y) {
                             if (auto* r = rect())
                                 r->anchoredPosition.y = y;
                         },
                         endY, interval)
            ->SetId("PopBannerY");
    if (isFade) {
        FadeTo(background, "PopBannerFade1", interval + 0.1f);
        FadeTo(text, "PopBannerFade2", interval + 0.1f);
    }
    // Outlasts the tweens: for an interval of 2 the slide ends at 2, the fades at 2.1 and the node
    // goes at 2.5.
    Engine::Object::Destroy(&GetNode(), interval + 0.5f);
}

} // namespace Brimora::UI
