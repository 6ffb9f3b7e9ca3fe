#pragma once

#include "app/ui/UIWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <memory>
#include <optional>
#include <string>

namespace Engine {
class FileRequest;
}

namespace Brimora::UI {

// Asks the player for an image to make into a picture and imports it: the desktop's own file
// chooser where one is installed (zenity on PATH), else a plain path field.
void ChooseImageToImport();

// The path field: what is typed shows in the field; OK or Enter imports it.
class UIImportPathDialogCtrl final : public UIWindow {
public:
    Engine::Ref<Engine::Text> fieldText;
    Engine::Ref<Engine::Button> confirmBtn;
    Engine::Ref<Engine::Button> cancelBtn;
    std::string path;

    void SetData() {}
    void OnConfirmBtn();
    void OnCancelBtn();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void ShowPath();
};

// What the desktop's chooser answered: a path, nothing chosen, or that it could not run.
struct ChooserAnswer {
    enum class Kind { Chosen, Dismissed, Unavailable };
    Kind kind = Kind::Unavailable;
    std::string path;
};
// zenity's exit status and output as an answer: 0 with a path, 1 the player closed it, anything
// else (no display, a crash) the chooser is not usable.
ChooserAnswer ChooserAnswerOf(int exitStatus, const std::string& output);
// The full path of program in one of the PATH folders, or none.
std::optional<std::string> FindOnPath(const std::string& program, const char* pathVariable);

void RegisterChooserComponents();

} // namespace Brimora::UI
