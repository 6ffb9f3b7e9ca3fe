#pragma once

#include "app/picture/PaintGeometry.h"

namespace Engine {
class Scene;
}

namespace Brimora::GamePlay {

class DrawCtrl;

// The picture's world alone: camera with zoom and pan, the board with its images, number
// labels and effects, and the session on it, not yet wired to a screen.
DrawCtrl* BuildPictureBoard(Engine::Scene& scene);

// The colouring scene: the picture's world (camera with zoom and pan, the three picture
// images, the number labels, the tap effects) and the screen around it.
void BuildColouringScene(Engine::Scene& scene);

} // namespace Brimora::GamePlay
