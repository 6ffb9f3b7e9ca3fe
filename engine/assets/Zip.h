#pragma once

// Zip archives on libzip: writing (content tools, tests) and unpacking whole archives,
// optionally password-protected.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Zip {

struct Entry {
    std::string name; // path inside the archive, "/" separated; a name ending in "/" is a directory
    std::string data;
};

enum class Encryption { None, ZipCrypto, Aes256 };

// Writes a new archive (replacing the file). With a password, every file entry is
// encrypted with the given method (ZipCrypto when None is passed with a password).
bool Write(const std::string& path, const std::vector<Entry>& entries, const std::string& password = {},
           Encryption encryption = Encryption::ZipCrypto);

struct ExtractResult {
    bool opened = false;  // the file is a readable zip archive
    bool tooLarge = false; // refused whole: its entries declare more than the limit
    int extracted = 0;    // entries written (directories count)
    int skipped = 0;      // entries refused or unreadable
};

// What ExtractAll accepts unless told otherwise, summed over the declared sizes of all entries.
inline constexpr uint64_t DefaultMaxTotalSize = uint64_t{1} << 30;

// Unpacks every entry below outputDir (created with its parents), keeping the entry names.
// An archive whose entries together declare more than maxTotalSize bytes is refused and
// logged before anything is written. An entry whose name is absolute or climbs out of
// outputDir with ".." is skipped and logged; an entry that cannot be decrypted or read is
// skipped. Files are written whole or not at all.
ExtractResult ExtractAll(const std::string& zipPath, const std::string& outputDir, const std::string& password = {},
                         uint64_t maxTotalSize = DefaultMaxTotalSize);

// One entry's bytes, or none.
std::optional<std::string> ReadEntry(const std::string& zipPath, const std::string& entryName,
                                     const std::string& password = {});
std::vector<std::string> EntryNames(const std::string& zipPath);

} // namespace Engine::Zip
