// The library cells' art: the corner cover that rounds a picture under it, the shade behind
// carousel titles and the picture placeholder of a slot still loading.

#include "tools/art/Shapes.h"

#include <algorithm>
#include <vector>

namespace BrimoraArt {

std::vector<Art> LibraryCellArts() {
    return {
        // Nine-sliced over a picture in the backdrop's colour: opaque only outside a box
        // with 30 px corners, so the picture shows with round corners.
        {"round_corners", 96, 96, [](float x, float y) { return -Box(x, y, 48, 48, 48.5f, 48.5f, 30); }},
        // Opaque at the bottom, clear at the top: legible white titles on any picture.
        {"fade_up", 8, 128, [](float, float y) {
             const float t = y / 128;
             return t - 0.5f - 0.5f * (1 - t) * (1 - t);
         }},
        // A framed landscape: hills under a sun.
        {"icon_picture", 96, 96, [](float x, float y) {
             const float frame = std::abs(Box(x, y, 48, 48, 38, 32, 8)) - 4;
             const float sun = Circle(x, y, 62, 60, 8);
             const float hills = std::max(Polygon(x, y, {{14, 18}, {38, 50}, {54, 34}, {64, 42}, {82, 18}}), Box(x, y, 48, 48, 36, 30, 6));
             return std::min({frame, sun, hills});
         }},
    };
}

} // namespace BrimoraArt
