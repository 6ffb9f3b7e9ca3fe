/*
 * Builds the colouring screen in two overlay layers and cross-links the objects that run it: the
 * session's DrawCtrl, the DrawUICtrl found in the template and a new DrawSceneCtrl. AddCanvas
 * makes each layer; BuildColouringScreen fills the lower one and leaves the upper one empty for
 * pop-ups. When the template yields no DrawUICtrl, an error is logged and the rest is still built
 * with that link null, so its users must test it.
 */
#include "app/colouring/DrawScreen.h"

#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/GameMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/RectExtension.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Gestures.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Brimora {

namespace {

// Above the picture's world canvas; toasts and dialogs above the screen.
constexpr int ScreenSortingOrder = 10;
constexpr int PopSortingOrder = 20;

// The scene's root takes the node over; the returned pointer is good only while the node stays in
// the scene.
Engine::Canvas* AddCanvas(Engine::Scene& scene, const char* name, int sortingOrder) {
    auto node = Engine::Node::Create(name);
    node->ReplaceTransform<Engine::RectTransform>();
    auto* canvas = node->AddComponent<Engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    Module::GameMgr* game = Module::GameMgr::Instance();
    // On a pad the layout scales with the screen's height (1), otherwise with its width (0), which
    // is also the choice without a GameMgr.
    canvas->matchWidthOrHeight = game && game->isPad ? 1.0f : 0.0f;
    scene.Root().AddChild(std::move(node));
    return canvas;
}

} // namespace

DrawSceneCtrl* BuildColouringScreen(Engine::Scene& scene, GamePlay::DrawCtrl& drawCtrl, Engine::PanZoomCamera& zoomPan) {
    Engine::Canvas* screenCanvas = AddCanvas(scene, "ScreenCanvas", ScreenSortingOrder);
    GamePlay::DrawUICtrl* drawUI = nullptr;
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    if (auto screen = ui ? ui->CreateObject("DrawScreen") : nullptr) {
        // Wired before it wakes, so its first frame already knows the session.
        drawUI = screen->GetComponent<GamePlay::DrawUICtrl>();
        if (drawUI)
            drawUI->paletteListView = screen->GetComponentInChildren<GamePlay::PaletteListView>(true);
        if (drawUI)
            drawUI->drawCtrl = &drawCtrl;
        // The move empties screen, so from here the node is reached through the pointer AddChild
        // returns.
        Engine::Node* placed = screenCanvas->GetNode().AddChild(std::move(screen));
        if (auto* rect = Engine::RectTransform::Of(*placed))
            UI::RectExtension::StretchFull(*rect, 0, 0, 0, 0);
    }
    if (!drawUI)
        Engine::Log::Error("DrawScreen", "the \"DrawScreen\" template is missing or has no DrawUICtrl");

    Engine::Canvas* popCanvas = AddCanvas(scene, "PopCanvas", PopSortingOrder);

    auto* sceneCtrl = scene.CreateNode("DrawSceneCtrl")->AddComponent<DrawSceneCtrl>();
    sceneCtrl->paintCtrl = &drawCtrl;
    sceneCtrl->paintUICtrl = drawUI;
    sceneCtrl->popCanvas = popCanvas;
    sceneCtrl->zoomPan = &zoomPan;

    drawCtrl.drawUI = drawUI;
    drawCtrl.paletteListView = drawUI ? drawUI->paletteListView : Engine::Ref<GamePlay::PaletteListView>();
    drawCtrl.drawScene = sceneCtrl;
    return sceneCtrl;
}

} // namespace Brimora
