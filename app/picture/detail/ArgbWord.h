#pragma once

// A,R,G,B pixels read as 32-bit words, so a colour compare is one masked word operation,
// four pixels at a time where a span is long. The masks follow the byte order in memory,
// whatever the machine's. The four-pixel steps use the vector extension of GCC and Clang,
// which maps to SSE2 and NEON alike.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Brimora::GamePlay::detail {

inline constexpr uint32_t AlphaMask = std::endian::native == std::endian::little ? 0x000000FFu : 0xFF000000u;
inline constexpr uint32_t ColourMask = ~AlphaMask;

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

using Words4 = uint32_t __attribute__((vector_size(16)));

inline Words4 Load4(const uint8_t* p) {
    Words4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool IsZero(Words4 v) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    const Halves h = Halves(v);
    return (h[0] | h[1]) == 0;
}

} // namespace Brimora::GamePlay::detail
