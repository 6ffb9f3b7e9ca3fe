#pragma once

// How the colouring screen shows a picture, as far as content rules need to know it: the
// studio sizes touch targets and number labels by these, so they live below the screen that
// uses them.

namespace Brimora::GamePlay {

// The closest the player can zoom in: the camera's orthographic size (half the visible
// height, in picture pixels). Content checks size touch targets at this view.
inline constexpr float ClosestOrthographicSize = 60;

// The number label template: a label of scale 1 (a zone of diameter NumLabelDiameter) is
// drawn at NumLabelFontSize pixels per em, centred on the zone's label point.
inline constexpr float NumLabelDiameter = 250;
inline constexpr float NumLabelFontSize = 110;

} // namespace Brimora::GamePlay
