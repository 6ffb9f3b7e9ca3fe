#pragma once

#include "app/core/GameTypes.h"
#include "engine/core/Log.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora {

enum class DeviceProfile { Phone, Tablet, Desktop };

struct CommandLineOptions {
    std::string dataDir;   // empty: the XDG data home
    std::string assetsDir; // empty: found from the executable
    bool headless = false;
    int frames = 0;        // 0: until the window closes
    DeviceProfile device = DeviceProfile::Phone;
    int windowWidth = 0; // the window's first size in points; 0: a portrait window fitting the desktop
    int windowHeight = 0;
    bool offline = false;
    Engine::LogLevel logLevel = Engine::LogLevel::Info;
    std::string screenshot; // PNG of the last frame drawn, written before the app exits
    bool uiGallery = false;
    std::string level;      // a picture to open straight after boot
    bool autopaint = false; // colour that picture by itself once it has loaded
    int undoEvery = 0;      // with autopaint: take back every nth fill
    // With level: the closest zoom over this pixel (x, y from the picture's top left) once it opens.
    std::optional<std::pair<int, int>> zoomAt;
    std::string importFile; // an image file to make into a picture of the player's own
    std::string timelapse;  // with level: write the finished picture's time-lapse here and exit
    std::optional<Module::AlbumType> panel; // the library's first panel; none: Home
    std::string category;                   // the gallery's category, with panel = Gallery
    bool frameStats = false; // log frame-time percentiles and the longest frames on exit
};

struct CommandLineResult {
    enum class Action { Run, Help, Error };
    Action action = Action::Run;
    CommandLineOptions options;
    std::string error;
};

CommandLineResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

} // namespace Brimora
