/*
 * Runs the shared life of a window, from its opening animation to the destruction of its node.
 * Awake finds the container and remembers the backdrop's alpha, which Show relies on, so it has to
 * run first. Show animates the container in according to popupType; Hide plays the way out and
 * destroys the node when that tween completes. The hiding flag ties these together: it makes a
 * repeated Hide harmless and is also handed to the back key handling.
 */
#include "app/ui/UIWindow.h"

#include "app/core/DefineUtility.h"
#include "app/ui/BackKey.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Node.h"
#include "engine/tween/TweenMgr.h"

#include <algorithm>

namespace Brimora::UI {

using Engine::Vec3;
using Utility::DefineUtility;

// A container that is already set wins, then the child at containerPath, then the window's own
// node, so container is never null afterwards. The backdrop's alpha is read here because Show sets
// it to 0 before fading back up to this value.
void UIWindow::Awake() {
    if (!container)
        container = GetNode().Find(containerPath);
    if (!container)
        container = &GetNode();
    backdrop = GetNode().GetComponent<Engine::Image>();
    if (backdrop)
        backdropAlpha = backdrop->Alpha();
}

void UIWindow::StopInput() {
    Engine::Node& root = GetNode();
    root.Walk([&root](Engine::Node& n) {
        // The root is skipped so that its backdrop goes on catching clicks meant for the screen
        // beneath.
        if (&n != &root)
            for (Engine::Graphic* g : n.GetComponents<Engine::Graphic>())
                g->raycastTarget = false;
    });
}

void UIWindow::FadeBackdrop(float to) {
    Engine::Image* dim = backdrop.Get();
    if (!dim || popupType == PopupType::None)
        return;
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    // Opening and closing fades share one id; killing the earlier one keeps two tweens from
    // writing the alpha at once when a window is hidden while still fading in.
    tweens.Kill(DimTweenId());
    // The callbacks hold a Ref and test it, since the image may be gone before the tween ends.
    Engine::Ref<Engine::Image> weak = dim;
    tweens.To<float>(dim, [weak] { return weak ? weak->Alpha() : 0.0f; },
                     [weak](float a) {
                         if (weak)
                             weak->SetAlpha(a);
                     },
                     to, interval)
        ->SetId(DimTweenId());
}

void UIWindow::AnswerBack() {
    // The second callback reads hiding at the time it is called, not its value at registration.
    BackKey::Add(*this, BackKey::Level::Window, [this] { OnBack(); }, [this] { return hiding; });
}

void UIWindow::Show() {
    AnswerBack();
    if (backdrop && popupType != PopupType::None) {
        backdrop->SetAlpha(0);
        FadeBackdrop(backdropAlpha);
    }
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    Engine::Transform& c = container->GetTransform();
    const float w = DefineUtility::StandardResolution.x;
    switch (popupType) {
    case PopupType::Scale:
        // The start scale is set before the node is activated, so the card does not appear at full
        // size first. The z scale stays 1 throughout.
        c.localScale = {0, 0, 1};
        GetNode().SetActive(true);
        tweens.Scale(*container, {1, 1, 1}, interval)->SetEase(Engine::Ease::InOutCubic).SetId(ShowTweenId());
        break;
    case PopupType::Left:
    case PopupType::Right: {
        // Left enters from +w and Right from -w, both ending at x = 0; with a width of 1080, Left
        // would travel from 1080 to 0. Hide sends each back to the side it came from.
        const float from = popupType == PopupType::Left ? w : -w;
        c.SetLocalPosition({from, 0, 0});
        GetNode().SetActive(true);
        SlideContainerTo(0);
        break;
    }
    case PopupType::None: GetNode().SetActive(true); break;
    }
}

// Moves only x: y and z are read again at each step, so a change made to them during the slide
// survives. The tween is returned so that Hide can add its id and completion callback.
std::shared_ptr<Engine::PropertyTween<float>> UIWindow::SlideContainerTo(float x) {
    // The transform is looked up at each step, never kept: a node may replace it.
    Engine::Ref<Engine::Node> c = container;
    return Engine::TweenMgr::Get().To<float>(
        c.Get(), [c] { return c ? c->GetTransform().LocalPosition().x : 0.0f; },
        [c](float to) {
            if (!c)
                return;
            Vec3 v = c->GetTransform().LocalPosition();
            c->GetTransform().SetLocalPosition({to, v.y, v.z});
        },
        x, interval);
}

// Skips the animation and leaves scale, position and backdrop alpha as they are, but still
// registers for the back key.
void UIWindow::ShowForce() {
    AnswerBack();
    GetNode().SetActive(true);
}

void UIWindow::Hide() {
    if (hiding)
        return;
    BeforeHide();
    // On an inactive window BeforeHide has already run, yet nothing is destroyed and hiding stays
    // false, so a later Hide can still do the full work.
    if (!GetNode().ActiveInHierarchy())
        return;
    hiding = true;
    StopInput();
    FadeBackdrop(0);
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    Engine::Node* self = &GetNode();
    auto destroy = [self] { Engine::Object::Destroy(self); };
    const float w = DefineUtility::StandardResolution.x;
    switch (popupType) {
    case PopupType::Scale:
        // The card shrinks to a fifth of its size, not to nothing, and disappears when the
        // completed tween destroys the node.
        tweens.Scale(*container, {0.2f, 0.2f, 1}, interval)->SetEase(Engine::Ease::InOutCubic).SetId(HideTweenId()).OnComplete(destroy);
        break;
    case PopupType::Left:
    case PopupType::Right: SlideContainerTo(popupType == PopupType::Left ? w : -w)->SetId(HideTweenId()).OnComplete(destroy); break;
    case PopupType::None: Engine::Object::Destroy(self); break;
    }
}

void UIWindow::HideForce() {
    // Set before BeforeHide, so an override that calls Hide returns at once. The flag is not
    // tested here, so this can also cut short a running Hide, and BeforeHide then runs again.
    hiding = true;
    BeforeHide();
    if (GetNode().ActiveInHierarchy())
        Engine::Object::Destroy(&GetNode());
}

void UIWindow::OnDestroy() {
    // The window may be destroyed when no runtime exists any more, and the tween manager is left
    // alone then.
    if (Engine::Runtime::Current()) {
        Engine::TweenMgr::Get().Kill(ShowTweenId());
        Engine::TweenMgr::Get().Kill(HideTweenId());
        Engine::TweenMgr::Get().Kill(DimTweenId());
    }
    StopAllCoroutines();
}

void RegisterWindowComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    // The "container" property fills containerPath, not the container reference; Awake turns the
    // path into a node.
    auto& window = types.DeclareBase<UIWindow>()
                       .Field("popupType", &UIWindow::popupType,
                              {{0, UIWindow::PopupType::None},
                               {1, UIWindow::PopupType::Scale},
                               {2, UIWindow::PopupType::Left},
                               {3, UIWindow::PopupType::Right}})
                       .Field("interval", &UIWindow::interval)
                       .Field("container", &UIWindow::containerPath);
    types.Declare<UIConfirmDialogCtrl>("UIConfirmDialogCtrl").Base(window);
    types.Declare<UIWarningDialogCtrl>("UIWarningDialogCtrl").Base(window);
    // Declared without the window base, so a banner takes only the fields listed here.
    types.Declare<UIPopBannerCtrl>("UIPopBannerCtrl")
        .Field("beginY", &UIPopBannerCtrl::beginY)
        .Field("endY", &UIPopBannerCtrl::endY)
        .Field("isFade", &UIPopBannerCtrl::isFade)
        .Field("minWidth", &UIPopBannerCtrl::minWidth)
        .Field("maxWidth", &UIPopBannerCtrl::maxWidth);
    Module::ObjectMgr::RegisterWindow<UIConfirmDialogCtrl>("ConfirmDialog");
    Module::ObjectMgr::RegisterWindow<UIWarningDialogCtrl>("WarningDialog");
    // Shares its controller class with WarningDialog; only the registered name differs.
    Module::ObjectMgr::RegisterWindow<UIWarningDialogCtrl>("RetryDialog");
}

} // namespace Brimora::UI
