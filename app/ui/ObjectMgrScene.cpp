/*
 * Opens four panels by one sequence: instantiate the template, place it under the parent, take the
 * controller from its root, give it its data, then show it. Place accepts a null instance and
 * PanelOf a null node, so a failure at any step falls through to a single nullptr test. Daily and
 * Works go beneath their siblings, the rate dialog and the options above them.
 */
#include "app/ui/ObjectMgr.h"

#include "app/library/DailyPanel.h"
#include "app/library/WorksPanel.h"
#include "app/ui/UIOptionPanelCtrl.h"
#include "app/ui/UIRateDialogCtrl.h"
#include "engine/core/Log.h"

// The library scene's own panels (Daily, Works), the options panel and the rate dialog.

namespace Brimora::Module {

namespace {

// The panel component the template must carry on its root; without it the instance goes again.
template <class T>
T* PanelOf(Engine::Node* node, const char* templateName) {
    // A null node is passed on without a message here; FindTemplate has already logged a missing
    // template.
    T* panel = node ? node->GetComponent<T>() : nullptr;
    if (node && !panel) {
        Engine::Log::Error("ObjectMgr", std::string("template \"") + templateName + "\" has no " + Engine::TypeName<T>());
        Engine::Object::Destroy(node);
    }
    return panel;
}

} // namespace

Engine::Node* ObjectMgr::ShowDailyPanel(Engine::Node* parent) {
    auto* panel = PanelOf<Album::DailyPanel>(Place(CreateObject("DailyPanel"), parent, Layer::Bottom), "DailyPanel");
    if (!panel)
        return nullptr;
    panel->SetData();
    panel->Show();
    // PanelOf searched the placed node itself, so this is the root that Place returned.
    return &panel->GetNode();
}

Engine::Node* ObjectMgr::ShowWorksPanel(Engine::Node* parent) {
    auto* panel = PanelOf<Album::WorksPanel>(Place(CreateObject("WorksPanel"), parent, Layer::Bottom), "WorksPanel");
    if (!panel)
        return nullptr;
    panel->SetData();
    panel->Show();
    return &panel->GetNode();
}

Engine::Node* ObjectMgr::ShowRateDialog(Engine::Node* parent) {
    auto* dialog = PanelOf<UI::UIRateDialogCtrl>(Place(CreateObject("RateDialog"), parent, Layer::Top), "RateDialog");
    if (!dialog)
        return nullptr;
    dialog->SetData();
    dialog->Show();
    return &dialog->GetNode();
}

Engine::Node* ObjectMgr::ShowOptionPanel(Engine::Node* parent) {
    auto* panel = PanelOf<UI::UIOptionPanelCtrl>(Place(CreateObject("OptionPanel"), parent, Layer::Top), "OptionPanel");
    if (!panel)
        return nullptr;
    panel->SetData();
    panel->Show();
    return &panel->GetNode();
}

} // namespace Brimora::Module
