#pragma once

#include "app/core/GameTypes.h"
#include "app/core/Singleton.h"
#include "app/ui/MessageDialogs.h"
#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Brimora::Module {

// Where a window goes among its layer's children: on top, or beneath everything else in the
// layer (the library's panels).
enum class Placement { Top, Bottom };

// The UI factory: every window, panel, toast and effect is a fresh instance of a template
// from the UI asset archive, placed under a given layer and handed its data.
//
// The kinds of window it shows are registered by name (the template's) by the folder that
// defines them, at start-up beside their component types, so this layer shows the panels of
// the layers above it without knowing them.
class ObjectMgr final : public Singleton<ObjectMgr> {
public:
    const std::string identify = "ObjectMgr";
    std::map<std::string, Engine::Template> templateDict;
    std::map<std::string, std::shared_ptr<Engine::Texture>> textureDict;
    bool isInited = false;

    // T is the component the template carries on its root. A T with SetData() and Show()
    // taking nothing can be shown by name alone; one whose data has arguments is made with
    // Create and shown by its own code. Registering a name again replaces it.
    template <class T>
    static void RegisterWindow(const std::string& name, Placement placement = Placement::Top);
    static void UnregisterWindow(const std::string& name);
    static std::vector<std::string> WindowNames();

    // Once: loads every texture of the UI archive. The components its templates name are
    // declared by their folders (Brimora::RegisterComponents).
    void Init();
    // A new instance of the named template (free until placed), or nullptr when it is missing.
    std::unique_ptr<Engine::Node> CreateObject(const std::string& name);
    std::shared_ptr<Engine::Texture> GetTexture(const std::string& name) const;
    // The named template of the UI archive, read once; nullptr (logged) when it is missing.
    const Engine::Template* FindTemplate(const std::string& name);
    // Textures and nested templates come from the UI archive.
    Engine::TemplateContext Context();

    // A fresh instance of the registered window, placed under parent, handed its data
    // (SetData()) and shown; its root node, or nullptr (logged) when the name is not
    // registered, takes data, or its template is missing or lacks the window's component.
    Engine::Node* Show(const std::string& name, Engine::Node* parent);
    // A fresh instance of the registered window placed under parent but not yet shown: its
    // component, or nullptr (logged) as for Show, or when the name was registered with
    // another component type.
    template <class T>
    T* Create(const std::string& name, Engine::Node* parent) {
        return static_cast<T*>(Place(name, parent, typeid(T)));
    }

    UI::UIConfirmDialogCtrl* ShowConfirmDialog(Engine::Node* parent, const std::string& title, const std::string& desc,
                                               UI::ConfirmDelegate process);
    UI::UIWarningDialogCtrl* ShowWarningDialog(Engine::Node* parent, const std::string& desc, bool reopen);
    // The warning with Retry beside its OK (labelled Continue): retry runs on each tap of Retry.
    UI::UIWarningDialogCtrl* ShowRetryDialog(Engine::Node* parent, const std::string& desc, std::function<void()> retry);
    UI::UIPopBannerCtrl* ShowUpBanner(Engine::Node* parent, float interval, const std::string& txt);
    UI::UIPopBannerCtrl* ShowDownBanner(Engine::Node* parent, float interval, const std::string& txt);
    Engine::Node* ShowCompleteFx(Engine::Node* parent, Engine::Vec3 pos, Engine::Vec3 scale);
    Engine::Node* ShowEnterDialog(Engine::Node* parent, const std::string& level, NotifyType notifyType);
    Engine::Node* ShowRateDialog(Engine::Node* parent) { return Show("RateDialog", parent); }
    Engine::Node* ShowOptionPanel(Engine::Node* parent) { return Show("OptionPanel", parent); }

private:
    struct WindowKind {
        Placement placement = Placement::Top;
        std::type_index type = typeid(void);
        std::string typeName;
        std::function<Engine::Component*(Engine::Node&)> find;
        // SetData() then Show(); empty for a window whose data has arguments.
        std::function<void(Engine::Component&)> show;
    };
    static std::map<std::string, WindowKind>& Kinds();

    // The registered window's component on a fresh placed instance; nullptr (logged, the
    // instance gone again) when anything is missing, or type is not void and not the kind's.
    Engine::Component* Place(const std::string& name, Engine::Node* parent, std::type_index type);
    UI::UIPopBannerCtrl* ShowBanner(const std::string& name, Engine::Node* parent, float interval, const std::string& txt);
};

template <class T>
void ObjectMgr::RegisterWindow(const std::string& name, Placement placement) {
    WindowKind kind;
    kind.placement = placement;
    kind.type = typeid(T);
    kind.typeName = Engine::TypeName<T>();
    kind.find = [](Engine::Node& node) -> Engine::Component* { return node.GetComponent<T>(); };
    if constexpr (requires(T& t) {
                      t.SetData();
                      t.Show();
                  })
        kind.show = [](Engine::Component& c) {
            T& window = static_cast<T&>(c);
            window.SetData();
            window.Show();
        };
    Kinds()[name] = std::move(kind);
}

} // namespace Brimora::Module
