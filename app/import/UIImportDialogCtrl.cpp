/*
 * Runs an image import behind a dialog and opens the resulting picture. StartImport creates the
 * dialog, SetData starts a worker job, Update polls it each frame and Finish acts on the result.
 * The worker and the dialog share the progress and result objects through shared_ptr, so either
 * side can go first. A cancel, or the dialog's destruction, sets the flag and hands the request to
 * a static list instead of waiting for it.
 */
#include "app/import/UIImportDialogCtrl.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/import/ImageChooser.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/FileRequest.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Brimora::UI {

using Module::StringExtension;

namespace {

// A cancelled conversion still runs to its next step on its worker; its request is kept
// here, not waited for, so the screen goes on at once.
std::vector<std::shared_ptr<Engine::FileRequest>>& Abandoned() {
    static std::vector<std::shared_ptr<Engine::FileRequest>> requests;
    return requests;
}

// Called on a cancel before the new request is added, so finished work does not pile up in the
// list.
void DropFinishedAbandoned() {
    auto& list = Abandoned();
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r->IsDone(); }), list.end());
}

} // namespace

std::string RefusalMessage(Module::ImportRefusal refusal) {
    const Module::RefusalText text = Module::TextOf(refusal);
    // The bound is passed for each refusal, as 0 where the text names none.
    return StringExtension::ToLocale(text.key, {std::to_string(text.bound)});
}

void UIImportDialogCtrl::Awake() {
    UIWindow::Awake();
    descText = Engine::BindWidget<Engine::Text>(GetNode(), "Container/Desc");
    barFill = Engine::BindWidget<Engine::Image>(GetNode(), "Container/Bar/Fill");
    cancelBtn = Engine::BindWidget<Engine::Button>(GetNode(), "Container/CancelBtn");
}

void UIImportDialogCtrl::Start() {
    if (cancelBtn)
        cancelBtn->AddListener([this] { OnCancelBtn(); });
}

void UIImportDialogCtrl::SetData(const std::string& path) {
    file = path;
    progress = std::make_shared<Module::ImportProgress>();
    result = std::make_shared<Module::ImportResult>();
    const std::string dir = Module::GameMgr::Instance()->CreatedDir();
    Engine::Log::Info("PictureImport", "converting " + file);
    // The captures copy file, dir and settings on this thread and share progress and result. The
    // worker never touches the dialog, which may be gone before the job ends.
    work = Engine::FileRequest::RunJob([file = file, dir, settings = Utility::DefineUtility::Settings(), progress = progress,
                                        result = result] {
        Module::LeaveACoreForTheScreen();
        *result = Module::ImportPicture(file, dir, settings, *progress);
        return result->outcome == Module::ImportResult::Outcome::Created;
    });
    if (barFill)
        barFill->fillAmount = 0;
}

float UIImportDialogCtrl::Progress() const {
    // With 8 steps in total and 2 done this gives 0.25, shown as 25%. Before SetData there is no
    // progress object and the answer is 0.
    return progress ? std::clamp(float(progress->steps.load()) / float(Module::ImportSteps()), 0.0f, 1.0f) : 0.0f;
}

void UIImportDialogCtrl::Update() {
    if (!work)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A default time point marks that no frame has been seen, so the first call notes its time
    // without measuring a gap.
    if (lastFrame != std::chrono::steady_clock::time_point{})
        longestFrameMs = std::max(longestFrameMs, std::chrono::duration<double, std::milli>(now - lastFrame).count());
    lastFrame = now;
    if (barFill)
        barFill->fillAmount = Progress();
    if (descText)
        descText->SetText(StringExtension::ToLocale("IMPORT_WORKING") + " " + std::to_string(int(Progress() * 100)) + "%");
    if (work->IsDone())
        Finish();
}

void UIImportDialogCtrl::Finish() {
    // Clearing work first makes Update, OnCancelBtn and OnDestroy treat the import as over.
    work.reset();
    Hide();
    using Outcome = Module::ImportResult::Outcome;
    if (result->outcome == Outcome::Cancelled)
        return;
    Module::GameMgr* game = Module::GameMgr::Instance();
    if (result->outcome == Outcome::Refused) {
        Engine::Log::Warning("PictureImport", "refused " + file + ": " + result->detail);
        if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
            ui->ShowWarningDialog(game->uiTrans.Get(), RefusalMessage(result->refusal), false);
        return;
    }
    Engine::Log::Info("PictureImport", "created " + result->level + " from " + file + "; longest frame meanwhile " +
                                           std::to_string(int(std::lround(longestFrameMs))) + " ms");
    if (Module::PlayerMgr* player = Module::PlayerMgr::Instance())
        player->AdoptCreated(result->level);
    if (Module::EventMgr* bus = Module::EventMgr::Instance()) {
        bus->PostMessage(Module::Msg::RemoveRecord, nullptr, Module::EventArgs::Empty()); // the works lists show it
        // EnterLevel goes last because AlbumSceneCtrl answers it by loading the colouring scene.
        bus->PostMessage(Module::Msg::EnterLevel, nullptr, Module::TwoEventArgs(result->level, 1));
    }
}

void UIImportDialogCtrl::OnCancelBtn() {
    if (IsHiding() || !work)
        return;
    progress->cancelled = true;
    Engine::Log::Info("PictureImport", "cancelled " + file);
    DropFinishedAbandoned();
    // The move leaves work empty, so Update stops polling and OnDestroy does not hand the request
    // over a second time.
    Abandoned().push_back(std::move(work));
    Hide();
}

void UIImportDialogCtrl::OnDestroy() {
    // Covers a dialog destroyed while its worker still runs, for instance on a change of scene;
    // after a cancel or Finish, work is empty and this is skipped.
    if (work && progress) {
        progress->cancelled = true;
        Abandoned().push_back(std::move(work));
    }
    UIWindow::OnDestroy();
}

void StartImport(const std::string& file) {
    Module::GameMgr* game = Module::GameMgr::Instance();
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    // uiTrans is set in AlbumSceneCtrl::Start. Until then the path is left for Login to pick up,
    // and a later path replaces an earlier one.
    if (!game || !ui || !game->uiTrans) {
        Launch().importFile = file;
        return;
    }
    if (auto* dialog = ui->Create<UIImportDialogCtrl>("ImportDialog", game->uiTrans.Get())) {
        dialog->SetData(file);
        dialog->Show();
    }
}

void RegisterImportComponents() {
    RegisterChooserComponents();
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<UIImportDialogCtrl>("UIImportDialogCtrl").Base(types.Fields<UIWindow>());
    // The name must be the one StartImport passes to Create.
    Module::ObjectMgr::RegisterWindow<UIImportDialogCtrl>("ImportDialog");
}

} // namespace Brimora::UI
