#pragma once

// A,R,G,B pixels read as 32-bit words, so a colour compare or an alpha write is one masked
// word operation, four pixels at a time where a span is long. The masks follow the byte order
// in memory, whatever the machine's. The four-pixel steps use the vector extension of GCC and
// Clang, which maps to SSE2 and NEON alike: with scalar loops an alpha-only fill of a large
// zone took three times as long.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Brimora::GamePlay::detail {

inline constexpr uint32_t AlphaMask = std::endian::native == std::endian::little ? 0x000000FFu : 0xFF000000u;
inline constexpr uint32_t ColourMask = ~AlphaMask;

// The word whose alpha byte is a and whose colour bytes are 0.
constexpr uint32_t AlphaWord(uint8_t a) {
    return std::endian::native == std::endian::little ? uint32_t(a) : uint32_t(a) << 24;
}

inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

using Words4 = uint32_t __attribute__((vector_size(16)));
using Bytes4 = uint8_t __attribute__((vector_size(4)));

inline Words4 Load4(const uint8_t* p) {
    Words4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(uint8_t* p, Words4 v) { std::memcpy(p, &v, sizeof v); }

inline bool IsZero(Words4 v) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    const Halves h = Halves(v);
    return (h[0] | h[1]) == 0;
}

// Whether all n pixels from p carry alpha a. A span of four or more ends with a step that
// overlaps the one before, which is cheaper than a scalar tail on spans of a few dozen.
inline bool AllAlpha(const uint8_t* p, int n, uint8_t a) {
    const uint32_t want = AlphaWord(a);
    if (n < 4) {
        uint32_t off = 0;
        for (int i = 0; i < n; ++i)
            off |= (LoadWord(p + i * 4) ^ want) & AlphaMask;
        return off == 0;
    }
    Words4 off = (Load4(p + (n - 4) * 4) ^ want) & AlphaMask;
    for (int i = 0; i + 4 <= n; i += 4)
        off |= (Load4(p + i * 4) ^ want) & AlphaMask;
    return IsZero(off);
}

inline void SetAlpha(uint8_t* p, size_t n, uint8_t a) {
    const uint32_t put = AlphaWord(a);
    if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            StoreWord(p + i * 4, (LoadWord(p + i * 4) & ColourMask) | put);
        return;
    }
    uint8_t* last = p + (n - 4) * 4;
    const Words4 tail = (Load4(last) & ColourMask) | put;
    for (size_t i = 0; i + 4 <= n; i += 4)
        Store4(p + i * 4, (Load4(p + i * 4) & ColourMask) | put);
    Store4(last, tail);
}

// marks[i] = alpha of pixel i differs from closed ? open : closedMark, for n pixels from p.
inline void MarkAlphaNot(uint8_t* marks, const uint8_t* p, int n, uint8_t closed, uint8_t open, uint8_t closedMark) {
    const uint32_t shut = AlphaWord(closed);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const Words4 isOpen = Words4((Load4(p + i * 4) & AlphaMask) != shut);
        const Words4 m = (isOpen & open) | (~isOpen & closedMark);
        const Bytes4 b = __builtin_convertvector(m, Bytes4);
        std::memcpy(marks + i, &b, sizeof b);
    }
    for (; i < n; ++i)
        marks[i] = p[i * 4] != closed ? open : closedMark;
}

// Alpha a on each of n pixels from p whose mark equals taken.
inline void SetAlphaWhere(uint8_t* p, const uint8_t* marks, int n, uint8_t taken, uint8_t a) {
    const uint32_t put = AlphaWord(a);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        Bytes4 b;
        std::memcpy(&b, marks + i, sizeof b);
        const Words4 hit = Words4(__builtin_convertvector(b, Words4) == taken);
        const Words4 v = Load4(p + i * 4);
        Store4(p + i * 4, (v & ~(hit & AlphaMask)) | (hit & put));
    }
    for (; i < n; ++i)
        if (marks[i] == taken)
            StoreWord(p + i * 4, (LoadWord(p + i * 4) & ColourMask) | put);
}

} // namespace Brimora::GamePlay::detail
