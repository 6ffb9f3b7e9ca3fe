#include "app/data/IOUtility.h"

#include "engine/core/Log.h"

#include <filesystem>

namespace Brimora::Utility {

void IOUtility::DelDir(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec)
        Engine::Log::Warning("IOUtility", "DelDir e = " + ec.message());
}

} // namespace Brimora::Utility
