/*
 * Reads entries of a zip archive through libzip, wholly into memory and without changing the
 * archive. Open yields an object that owns the zip handle until it is destroyed. Lookups and reads
 * lock one mutex, because they share that handle and its error state. An absent entry gives an
 * empty optional quietly, while a damaged one also logs a warning.
 */
#include "engine/assets/AssetArchive.h"

#include "engine/core/Log.h"

#include <zip.h>

namespace Engine {

namespace {

// Shipped archives hold texts, templates and textures of at most a few megabytes.
constexpr zip_uint64_t MaxEntrySize = zip_uint64_t{512} << 20;

// Lets unique_ptr close the entry on each return path; in ReadBytes that happens before the lock
// is released.
struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

Result<std::unique_ptr<AssetArchive>> AssetArchive::Open(const std::string& path) {
    int code = 0;
    zip_t* handle = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!handle) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // Copies the text, which belongs to error and goes with zip_error_fini.
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Error{path + ": cannot open the asset archive (" + why + ")"};
    }
    std::unique_ptr<AssetArchive> result(new AssetArchive());
    result->archive = handle;
    result->path = path;
    return result;
}

AssetArchive::~AssetArchive() {
    if (archive)
        zip_discard(archive);
}

// Tries the name as given, then with .json, then .txt. The first entry present decides, even if
// reading it fails. No lock is held here, as Contains and ReadBytes each take it.
std::optional<std::string> AssetArchive::ReadText(std::string_view name) const {
    for (std::string_view suffix : {"", ".json", ".txt"}) {
        std::string entry(name);
        entry += suffix;
        if (Contains(entry))
            return ReadBytes(entry);
    }
    return std::nullopt;
}

std::optional<std::string> AssetArchive::ReadBytes(std::string_view entryName) const {
    std::string name(entryName);
    std::lock_guard lock(mutex);
    zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is checked before it is used to allocate; above 512 MiB the entry is refused.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        stat.size > MaxEntrySize) {
        Log::Warning("AssetArchive", path + ": entry \"" + name + "\" has no usable size");
        return std::nullopt;
    }
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        Log::Warning("AssetArchive", path + ": cannot open entry \"" + name + "\": " + zip_strerror(archive));
        return std::nullopt;
    }
    // One byte of room past the declared size: the read that hits the end is what makes
    // libzip check the CRC, and a longer entry than declared shows up as a damaged one.
    std::string data(static_cast<size_t>(stat.size) + 1, '\0');
    zip_uint64_t total = 0;
    // For a declared size of 10 the buffer holds 11: after 10 bytes the next read asks for one
    // more and gets 0 at the end. An eleventh byte means failure.
    for (;;) {
        zip_int64_t n = zip_fread(file.get(), data.data() + total, data.size() - total);
        if (n < 0) {
            Log::Warning("AssetArchive",
                         path + ": cannot read entry \"" + name + "\": " + zip_file_strerror(file.get()));
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += static_cast<zip_uint64_t>(n);
        if (total > stat.size) {
            Log::Warning("AssetArchive", path + ": entry \"" + name + "\" is longer than its declared size");
            return std::nullopt;
        }
    }
    // Drops the spare byte.
    data.resize(static_cast<size_t>(total));
    return data;
}

bool AssetArchive::Contains(std::string_view entryName) const {
    std::string name(entryName);
    std::lock_guard lock(mutex);
    return zip_name_locate(archive, name.c_str(), 0) >= 0;
}

std::vector<std::string> AssetArchive::EntryNames() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> names;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    names.reserve(static_cast<size_t>(count));
    // Indexes without a name are skipped.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    return names;
}

} // namespace Engine
