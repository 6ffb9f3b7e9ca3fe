#include "app/ui/TimelapseShare.h"

#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/BackgroundReturn.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/PaintingShare.h"
#include "engine/assets/FileRequest.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace Brimora::UI {

using Module::StringExtension;

namespace {

// Unpacking and decoding come before the first frame, assembling the file after the last.
constexpr float PrepareShare = 0.08f;
constexpr float AssembleShare = 0.04f;

// A cancelled encoding runs on to its next frame on its worker; its request is kept here
// rather than waited for, so closing a screen never stalls a frame.
std::vector<std::shared_ptr<Engine::FileRequest>>& Abandoned() {
    static std::vector<std::shared_ptr<Engine::FileRequest>> requests;
    return requests;
}

// Lives in the task's frame: a task that ends before its worker (cancelled, or destroyed with
// its owner) tells the worker to stop and lets it finish alone.
struct WorkerGuard {
    std::shared_ptr<VideoProgress> progress;
    std::shared_ptr<Engine::FileRequest> request;
    bool collected = false;

    ~WorkerGuard() {
        if (collected || !request)
            return;
        progress->cancelled = true;
        auto& list = Abandoned();
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& r) { return r->IsDone(); }), list.end());
        list.push_back(std::move(request));
    }
};

} // namespace

void SettleCancelledVideos() {
    for (const auto& request : Abandoned())
        request->Succeeded();
    Abandoned().clear();
}

Engine::Task<bool> ShareTimelapse(std::string id, std::shared_ptr<VideoProgress> progress, Utility::TimelapseSettings settings) {
    if (!Module::IsSafeId(id) || !progress)
        co_return false;
    progress->share = 0;
    const auto started = std::chrono::steady_clock::now(); // for the log only
    auto video = std::make_shared<std::string>();
    WorkerGuard guard{progress, nullptr};
    // The progress file is read here; the worker touches only files and what it was given.
    guard.request = Engine::FileRequest::RunJob([packages = Utility::Timelapse::PackagesOf(id), id,
                                                 drawn = GamePlay::DrawProgress::Load(id), settings, progress, video] {
        auto inputs = Utility::Timelapse::OfPackage(packages, id, drawn);
        if (!inputs || progress->cancelled)
            return false;
        progress->share = PrepareShare;
        auto bytes = Utility::Timelapse::Encode(std::move(*inputs), settings, [&progress](float done) {
            progress->share = PrepareShare + done * (1 - PrepareShare - AssembleShare);
            return !progress->cancelled.load();
        });
        if (!bytes)
            return false;
        *video = std::move(*bytes);
        return true;
    });
    // Never done in this frame: a cancel in the frame that started it always wins.
    co_await guard.request;
    guard.collected = true;
    if (progress->cancelled) {
        Engine::Log::Info("TimelapseShare", "the video of " + id + " was cancelled");
        co_return false;
    }
    // Written here, after the last chance to cancel: a cancelled video never leaves a file.
    const std::string dir = Module::GameMgr::Instance()->ThumbnailCacheDir();
    const std::string name = id + "_timelapse.webp";
    const std::string album = Engine::Platform::Device().ProductName();
    Engine::Gallery& gallery = Engine::Platform::GetGallery();
    const bool made = guard.request->Succeeded() && !video->empty();
    if (!made || !Utility::IOUtility::SaveFile(*video, dir, name) ||
        !gallery.SaveImage(Utility::IOUtility::Join(dir, name), album, id + ".webp")) {
        Engine::Log::Warning("TimelapseShare", "the video of " + id + " was not " + (made ? "saved" : "made"));
        ShowToast(StringExtension::ToLocale("VIDEO_FAILED"));
        co_return false;
    }
    progress->share = 1;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Engine::Log::Info("TimelapseShare", "the video of " + id + " is " + std::to_string(video->size()) + " bytes, made in " +
                                            std::to_string(ms) + " ms");
    ShowToast(StringExtension::ToLocale("VIDEO_SAVED_TO", {gallery.Where(album)}));
    // The saved copy stays whatever the share sheet does; its failure is only logged.
    if (Module::PlayerMgr* player = Module::PlayerMgr::Instance())
        player->triggerPause = false;
    if (!Engine::Platform::Share().ShareImage(Utility::IOUtility::Join(dir, name), "", ""))
        Engine::Log::Warning("TimelapseShare", "the share sheet did not take the video of " + id);
    co_return true;
}

void VideoShareCtrl::Awake() {
    Engine::Node& root = GetNode();
    barFill = Engine::BindWidget<Engine::Image>(root, "Row/Track/Fill");
    percentText = Engine::BindWidget<Engine::Text>(root, "Row/Label");
    cancelBtn = Engine::BindWidget<Engine::Button>(root, "Row/CancelBtn");
    if (cancelBtn)
        cancelBtn->AddListener([this] { Cancel(); });
    ShowRow(false);
}

void VideoShareCtrl::ShowRow(bool shown) {
    if (Engine::Node* row = GetNode().Find("Row"); row && row->ActiveSelf() != shown)
        row->SetActive(shown);
}

void VideoShareCtrl::Update() {
    if (!running)
        return;
    const float share = std::clamp(Progress(), 0.0f, 1.0f);
    if (barFill)
        barFill->fillAmount = share;
    if (percentText)
        percentText->SetText(StringExtension::ToLocale("VIDEO_WORKING") + " " + std::to_string(int(share * 100)) + "%");
}

void VideoShareCtrl::OnVideoBtn() {
    if (running || level.empty())
        return;
    switch (RequestSaveAccess()) {
    case SaveAccess::Asked: return;
    case SaveAccess::Denied: ShowToast(StringExtension::ToLocale("NO_PERMISSION_ALBUM")); return;
    case SaveAccess::Granted: break;
    }
    running = true;
    progress = std::make_shared<VideoProgress>();
    ShowRow(true);
    Update();
    task = StartCoroutine(ShareSequence());
}

Engine::Task<> VideoShareCtrl::ShareSequence() {
    co_await ShareTimelapse(level, progress, settings);
    running = false;
    ShowRow(false);
}

void VideoShareCtrl::Cancel() {
    if (!running)
        return;
    progress->cancelled = true;
    StopCoroutine(task);
    running = false;
    ShowRow(false);
    Engine::Log::Info("TimelapseShare", "the video of " + level + " was cancelled");
}

void RegisterVideoShareComponents() {
    Engine::ComponentTypes::Instance().Declare<VideoShareCtrl>("VideoShareCtrl");
}

} // namespace Brimora::UI
