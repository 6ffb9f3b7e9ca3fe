#include "engine/net/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

namespace Engine::Gzip {

namespace {

// What the caller's limit is cut to, so that the limit plus one and the size hint never
// overflow; the caller's limit is what keeps hostile input from taking the memory.
constexpr size_t MaxOutputCeiling = size_t(1) << 40;
// deflate cannot do better than about 1032:1, so a larger size claim in a trailer is a lie.
constexpr size_t MaxRatio = 1032;
constexpr size_t MinChunk = 64 * 1024;
// 16 + window bits selects the gzip wrapper in zlib.
constexpr int GzipWindowBits = 16 + MAX_WBITS;

struct InflateStream {
    z_stream zs{};
    bool ready = false;
    InflateStream() { ready = inflateInit2(&zs, GzipWindowBits) == Z_OK; }
    ~InflateStream() {
        if (ready)
            inflateEnd(&zs);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
};

struct DeflateStream {
    z_stream zs{};
    int status;
    explicit DeflateStream(int level) { status = deflateInit2(&zs, level, Z_DEFLATED, GzipWindowBits, 8, Z_DEFAULT_STRATEGY); }
    ~DeflateStream() {
        if (status == Z_OK)
            deflateEnd(&zs);
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
};

uInt ChunkOf(size_t n) { return static_cast<uInt>(std::min<size_t>(n, UINT_MAX)); }

// The last member's ISIZE trailer field (size mod 2^32), trusted only as far as deflate
// could have produced it, to size the output once for the common single-member case.
size_t OutputHint(std::string_view bytes, size_t maxOutput) {
    if (bytes.size() < 18)
        return std::min(MinChunk, maxOutput);
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
    const size_t claimed = uint32_t(tail[0]) | uint32_t(tail[1]) << 8 | uint32_t(tail[2]) << 16 | uint32_t(tail[3]) << 24;
    const size_t most = std::min(maxOutput, bytes.size() > MaxOutputCeiling / MaxRatio ? maxOutput : bytes.size() * MaxRatio);
    return std::clamp(claimed, std::min(MinChunk, most), most);
}

} // namespace

bool LooksCompressed(std::string_view bytes) {
    return bytes.size() > 2 && static_cast<unsigned char>(bytes[0]) == 0x1F && static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::optional<std::string> Decompress(std::string_view bytes, size_t maxOutput) {
    if (bytes.empty())
        return std::nullopt;
    const size_t limit = std::min(maxOutput, MaxOutputCeiling);
    InflateStream stream;
    if (!stream.ready)
        return std::nullopt;
    z_stream& zs = stream.zs;

    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    size_t inLeft = bytes.size();
    // One byte past the limit, so output that would exceed it is seen rather than cut off.
    std::string out(OutputHint(bytes, limit) + 1, '\0');
    size_t produced = 0;

    for (;;) {
        if (zs.avail_in == 0 && inLeft > 0) {
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = ChunkOf(inLeft);
            in += zs.avail_in;
            inLeft -= zs.avail_in;
        }
        if (produced == out.size()) {
            if (out.size() > limit)
                return std::nullopt;
            out.resize(std::min(std::max<size_t>(out.size() * 2, 1), limit + 1));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = ChunkOf(out.size() - produced);
        const uInt offered = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += offered - zs.avail_out;
        if (produced > limit)
            return std::nullopt;

        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0 && inLeft == 0) {
                out.resize(produced);
                return out;
            }
            // Another member follows; anything that is not one fails the whole stream.
            if (inflateReset(&zs) != Z_OK)
                return std::nullopt;
        } else if (rc == Z_BUF_ERROR) {
            // No progress with output space left means the input ended inside a member.
            if (zs.avail_out > 0 && zs.avail_in == 0 && inLeft == 0)
                return std::nullopt;
        } else if (rc != Z_OK) {
            return std::nullopt;
        }
    }
}

std::string Compress(std::string_view bytes, int level) {
    DeflateStream stream(level == Z_DEFAULT_COMPRESSION ? level : std::clamp(level, 0, 9));
    if (stream.status != Z_OK)
        throw std::bad_alloc();
    z_stream& zs = stream.zs;

    std::string out(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(bytes.size(), ULONG_MAX))), '\0');
    size_t produced = 0;
    const auto* in = reinterpret_cast<const Bytef*>(bytes.data());
    size_t inLeft = bytes.size();

    for (;;) {
        if (zs.avail_in == 0 && inLeft > 0) {
            zs.next_in = const_cast<Bytef*>(in);
            zs.avail_in = ChunkOf(inLeft);
            in += zs.avail_in;
            inLeft -= zs.avail_in;
        }
        if (produced == out.size())
            out.resize(std::max(out.size() * 2, MinChunk));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = ChunkOf(out.size() - produced);
        const uInt offered = zs.avail_out;
        const int rc = deflate(&zs, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += offered - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw std::bad_alloc();
    }
    out.resize(produced);
    return out;
}

} // namespace Engine::Gzip
