#pragma once

#include "app/core/GameTypes.h"
#include "app/images/ImageMgr.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>

namespace Brimora::UI {

class VideoShareCtrl;

// The level dialog: a started or finished picture's thumbnail and state, with continue (view
// for a finished one), repaint, delete, share, save and, once finished, the time-lapse.
// Not a window: no animation, closing destroys it at once.
// Widgets are found by path below the node when it wakes ("Container/Preview/Image", ...).
class UIEnterDialogCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Button> closeBtn;
    Engine::Ref<Engine::Image> previewImage;
    Engine::Ref<Engine::Node> inProcessNotifyPanel;
    Engine::Ref<Engine::Node> finishNotifyPanel;
    Engine::Ref<Engine::Button> shareBtn;
    Engine::Ref<Engine::Button> saveBtn;
    Engine::Ref<Engine::Image> saveImage;
    Engine::Ref<Engine::Text> saveText;
    Engine::Ref<Engine::Node> videoBtn;
    Engine::Ref<VideoShareCtrl> videoShare;
    std::string level;
    std::shared_ptr<Module::ImageLoadTask> imageLoadTask;
    Module::ThumbnailLease preview;

    void SetData(const std::string& lvl, Module::NotifyType type);
    void Show();
    void OnCloseBtn();
    void OnContinueBtn();
    void OnRepaintBtn();
    void OnDeleteBtn();
    void OnShareBtn();
    void OnSaveBtn();
    // A finished picture's time-lapse, made while the dialog stays open; closing it cancels.
    void OnVideoBtn();
    void DoRepaint();
    void DoDelete();
    void LoadPng();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void BindWidgets();
    void Close();
    void DimSave(float alpha);
    // The actions shown, spread evenly along their row.
    void LayOutActions();
    Engine::Task<> ShareSequence();
    Engine::Task<> SaveSequence();
    bool bound = false;
};

void RegisterEnterDialogComponents();

} // namespace Brimora::UI
