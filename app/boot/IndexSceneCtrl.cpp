/*
 * Drives the boot scene: Start brings up the managers, and Update waits each frame until the
 * player data is ready, then leaves for the library or a picture. An offline warning, while it
 * exists, holds up the leaving but not the loading. The picture asked for at start is read from
 * the shared Launch() record, which also carries back a notice when it cannot be opened.
 */
#include "app/boot/IndexSceneCtrl.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/picture/LevelPackage.h"
#include "app/picture/SavedWork.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

#include <utility>

namespace Brimora {

using namespace Module;

void IndexSceneCtrl::Start() {
    Engine::Analytics& analytics = Engine::Platform::GetAnalytics();
    // Activation is reported in both cases, at once or when initialising calls back. The callback
    // fetches the service again and captures nothing, so it does not depend on this component
    // still existing.
    if (analytics.IsInitialized())
        analytics.ReportAppActivation();
    else
        analytics.Initialize([] { Engine::Platform::GetAnalytics().ReportAppActivation(); });

    EventMgr::Instance()->Init();
    ObjectMgr::Instance()->Init();
    LocaleMgr::Instance()->Init();
    GameMgr::Instance()->Init();
    GameMgr::Instance()->uiTrans = canvasTrans;
    ImageMgr::Instance()->Init();
    // Both functions are handed over before PlayerMgr's Init below, so they are in place for
    // whatever it starts.
    PlayerMgr::Instance()->savedProgress = GamePlay::SavedPercent;
    PlayerMgr::Instance()->packageColour = GamePlay::PackageColour;

    PlayerMgr::Instance()->Init();
    // A picture asked for at start goes on without asking: it opens from the device, or the
    // library says it needs the network.
    if (!Engine::Platform::Device().IsNetworkReachable() && Launch().level.empty())
        ShowNetworkWarning();
}

void IndexSceneCtrl::ShowNetworkWarning() {
    Engine::Log::Warning("IndexSceneCtrl", "the network is not reachable; the library opens on the pictures on this device");
    networkWarning = ObjectMgr::Instance()->ShowRetryDialog(canvasTrans.Get(), StringExtension::ToLocale("NETWORK_WARNING"),
                                                            [this] { OnRetry(); });
    nextNetworkCheck = Engine::Time::UnscaledNow() + PlayerMgr::NetworkPollSeconds;
}

void IndexSceneCtrl::OnRetry() {
    // The dialog may be gone by the time the answer arrives, and the reference then reads as null.
    UI::UIWarningDialogCtrl* warning = networkWarning.Get();
    if (!warning)
        return;
    if (Engine::Platform::Device().IsNetworkReachable())
        warning->Hide();
    else
        warning->SetData(StringExtension::ToLocale("NETWORK_STILL_OFFLINE"), false);
}

void IndexSceneCtrl::Update() {
    // The scene is left once only, even if Update is called again after the change has been asked
    // for.
    if (leaving)
        return;
    // A dialog that is already hiding still counts, so the scene is left only after it has gone.
    if (UI::UIWarningDialogCtrl* warning = networkWarning.Get()) {
        // The player answers first; a network that comes back answers for them.
        if (!warning->IsHiding() && Engine::Time::UnscaledNow() >= nextNetworkCheck) {
            nextNetworkCheck = Engine::Time::UnscaledNow() + PlayerMgr::NetworkPollSeconds;
            if (Engine::Platform::Device().IsNetworkReachable())
                warning->Hide();
        }
        return;
    }
    PlayerMgr* player = PlayerMgr::Instance();
    if (player && player->IsInited()) {
        leaving = true;
        // Taking the level empties it in the launch record, so a later pass through this scene
        // goes to the library.
        LeaveFor(std::exchange(Launch().level, {}));
    }
}

void IndexSceneCtrl::LeaveFor(const std::string& level) {
    Engine::Runtime& runtime = Engine::Runtime::Get();
    if (level.empty())
        return runtime.LoadScene(SceneIndex::Library);
    // A picture already on the device skips both checks, so it opens without network.
    if (!GamePlay::PackageOnDevice(level)) {
        if (PlayerMgr::Instance()->IsListedLevel(level) == false) {
            Engine::Log::Error("IndexSceneCtrl", "there is no picture \"" + level + "\" in the catalogue");
            Launch().notice = StringExtension::ToLocale("NO_SUCH_PICTURE", {level});
            return runtime.LoadScene(SceneIndex::Library);
        }
        if (!Engine::Platform::Device().IsNetworkReachable()) {
            Engine::Log::Warning("IndexSceneCtrl", "picture " + level + " is not on this device and there is no network");
            Launch().notice = StringExtension::ToLocale("NEED_NETWORK");
            return runtime.LoadScene(SceneIndex::Library);
        }
    }
    // Set before the scene is asked for, so that the colouring scene finds its picture chosen.
    GameMgr::Instance()->curLevel = level;
    runtime.LoadScene(SceneIndex::Colouring);
}

} // namespace Brimora
