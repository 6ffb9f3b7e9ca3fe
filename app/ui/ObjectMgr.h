#pragma once

#include "app/core/GameTypes.h"
#include "app/core/Singleton.h"
#include "app/ui/MessageDialogs.h"
#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/gfx/Texture.h"

#include <map>
#include <memory>
#include <string>

namespace Brimora::Module {

// The UI factory: every window, panel, toast and effect is a fresh instance of a template
// from the UI asset archive, placed under a given layer and handed its data.
class ObjectMgr final : public Singleton<ObjectMgr> {
public:
    const std::string identify = "ObjectMgr";
    std::map<std::string, Engine::Template> templateDict;
    std::map<std::string, std::shared_ptr<Engine::Texture>> textureDict;
    bool isInited = false;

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

    UI::UIConfirmDialogCtrl* ShowConfirmDialog(Engine::Node* parent, const std::string& title, const std::string& desc,
                                               UI::ConfirmDelegate process);
    UI::UIWarningDialogCtrl* ShowWarningDialog(Engine::Node* parent, const std::string& desc, bool reopen);
    UI::UIPopBannerCtrl* ShowUpBanner(Engine::Node* parent, float interval, const std::string& txt);
    UI::UIPopBannerCtrl* ShowDownBanner(Engine::Node* parent, float interval, const std::string& txt);
    Engine::Node* ShowCompleteFx(Engine::Node* parent, Engine::Vec3 pos, Engine::Vec3 scale);

    // The library's panels are placed first under the layer (beneath everything else in it);
    // each returns the panel's root node, or nullptr when its template is missing.
    Engine::Node* ShowHomePanel(Engine::Node* parent);
    Engine::Node* ShowGalleryPanel(Engine::Node* parent);
    Engine::Node* ShowDailyPanel(Engine::Node* parent);
    Engine::Node* ShowWorksPanel(Engine::Node* parent);
    Engine::Node* ShowLevelListDialog(Engine::Node* parent, const std::string& cate, const std::string& cateName, bool force);
    Engine::Node* ShowEnterDialog(Engine::Node* parent, const std::string& level, NotifyType notifyType);
    Engine::Node* ShowRateDialog(Engine::Node* parent);
    Engine::Node* ShowOptionPanel(Engine::Node* parent);

private:
    enum class Layer { Top, Bottom };
    // Parents, then resets the local placement and stretches the instance over its parent.
    Engine::Node* Place(std::unique_ptr<Engine::Node> instance, Engine::Node* parent, Layer layer);
    template <class T>
    T* ShowWindow(const std::string& name, Engine::Node* parent);
    UI::UIPopBannerCtrl* ShowBanner(const std::string& name, Engine::Node* parent, float interval, const std::string& txt);
};

} // namespace Brimora::Module
