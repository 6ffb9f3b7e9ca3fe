#pragma once

#include "app/ui/UIWindow.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <array>
#include <string>

namespace Brimora::UI {

// One to five stars: five go to the app's store page, fewer to a feedback mail.
class UIRateDialogCtrl final : public UIWindow {
public:
    static constexpr const char* FeedbackSubject = "FeedBack";
    static constexpr const char* FeedbackBody =
        "You and your opinions are important to us.Please share with us so that we can make our game better.Thank you.";

    Engine::Ref<Engine::Button> closeBtn;
    std::array<Engine::Ref<ImageTrigger>, 5> starBtns;
    Engine::Ref<Engine::Button> submitBtn;
    Engine::Ref<Engine::Text> firstText;
    int rate = 5;

    void SetData();
    void UpdateStarBtn();
    void UpdateText();
    void OnStarBtn(int stars);
    void OnCloseBtn() { Hide(); }
    void OnSubmitBtn();

    void Awake() override;
    void Start() override;

    // The feedback mail's "mailto:" address, subject and body escaped for a URI.
    static std::string FeedbackUrl(const std::string& mailbox);
    // Every byte other than letters, digits and "-._~" as "%" and two upper-case hex digits.
    static std::string EscapeUriData(const std::string& text);

private:
    void BindWidgets();
    bool bound = false;
};

void RegisterRateComponents();

} // namespace Brimora::UI
