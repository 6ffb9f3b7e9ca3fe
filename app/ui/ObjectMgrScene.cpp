#include "app/ui/ObjectMgr.h"

// The library scene's own panels (Daily, Works) and the rate dialog.

namespace Brimora::Module {

Engine::Node* ObjectMgr::ShowDailyPanel(Engine::Node* /*parent*/) {
    Engine::Log::Warning("ObjectMgr", "DailyPanel is not built yet");
    return nullptr;
}

Engine::Node* ObjectMgr::ShowWorksPanel(Engine::Node* /*parent*/) {
    Engine::Log::Warning("ObjectMgr", "WorksPanel is not built yet");
    return nullptr;
}

Engine::Node* ObjectMgr::ShowRateDialog(Engine::Node* /*parent*/) {
    Engine::Log::Info("ObjectMgr", "RateDialog is not built yet");
    return nullptr;
}

} // namespace Brimora::Module
