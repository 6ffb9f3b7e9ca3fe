#pragma once

#include "app/import/PictureImport.h"
#include "app/ui/UIWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <chrono>
#include <memory>
#include <string>

namespace Engine {
class FileRequest;
}

namespace Brimora::UI {

// The import of one image file: a bar while the worker converts it, Cancel, and then the new
// picture opened, or the reason the file was refused.
class UIImportDialogCtrl final : public UIWindow {
public:
    Engine::Ref<Engine::Text> descText;
    Engine::Ref<Engine::Image> barFill;
    Engine::Ref<Engine::Button> cancelBtn;

    void SetData(const std::string& file);
    void OnCancelBtn();
    float Progress() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Finish();
    std::string file;
    std::shared_ptr<Module::ImportProgress> progress;
    std::shared_ptr<Module::ImportResult> result;
    std::shared_ptr<Engine::FileRequest> work;
    // The longest gap between two frames while the worker ran, for the log: the screen is
    // meant to stay as smooth as without an import.
    std::chrono::steady_clock::time_point lastFrame;
    double longestFrameMs = 0;
};

// Shows the import of file over the current screen. Before the library is up the file waits
// in the launch request, which the library starts once it opens.
void StartImport(const std::string& file);

// What the player reads for a refused file, in their language.
std::string RefusalMessage(Module::ImportRefusal refusal);

void RegisterImportComponents();

} // namespace Brimora::UI
