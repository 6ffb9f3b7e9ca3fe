#pragma once

#include <string>

namespace Brimora::Utility {

// File helpers shared by every persistent record.
class IOUtility {
public:
    // Deletes the directory with everything in it. A failure is logged as a warning.
    static void DelDir(const std::string& path);
};

} // namespace Brimora::Utility
