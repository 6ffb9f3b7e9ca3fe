#include "app/ui/ObjectMgr.h"

#include "app/colouring/DrawEffect.h"
#include "app/colouring/DrawScreen.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/Locale.h"
#include "app/library/DailyPanel.h"
#include "app/library/LibraryComponents.h"
#include "app/library/WorksPanel.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "app/ui/UIOptionPanelCtrl.h"
#include "app/ui/UIRateDialogCtrl.h"
#include "app/widgets/AnimatedWidgets.h"
#include "app/widgets/RectExtension.h"
#include "app/widgets/ScrollViews.h"
#include "engine/assets/AssetArchive.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Brimora::Module {

using Utility::DefineUtility;

namespace {

std::string ArchivePath() { return Engine::Platform::GetPaths().assetsDir + DefineUtility::PrefabBundle; }

} // namespace

void ObjectMgr::RegisterComponents() {
    UI::RegisterAnimatedWidgets();
    UI::RegisterScrollViews();
    GamePlay::RegisterPaletteComponents();
    GamePlay::RegisterDrawEffectComponents();
    RegisterColouringScreenComponents();
    Album::RegisterLibraryComponents();
    Album::RegisterDailyComponents();
    Album::RegisterWorksComponents();
    UI::RegisterEnterDialogComponents();
    UI::RegisterOptionComponents();
    UI::RegisterRateComponents();
    auto& registry = Engine::ComponentRegistry::Instance();
    registry.Register<UI::UIConfirmDialogCtrl>("UIConfirmDialogCtrl");
    registry.Register<UI::UIWarningDialogCtrl>("UIWarningDialogCtrl");
    registry.Register<UI::UIPopBannerCtrl>("UIPopBannerCtrl");
    registry.Register("Locale", [](const Engine::TemplateProps& p) -> std::unique_ptr<Engine::Component> {
        auto locale = std::make_unique<UI::Locale>();
        locale->key(p.String("key"));
        return locale;
    });
}

void ObjectMgr::Init() {
    if (isInited)
        return;
    isInited = true;
    RegisterComponents();
    textureDict.clear();
    auto archive = Engine::AssetArchive::Open(ArchivePath());
    if (!archive) {
        Engine::Log::Error("ObjectMgr", archive.ErrorMessage());
        return;
    }
    for (const std::string& entry : (*archive)->EntryNames()) {
        if (entry.size() < 5 || entry.substr(entry.size() - 4) != ".png")
            continue;
        auto bytes = (*archive)->ReadBytes(entry);
        auto image = bytes ? Engine::DecodeImage(*bytes) : Engine::Result<Engine::DecodedImage>(Engine::Error{"unreadable"});
        if (!image) {
            Engine::Log::Warning("ObjectMgr", "cannot load texture " + entry + ": " + image.ErrorMessage());
            continue;
        }
        std::string name = entry.substr(0, entry.size() - 4);
        if (auto slash = name.rfind('/'); slash != std::string::npos)
            name = name.substr(slash + 1);
        auto texture = Engine::Texture::FromArgb(image->width, image->height, std::move(image->argb));
        texture->name = name;
        texture->wrap = Engine::WrapMode::Clamp;
        texture->filter = Engine::FilterMode::Bilinear;
        textureDict[name] = std::move(texture);
    }
}

std::shared_ptr<Engine::Texture> ObjectMgr::GetTexture(const std::string& name) const {
    auto it = textureDict.find(name);
    return it == textureDict.end() ? nullptr : it->second;
}

Engine::TemplateContext ObjectMgr::Context() const {
    Engine::TemplateContext ctx;
    ctx.texture = [this](const std::string& name) { return GetTexture(name); };
    return ctx;
}

std::unique_ptr<Engine::Node> ObjectMgr::CreateObject(const std::string& name) {
    auto it = templateDict.find(name);
    if (it == templateDict.end()) {
        auto archive = Engine::AssetArchive::Open(ArchivePath());
        auto text = archive ? (*archive)->ReadText(name) : std::nullopt;
        if (!text) {
            Engine::Log::Error("ObjectMgr", "no template \"" + name + "\" in the UI archive");
            return nullptr;
        }
        auto parsed = Engine::Template::Parse(*text, name);
        if (!parsed) {
            Engine::Log::Error("ObjectMgr", parsed.ErrorMessage());
            return nullptr;
        }
        it = templateDict.emplace(name, std::move(*parsed)).first;
    }
    return it->second.Instantiate(Context());
}

Engine::Node* ObjectMgr::Place(std::unique_ptr<Engine::Node> instance, Engine::Node* parent, Layer layer) {
    if (!instance || !parent)
        return nullptr;
    Engine::Node* node = parent->AddChild(std::move(instance));
    if (layer == Layer::Top)
        node->SetAsLastSibling();
    else
        node->SetAsFirstSibling();
    Engine::Transform& t = node->GetTransform();
    t.localRotation = 0;
    t.localScale = {1, 1, 1};
    t.SetLocalPosition({0, 0, 0});
    if (auto* rect = Engine::RectTransform::Of(*node))
        UI::RectExtension::StretchFull(*rect, 0, 0, 0, 0);
    return node;
}

template <class T>
T* ObjectMgr::ShowWindow(const std::string& name, Engine::Node* parent) {
    Engine::Node* node = Place(CreateObject(name), parent, Layer::Top);
    T* window = node ? node->GetComponent<T>() : nullptr;
    if (node && !window) {
        Engine::Log::Error("ObjectMgr", "template \"" + name + "\" has no " + Engine::TypeName<T>());
        Engine::Object::Destroy(node);
    }
    return window;
}

UI::UIConfirmDialogCtrl* ObjectMgr::ShowConfirmDialog(Engine::Node* parent, const std::string& title, const std::string& desc,
                                                      UI::ConfirmDelegate process) {
    auto* dialog = ShowWindow<UI::UIConfirmDialogCtrl>("ConfirmDialog", parent);
    if (dialog) {
        dialog->SetData(title, desc, std::move(process));
        dialog->Show();
    }
    return dialog;
}

UI::UIWarningDialogCtrl* ObjectMgr::ShowWarningDialog(Engine::Node* parent, const std::string& desc, bool reopen) {
    auto* dialog = ShowWindow<UI::UIWarningDialogCtrl>("WarningDialog", parent);
    if (dialog) {
        dialog->SetData(desc, reopen);
        dialog->Show();
    }
    return dialog;
}

UI::UIPopBannerCtrl* ObjectMgr::ShowBanner(const std::string& name, Engine::Node* parent, float interval, const std::string& txt) {
    auto instance = CreateObject(name);
    if (!instance || !parent)
        return nullptr;
    // Parented only: a toast keeps the placement of its template.
    auto* banner = parent->AddChild(std::move(instance))->GetComponent<UI::UIPopBannerCtrl>();
    if (banner)
        banner->Show(txt, interval);
    return banner;
}

UI::UIPopBannerCtrl* ObjectMgr::ShowUpBanner(Engine::Node* parent, float interval, const std::string& txt) {
    return ShowBanner("UpBanner", parent, interval, txt);
}

UI::UIPopBannerCtrl* ObjectMgr::ShowDownBanner(Engine::Node* parent, float interval, const std::string& txt) {
    return ShowBanner("DownBanner", parent, interval, txt);
}

Engine::Node* ObjectMgr::ShowCompleteFx(Engine::Node* parent, Engine::Vec3 pos, Engine::Vec3 scale) {
    auto instance = CreateObject("CompleteFx");
    if (!instance || !parent)
        return nullptr;
    Engine::Node* node = parent->AddChild(std::move(instance));
    node->GetTransform().SetLocalPosition(pos);
    node->GetTransform().localRotation = 0;
    node->GetTransform().localScale = scale;
    Engine::Object::Destroy(node, 3.0f);
    return node;
}

} // namespace Brimora::Module
