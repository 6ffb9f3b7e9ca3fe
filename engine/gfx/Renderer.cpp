#include "engine/gfx/Renderer.h"

#include "engine/gfx/TextureSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <type_traits>
#include <vector>

namespace Engine {

namespace {

std::unique_ptr<Renderer>& CurrentSlot() {
    static std::unique_ptr<Renderer> current = std::make_unique<NullRenderer>();
    return current;
}

// Byte k of a target pixel comes from byte P::src[k] of the source pixel.
struct SameOrder {
    [[maybe_unused]] static constexpr int src[4] = {0, 1, 2, 3}; // copied whole, never read
};
struct ArgbToRgba {
    static constexpr int src[4] = {1, 2, 3, 0};
};
struct RgbaToArgb {
    static constexpr int src[4] = {3, 0, 1, 2};
};

struct Plane {
    const uint8_t* pixels;
    int width, height;
};
struct TargetPlane {
    uint8_t* pixels;
    int width, height;
};

// The texel centre of target pixel i of n, in the target's normalised coordinates.
float Centre(int i, int n) { return (float(i) + 0.5f) / float(n); }

template <class P>
void BlitPoint(Plane src, TargetPlane dst, WrapMode wrap) {
    std::vector<uint32_t> columnOffset(size_t(dst.width));
    for (int x = 0; x < dst.width; ++x)
        columnOffset[size_t(x)] = uint32_t(Sampling::PointIndex(Centre(x, dst.width), src.width, wrap)) * 4u;
    const size_t srcStride = size_t(src.width) * 4;
    for (int y = 0; y < dst.height; ++y) {
        const uint8_t* row = src.pixels + size_t(Sampling::PointIndex(Centre(y, dst.height), src.height, wrap)) * srcStride;
        uint8_t* out = dst.pixels + size_t(y) * size_t(dst.width) * 4;
        for (int x = 0; x < dst.width; ++x, out += 4) {
            const uint8_t* p = row + columnOffset[size_t(x)];
            if constexpr (std::is_same_v<P, SameOrder>) {
                std::memcpy(out, p, 4);
            } else {
                out[0] = p[P::src[0]];
                out[1] = p[P::src[1]];
                out[2] = p[P::src[2]];
                out[3] = p[P::src[3]];
            }
        }
    }
}

// One bilinear target pixel from four source pixels, channel by channel exactly as
// Sampling::Blend computes it (the same float operations in the same order, so the bytes
// equal rounding Texture::Sample's result), then rounded as a UNORM8 target stores it: the
// blend lies in [0, 255] up to rounding error, so truncating v + 0.5 needs no clamp.
#if defined(__SSE2__)
inline __m128 LoadPixel(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
    return _mm_cvtepi32_ps(wide);
}

template <class P>
inline void BlendPixel(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, __m128 fx,
                       __m128 fy, uint8_t* out) {
    const __m128 c00 = LoadPixel(p00), c10 = LoadPixel(p10), c01 = LoadPixel(p01), c11 = LoadPixel(p11);
    const __m128 bottom = _mm_add_ps(c00, _mm_mul_ps(_mm_sub_ps(c10, c00), fx));
    const __m128 top = _mm_add_ps(c01, _mm_mul_ps(_mm_sub_ps(c11, c01), fx));
    const __m128 v = _mm_add_ps(_mm_add_ps(bottom, _mm_mul_ps(_mm_sub_ps(top, bottom), fy)), _mm_set1_ps(0.5f));
    __m128i bytes = _mm_cvttps_epi32(v);
    if constexpr (!std::is_same_v<P, SameOrder>) { // lane k takes source channel P::src[k]
        // A named constant: unoptimised builds need the shuffle mask as a constant expression.
        constexpr int mask = P::src[0] | (P::src[1] << 2) | (P::src[2] << 4) | (P::src[3] << 6);
        bytes = _mm_shuffle_epi32(bytes, mask);
    }
    bytes = _mm_packs_epi32(bytes, bytes);
    bytes = _mm_packus_epi16(bytes, bytes);
    const int32_t packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &packed, 4);
}
using Weight = __m128;
inline Weight MakeWeight(float f) { return _mm_set1_ps(f); }
#else
template <class P>
inline void BlendPixel(const uint8_t* p00, const uint8_t* p10, const uint8_t* p01, const uint8_t* p11, float fx,
                       float fy, uint8_t* out) {
    for (int k = 0; k < 4; ++k) {
        const int s = P::src[k];
        out[k] = static_cast<uint8_t>(Sampling::Blend(p00[s], p10[s], p01[s], p11[s], fx, fy) + 0.5f);
    }
}
using Weight = float;
inline Weight MakeWeight(float f) { return f; }
#endif

template <class P>
void BlitBilinear(Plane src, TargetPlane dst, WrapMode wrap) {
    struct Column {
        Weight f;
        uint32_t o0, o1; // byte offsets of the two source texels inside a row
    };
    std::vector<Column> columns(size_t(dst.width));
    for (int x = 0; x < dst.width; ++x) {
        const auto t = Sampling::BilinearTaps(Centre(x, dst.width), src.width, wrap);
        columns[size_t(x)] = {MakeWeight(t.f), uint32_t(t.i0) * 4u, uint32_t(t.i1) * 4u};
    }
    const size_t srcStride = size_t(src.width) * 4;
    for (int y = 0; y < dst.height; ++y) {
        const auto ty = Sampling::BilinearTaps(Centre(y, dst.height), src.height, wrap);
        const uint8_t* row0 = src.pixels + size_t(ty.i0) * srcStride;
        const uint8_t* row1 = src.pixels + size_t(ty.i1) * srcStride;
        const Weight fy = MakeWeight(ty.f);
        uint8_t* out = dst.pixels + size_t(y) * size_t(dst.width) * 4;
        for (const Column& c : columns) {
            BlendPixel<P>(row0 + c.o0, row0 + c.o1, row1 + c.o0, row1 + c.o1, c.f, fy, out);
            out += 4;
        }
    }
}

template <class P>
void BlitWith(Plane src, TargetPlane dst, FilterMode filter, WrapMode wrap) {
    if (filter == FilterMode::Point)
        BlitPoint<P>(src, dst, wrap);
    else
        BlitBilinear<P>(src, dst, wrap);
}

} // namespace

Renderer& Renderer::Current() { return *CurrentSlot(); }

void Renderer::Install(std::unique_ptr<Renderer> renderer) {
    CurrentSlot() = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
}

void NullRenderer::Blit(const Texture& source, Texture& target) {
    if (source.Width() <= 0 || source.Height() <= 0 || target.Width() <= 0 || target.Height() <= 0)
        return;
    std::vector<uint8_t> copy; // a texture drawn onto itself samples its own earlier pixels
    const uint8_t* srcPixels = source.RawData().data();
    if (&source == &target) {
        copy.assign(source.RawData().begin(), source.RawData().end());
        srcPixels = copy.data();
    }
    const Plane src{srcPixels, source.Width(), source.Height()};
    const TargetPlane dst{target.RawData().data(), target.Width(), target.Height()};
    const TextureFormat from = source.Format(), to = target.Format();
    if (from == TextureFormat::Alpha8 || to == TextureFormat::Alpha8) {
        // Rare (masks are written, not blitted): texel by texel, sampled as Sample does.
        auto unorm = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        std::shared_ptr<Texture> before;
        const Texture* from8 = &source;
        if (&source == &target) {
            before = Texture::Create(source.Width(), source.Height(), from, false, source.IsLinear());
            before->LoadRawData(source.RawData());
            before->filter = source.filter, before->wrap = source.wrap;
            from8 = before.get();
        }
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                const Color c = from8->Sample(Centre(x, dst.width), Centre(y, dst.height));
                target.SetPixel32(x, y, {unorm(c.r), unorm(c.g), unorm(c.b), unorm(c.a)});
            }
        target.Apply();
        return;
    }
    if (from == to)
        BlitWith<SameOrder>(src, dst, source.filter, source.wrap);
    else if (from == TextureFormat::ARGB32)
        BlitWith<ArgbToRgba>(src, dst, source.filter, source.wrap);
    else
        BlitWith<RgbaToArgb>(src, dst, source.filter, source.wrap);
    target.Apply();
}

} // namespace Engine
