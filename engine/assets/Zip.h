#pragma once

// Zip archives: writing through libzip (content tools, tests); reading, to files or to
// memory, optionally password-protected.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// An archive whose directory has been read and checked. Entries are read into memory on
// demand, each with the checks ExtractAll makes (declared size, supported methods, the
// password, the CRC of the whole data); reads of different entries may run on several
// threads at once.
class Archive {
public:
    // None, logged, when the file or the bytes are no readable zip archive.
    static std::unique_ptr<Archive> Open(const std::string& path);
    static std::unique_ptr<Archive> FromBytes(std::string bytes, std::string label);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    size_t Count() const;
    // As stored: names are not checked here (see ExtractAll for what a file name may be).
    const std::string& Name(size_t index) const;
    std::optional<size_t> Find(std::string_view name) const;
    uint64_t DeclaredSize(size_t index) const;
    // The bytes the entry takes in the archive (with any encryption header).
    uint64_t CompressedSize(size_t index) const;
    bool Encrypted(size_t index) const;
    // The sum of every entry's declared size, saturating.
    uint64_t DeclaredTotal() const;
    // The entry's whole data, or none (logged) when any check fails.
    std::optional<std::string> Read(size_t index, const std::string& password) const;
    // The entry's first bytes (fewer when it is shorter), for a look at a file's header: only
    // what comes before them is deciphered, and nothing is checked that needs the whole data
    // (the CRC, which also tells a wrong password that passed the header check).
    std::optional<std::string> ReadPrefix(size_t index, const std::string& password, size_t bytes) const;

private:
    struct Impl;
    explicit Archive(std::unique_ptr<Impl> impl);
    std::optional<std::string> ReadUpTo(size_t index, const std::string& password, uint64_t want) const;
    std::unique_ptr<Impl> impl;
    friend ExtractResult ExtractAll(const std::string&, const std::string&, const std::string&, uint64_t);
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
