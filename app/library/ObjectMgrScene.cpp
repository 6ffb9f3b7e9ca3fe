#include "app/ui/ObjectMgr.h"

#include "app/library/DailyPanel.h"
#include "app/library/WorksPanel.h"
#include "app/ui/UIOptionPanelCtrl.h"
#include "app/ui/UIRateDialogCtrl.h"
#include "engine/core/Log.h"

// The library scene's own panels (Daily, Works), the options panel and the rate dialog.

namespace Brimora::Module {

namespace {

// Hands a freshly placed instance its data and shows it; the template must carry T on its
// root, or the instance goes again.
template <class T>
Engine::Node* ShowFresh(Engine::Node* node, const char* templateName) {
    T* shown = node ? node->GetComponent<T>() : nullptr;
    if (!shown) {
        if (node) {
            Engine::Log::Error("ObjectMgr", std::string("template \"") + templateName + "\" has no " + Engine::TypeName<T>());
            Engine::Object::Destroy(node);
        }
        return nullptr;
    }
    shown->SetData();
    shown->Show();
    return node;
}

} // namespace

Engine::Node* ObjectMgr::ShowDailyPanel(Engine::Node* parent) {
    return ShowFresh<Album::DailyPanel>(Place(CreateObject("DailyPanel"), parent, Layer::Bottom), "DailyPanel");
}

Engine::Node* ObjectMgr::ShowWorksPanel(Engine::Node* parent) {
    return ShowFresh<Album::WorksPanel>(Place(CreateObject("WorksPanel"), parent, Layer::Bottom), "WorksPanel");
}

Engine::Node* ObjectMgr::ShowRateDialog(Engine::Node* parent) {
    return ShowFresh<UI::UIRateDialogCtrl>(Place(CreateObject("RateDialog"), parent, Layer::Top), "RateDialog");
}

Engine::Node* ObjectMgr::ShowOptionPanel(Engine::Node* parent) {
    return ShowFresh<UI::UIOptionPanelCtrl>(Place(CreateObject("OptionPanel"), parent, Layer::Top), "OptionPanel");
}

} // namespace Brimora::Module
