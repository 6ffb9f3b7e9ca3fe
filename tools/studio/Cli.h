#pragma once

#include <string>
#include <vector>

namespace Brimora::Studio {

// Exit statuses of the tool.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// Runs one command line (arguments after the program name). The executable's path finds
// the default deployment settings in "assets/" beside it.
int RunStudio(const std::vector<std::string>& args, const std::string& executablePath);

} // namespace Brimora::Studio
