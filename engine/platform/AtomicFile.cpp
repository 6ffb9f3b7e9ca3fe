/*
 * Replaces files so that a reader finds either the old or the new contents, and clears up what
 * interrupted writes leave behind. A write goes to a temporary sibling named after the target and
 * the process id, is flushed, then renamed over the target, and the directory is flushed last. The
 * sweep reads target and owner back out of that name, so TemporaryPath and TemporaryOwner must
 * agree on its form. Reads tell absent, failed, oversized and complete files apart. The observer
 * and fault pointers are shared by the whole process.
 */
#include "engine/platform/AtomicFile.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    // The temporary must sit beside the target, as rename is atomic only within one file system. A
    // directory that could not be created shows up as the open below failing.
    std::string temp = TemporaryPath(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot create " + temp + ": " + std::strerror(errno));
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than offered, so pointer and remainder move by what it took:
        // if 60 of 100 go out, the next call gets the last 40.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The text is built before close and unlink, which may change errno.
            std::string why = "cannot write " + temp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename, or a power cut could leave the target's
    // name on an incomplete file. close is checked too, as some file systems report a late write
    // error there.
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
    // A bare name such as "save.dat" has no parent part and lies in the working directory.
    if (parent.empty())
        parent = ".";
    const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // The pointer is loaded once, so a concurrent reset to null cannot fall between the test and
    // the call.
    if (synced)
        if (DirectorySyncObserver observer = syncObserver)
            observer(parent.string());
    return synced;
}

namespace {
std::atomic<ReadFault> readFault{nullptr};

FileRead Failed(int code) {
    FileRead result;
    result.outcome = ReadOutcome::Failed;
    result.error = std::strerror(code);
    return result;
}

// Only a name known to be free counts: one that cannot be looked at may hold a file.
bool Absent(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::not_found;
}

// A process that exists but is not ours answers EPERM: it still runs.
bool ProcessRunning(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// The pid of "<name>.tmp<pid>", or none for any other name.
std::optional<long> TemporaryOwner(const std::string& name, std::string& target) {
    // The last mark counts, so a target may itself contain ".tmp": "a.tmp.tmp42" gives the target
    // "a.tmp" and pid 42.
    const size_t mark = name.rfind(".tmp");
    if (mark == std::string::npos || mark == 0)
        return std::nullopt;
    const std::string digits = name.substr(mark + 4);
    // At most nine digits keep the value within a 32-bit pid and stop stol from throwing.
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    target = name.substr(0, mark);
    return std::stol(digits);
}
} // namespace

void SetReadFault(ReadFault fault) { readFault = fault; }

FileRead ReadFile(const std::string& path, size_t maxBytes) {
    // An installed fault answers first: ENOENT reads as an absent file, another non-zero code as a
    // failure, and zero lets the real read go ahead.
    if (ReadFault fault = readFault)
        if (const int code = fault(path))
            return code == ENOENT ? FileRead{} : Failed(code);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means that a parent in the path is not a directory, so nothing can exist there:
    // absent, as with ENOENT.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead{} : Failed(errno);
    // Closes on each return below; the errno handed to Failed is read before this destructor runs.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Failed(errno);
    if (S_ISDIR(info.st_mode))
        return Failed(EISDIR);
    // A size already over the limit is refused before any allocation. Zero proves nothing, as some
    // special files report it yet have contents, so the loop checks again.
    if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > maxBytes) {
        FileRead result;
        result.outcome = ReadOutcome::TooLarge;
        return result;
    }
    FileRead result;
    result.outcome = ReadOutcome::Read;
    result.bytes.reserve(static_cast<size_t>(std::max<off_t>(info.st_size, 0)));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Failed(errno);
        }
        if (n == 0)
            return result;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<size_t>(n) > maxBytes - result.bytes.size()) {
            FileRead tooLarge;
            tooLarge.outcome = ReadOutcome::TooLarge;
            return tooLarge;
        }
        // Keeps the held size within maxBytes, so the subtraction above cannot wrap: with a limit
        // of 100 and 90 held, 10 more fit and 11 do not.
        result.bytes.append(buffer, static_cast<size_t>(n));
    }
}

// Absent, unreadable and oversized files all come back as none; a caller that must tell them apart
// uses ReadFile.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    FileRead read = ReadFile(path);
    if (read.outcome != ReadOutcome::Read)
        return std::nullopt;
    return std::move(read.bytes);
}

std::optional<std::string> MoveAside(const std::string& path, std::string_view tag) {
    std::error_code ec;
    for (int n = 0; n < MaxAsideCopies; ++n) {
        // With the tag "bad" the names tried are "x.bad", "x.bad1", "x.bad2" and so on, and the
        // first free one is taken.
        std::string aside = path + "." + std::string(tag) + (n == 0 ? "" : std::to_string(n));
        if (!Absent(aside))
            continue;
        fs::rename(path, aside, ec);
        if (ec) {
            Log::Warning("AtomicFile", "cannot move aside " + path + ": " + ec.message());
            return std::nullopt;
        }
        SyncParentDirectory(path);
        return aside;
    }
    Log::Warning("AtomicFile", "already " + std::to_string(MaxAsideCopies) + " copies of " + path + " kept aside; this one is not kept");
    return std::nullopt;
}

bool MoveAsideDamaged(const std::string& path) { return MoveAside(path, "bad").has_value(); }

std::string TemporaryPath(const std::string& path) { return path + ".tmp" + std::to_string(::getpid()); }

SweepResult SweepTemporaryFiles(const std::string& dir,
                                const std::function<bool(const std::string& temporary, const std::string& target)>& usable) {
    struct Leftover {
        fs::path path;
        std::string target;
        fs::file_time_type written;
    };
    std::vector<Leftover> leftovers;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string target;
        const auto owner = TemporaryOwner(it->path().filename().string(), target);
        std::error_code entryError;
        // A running process may still be writing its temporary, so that file stays. So does one
        // whose pid has been reused, until a sweep finds the pid free.
        if (!owner || !it->is_regular_file(entryError) || *owner == ::getpid() || ProcessRunning(*owner))
            continue;
        leftovers.push_back({it->path(), std::move(target), it->last_write_time(entryError)});
    }
    // Newest first: once the newest usable leftover is in place, older ones for the same target
    // find it present and are removed.
    std::sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) { return a.written > b.written; });

    SweepResult result;
    for (const Leftover& leftover : leftovers) {
        const fs::path target = leftover.path.parent_path() / leftover.target;
        const std::string temporary = leftover.path.string();
        // A target that exists is kept and its leftover dropped; usable is asked only when the
        // target is absent.
        if (Absent(target) && usable(temporary, leftover.target)) {
            if (::rename(temporary.c_str(), target.c_str()) == 0) {
                SyncParentDirectory(target.string());
                Log::Info("AtomicFile", "kept the interrupted write of " + target.string() + ", its only copy");
                ++result.promoted;
                continue;
            }
            Log::Warning("AtomicFile", "cannot rename " + temporary + " into place: " + std::strerror(errno));
        }
        if (fs::remove(leftover.path, ec))
            ++result.removed;
    }
    if (result.removed > 0)
        Log::Info("AtomicFile", "removed " + std::to_string(result.removed) + " temporary files left in " + dir);
    return result;
}

} // namespace Engine
