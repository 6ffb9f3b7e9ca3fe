/*
 * Runs the dialog for one level, from its thumbnail and state to the actions on it. SetData binds
 * the widgets and picks the look, Show activates the node and claims the back key, and Start asks
 * for the thumbnail, which needs the level SetData stored. Continue, repaint and delete end by
 * closing the dialog and post messages for the rest of the app to act on. Share and save run as
 * coroutines that disable their own button while they wait, and the video is left to the
 * VideoShareCtrl below this node.
 */
#include "app/ui/UIEnterDialogCtrl.h"

#include "app/core/EventMgr.h"
#include "app/core/Locale.h"
#include "app/core/LocaleMgr.h"
#include "app/data/BackgroundReturn.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/ui/BackKey.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/PaintingShare.h"
#include "app/ui/TimelapseShare.h"
#include "engine/core/ComponentTypes.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

namespace Brimora::UI {

using Module::EventMgr;
using Module::ImageMgr;
using Module::PlayerMgr;

namespace {

// Does nothing for a missing node or one already in the wanted state, so callers need not check
// either.
void SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* n = node.Get(); n && n->ActiveSelf() != shown)
        n->SetActive(shown);
}

void Post(const char* message, const Module::EventArgs& args = Module::EventArgs::Empty()) {
    if (EventMgr* bus = EventMgr::Instance())
        bus->PostMessage(message, nullptr, args);
}

void PostEnterLevel(const std::string& level) { Post(Module::Msg::EnterLevel, Module::TwoEventArgs(level, 1)); }

// Takes a locale key, where ShowToast takes finished text, and passes 1.5 seconds instead of 3.
void Toast(const char* key) { Post(Module::Msg::FloatMessage, Module::TwoEventArgs(Module::StringExtension::ToLocale(key), 1.5f)); }

} // namespace

void UIEnterDialogCtrl::BindWidgets() {
    // Awake and SetData both call this, in whichever order they come. A second pass would add the
    // listeners again, and one tap would then run its handler twice.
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
    videoBtn = Engine::FindNamed(root, "VideoBtn");
    videoShare = Engine::BindNamed<VideoShareCtrl>(root, "VideoShare");
    // Share and save are kept, to be disabled while they run; the others only call their operation.
    const std::tuple<const char*, Engine::Ref<Engine::Button> UIEnterDialogCtrl::*, void (UIEnterDialogCtrl::*)()> actions[] = {
        {"ContinueBtn", nullptr, &UIEnterDialogCtrl::OnContinueBtn},
        {"RepaintBtn", nullptr, &UIEnterDialogCtrl::OnRepaintBtn},
        {"DeleteBtn", nullptr, &UIEnterDialogCtrl::OnDeleteBtn},
        {"ShareBtn", &UIEnterDialogCtrl::shareBtn, &UIEnterDialogCtrl::OnShareBtn},
        {"SaveBtn", &UIEnterDialogCtrl::saveBtn, &UIEnterDialogCtrl::OnSaveBtn},
        {"VideoBtn", nullptr, &UIEnterDialogCtrl::OnVideoBtn},
    };
    for (const auto& [name, field, op] : actions) {
        Engine::Button* button = Engine::BindNamed<Engine::Button>(root, name);
        // The member pointer is copied into the closure because op refers to the local table,
        // which is gone by the time of a tap. An action whose button the template lacks is
        // skipped.
        if (button)
            button->AddListener([this, handler = op] { (this->*handler)(); });
        if (field)
            this->*field = button;
    }
}

void UIEnterDialogCtrl::Awake() { BindWidgets(); }

// A type other than Progress or Finish hides both notices and counts as unfinished: the label
// reads CONTINUE and the video button is hidden.
void UIEnterDialogCtrl::SetData(const std::string& lvl, Module::NotifyType type) {
    BindWidgets();
    level = lvl;
    // The placeholder shows until the thumbnail arrives, and stays when it never does.
    if (previewImage)
        previewImage->SetEnabled(false);
    SetShown(inProcessNotifyPanel, type == Module::NotifyType::Progress);
    SetShown(finishNotifyPanel, type == Module::NotifyType::Finish);
    // A finished picture opens to be looked at, and only it has a colouring to replay.
    const bool finished = type == Module::NotifyType::Finish;
    if (auto* label = Engine::BindNamed<Locale>(GetNode(), "ContinueBtn/Label"))
        label->key(finished ? "VIEW" : "CONTINUE");
    SetShown(videoBtn, finished);
    // Comes after the video button is shown or hidden, because the layout counts only active
    // children.
    LayOutActions();
}

void UIEnterDialogCtrl::LayOutActions() {
    Engine::Node* row = GetNode().Find("Container/Actions");
    if (!row)
        return;
    std::vector<Engine::RectTransform*> shown;
    for (const auto& child : row->Children())
        if (auto* rect = Engine::RectTransform::Of(*child); rect && child->ActiveSelf())
            shown.push_back(rect);
    // Up to four actions sit 200 apart; more of them share a width of 880, so five are 176 apart
    // and six about 146.7. The lower bound of 1 keeps an empty row from dividing by zero.
    const float step = std::min(200.0f, 880.0f / float(std::max<size_t>(shown.size(), 1)));
    // Centres the row on x = 0: five actions get -2 to 2 times 176, which is -352, -176, 0, 176
    // and 352. A single action lands on 0.
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->anchoredPosition.x = (float(i) - float(shown.size() - 1) / 2) * step;
}

void UIEnterDialogCtrl::Show() {
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    // The back key goes through the same handler as the close button, so both cancel a running
    // video.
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
    // The request is made once and reused; a later call only gives it the current level.
    if (!imageLoadTask) {
        // The thumbnail may arrive after the dialog is gone, so the callback holds a Ref and looks
        // the dialog up again instead of capturing this.
        Engine::Ref<UIEnterDialogCtrl> self(this);
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(std::to_string(GetInstanceID()), 1,
                                                                [self](Module::ThumbnailLease lease) {
                                                                    UIEnterDialogCtrl* dialog = self.Get();
                                                                    Engine::Image* image = dialog ? dialog->previewImage.Get() : nullptr;
                                                                    if (image && lease) {
                                                                        image->sprite = lease.Texture();
                                                                        image->SetEnabled(true);
                                                                        // The dialog keeps the lease for as long as the
                                                                        // sprite uses its texture; left in the parameter, it
                                                                        // would end with the callback. An earlier lease is
                                                                        // replaced only after the sprite has moved to the
                                                                        // new texture.
                                                                        dialog->preview = std::move(lease);
                                                                    }
                                                                });
    }
    imageLoadTask->level = level;
    if (ImageMgr* images = ImageMgr::Instance())
        images->LoadThumbnail(imageLoadTask);
}

void UIEnterDialogCtrl::OnCloseBtn() { Close(); }

void UIEnterDialogCtrl::Close() {
    // At once, not with the node at the frame's end: a video finished meanwhile is not saved.
    if (videoShare)
        videoShare->Cancel();
    Engine::Object::Destroy(&GetNode());
}

void UIEnterDialogCtrl::OnContinueBtn() {
    Close();
    // The level can still be read after Close, because the node is destroyed only at the end of
    // the frame.
    PostEnterLevel(level);
}

void UIEnterDialogCtrl::OnRepaintBtn() {
    // The answer comes later, when this dialog may be gone; the callback then finds an empty Ref
    // and does nothing.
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
    // The archive is dealt with before the messages are posted, so their listeners act after the
    // change and the level is not entered ahead of it.
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->DeleteArchive(level, false);
    Post(Module::Msg::RemoveRecord);
    PostEnterLevel(level);
    Close();
}

void UIEnterDialogCtrl::DoDelete() {
    // The same order as DoRepaint, but DeleteArchive is given true and no level is entered
    // afterwards.
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->DeleteArchive(level, true);
    Post(Module::Msg::RemoveRecord);
    Close();
}

void UIEnterDialogCtrl::OnShareBtn() {
    // The button's interactable flag doubles as the running flag: ShareSequence clears it, so a
    // second tap starts no second share.
    if (shareBtn && shareBtn->interactable)
        StartCoroutine(ShareSequence());
}

Engine::Task<> UIEnterDialogCtrl::ShareSequence() {
    // Cleared before the share sheet opens, as ShareTimelapse does before its own.
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->triggerPause = false;
    if (shareBtn)
        shareBtn->interactable = false;
    // The result is not needed, since SharePainting toasts its own failure and the button comes
    // back either way. The button is tested again after the wait.
    co_await SharePainting(level);
    if (shareBtn)
        shareBtn->interactable = true;
}

void UIEnterDialogCtrl::OnSaveBtn() {
    if (!saveBtn || !saveBtn->interactable)
        return;
    switch (RequestSaveAccess()) {
    // The tap that brings up the question saves nothing; a later tap, once access is granted,
    // does.
    case SaveAccess::Asked: return;
    case SaveAccess::Granted: StartCoroutine(SaveSequence()); return;
    case SaveAccess::Denied: Toast("NO_PERMISSION_ALBUM"); return;
    }
}

void UIEnterDialogCtrl::OnVideoBtn() {
    if (videoShare) {
        // The level goes in first, because VideoShareCtrl ignores a tap while its own is empty.
        videoShare->level = level;
        videoShare->OnVideoBtn();
    }
}

// Changes only the look; whether the button takes taps is set separately through interactable.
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
    // Only a failed save gets here, and the button is restored so that the player can try again.
    DimSave(1);
    if (saveBtn)
        saveBtn->interactable = true;
}

void UIEnterDialogCtrl::OnDestroy() {
    // Withdraws the request, which the loader may still hold, and then gives up the thumbnail now
    // instead of when the component itself is freed.
    if (imageLoadTask)
        imageLoadTask->Cancel();
    preview.Reset();
}

void RegisterEnterDialogComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIEnterDialogCtrl>("UIEnterDialogCtrl");
    // SetData takes arguments here, so RegisterWindow stores no show step: the dialog has to be
    // made with ObjectMgr::Create and then given its data and shown by the caller.
    Module::ObjectMgr::RegisterWindow<UIEnterDialogCtrl>("EnterDialog");
}

} // namespace Brimora::UI
