#include "engine/platform/AtomicFile.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace Engine {

namespace fs = std::filesystem;

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        Log::Error("AtomicFile", what);
        if (error)
            *error = what;
        return false;
    };
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    std::string temp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot create " + temp + ": " + std::strerror(errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::string why = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    const int synced = ::fsync(fd);
    const int closed = ::close(fd);
    if (synced != 0 || closed != 0) {
        std::string why = "cannot flush " + temp + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string why = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    // The file is in place either way; a directory that cannot be flushed only loses the
    // guarantee against a power cut, which is worth a log line but not a failed save.
    if (!SyncParentDirectory(path))
        Log::Warning("AtomicFile", "cannot flush the directory of " + path + ": " + std::strerror(errno));
    return true;
}

namespace {
std::atomic<DirectorySyncObserver> syncObserver{nullptr};
}

void SetDirectorySyncObserver(DirectorySyncObserver observer) { syncObserver = observer; }

bool SyncParentDirectory(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty())
        parent = ".";
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (synced)
        if (DirectorySyncObserver observer = syncObserver)
            observer(parent.string());
    return synced;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(ss).str();
}

bool MoveAsideDamaged(const std::string& path) {
    std::error_code ec;
    fs::rename(path, path + ".bad", ec);
    if (ec) {
        Log::Warning("AtomicFile", "cannot move aside " + path + ": " + ec.message());
        return false;
    }
    SyncParentDirectory(path);
    return true;
}

} // namespace Engine
