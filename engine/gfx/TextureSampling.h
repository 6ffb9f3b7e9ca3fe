#pragma once

// Internal to engine/gfx: how normalised coordinates become texel indices and weights, shared
// by Texture::Sample and the CPU renderer's Blit so both sample exactly alike. The rules are
// those of a GPU: texel i of n covers [i / n, (i + 1) / n) and has its centre at (i + 0.5) / n.

#include "engine/gfx/Texture.h"

#include <cmath>

namespace Engine::Sampling {

// Byte offset of each colour channel inside a 4-byte pixel of the given format.
struct ChannelOffsets {
    int r, g, b, a;
};
constexpr ChannelOffsets OffsetsOf(TextureFormat format) {
    return format == TextureFormat::ARGB32 ? ChannelOffsets{1, 2, 3, 0} : ChannelOffsets{0, 1, 2, 3};
}

// floor(x) as an int, safe for NaN and out-of-range values (clamped far outside any texture).
inline int FloorToInt(float x) {
    if (!(x == x))
        return 0;
    const float f = std::floor(x);
    if (f < -1073741824.0f)
        return -1073741824;
    if (f > 1073741824.0f)
        return 1073741824;
    return static_cast<int>(f);
}

inline int WrapIndex(int i, int n, WrapMode wrap) {
    if (wrap == WrapMode::Repeat) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Point filtering: the texel containing the coordinate.
inline int PointIndex(float u, int n, WrapMode wrap) { return WrapIndex(FloorToInt(u * float(n)), n, wrap); }

// Bilinear filtering: the two nearest texel centres along one axis and the weight of the second.
struct Taps {
    int i0, i1;
    float f; // weight of i1; i0 takes 1 - f
};
inline Taps BilinearTaps(float u, int n, WrapMode wrap) {
    float x = u * float(n) - 0.5f;
    if (!(x == x))
        x = 0;
    const int i = FloorToInt(x);
    float f = x - float(i);
    if (!(f >= 0.0f && f <= 1.0f)) // only for coordinates clamped by FloorToInt
        f = 0.0f;
    return {WrapIndex(i, n, wrap), WrapIndex(i + 1, n, wrap), f};
}

// The bilinear blend of one channel in 0..255 units, evaluated in the same order everywhere.
inline float Blend(float c00, float c10, float c01, float c11, float fx, float fy) {
    const float bottom = c00 + (c10 - c00) * fx;
    const float top = c01 + (c11 - c01) * fx;
    return bottom + (top - bottom) * fy;
}

// A 0..255 channel value rounded to a byte as a UNORM8 render target stores it.
inline uint8_t ToByte(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

} // namespace Engine::Sampling
