/*
 * Builds the library's panels and dialogs from named templates. Each Show method creates the
 * object, places it under the parent in a layer, takes the component from its root, gives it its
 * data and only then shows it. Panels go to the bottom layer and dialogs to the top one. The
 * caller gets the node, or null when no usable instance came out.
 */
#include "app/ui/ObjectMgr.h"

#include "app/library/GalleryPanel.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "engine/core/Log.h"

// The library's browsing panels and dialogs: Home, Gallery, the level list and level dialogs.

namespace Brimora::Module {

namespace {

// The component the template must carry on its root; without it the instance goes again.
template <class T>
T* RootComponent(Engine::Node* node, const char* templateName) {
    // A null node passes through as null without a log line; templateName serves only the error
    // text below.
    if (!node)
        return nullptr;
    T* component = node->GetComponent<T>();
    if (!component) {
        Engine::Log::Error("ObjectMgr", std::string("template \"") + templateName + "\" has no " + Engine::TypeName<T>());
        Engine::Object::Destroy(node);
    }
    return component;
}

} // namespace

Engine::Node* ObjectMgr::ShowHomePanel(Engine::Node* parent) {
    auto* panel = RootComponent<Album::HomePanel>(Place(CreateObject("HomePanel"), parent, Layer::Bottom), "HomePanel");
    if (!panel)
        return nullptr;
    panel->SetData();
    panel->Show();
    return &panel->GetNode();
}

Engine::Node* ObjectMgr::ShowGalleryPanel(Engine::Node* parent) {
    auto* panel = RootComponent<Album::GalleryPanel>(Place(CreateObject("GalleryPanel"), parent, Layer::Bottom), "GalleryPanel");
    if (!panel)
        return nullptr;
    panel->SetData();
    panel->Show();
    return &panel->GetNode();
}

Engine::Node* ObjectMgr::ShowLevelListDialog(Engine::Node* parent, const std::string& cate, const std::string& cateName, bool force) {
    auto* dialog =
        RootComponent<Album::LevelListDialog>(Place(CreateObject("LevelListDialog"), parent, Layer::Top), "LevelListDialog");
    if (!dialog)
        return nullptr;
    // Data goes in before Start copies it to GameMgr. The grid also reads curPopOffset during this
    // call, so a position to restore must already be there.
    dialog->SetData(cate, cateName);
    if (force)
        dialog->ShowForce();
    else
        dialog->Show();
    return &dialog->GetNode();
}

Engine::Node* ObjectMgr::ShowEnterDialog(Engine::Node* parent, const std::string& level, NotifyType notifyType) {
    auto* dialog = RootComponent<UI::UIEnterDialogCtrl>(Place(CreateObject("EnterDialog"), parent, Layer::Top), "EnterDialog");
    if (!dialog)
        return nullptr;
    dialog->SetData(level, notifyType);
    dialog->Show();
    return &dialog->GetNode();
}

} // namespace Brimora::Module
