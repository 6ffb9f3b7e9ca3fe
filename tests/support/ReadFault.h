#pragma once

// Reads of the named files fail with an I/O error while a ReadFaultScope lives. Tests run as
// root in CI, where chmod 000 does not deny a read, so the error comes through the engine's seam.

#include "engine/platform/AtomicFile.h"

#include <filesystem>
#include <set>
#include <string>

namespace TestSupport {

class ReadFaultScope {
public:
    ReadFaultScope(std::set<std::string> fileNames, int code) {
        names = std::move(fileNames);
        error = code;
        Engine::SetReadFault(&Fault);
    }
    ~ReadFaultScope() {
        Engine::SetReadFault(nullptr);
        names.clear();
    }
    ReadFaultScope(const ReadFaultScope&) = delete;
    ReadFaultScope& operator=(const ReadFaultScope&) = delete;

private:
    static int Fault(const std::string& path) {
        return names.contains(std::filesystem::path(path).filename().string()) ? error : 0;
    }
    static inline std::set<std::string> names;
    static inline int error = 0;
};

} // namespace TestSupport
