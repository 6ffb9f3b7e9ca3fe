#include "app/ui/UIEnterDialogCtrl.h"

#include "app/core/EventMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/BackgroundReturn.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/ui/BackKey.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/PaintingShare.h"
#include "engine/core/ComponentTypes.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Platform.h"

namespace Brimora::UI {

using Module::EventMgr;
using Module::ImageMgr;
using Module::PlayerMgr;

namespace {

void SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* n = node.Get(); n && n->ActiveSelf() != shown)
        n->SetActive(shown);
}

void Post(const char* message, const Module::EventArgs& args = Module::EventArgs::Empty()) {
    if (EventMgr* bus = EventMgr::Instance())
        bus->PostMessage(message, nullptr, args);
}

void PostEnterLevel(const std::string& level) { Post(Module::Msg::EnterLevel, Module::TwoEventArgs(level, 1)); }

void Toast(const char* key) { Post(Module::Msg::FloatMessage, Module::TwoEventArgs(Module::StringExtension::ToLocale(key), 1.5f)); }

} // namespace

void UIEnterDialogCtrl::BindWidgets() {
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    closeBtn = Engine::BindWidget<Engine::Button>(root, "Container/CloseBtn");
    previewImage = Engine::BindWidget<Engine::Image>(root, "Container/Preview/Image");
    inProcessNotifyPanel = root.Find("Container/InProgressNotice");
    finishNotifyPanel = root.Find("Container/FinishNotice");
    saveImage = Engine::BindNamed<Engine::Image>(root, "SaveBtn/Disc/Icon");
    saveText = Engine::BindNamed<Engine::Text>(root, "SaveBtn/Label");
    // Share and save are kept, to be disabled while they run; the others only call their operation.
    const std::tuple<const char*, Engine::Ref<Engine::Button> UIEnterDialogCtrl::*, void (UIEnterDialogCtrl::*)()> actions[] = {
        {"ContinueBtn", nullptr, &UIEnterDialogCtrl::OnContinueBtn},
        {"RepaintBtn", nullptr, &UIEnterDialogCtrl::OnRepaintBtn},
        {"DeleteBtn", nullptr, &UIEnterDialogCtrl::OnDeleteBtn},
        {"ShareBtn", &UIEnterDialogCtrl::shareBtn, &UIEnterDialogCtrl::OnShareBtn},
        {"SaveBtn", &UIEnterDialogCtrl::saveBtn, &UIEnterDialogCtrl::OnSaveBtn},
    };
    for (const auto& [name, field, op] : actions) {
        Engine::Button* button = Engine::BindNamed<Engine::Button>(root, name);
        if (button)
            button->AddListener([this, handler = op] { (this->*handler)(); });
        if (field)
            this->*field = button;
    }
}

void UIEnterDialogCtrl::Awake() { BindWidgets(); }

void UIEnterDialogCtrl::SetData(const std::string& lvl, Module::NotifyType type) {
    BindWidgets();
    level = lvl;
    // The placeholder shows until the thumbnail arrives, and stays when it never does.
    if (previewImage)
        previewImage->SetEnabled(false);
    SetShown(inProcessNotifyPanel, type == Module::NotifyType::Progress);
    SetShown(finishNotifyPanel, type == Module::NotifyType::Finish);
}

void UIEnterDialogCtrl::Show() {
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    BackKey::Add(*this, BackKey::Level::Window, [this] { OnCloseBtn(); });
}

void UIEnterDialogCtrl::Start() {
    if (closeBtn)
        closeBtn->AddListener([this] { OnCloseBtn(); });
    if (saveText)
        saveText->SetText(Module::StringExtension::ToLocale("SAVE"));
    if (!level.empty())
        LoadPng();
}

void UIEnterDialogCtrl::LoadPng() {
    if (!imageLoadTask) {
        Engine::Ref<UIEnterDialogCtrl> self(this);
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(std::to_string(GetInstanceID()), 1,
                                                                [self](Module::ThumbnailLease lease) {
                                                                    UIEnterDialogCtrl* dialog = self.Get();
                                                                    Engine::Image* image = dialog ? dialog->previewImage.Get() : nullptr;
                                                                    if (image && lease) {
                                                                        image->sprite = lease.Texture();
                                                                        image->SetEnabled(true);
                                                                        dialog->preview = std::move(lease);
                                                                    }
                                                                });
    }
    imageLoadTask->level = level;
    if (ImageMgr* images = ImageMgr::Instance())
        images->LoadThumbnail(imageLoadTask);
}

void UIEnterDialogCtrl::OnCloseBtn() { Engine::Object::Destroy(&GetNode()); }

void UIEnterDialogCtrl::OnContinueBtn() {
    Engine::Object::Destroy(&GetNode());
    PostEnterLevel(level);
}

void UIEnterDialogCtrl::OnRepaintBtn() {
    Engine::Ref<UIEnterDialogCtrl> self(this);
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
        if (auto* confirm = ui->ShowConfirmDialog(&GetNode(), "REPAINT", "REPAINT_WARNING", [self] {
                if (UIEnterDialogCtrl* dialog = self.Get())
                    dialog->DoRepaint();
            }))
            confirm->SetButtons("REPAINT", "CANCEL");
}

void UIEnterDialogCtrl::OnDeleteBtn() {
    Engine::Ref<UIEnterDialogCtrl> self(this);
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
        if (auto* confirm = ui->ShowConfirmDialog(&GetNode(), "DELETE", "DELETE_WARNING", [self] {
                if (UIEnterDialogCtrl* dialog = self.Get())
                    dialog->DoDelete();
            }))
            confirm->SetButtons("DELETE", "CANCEL");
}

void UIEnterDialogCtrl::DoRepaint() {
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->DeleteArchive(level, false);
    Post(Module::Msg::RemoveRecord);
    PostEnterLevel(level);
    Engine::Object::Destroy(&GetNode());
}

void UIEnterDialogCtrl::DoDelete() {
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->DeleteArchive(level, true);
    Post(Module::Msg::RemoveRecord);
    Engine::Object::Destroy(&GetNode());
}

void UIEnterDialogCtrl::OnShareBtn() {
    if (shareBtn && shareBtn->interactable)
        StartCoroutine(ShareSequence());
}

Engine::Task<> UIEnterDialogCtrl::ShareSequence() {
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->triggerPause = false;
    if (shareBtn)
        shareBtn->interactable = false;
    co_await SharePainting(level);
    if (shareBtn)
        shareBtn->interactable = true;
}

void UIEnterDialogCtrl::OnSaveBtn() {
    if (!saveBtn || !saveBtn->interactable)
        return;
    switch (RequestSaveAccess()) {
    case SaveAccess::Asked: return;
    case SaveAccess::Granted: StartCoroutine(SaveSequence()); return;
    case SaveAccess::Denied: Toast("NO_PERMISSION_ALBUM"); return;
    }
}

void UIEnterDialogCtrl::DimSave(float alpha) {
    if (saveText)
        saveText->color.a = alpha;
    if (saveImage)
        saveImage->color.a = alpha;
}

Engine::Task<> UIEnterDialogCtrl::SaveSequence() {
    if (saveBtn)
        saveBtn->interactable = false;
    DimSave(0.2f);
    const bool saved = co_await SavePainting(level);
    if (saved) {
        // Saved once per opening: the button stays dimmed and disabled.
        if (saveText)
            saveText->SetText(Module::StringExtension::ToLocale("SAVED"));
        co_return;
    }
    DimSave(1);
    if (saveBtn)
        saveBtn->interactable = true;
}

void UIEnterDialogCtrl::OnDestroy() {
    if (imageLoadTask)
        imageLoadTask->Cancel();
    preview.Reset();
}

void RegisterEnterDialogComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIEnterDialogCtrl>("UIEnterDialogCtrl");
    Module::ObjectMgr::RegisterWindow<UIEnterDialogCtrl>("EnterDialog");
}

} // namespace Brimora::UI
