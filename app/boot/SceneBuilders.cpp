/*
 * Builds the boot, library and UI gallery scenes as node trees in code and gives the runtime one
 * builder per scene index, the colouring scene's included. A builder first initialises the shared
 * ObjectMgr, because the logo, the spinner's texture, the bottom bar and the loading cover come
 * from it. Boot and gallery share one splash and put different controllers beside it, while the
 * library stacks four canvases and hands their parts to its controller. Without an ObjectMgr the
 * boot and library builders carry on and leave those parts out.
 */
#include "app/boot/SceneBuilders.h"

#include "app/boot/IndexSceneCtrl.h"
#include "app/colouring/ColouringScene.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/library/AlbumSceneCtrl.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Brimora {

namespace {

using Engine::Vec2;

// Both anchors sit on one point, so the size is taken as given and does not follow the parent.
// Callers may rely on the returned node having a RectTransform.
Engine::Node* Box(Engine::Node& parent, const char* name, Vec2 anchor, Vec2 pos, Vec2 size) {
    Engine::Node* n = parent.CreateChild(name);
    auto& r = n->ReplaceTransform<Engine::RectTransform>();
    r.anchorMin = r.anchorMax = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return n;
}

// The splash: the product's name over a soft background and a spinner while boot runs.
Engine::Node* BuildSplash(Engine::Scene& scene) {
    auto canvasNode = Engine::Node::Create("Canvas");
    canvasNode->ReplaceTransform<Engine::RectTransform>();
    canvasNode->AddComponent<Engine::Canvas>()->matchWidthOrHeight = 0.5f;
    // Ownership passes to the scene root here; the raw pointer it returns is what the rest of the
    // function and the callers use.
    Engine::Node* canvas = scene.Root().AddChild(std::move(canvasNode));

    // Box gives a zero-sized rect at the centre; moving its anchors to opposite corners below
    // makes the same zero size mean "exactly as large as the canvas".
    Engine::Node* background = Box(*canvas, "Background", {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& bgRect = *Engine::RectTransform::Of(*background);
    bgRect.anchorMin = {0, 0};
    bgRect.anchorMax = {1, 1};
    background->AddComponent<Engine::Image>()->color = {0.97f, 0.95f, 0.93f, 1};

    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    if (auto mark = ui ? ui->CreateObject("BrandMark") : nullptr) {
        // UiGalleryCtrl::ClearLayer keeps the splash's parts by name, so this name and the three
        // given to Box must stay in step with its list.
        mark->SetName("Logo");
        // The node comes from a template, so its transform is checked here, unlike that of a node
        // made by Box.
        if (auto* r = Engine::RectTransform::Of(*mark)) {
            r->anchoredPosition = {0, 280};
            r->sizeDelta = {360, 360};
        }
        canvas->AddChild(std::move(mark));
    }

    Engine::Node* title = Box(*canvas, "Title", {0.5f, 0.5f}, {0, 0}, {900, 160});
    auto* text = title->AddComponent<Engine::Text>();
    text->SetText(Engine::Platform::Device().ProductName());
    text->fontSize = 120;
    text->style = Engine::FontStyle::Bold;
    text->horizontal = Engine::HorizontalAlign::Center;
    text->vertical = Engine::VerticalAlign::Middle;
    text->color = {0.176f, 0.165f, 0.196f, 1};

    Engine::Node* spinner = Box(*canvas, "Spinner", {0.5f, 0.5f}, {0, -300}, {110, 110});
    auto* arc = spinner->AddComponent<Engine::Image>();
    arc->sprite = ui ? ui->GetTexture("spinner") : nullptr;
    arc->color = {0.424f, 0.361f, 0.906f, 1};
    // A whole turn ends at the angle it started from, so the repeat shows no jump.
    Engine::TweenMgr::Get().Rotate(*spinner, -360, 1.1f)->SetLoops(-1);
    return canvas;
}

void BuildBootScene(Engine::Scene& scene) {
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
        ui->Init(); // the splash needs the UI textures before boot's own first step
    Engine::Node* canvas = BuildSplash(scene);
    // The canvas is handed over after AddComponent returns, so code that runs inside that call
    // cannot count on canvasTrans.
    auto* ctrl = scene.CreateNode("IndexScene")->AddComponent<IndexSceneCtrl>();
    ctrl->canvasTrans = canvas;
}

// Cycles through the dialogs and toasts on the splash, a few seconds each, for looking at
// the UI (and for the screenshot test).
class UiGalleryCtrl final : public Engine::Component {
public:
    // The splash canvas, on which the dialogs open. BuildUiGalleryScene sets it after adding the
    // component, and Cycle uses it from its first step, so it has to be set before Start runs.
    Engine::Ref<Engine::Node> layer;
    void Start() override { StartCoroutine(Cycle()); }

private:
    // Four stages of 2.5 seconds make a round of 10 seconds, repeated without end. A stage is
    // cleared before the next opens, so their dialogs do not pile up. The callbacks are empty:
    // confirming DELETE here deletes nothing.
    Engine::Task<> Cycle() {
        Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
        for (;;) {
            ui->ShowWarningDialog(layer.Get(), Module::StringExtension::ToLocale("NETWORK_WARNING"), false);
            ui->ShowUpBanner(layer.Get(), 1.5f, Module::StringExtension::ToLocale("SAVED_DESC"));
            co_await Engine::Seconds(2.5);
            ClearLayer();
            ui->ShowConfirmDialog(layer.Get(), "DELETE", "DELETE_WARNING", [] {});
            ui->ShowDownBanner(layer.Get(), 1.5f, Module::StringExtension::ToLocale("NEW_PIC_LOADED"));
            co_await Engine::Seconds(2.5);
            ClearLayer();
            ui->ShowRetryDialog(layer.Get(), Module::StringExtension::ToLocale("NETWORK_WARNING"), [] {});
            co_await Engine::Seconds(2.5);
            ClearLayer();
            if (auto* repaint = ui->ShowConfirmDialog(layer.Get(), "REPAINT", "REPAINT_WARNING", [] {}))
                repaint->SetButtons("REPAINT", "CANCEL");
            co_await Engine::Seconds(2.5);
            ClearLayer();
        }
    }
    // Looks at the direct children of the layer and goes by name, so a dialog whose root bore one
    // of the four names would be left standing.
    void ClearLayer() {
        // The splash itself stays: only what the gallery opened goes.
        for (const auto& child : layer->Children())
            if (child->Name() != "Background" && child->Name() != "Logo" && child->Name() != "Title" && child->Name() != "Spinner")
                Engine::Object::Destroy(child.get());
    }
};

// No IndexSceneCtrl exists in this scene, so the locale texts and UI templates the gallery shows
// are initialised here, before the splash asks for its logo.
void BuildUiGalleryScene(Engine::Scene& scene) {
    Module::LocaleMgr::Instance()->Init();
    if (Module::ObjectMgr* ui = Module::ObjectMgr::Instance())
        ui->Init();
    Engine::Node* canvas = BuildSplash(scene);
    canvas->Find("Spinner")->SetActive(false);
    scene.CreateNode("UiGallery")->AddComponent<UiGalleryCtrl>()->layer = canvas;
}

// The library's layers, bottom to top: backdrop, panels, bottom bar, level list dialogs,
// pop-ups. Panels fill the space above the bar.
constexpr int AlbumSortingOrder = 0;
// The gaps between the orders leave room for another canvas without renumbering these.
constexpr int BottomSortingOrder = 5;
constexpr int LevelSortingOrder = 10;
constexpr int PopSortingOrder = 20;

// The canvas gets its transform and sorting order before the node joins the scene. The scene owns
// the node; the returned pointer is borrowed.
Engine::Canvas* AddLayer(Engine::Scene& scene, const char* name, int sortingOrder) {
    auto node = Engine::Node::Create(name);
    node->ReplaceTransform<Engine::RectTransform>();
    auto* canvas = node->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    scene.Root().AddChild(std::move(node));
    return canvas;
}

// Anchors on opposite corners with no extra size make the node fill its parent and follow it when
// the parent's size changes.
Engine::Node* Stretched(Engine::Node& parent, const char* name) {
    Engine::Node* n = parent.CreateChild(name);
    auto& r = n->ReplaceTransform<Engine::RectTransform>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    return n;
}

void BuildLibraryScene(Engine::Scene& scene) {
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    if (ui)
        ui->Init();
    // The controller exists before the layers do; its fields are filled in one by one as they are
    // built below.
    auto* ctrl = scene.CreateNode("AlbumScene")->AddComponent<AlbumSceneCtrl>();

    Engine::Canvas* album = AddLayer(scene, "AlbumCanvas", AlbumSortingOrder);
    Stretched(album->GetNode(), "Backdrop")->AddComponent<Engine::Image>()->color = {0.969f, 0.957f, 0.941f, 1};
    ctrl->albumCanvas = album;
    ctrl->panelLayer = Stretched(album->GetNode(), "Panels");

    Engine::Canvas* bottom = AddLayer(scene, "BottomCanvas", BottomSortingOrder);
    ctrl->bottomCanvas = bottom;
    // Without the template the scene still opens: the error is logged, the bottom canvas stays
    // empty and BindBottomBar is not called.
    if (auto bar = ui ? ui->CreateObject("AlbumSceneBar") : nullptr) {
        Engine::Node* placed = bottom->GetNode().AddChild(std::move(bar));
        ctrl->BindBottomBar(*placed);
    } else {
        Engine::Log::Error("Scenes", "the \"AlbumSceneBar\" template is missing");
    }
    ctrl->levelCanvas = AddLayer(scene, "LevelCanvas", LevelSortingOrder);
    Engine::Canvas* pop = AddLayer(scene, "PopCanvas", PopSortingOrder);
    ctrl->popCanvas = pop;
    if (auto cover = ui ? ui->CreateObject("AlbumSceneCover") : nullptr) {
        // Switched off before it is attached, so the cover does not show until something activates
        // it.
        cover->SetActive(false);
        Engine::Node* placed = pop->GetNode().AddChild(std::move(cover));
        if (Engine::Node* spinner = placed->Find("Spinner"))
            Engine::TweenMgr::Get().Rotate(*spinner, -360, 1.1f)->SetLoops(-1);
        ctrl->loadingPanel = placed;
    }
    Engine::Log::Info("Scenes", "library scene loaded");
}

} // namespace

// Nothing is built here: the runtime receives the functions and the scene index under which to
// find each.
void RegisterScenes(Engine::Runtime& runtime) {
    runtime.RegisterScene(SceneIndex::Boot, "Index", BuildBootScene);
    runtime.RegisterScene(SceneIndex::Library, "Album", BuildLibraryScene);
    runtime.RegisterScene(SceneIndex::Colouring, "Draw", GamePlay::BuildColouringScene);
    runtime.RegisterScene(SceneIndex::UiGallery, "UiGallery", BuildUiGalleryScene);
}

} // namespace Brimora
