#pragma once

#include "app/picture/PaintGeometry.h"
#include "engine/core/Math.h"

namespace Engine {
class Scene;
}

namespace Brimora::GamePlay {

class DrawCtrl;

// Where the camera stands and how far it sees.
struct CameraView {
    Engine::Vec3 position;
    float orthographicSize = 0;
};

// The farthest view: the whole picture (its size in pixels) inside the band of the screen
// left between a top bar and a bottom bar, centred in that band with a small margin. The
// screen and the bars are in one unit, any; the camera's size is half the screen's height in
// picture pixels.
CameraView WholePictureView(Engine::Vec2 picture, Engine::Vec2 screen, float topBar, float bottomBar);

// The picture's world alone: camera with zoom and pan, the board with its images, number
// labels and effects, and the session on it, not yet wired to a screen.
DrawCtrl* BuildPictureBoard(Engine::Scene& scene);

// The colouring scene: the picture's world (camera with zoom and pan, the three picture
// images, the number labels, the tap effects) and the screen around it.
void BuildColouringScene(Engine::Scene& scene);

} // namespace Brimora::GamePlay
