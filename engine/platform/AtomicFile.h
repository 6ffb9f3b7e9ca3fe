#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Writes the whole file or nothing: a temporary file beside the target is written, flushed
// to disk and renamed over it, so an interrupted write leaves the old file in place; the
// directory is flushed after the rename, so the new name survives a power cut too.
// Creates missing parent directories. Returns false (and logs why, also into *error when
// given) on failure.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Flushes the directory holding path, which makes a rename into it durable. False when the
// directory cannot be opened or flushed.
bool SyncParentDirectory(const std::string& path);
// Called with the directory after each successful flush of one; for tests, which cannot
// see a flush otherwise. None unless set.
using DirectorySyncObserver = void (*)(const std::string& directory);
void SetDirectorySyncObserver(DirectorySyncObserver observer);

// The whole file, or none when it is missing or unreadable.
std::optional<std::string> ReadWholeFile(const std::string& path);

// What reading a whole file found. Failed is an I/O error (permission denied, EIO): the file
// may be intact, so its owner must not treat it as damaged.
enum class ReadOutcome { Read, Missing, Failed, TooLarge };
struct FileRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    std::string bytes; // when Read
    std::string error; // when Failed: the system's error text
};
// A file over maxBytes is not read (TooLarge) and nothing is allocated for it.
FileRead ReadFile(const std::string& path, size_t maxBytes = std::numeric_limits<size_t>::max());
// An errno value to fail the read of path with, or 0; for tests, which cannot deny a read
// when they run as root. None unless set.
using ReadFault = int (*)(const std::string& path);
void SetReadFault(ReadFault fault);

// Copies of one file kept aside, at most; a later one is not kept once all are taken.
inline constexpr int MaxAsideCopies = 10;
// Moves path to the first free name of "<path>.<tag>", "<path>.<tag>1" ... "<path>.<tag>9",
// never over an older copy, and flushes the folder. The new path, or none (logged) when all
// names are taken or the rename fails; the file then stays where it was.
std::optional<std::string> MoveAside(const std::string& path, std::string_view tag);
// MoveAside(path, "bad"): for a file whose bytes were read and are not what they must be,
// kept for inspection but no longer read.
bool MoveAsideDamaged(const std::string& path);

// The temporary file WriteFileAtomic writes path through in this process: "<path>.tmp<pid>".
std::string TemporaryPath(const std::string& path);
struct SweepResult {
    int promoted = 0;
    int removed = 0;
};
// Clears dir (not its subfolders) of the temporary files that interrupted atomic writes
// left behind. One whose target is missing is the only copy of it: when usable(temporary
// path, target name) accepts it, it is renamed into place and the folder flushed; every
// other one is deleted. Of several for one target the newest is tried first. Temporaries of
// this process and of any process still running are left alone.
SweepResult SweepTemporaryFiles(const std::string& dir,
                                const std::function<bool(const std::string& temporary, const std::string& target)>& usable);

} // namespace Engine
