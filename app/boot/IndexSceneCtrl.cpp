#include "app/boot/IndexSceneCtrl.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/picture/LevelPackage.h"
#include "app/picture/SavedWork.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"

#include <utility>

namespace Brimora {

using namespace Module;

void IndexSceneCtrl::Start() {
    Engine::Analytics& analytics = Engine::Platform::GetAnalytics();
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
    PlayerMgr::Instance()->savedProgress = GamePlay::SavedPercent;
    PlayerMgr::Instance()->packageColour = GamePlay::PackageColour;

    if (Engine::Platform::Device().IsNetworkReachable())
        PlayerMgr::Instance()->Init();
    else
        ShowNetworkWarning();
}

void IndexSceneCtrl::ShowNetworkWarning() {
    Engine::Log::Warning("IndexSceneCtrl", "the network is not reachable; the library stays closed in this run");
    ObjectMgr::Instance()->ShowWarningDialog(canvasTrans.Get(), StringExtension::ToLocale("NETWORK_WARNING"), false);
}

void IndexSceneCtrl::Update() {
    if (leaving)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    if (player && player->IsInited()) {
        leaving = true;
        if (std::string level = std::exchange(Launch().level, {}); !level.empty()) {
            GameMgr::Instance()->curLevel = level;
            Engine::Runtime::Get().LoadScene(SceneIndex::Colouring);
            return;
        }
        Engine::Runtime::Get().LoadScene(SceneIndex::Library);
    }
}

} // namespace Brimora
