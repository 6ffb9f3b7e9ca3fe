#pragma once

#include "app/core/GameTypes.h"

#include <optional>
#include <string>

namespace Brimora {

struct SceneIndex {
    static constexpr int Boot = 0;
    static constexpr int Library = 1;
    static constexpr int Colouring = 2;
    // Not one of the app's flows: shows every window template in turn (--ui-gallery).
    static constexpr int UiGallery = 9;
};

// What the command line asked to open straight after boot, for this run: boot hands the
// picture to the colouring scene once (leaving it goes to the library as usual), and the
// session presses the auto button once it has loaded.
struct LaunchRequest {
    std::string level;
    bool autopaint = false;
    int undoEvery = 0; // with autopaint: every nth fill is taken back (0: none)
    std::optional<std::pair<int, int>> zoomAt; // the closest zoom over this pixel, from the top left
    std::optional<Module::AlbumType> panel; // the library's first panel instead of Home
    std::string category;                   // the gallery's category id
    // Told once on the library's first entry (already localised): why a request above was
    // not followed.
    std::string notice;
    // Why the data directory cannot be used ("<folder>\n(<cause>)"), or empty.
    std::string dataDirProblem;
    std::string importFile;                 // an image to make into a picture once the library is up
};
LaunchRequest& Launch();

} // namespace Brimora
