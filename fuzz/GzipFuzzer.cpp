// The gzip decoder under a limit given by the input, and compression round trips.

#include "FuzzSupport.h"

#include "engine/net/Gzip.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes are the high and low half of the limit, in units of 64: 00 01 allows 64
    // bytes, FF FF allows 4194240.
    const size_t limit = (size_t(data[0]) << 8 | data[1]) * 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    if (auto inflated = Engine::Gzip::Decompress(bytes, limit))
        Fuzz::Check(inflated->size() <= limit, "inflated within the limit");
    const std::string packed = Engine::Gzip::Compress(bytes);
    Fuzz::Check(Engine::Gzip::LooksCompressed(packed), "compressed bytes look compressed");
    // The exact size must be enough, as the limit is inclusive.
    auto back = Engine::Gzip::Decompress(packed, bytes.size());
    Fuzz::Check(back && *back == bytes, "round trip");
    // Skipped for empty input, where size() - 1 would wrap round to a huge limit.
    if (!bytes.empty())
        Fuzz::Check(!Engine::Gzip::Decompress(packed, bytes.size() - 1), "one byte under the size is refused");
    return 0;
}
