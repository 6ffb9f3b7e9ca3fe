#include "app/ui/ObjectMgr.h"

// The library's browsing panels and dialogs: Home, Gallery, the level list and level dialogs.

namespace Brimora::Module {

Engine::Node* ObjectMgr::ShowHomePanel(Engine::Node* /*parent*/) {
    Engine::Log::Warning("ObjectMgr", "HomePanel is not built yet");
    return nullptr;
}

Engine::Node* ObjectMgr::ShowGalleryPanel(Engine::Node* /*parent*/) {
    Engine::Log::Warning("ObjectMgr", "GalleryPanel is not built yet");
    return nullptr;
}

Engine::Node* ObjectMgr::ShowLevelListDialog(Engine::Node* /*parent*/, const std::string& /*cate*/,
                                             const std::string& /*cateName*/, bool /*force*/) {
    Engine::Log::Warning("ObjectMgr", "LevelListDialog is not built yet");
    return nullptr;
}

Engine::Node* ObjectMgr::ShowEnterDialog(Engine::Node* /*parent*/, const std::string& /*level*/, NotifyType /*notifyType*/) {
    Engine::Log::Warning("ObjectMgr", "EnterDialog is not built yet");
    return nullptr;
}

} // namespace Brimora::Module
