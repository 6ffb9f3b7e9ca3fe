#pragma once

#include <optional>
#include <string>

namespace Engine {

// Holds an exclusive lock on a directory for as long as it lives, so two processes never
// work on one data directory at once. The lock is the operating system's (flock on a file
// inside the directory): it goes with the process, so a crash or a kill never leaves the
// directory locked.
class DirectoryLock {
public:
    struct Attempt;
    // The lock; or inUse when another process holds it; or neither, with the system's error,
    // when the lock file cannot be opened.
    static Attempt Acquire(const std::string& directory);

    DirectoryLock(DirectoryLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    static constexpr const char* FileName = ".lock";

private:
    explicit DirectoryLock(int fd) : fd(fd) {}
    int fd = -1;
};

struct DirectoryLock::Attempt {
    std::optional<DirectoryLock> lock;
    bool inUse = false;
    std::string error;
};

} // namespace Engine
