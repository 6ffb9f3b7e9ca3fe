#include "engine/assets/Zip.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace Engine::Zip {

namespace fs = std::filesystem;

namespace {

// Packages hold a few images of a few megabytes; anything near this is a damaged or
// hostile archive, refused before a byte of it is allocated or written.
constexpr zip_uint64_t MaxEntrySize = zip_uint64_t{512} << 20;
constexpr size_t ChunkSize = size_t{1} << 20;

struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;

struct FileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileClose>;

std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

ArchivePtr OpenForReading(const std::string& path) {
    int code = 0;
    ArchivePtr archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive)
        Log::Warning("Zip", "cannot open " + path + ": " + ErrorText(code));
    return archive;
}

// Names are checked as text rather than by resolving paths, so the answer does not depend
// on what already exists below the output directory.
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// One entry opened for reading, its declared size checked before anything is allocated.
// Reading to the end matters: libzip checks the CRC (and the AES authentication code) only
// there, and for ZipCrypto that is what catches the 1 in 256 wrong passwords that pass the
// header check.
class EntryReader {
public:
    bool Open(zip_t* archive, zip_uint64_t index, const std::string& password, std::string& why) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            why = zip_strerror(archive);
            return false;
        }
        if (stat.size > MaxEntrySize) {
            why = "its declared size " + std::to_string(stat.size) + " is too large";
            return false;
        }
        // libzip leaks the entry's source chain when it finds out only on opening that it
        // cannot decrypt or inflate the entry, so both are asked first.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
            !zip_encryption_method_supported(stat.encryption_method, 0)) {
            why = "its encryption method " + std::to_string(stat.encryption_method) + " is not supported";
            return false;
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0)) {
            why = "its compression method " + std::to_string(stat.comp_method) + " is not supported";
            return false;
        }
        declared = stat.size;
        file.reset(zip_fopen_index_encrypted(archive, index, 0, password.empty() ? nullptr : password.c_str()));
        if (!file) {
            why = zip_strerror(archive);
            return false;
        }
        return true;
    }

    zip_uint64_t DeclaredSize() const { return declared; }

    // Hands the data to `sink` chunk by chunk; the sink returns false to stop.
    template <class Sink>
    bool ReadAll(char* buffer, Sink&& sink, std::string& why) {
        zip_uint64_t total = 0;
        for (;;) {
            zip_int64_t n = zip_fread(file.get(), buffer, ChunkSize);
            if (n < 0) {
                why = zip_file_strerror(file.get());
                return false;
            }
            if (n == 0)
                return true;
            total += static_cast<zip_uint64_t>(n);
            if (total > declared) {
                why = "it holds more data than its declared size";
                return false;
            }
            if (!sink(buffer, static_cast<size_t>(n))) {
                why = std::string("cannot write the file: ") + std::strerror(errno);
                return false;
            }
        }
    }

private:
    FilePtr file;
    zip_uint64_t declared = 0;
};

// A file written beside its target and renamed over it once complete, as WriteFileAtomic
// does, but filled chunk by chunk so an entry is never held in memory whole.
class PartFile {
public:
    explicit PartFile(const fs::path& target)
        : target(target), temp(target.string() + ".tmp" + std::to_string(::getpid())) {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ~PartFile() {
        if (fd >= 0)
            ::close(fd);
        if (!committed)
            ::unlink(temp.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    bool Write(const char* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    bool Commit() {
        bool flushed = ::fsync(fd) == 0;
        flushed = ::close(fd) == 0 && flushed;
        fd = -1;
        committed = flushed && ::rename(temp.c_str(), target.c_str()) == 0;
        if (committed)
            SyncParentDirectory(target.string());
        return committed;
    }

private:
    fs::path target;
    std::string temp;
    int fd = -1;
    bool committed = false;
};

bool ExtractFile(zip_t* archive, zip_uint64_t index, const std::string& password, const fs::path& target, char* buffer,
                 std::string& why) {
    // Opened before anything is created, so an entry with a wrong password leaves no trace.
    EntryReader reader;
    if (!reader.Open(archive, index, password, why))
        return false;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    PartFile part(target);
    if (!part.IsOpen()) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    if (!reader.ReadAll(buffer, [&part](const char* data, size_t size) { return part.Write(data, size); }, why))
        return false;
    if (!part.Commit()) {
        why = std::string("cannot write the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// The sum of the entries' declared sizes, saturating; an entry without a size counts as
// the largest one allowed, so it cannot slip under the limit.
zip_uint64_t DeclaredTotal(zip_t* archive, zip_int64_t count) {
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_uint64_t size = MaxEntrySize;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            size = stat.size;
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

std::unique_ptr<char[]> MakeChunkBuffer() { return std::unique_ptr<char[]>(new char[ChunkSize]); }

} // namespace

bool Write(const std::string& path, const std::vector<Entry>& entries, const std::string& password,
           Encryption encryption) {
    // libzip deletes the file instead of writing an archive with no entries; an empty
    // archive is still a valid one (just the end-of-directory record).
    if (entries.empty())
        return WriteFileAtomic(path, std::string_view("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22));

    zip_uint16_t method = ZIP_EM_NONE;
    if (!password.empty())
        method = encryption == Encryption::Aes256 ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
    if (method != ZIP_EM_NONE && !zip_encryption_method_supported(method, 1)) {
        Log::Error("Zip", "cannot write " + path + ": this libzip cannot encrypt with the requested method");
        return false;
    }
    int code = 0;
    ArchivePtr archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive) {
        Log::Error("Zip", "cannot create " + path + ": " + ErrorText(code));
        return false;
    }
    for (const Entry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive.get(), entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The entries outlive zip_close, which is when libzip reads the buffers.
            zip_source_t* source = zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
            if (source) {
                index = zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
                if (index < 0)
                    zip_source_free(source);
                else if (method != ZIP_EM_NONE &&
                         zip_file_set_encryption(archive.get(), static_cast<zip_uint64_t>(index), method,
                                                 password.c_str()) != 0)
                    index = -1;
            }
        }
        if (index < 0) {
            Log::Error("Zip", "cannot add \"" + entry.name + "\" to " + path + ": " + zip_strerror(archive.get()));
            return false;
        }
    }
    if (zip_close(archive.get()) != 0) {
        Log::Error("Zip", "cannot write " + path + ": " + zip_strerror(archive.get()));
        return false;
    }
    archive.release();
    return true;
}

ExtractResult ExtractAll(const std::string& zipPath, const std::string& outputDir, const std::string& password,
                         uint64_t maxTotalSize) {
    ExtractResult result;
    ArchivePtr archive = OpenForReading(zipPath);
    if (!archive)
        return result;
    result.opened = true;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (const zip_uint64_t total = DeclaredTotal(archive.get(), count); total > maxTotalSize) {
        Log::Warning("Zip", zipPath + ": refused, its entries declare " + std::to_string(total) +
                                " bytes, more than the limit of " + std::to_string(maxTotalSize));
        result.tooLarge = true;
        result.skipped = int(std::min<zip_int64_t>(count, INT32_MAX));
        return result;
    }
    fs::path root(outputDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    auto buffer = MakeChunkBuffer();
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.get(), index, 0);
        std::string name = rawName ? rawName : "";
        if (!IsSafeName(name)) {
            Log::Warning("Zip", zipPath + ": skipped entry \"" + name + "\", its name leaves the output directory");
            ++result.skipped;
            continue;
        }
        fs::path target = root / name;
        std::string why;
        bool ok = false;
        if (name.back() == '/') {
            fs::create_directories(target, ec);
            ok = fs::is_directory(target, ec);
            if (!ok)
                why = "cannot create the directory";
        } else {
            ok = ExtractFile(archive.get(), index, password, target, buffer.get(), why);
        }
        if (ok) {
            ++result.extracted;
        } else {
            Log::Warning("Zip", zipPath + ": skipped entry \"" + name + "\": " + why);
            ++result.skipped;
        }
    }
    return result;
}

std::optional<std::string> ReadEntry(const std::string& zipPath, const std::string& entryName,
                                     const std::string& password) {
    ArchivePtr archive = OpenForReading(zipPath);
    if (!archive)
        return std::nullopt;
    zip_int64_t index = zip_name_locate(archive.get(), entryName.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    EntryReader reader;
    std::string why;
    std::string data;
    bool ok = reader.Open(archive.get(), static_cast<zip_uint64_t>(index), password, why);
    if (ok) {
        data.reserve(static_cast<size_t>(reader.DeclaredSize()));
        auto buffer = MakeChunkBuffer();
        ok = reader.ReadAll(buffer.get(), [&data](const char* bytes, size_t size) {
            data.append(bytes, size);
            return true;
        }, why);
    }
    if (!ok) {
        Log::Warning("Zip", zipPath + ": cannot read entry \"" + entryName + "\": " + why);
        return std::nullopt;
    }
    return data;
}

std::vector<std::string> EntryNames(const std::string& zipPath) {
    std::vector<std::string> names;
    ArchivePtr archive = OpenForReading(zipPath);
    if (!archive)
        return names;
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    names.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0))
            names.emplace_back(name);
    return names;
}

} // namespace Engine::Zip
