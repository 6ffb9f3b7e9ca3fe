// Reading is our own: the directory is parsed here, entries stored or deflated and plain or
// enciphered with ZipCrypto are deciphered with the table-driven cipher of ZipCrypto.h
// and inflated with zlib. libzip steps ZipCrypto's keys with a one-byte crc32 call per byte,
// which made it the slowest part of opening a picture. Entries in any other form (AES, other
// compression methods) are handed to libzip, which also writes archives.

#include "engine/assets/Zip.h"

#include "engine/assets/ZipCrypto.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Engine::Zip {

namespace fs = std::filesystem;

namespace {

// Packages hold a few images of a few megabytes; anything near this is a damaged or
// hostile archive, refused before a byte of it is allocated or written.
constexpr uint64_t MaxEntrySize = uint64_t{512} << 20;
// A directory this large would describe hundreds of thousands of entries.
constexpr uint64_t MaxDirectorySize = uint64_t{64} << 20;
constexpr size_t ChunkSize = size_t{1} << 20;
constexpr size_t PrefixChunkSize = size_t{16} << 10;

constexpr uint16_t FlagEncrypted = 0x0001, FlagStrongEncryption = 0x0040;
constexpr uint16_t MethodStore = 0, MethodDeflate = 8, MethodAes = 99;

uint16_t Get16(const char* p) { return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8); }
uint32_t Get32(const char* p) { return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16; }
uint64_t Get64(const char* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

// ---- libzip, for writing and for the entries our reader leaves to it ----------------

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

// One entry opened through libzip, its declared size checked before anything is allocated.
// Reading to the end matters: libzip checks the CRC (and the AES authentication code) only
// there.
class LibzipEntry {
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

    // Hands the data to `sink` chunk by chunk; the sink returns false to stop.
    template <class Sink>
    bool ReadAll(Sink&& sink, std::string& why) {
        std::unique_ptr<char[]> buffer(new char[ChunkSize]);
        zip_uint64_t total = 0;
        for (;;) {
            zip_int64_t n = zip_fread(file.get(), buffer.get(), ChunkSize);
            if (n < 0) {
                why = zip_file_strerror(file.get());
                return false;
            }
            if (n == 0) {
                if (total != declared) {
                    why = "it holds less data than its declared size";
                    return false;
                }
                return true;
            }
            total += static_cast<zip_uint64_t>(n);
            if (total > declared) {
                why = "it holds more data than its declared size";
                return false;
            }
            if (!sink(buffer.get(), static_cast<size_t>(n), why))
                return false;
        }
    }

private:
    FilePtr file;
    zip_uint64_t declared = 0;
};

// ---- where an archive's bytes come from ----------------------------------------------

class Source {
public:
    virtual ~Source() = default;
    uint64_t Size() const { return size; }
    // Copies [at, at + n) into out; false when that range is not all there. Safe from several
    // threads at once.
    virtual bool Read(uint64_t at, size_t n, char* out) const = 0;
    // The same archive opened through libzip.
    virtual ArchivePtr OpenWithLibzip(std::string& why) const = 0;

protected:
    uint64_t size = 0;
};

// A file read piece by piece, so an entry larger than memory allows never has to fit.
class FileSource final : public Source {
public:
    explicit FileSource(std::string path) : path(std::move(path)) {
        fd = ::open(this->path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            size = uint64_t(st.st_size);
        else
            error = fd < 0 ? std::strerror(errno) : "not a regular file";
    }
    ~FileSource() override {
        if (fd >= 0)
            ::close(fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const std::string& Error() const { return error; }

    bool Read(uint64_t at, size_t n, char* out) const override {
        if (at > size || n > size - at)
            return false;
        while (n > 0) {
            const ssize_t got = ::pread(fd, out, n, off_t(at));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got, at += uint64_t(got), n -= size_t(got);
        }
        return true;
    }

    ArchivePtr OpenWithLibzip(std::string& why) const override {
        int code = 0;
        ArchivePtr archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
        if (!archive)
            why = ErrorText(code);
        return archive;
    }

private:
    std::string path;
    std::string error;
    int fd = -1;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string data) : bytes(std::move(data)) { size = bytes.size(); }

    bool Read(uint64_t at, size_t n, char* out) const override {
        if (at > size || n > size - at)
            return false;
        std::memcpy(out, bytes.data() + at, n);
        return true;
    }

    ArchivePtr OpenWithLibzip(std::string& why) const override {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        ArchivePtr archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
        if (!archive) {
            why = zip_error_strerror(&error);
            if (source)
                zip_source_free(source);
        }
        zip_error_fini(&error);
        return archive;
    }

private:
    std::string bytes;
};

// ---- the directory ---------------------------------------------------------------------

struct CentralEntry {
    std::string name;
    uint16_t flags = 0, method = 0, modTime = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0, size = 0, localOffset = 0;
};

// The zip64 sizes and offset of a central record, for the fields its 32-bit ones mark.
bool ReadZip64Extra(std::string_view extra, CentralEntry& e) {
    while (extra.size() >= 4) {
        const uint16_t id = Get16(extra.data()), length = Get16(extra.data() + 2);
        if (length > extra.size() - 4)
            return false;
        if (id == 0x0001) {
            std::string_view field = extra.substr(4, length);
            for (uint64_t* value : {&e.size, &e.compressed, &e.localOffset}) {
                if (*value != 0xFFFFFFFFu)
                    continue;
                if (field.size() < 8)
                    return false;
                *value = Get64(field.data());
                field.remove_prefix(8);
            }
            return true;
        }
        extra.remove_prefix(4 + size_t(length));
    }
    return e.size != 0xFFFFFFFFu && e.compressed != 0xFFFFFFFFu && e.localOffset != 0xFFFFFFFFu;
}

// Every central record, or none with the reason. Each count and offset read from the archive
// is checked against the bytes that are really there before anything is reserved.
std::optional<std::vector<CentralEntry>> ReadDirectory(const Source& source, std::string& why) {
    constexpr size_t EndSize = 22, MaxComment = 0xFFFF;
    const uint64_t size = source.Size();
    if (size < EndSize) {
        why = "it is too short for a zip archive";
        return std::nullopt;
    }
    const size_t tailSize = size_t(std::min<uint64_t>(size, EndSize + MaxComment));
    std::string tail(tailSize, '\0');
    if (!source.Read(size - tailSize, tailSize, tail.data())) {
        why = "it cannot be read";
        return std::nullopt;
    }
    size_t end = std::string::npos;
    for (size_t at = tailSize - EndSize + 1; at-- > 0;)
        if (tail.compare(at, 4, "PK\x05\x06") == 0 && at + EndSize + Get16(tail.data() + at + 20) <= tailSize) {
            end = at;
            break;
        }
    if (end == std::string::npos) {
        why = "it has no end of central directory";
        return std::nullopt;
    }
    const char* e = tail.data() + end;
    if (Get16(e + 4) != 0 || Get16(e + 6) != 0 || Get16(e + 8) != Get16(e + 10)) {
        why = "it spans several disks";
        return std::nullopt;
    }
    uint64_t count = Get16(e + 10), directorySize = Get32(e + 12), directoryStart = Get32(e + 16);
    const uint64_t endAt = size - tailSize + end;
    if (count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryStart == 0xFFFFFFFFu) {
        char locator[20], record[56];
        if (endAt >= sizeof locator && source.Read(endAt - sizeof locator, sizeof locator, locator) &&
            std::string_view(locator, 4) == "PK\x06\x07") {
            if (!source.Read(Get64(locator + 8), sizeof record, record) || std::string_view(record, 4) != "PK\x06\x06") {
                why = "its zip64 end of central directory is missing";
                return std::nullopt;
            }
            count = Get64(record + 32), directorySize = Get64(record + 40), directoryStart = Get64(record + 48);
        }
    }
    if (directoryStart > endAt || directorySize > endAt - directoryStart || directorySize > MaxDirectorySize) {
        why = "its central directory lies outside the file";
        return std::nullopt;
    }
    constexpr size_t RecordSize = 46;
    if (count > directorySize / RecordSize) {
        why = "its central directory cannot hold the " + std::to_string(count) + " entries it declares";
        return std::nullopt;
    }
    std::string directory(size_t(directorySize), '\0');
    if (!source.Read(directoryStart, directory.size(), directory.data())) {
        why = "its central directory cannot be read";
        return std::nullopt;
    }
    std::vector<CentralEntry> entries;
    entries.reserve(size_t(count));
    std::string_view rest = directory;
    for (uint64_t i = 0; i < count; ++i) {
        if (rest.size() < RecordSize || rest.substr(0, 4) != "PK\x01\x02") {
            why = "its central directory is damaged at entry " + std::to_string(i);
            return std::nullopt;
        }
        const char* r = rest.data();
        const size_t nameLength = Get16(r + 28), extraLength = Get16(r + 30), commentLength = Get16(r + 32);
        if (RecordSize + nameLength + extraLength + commentLength > rest.size()) {
            why = "its central directory is damaged at entry " + std::to_string(i);
            return std::nullopt;
        }
        CentralEntry entry;
        entry.flags = Get16(r + 8);
        entry.method = Get16(r + 10);
        entry.modTime = Get16(r + 12);
        entry.crc = Get32(r + 16);
        entry.compressed = Get32(r + 20);
        entry.size = Get32(r + 24);
        entry.localOffset = Get32(r + 42);
        entry.name.assign(r + RecordSize, nameLength);
        if (!ReadZip64Extra(rest.substr(RecordSize + nameLength, extraLength), entry)) {
            why = "the zip64 sizes of entry " + std::to_string(i) + " are missing";
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        rest.remove_prefix(RecordSize + nameLength + extraLength + commentLength);
    }
    return entries;
}

// ---- one entry's data ------------------------------------------------------------------

struct Inflater {
    z_stream z{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&z, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready)
            inflateEnd(&z);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// Where an entry's data starts, from its local header; none when it is not all inside the
// archive.
std::optional<uint64_t> DataStart(const Source& source, const CentralEntry& e, std::string& why) {
    constexpr size_t LocalSize = 30;
    char local[LocalSize];
    if (!source.Read(e.localOffset, LocalSize, local) || std::string_view(local, 4) != "PK\x03\x04") {
        why = "its local header is missing";
        return std::nullopt;
    }
    const uint64_t start = e.localOffset + LocalSize + Get16(local + 26) + Get16(local + 28);
    if (start > source.Size() || e.compressed > source.Size() - start) {
        why = "its data lies outside the file";
        return std::nullopt;
    }
    return start;
}

enum class Reader { Ours, Libzip };

// Whether our reader takes the entry, or libzip, or neither (why says so).
std::optional<Reader> ChooseReader(const CentralEntry& e, std::string& why) {
    if (e.size > MaxEntrySize) {
        why = "its declared size " + std::to_string(e.size) + " is too large";
        return std::nullopt;
    }
    if ((e.flags & FlagEncrypted) && (e.flags & FlagStrongEncryption)) {
        why = "its encryption method (strong encryption) is not supported";
        return std::nullopt;
    }
    if (e.method == MethodStore || e.method == MethodDeflate)
        return Reader::Ours;
    if (e.method == MethodAes || zip_compression_method_supported(e.method, 0))
        return Reader::Libzip;
    why = "its compression method " + std::to_string(e.method) + " is not supported";
    return std::nullopt;
}

// Deciphers, inflates and checks one entry stored or deflated, handing its data to `sink`
// chunk by chunk; the sink returns false (with why) to stop. The data counts only once this
// returns true: the CRC, which also catches the 1 in 256 wrong passwords that pass
// ZipCrypto's header check, is known only at the end. With `want` bytes asked for, it stops
// as soon as it has handed over that many, in small chunks, unchecked.
template <class Sink>
bool StreamEntry(const Source& source, const CentralEntry& e, const std::string& password, Sink&& sink, std::string& why,
                 uint64_t want = UINT64_MAX) {
    const auto start = DataStart(source, e, why);
    if (!start)
        return false;
    uint64_t at = *start, left = e.compressed;
    std::optional<ZipCrypto> cipher;
    if (e.flags & FlagEncrypted) {
        if (password.empty()) {
            why = "it is encrypted and no password was given";
            return false;
        }
        uint8_t header[ZipCrypto::HeaderSize];
        if (left < sizeof header || !source.Read(at, sizeof header, reinterpret_cast<char*>(header))) {
            why = "its encryption header is missing";
            return false;
        }
        cipher.emplace(password);
        cipher->Decrypt(header, sizeof header);
        // The check byte is the CRC's high byte, or the time's when the writer could not know
        // the CRC yet (Info-ZIP's streaming form); libzip accepts either.
        const uint8_t check = header[sizeof header - 1];
        if (check != uint8_t(e.crc >> 24) && check != uint8_t(e.modTime >> 8)) {
            why = "wrong password";
            return false;
        }
        at += sizeof header, left -= sizeof header;
    }
    if (e.method == MethodStore && left != e.size) {
        why = "its stored size " + std::to_string(left) + " is not its declared size " + std::to_string(e.size);
        return false;
    }
    std::unique_ptr<char[]> in(new char[ChunkSize]);
    std::unique_ptr<char[]> out(e.method == MethodDeflate ? new char[ChunkSize] : nullptr);
    Inflater inflater;
    if (e.method == MethodDeflate && !inflater.ready) {
        why = "zlib cannot start";
        return false;
    }
    uLong crc = crc32(0, nullptr, 0);
    uint64_t produced = 0;
    auto emit = [&](const char* data, size_t n) {
        produced += n;
        if (produced > e.size) {
            why = "it holds more data than its declared size";
            return false;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), uInt(n));
        return sink(data, n, why);
    };
    bool ended = e.method == MethodStore;
    const size_t chunk = want == UINT64_MAX ? ChunkSize : PrefixChunkSize;
    while (left > 0 && !(e.method == MethodDeflate && ended)) {
        if (produced >= want)
            return true;
        const size_t n = size_t(std::min<uint64_t>(left, chunk));
        if (!source.Read(at, n, in.get())) {
            why = "its data cannot be read";
            return false;
        }
        at += n, left -= n;
        if (cipher)
            cipher->Decrypt(reinterpret_cast<uint8_t*>(in.get()), n);
        if (e.method == MethodStore) {
            if (!emit(in.get(), n))
                return false;
            continue;
        }
        z_stream& z = inflater.z;
        z.next_in = reinterpret_cast<Bytef*>(in.get());
        z.avail_in = uInt(n);
        while (!ended && z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef*>(out.get());
            z.avail_out = uInt(ChunkSize);
            const int status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                why = "its compressed data is damaged";
                return false;
            }
            const size_t got = ChunkSize - z.avail_out;
            if (got > 0 && !emit(out.get(), got))
                return false;
            ended = status == Z_STREAM_END;
            if (status == Z_BUF_ERROR && got == 0)
                break;
        }
    }
    if (produced >= want)
        return true;
    if (!ended) {
        why = "its compressed data ends early";
        return false;
    }
    if (produced != e.size) {
        why = "it holds less data than its declared size";
        return false;
    }
    if (uint32_t(crc) != e.crc) {
        why = "its data does not match its CRC (damaged, or a wrong password)";
        return false;
    }
    return true;
}

// Names are checked as text rather than by resolving paths, so the answer does not depend
// on what already exists below the output directory.
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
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

} // namespace

// ---- Archive -----------------------------------------------------------------------------

struct Archive::Impl {
    std::unique_ptr<Source> source;
    std::string label;
    std::vector<CentralEntry> entries;
    // Opened on first need; libzip's handles are not safe from several threads at once.
    mutable std::mutex libzipLock;
    mutable ArchivePtr libzip;
    mutable bool libzipTried = false;
    mutable std::string libzipError;

    // Reads entry `index` through whichever reader takes it; opening failures and refusals
    // come back as false with why, before anything reaches the sink.
    template <class Sink>
    bool Stream(size_t index, const std::string& password, Sink&& sink, std::string& why,
                uint64_t want = UINT64_MAX) const {
        const CentralEntry& e = entries[index];
        const auto reader = ChooseReader(e, why);
        if (!reader)
            return false;
        if (*reader == Reader::Ours)
            return StreamEntry(*source, e, password, sink, why, want);
        std::lock_guard lock(libzipLock);
        if (!libzipTried) {
            libzipTried = true;
            libzip = source->OpenWithLibzip(libzipError);
        }
        if (!libzip) {
            why = "libzip cannot open the archive: " + libzipError;
            return false;
        }
        LibzipEntry entry;
        if (!entry.Open(libzip.get(), index, password, why))
            return false;
        uint64_t produced = 0;
        bool enough = false;
        const bool whole = entry.ReadAll([&](const char* data, size_t size, std::string& error) {
            if (!sink(data, size, error))
                return false;
            produced += size;
            enough = produced >= want;
            return !enough;
        }, why);
        return whole || enough;
    }
};

Archive::Archive(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
Archive::~Archive() = default;

std::unique_ptr<Archive> Archive::Open(const std::string& path) {
    auto file = std::make_unique<FileSource>(path);
    if (!file->Error().empty()) {
        Log::Warning("Zip", "cannot open " + path + ": " + file->Error());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(file);
    impl->label = path;
    std::string why;
    auto entries = ReadDirectory(*impl->source, why);
    if (!entries) {
        Log::Warning("Zip", "cannot open " + path + ": " + why);
        return nullptr;
    }
    impl->entries = std::move(*entries);
    return std::unique_ptr<Archive>(new Archive(std::move(impl)));
}

std::unique_ptr<Archive> Archive::FromBytes(std::string bytes, std::string label) {
    auto impl = std::make_unique<Impl>();
    impl->source = std::make_unique<MemorySource>(std::move(bytes));
    impl->label = std::move(label);
    std::string why;
    auto entries = ReadDirectory(*impl->source, why);
    if (!entries) {
        Log::Warning("Zip", "cannot open " + impl->label + ": " + why);
        return nullptr;
    }
    impl->entries = std::move(*entries);
    return std::unique_ptr<Archive>(new Archive(std::move(impl)));
}

size_t Archive::Count() const { return impl->entries.size(); }

const std::string& Archive::Name(size_t index) const { return impl->entries.at(index).name; }

uint64_t Archive::DeclaredSize(size_t index) const { return impl->entries.at(index).size; }

uint64_t Archive::CompressedSize(size_t index) const { return impl->entries.at(index).compressed; }

bool Archive::Encrypted(size_t index) const {
    const CentralEntry& e = impl->entries.at(index);
    return (e.flags & FlagEncrypted) != 0 || e.method == MethodAes;
}

std::optional<size_t> Archive::Find(std::string_view name) const {
    for (size_t i = 0; i < impl->entries.size(); ++i)
        if (impl->entries[i].name == name)
            return i;
    return std::nullopt;
}

uint64_t Archive::DeclaredTotal() const {
    uint64_t total = 0;
    for (const CentralEntry& e : impl->entries)
        total = e.size > UINT64_MAX - total ? UINT64_MAX : total + e.size;
    return total;
}

std::optional<std::string> Archive::Read(size_t index, const std::string& password) const {
    return ReadUpTo(index, password, UINT64_MAX);
}

std::optional<std::string> Archive::ReadPrefix(size_t index, const std::string& password, size_t bytes) const {
    auto data = ReadUpTo(index, password, bytes);
    if (data && data->size() > bytes)
        data->resize(bytes);
    return data;
}

std::optional<std::string> Archive::ReadUpTo(size_t index, const std::string& password, uint64_t want) const {
    std::string data, why;
    bool ok = index < impl->entries.size();
    if (ok) {
        // Reserved only once the entry is known to be readable at all (its size was checked).
        bool reserved = false;
        ok = impl->Stream(index, password, [&](const char* bytes, size_t size, std::string&) {
            if (!std::exchange(reserved, true))
                data.reserve(size_t(std::min<uint64_t>(impl->entries[index].size, want)));
            data.append(bytes, size);
            return true;
        }, why, want);
    }
    if (!ok) {
        Log::Warning("Zip", impl->label + ": cannot read entry \"" +
                                (index < impl->entries.size() ? impl->entries[index].name : std::to_string(index)) +
                                "\": " + why);
        return std::nullopt;
    }
    return data;
}

// ---- whole archives ------------------------------------------------------------------------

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
    auto archive = Archive::Open(zipPath);
    if (!archive)
        return result;
    result.opened = true;
    const size_t count = archive->Count();
    if (const uint64_t total = archive->DeclaredTotal(); total > maxTotalSize) {
        Log::Warning("Zip", zipPath + ": refused, its entries declare " + std::to_string(total) +
                                " bytes, more than the limit of " + std::to_string(maxTotalSize));
        result.tooLarge = true;
        result.skipped = int(std::min<size_t>(count, INT32_MAX));
        return result;
    }
    fs::path root(outputDir);
    std::error_code ec;
    fs::create_directories(root, ec);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = archive->Name(i);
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
            // The part file is made only once data arrives, so an entry with a wrong password
            // leaves no trace; an empty entry makes it at the end.
            std::unique_ptr<PartFile> part;
            auto open = [&](std::string& error) {
                if (part)
                    return true;
                fs::create_directories(target.parent_path(), ec);
                part = std::make_unique<PartFile>(target);
                if (!part->IsOpen())
                    error = std::string("cannot create the file: ") + std::strerror(errno);
                return part->IsOpen();
            };
            ok = archive->impl->Stream(i, password, [&](const char* data, size_t size, std::string& error) {
                if (!open(error))
                    return false;
                if (part->Write(data, size))
                    return true;
                error = std::string("cannot write the file: ") + std::strerror(errno);
                return false;
            }, why) && open(why);
            if (ok && !part->Commit()) {
                why = std::string("cannot write the file: ") + std::strerror(errno);
                ok = false;
            }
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
    auto archive = Archive::Open(zipPath);
    if (!archive)
        return std::nullopt;
    const auto index = archive->Find(entryName);
    if (!index)
        return std::nullopt;
    return archive->Read(*index, password);
}

std::vector<std::string> EntryNames(const std::string& zipPath) {
    std::vector<std::string> names;
    auto archive = Archive::Open(zipPath);
    if (!archive)
        return names;
    names.reserve(archive->Count());
    for (size_t i = 0; i < archive->Count(); ++i)
        names.push_back(archive->Name(i));
    return names;
}

} // namespace Engine::Zip
