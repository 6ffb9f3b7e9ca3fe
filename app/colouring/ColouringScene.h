#pragma once

namespace Engine {
class Scene;
}

namespace Brimora::GamePlay {

class DrawCtrl;

// The closest the player can zoom in: the camera's orthographic size (half the visible
// height, in picture pixels). Content checks size touch targets at this view.
inline constexpr float ClosestOrthographicSize = 60;

// The number label template: a label of scale 1 (a zone of diameter NumLabelDiameter) is
// drawn at NumLabelFontSize pixels per em, centred on the zone's label point.
inline constexpr float NumLabelDiameter = 250;
inline constexpr float NumLabelFontSize = 110;

// The picture's world alone: camera with zoom and pan, the board with its images, number
// labels and effects, and the session on it, not yet wired to a screen.
DrawCtrl* BuildPictureBoard(Engine::Scene& scene);

// The colouring scene: the picture's world (camera with zoom and pan, the three picture
// images, the number labels, the tap effects) and the screen around it.
void BuildColouringScene(Engine::Scene& scene);

} // namespace Brimora::GamePlay
