/*
 * Builds the archive in memory in two passes over the entries. The first compresses, optionally
 * encrypts and appends each entry behind its local header, noting checksum, sizes and offset; the
 * second writes the central directory from those notes, and a closing record points to it. Both
 * kinds of header take their common fields from one writer, so these cannot disagree.
 */
#include "tools/studio/detail/ReproducibleZip.h"

#include "engine/assets/ZipCrypto.h"
#include "tools/studio/Random.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace Brimora::Studio::detail {

namespace {

// 2024-01-01 00:00 in MS-DOS form.
constexpr uint16_t DosDate = (2024 - 1980) << 9 | 1 << 5 | 1;
constexpr uint16_t DosTime = 0;

// Low byte first, with bits above the sixteenth dropped. Put32 builds on this, so 0x04034B50 comes
// out as 50 4B 03 04.
void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::optional<std::string> Deflate(const std::string& data) {
    z_stream z{};
    // Negative window bits give a raw stream without zlib's own header and trailer, which is the
    // form zip's method 8 holds.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // Room for the worst case, so that a single Z_FINISH call can reach the end of the stream.
    std::string out(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}

struct Written {
    uint32_t crc = 0, compressed = 0, size = 0, offset = 0;
    uint16_t method = 0, flags = 0;
};

// The fields local and central headers share, from the flags to the name's length.
void PutShared(std::string& out, const Written& w, size_t nameLength) {
    Put16(out, w.flags);
    Put16(out, w.method);
    Put16(out, DosTime);
    Put16(out, DosDate);
    Put32(out, w.crc);
    Put32(out, w.compressed);
    Put32(out, w.size);
    Put16(out, uint32_t(nameLength));
}

} // namespace

std::optional<std::string> ReproducibleZip(const std::vector<ZipEntry>& entries, const std::string& password) {
    // Sizes and offsets are 32-bit fields. The margin leaves room for the 22-byte end record,
    // which is added after the last check.
    constexpr size_t Limit = std::numeric_limits<uint32_t>::max() - 64;
    std::string out;
    std::vector<Written> written;
    for (const ZipEntry& e : entries) {
        if (e.data.size() > Limit || out.size() > Limit)
            return std::nullopt;
        Written w;
        // Where the local header begins. A first entry with a 5-byte name and 10 stored bytes
        // takes 30 + 5 + 10, so the second starts at 45.
        w.offset = uint32_t(out.size());
        w.size = uint32_t(e.data.size());
        const bool directory = !e.name.empty() && e.name.back() == '/';
        std::string body;
        if (!directory) {
            // Taken over the plain data, before compression and encryption.
            w.crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), uInt(e.data.size())));
            // PNG and JPEG data are compressed already; deflating them again only costs time.
            const bool packed = e.data.starts_with("\x89PNG") || e.data.starts_with("\xFF\xD8");
            auto deflated = packed ? std::nullopt : Deflate(e.data);
            // A failed Deflate is no error here: the entry is stored instead. Empty data is stored
            // too, as its deflated form is not smaller.
            if (deflated && deflated->size() < e.data.size()) {
                body = std::move(*deflated);
                w.method = 8;
            } else {
                body = e.data;
            }
            if (!password.empty()) {
                w.flags = 1;
                // The cipher's state runs on from the header into the body, so their order matters
                // and each entry starts a new one. The twelve header bytes count as compressed
                // size only: a body of 100 is recorded as 112.
                Engine::Zip::ZipCrypto cipher(password);
                // The check byte APPNOTE asks for last; the rest only has to differ between
                // entries, and here differs with the entry's name and content.
                Random header(Random::SeedOf(e.name) ^ (uint64_t(w.crc) << 32 | w.size));
                std::string encrypted;
                encrypted.reserve(body.size() + 12);
                for (int i = 0; i < 11; ++i)
                    encrypted.push_back(char(cipher.Encrypt(uint8_t(header.Next() >> 56))));
                encrypted.push_back(char(cipher.Encrypt(uint8_t(w.crc >> 24))));
                for (char c : body)
                    encrypted.push_back(char(cipher.Encrypt(uint8_t(c))));
                body = std::move(encrypted);
            }
        }
        if (body.size() > Limit)
            return std::nullopt;
        w.compressed = uint32_t(body.size());
        Put32(out, 0x04034B50);
        Put16(out, 20);
        PutShared(out, w, e.name.size());
        Put16(out, 0);
        out += e.name;
        out += body;
        written.push_back(w);
    }
    const uint32_t directoryStart = uint32_t(out.size());
    // written[i] belongs to entries[i], since the first pass either records an entry or gives up
    // altogether.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& e = entries[i];
        const Written& w = written[i];
        const bool directory = !e.name.empty() && e.name.back() == '/';
        Put32(out, 0x02014B50);
        Put16(out, 3 << 8 | 20); // made on Unix, so the mode below counts
        Put16(out, 20);
        PutShared(out, w, e.name.size());
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, 0);
        // The upper half is the Unix mode, the 0x10 the DOS directory bit.
        Put32(out, directory ? (040755u << 16 | 0x10) : 0100644u << 16);
        Put32(out, w.offset);
        out += e.name;
    }
    // Late enough to cover the directory as well; out only grows, so passing here also vouches for
    // the narrowing of directoryStart.
    if (out.size() > Limit || entries.size() > 0xFFFF)
        return std::nullopt;
    const uint32_t directorySize = uint32_t(out.size()) - directoryStart;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, uint32_t(entries.size()));
    Put16(out, uint32_t(entries.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);
    return out;
}

} // namespace Brimora::Studio::detail
