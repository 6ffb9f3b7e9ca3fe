#pragma once

namespace Engine {
class Scene;
class PanZoomCamera;
}

namespace Brimora::GamePlay {
class DrawCtrl;
}

namespace Brimora {

class DrawSceneCtrl;

// The colouring screen over the picture world: an overlay canvas with the "DrawScreen"
// template, a pop-up canvas above it for toasts and dialogs, and the scene controller, all
// wired to the session. The picture world (camera, world canvas, images, labels) is the
// caller's.
DrawSceneCtrl* BuildColouringScreen(Engine::Scene& scene, GamePlay::DrawCtrl& drawCtrl, Engine::PanZoomCamera& zoomPan);

} // namespace Brimora
