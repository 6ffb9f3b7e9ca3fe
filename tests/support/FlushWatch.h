#pragma once

// Whether a write made a file's new name durable: its folder flushed after the file had its
// final name. Watches through the engine's directory-flush observer.

#include "engine/platform/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

namespace detail {
struct FlushWatch {
    struct Flush {
        std::string directory;
        bool targetInPlace;
    };
    std::vector<Flush> flushes;
    std::string target;
};
inline FlushWatch* watch = nullptr;

inline void Observe(const std::string& directory) {
    std::error_code ec;
    if (watch)
        watch->flushes.push_back({directory, std::filesystem::exists(watch->target, ec)});
}
} // namespace detail

inline bool FolderFlushedAfterRename(const std::filesystem::path& target, const std::function<void()>& write) {
    detail::FlushWatch w;
    w.target = target.string();
    detail::watch = &w;
    Engine::SetDirectorySyncObserver(&detail::Observe);
    write();
    Engine::SetDirectorySyncObserver(nullptr);
    detail::watch = nullptr;
    const std::string folder = target.parent_path().lexically_normal().string();
    for (const auto& flush : w.flushes)
        if (std::filesystem::path(flush.directory).lexically_normal().string() == folder && flush.targetInPlace)
            return true;
    return false;
}

} // namespace TestSupport
