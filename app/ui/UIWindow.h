#pragma once

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"

#include <string>

namespace Brimora::UI {

// Base of the modal windows: a shared open and close animation of the window's container,
// and closing destroys the window. Windows are never reused. The Image on the window's own
// node, if any, is the dim backdrop: it fades with the card and keeps blocking the screen
// beneath until the window is gone, while the window itself takes no input from the moment
// it starts to hide.
class UIWindow : public Engine::Component {
public:
    enum class PopupType { None = 0, Scale = 1, Left = 2, Right = 3 };

    PopupType popupType = PopupType::None;
    Engine::Ref<Engine::Node> container;
    float interval = 0.2f;
    std::string containerPath = "Container";

    virtual void Show();
    void ShowForce();
    void Hide();
    void HideForce();
    bool IsHiding() const { return hiding; }
    // The back button reached this window, the top-most one shown: it closes.
    virtual void OnBack() { Hide(); }

    void Awake() override;
    void OnDestroy() override;

    std::string ShowTweenId() const { return "Show" + std::to_string(GetInstanceID()); }
    std::string HideTweenId() const { return "Hide" + std::to_string(GetInstanceID()); }
    std::string DimTweenId() const { return "Dim" + std::to_string(GetInstanceID()); }

protected:
    virtual void BeforeHide() {}

private:
    void AnswerBack();
    void StopInput();
    void FadeBackdrop(float to);
    std::shared_ptr<Engine::PropertyTween<float>> SlideContainerTo(float x);

    bool hiding = false;
    Engine::Ref<Engine::Image> backdrop;
    float backdropAlpha = 0;
};

// Declares the windows, dialogs and toasts with their template fields ("popupType" 0..3,
// "interval", "container" a child path; a toast's "beginY", "endY", "isFade").
void RegisterWindowComponents();

} // namespace Brimora::UI
