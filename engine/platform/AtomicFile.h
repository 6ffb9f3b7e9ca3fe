#pragma once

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

// Moves a damaged file aside to "<path>.bad" (replacing an older one) so it is kept for
// inspection but no longer read.
bool MoveAsideDamaged(const std::string& path);

} // namespace Engine
