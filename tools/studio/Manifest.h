#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Brimora::Studio {

// One drawing of the shipped catalogue: where it comes from below the source folder, the
// SHA-256 of its bytes, and what the credits page says of it.
struct ManifestEntry {
    std::string id;
    std::string category;
    std::string path;   // relative to the source folder
    std::string sha256; // 64 lowercase hexadecimal digits
    std::string author;
    std::string title;
};

// One entry a line, fields separated by tabs in the order above; "#" starts a comment line.
// Everything is checked before use: ids and categories are safe ids, paths stay inside the
// source folder, ids are unique. An error names the line.
inline constexpr size_t MaxManifestBytes = 8u << 20;
inline constexpr size_t MaxManifestEntries = 200000;
inline constexpr size_t MaxManifestField = 400;
Engine::Result<std::vector<ManifestEntry>> ParseManifest(std::string_view text);
Engine::Result<std::vector<ManifestEntry>> LoadManifest(const std::string& path);
std::string FormatManifest(const std::vector<ManifestEntry>& entries);

// The lines of a tab-separated list that hold something (not empty, not a "#" comment),
// without their line ends, each with its number counted from 1.
std::vector<std::pair<size_t, std::string_view>> ListLines(std::string_view text);

// A path below a folder: relative, no "." or ".." step, no empty step, printable ASCII.
bool IsSafeRelativePath(std::string_view path);

} // namespace Brimora::Studio
