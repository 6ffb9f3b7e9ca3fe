#pragma once

#include "app/boot/CommandLine.h"
#include "app/core/AppFont.h"
#include "engine/platform/DeviceInfo.h"

#include <string>

namespace Brimora {

// The desktop host: installs the platform services, opens the window (or runs headless),
// boots the app and runs frames until it quits. Returns the process exit status.
int RunApp(const CommandLineOptions& options, const std::string& executablePath);

std::string DefaultDataDir();
// "<exe dir>/assets" in the build tree, "<exe dir>/../share/brimora/assets" when installed.
std::string FindAssetsDir(const std::string& executablePath);
Engine::ScreenMetrics ScreenFor(DeviceProfile device);

} // namespace Brimora
