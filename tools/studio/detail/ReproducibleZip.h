#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Brimora::Studio::detail {

struct ZipEntry {
    std::string name; // "/" separated; a name ending in "/" is a directory
    std::string data;
};

// A zip archive whose bytes depend on nothing but the entries and the password: a fixed
// time stamp, and ZipCrypto's twelve header bytes derived from the entry instead of drawn
// at random (libzip draws them, so two runs never match). Entries are deflated unless
// that does not make them smaller; PNG and JPEG data are stored as they are. None when an
// entry is too large for a plain zip.
std::optional<std::string> ReproducibleZip(const std::vector<ZipEntry>& entries, const std::string& password);

} // namespace Brimora::Studio::detail
