/*
 * Holds pixels on the CPU and turns them into colours, filtered samples, smaller copies and PNG
 * bytes. The factories point one span either at the texture's own vector or at a caller's bytes,
 * and the other methods read and write through that span. Writing pixels changes memory alone;
 * ApplyRect, which Apply and ApplyRows lead to, then records the changed box for the upload and
 * bumps the version that the cached smaller copy is checked against. A texture that dies with a
 * GPU handle leaves it in a shared list for later collection.
 */
#include "engine/gfx/Texture.h"

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextureSampling.h"
#include "engine/gfx/detail/DeadTextures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

namespace Engine {

namespace {

// Guards deadTextures, since the last holder of a texture may let go of it on any thread.
std::mutex deadMutex;
std::vector<detail::DeadTexture> deadTextures;

} // namespace

void detail::LeaveDeadTexture(DeadTexture dead) {
    std::lock_guard lock(deadMutex);
    deadTextures.push_back(dead);
}

std::vector<detail::DeadTexture> detail::TakeDeadTextures() {
    std::lock_guard lock(deadMutex);
    // The swap empties the list under the lock, so each dead texture is handed out once.
    return std::exchange(deadTextures, {});
}

uint64_t GfxId::Next() {
    static std::atomic<uint64_t> last{0};
    // The atomic increment gives two threads different numbers; the first is 1.
    return ++last;
}

Texture::~Texture() {
    // The entry keeps this as an address only: by the time it is taken the object is gone, so it
    // must not be dereferenced.
    if (gpuHandle != 0)
        detail::LeaveDeadTexture({gpuHandle, this});
}

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, bool mipChain, bool linear) {
    return Create(width, height, format, mipChain, linear, {});
}

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, bool mipChain, bool linear,
                                         std::vector<uint8_t>&& storage) {
    if (width <= 0 || height <= 0)
        return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width = width;
    t->height = height;
    t->format = format;
    t->mipChain = mipChain;
    t->linear = linear;
    t->owned = std::move(storage);
    // Zeroes every byte and reuses the moved-in capacity when it suffices: 4 x 2 in RGBA32 needs
    // 32 bytes, so a 64-byte buffer is not reallocated. The span is set afterwards because assign
    // may move the storage.
    t->owned.assign(size_t(width) * size_t(height) * size_t(BytesPerPixel(format)), 0);
    t->pixels = t->owned;
    return t;
}

std::shared_ptr<Texture> Texture::FromArgb(int width, int height, std::vector<uint8_t>&& argb) {
    // Checked before the move, so a refused vector keeps its bytes. The product is taken in
    // size_t, as large sides would overflow int.
    if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height) * 4)
        return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width = width;
    t->height = height;
    t->format = TextureFormat::ARGB32;
    t->owned = std::move(argb);
    t->pixels = t->owned;
    return t;
}

std::shared_ptr<Texture> Texture::Borrowing(int width, int height, TextureFormat format, std::span<uint8_t> bytes) {
    if (width <= 0 || height <= 0 || bytes.size() != size_t(width) * size_t(height) * size_t(BytesPerPixel(format)))
        return nullptr;
    std::shared_ptr<Texture> t(new Texture());
    t->width = width;
    t->height = height;
    t->format = format;
    // owned stays empty, so the destructor frees none of these bytes.
    t->pixels = bytes;
    return t;
}

bool Texture::LoadRawData(std::span<const uint8_t> bytes) {
    if (bytes.size() != pixels.size())
        return false;
    // After TakePixels both sizes can be 0 and the pointers null, which memcpy does not permit.
    if (!bytes.empty())
        std::memcpy(pixels.data(), bytes.data(), bytes.size());
    return true;
}

namespace {

Color32 Unpack(const uint8_t* p, TextureFormat format) {
    if (format == TextureFormat::Alpha8)
        return {255, 255, 255, p[0]};
    const auto o = Sampling::OffsetsOf(format);
    return {p[o.r], p[o.g], p[o.b], p[o.a]};
}

// Alpha8 keeps the alpha alone, so (10, 20, 30, 40) reads back through Unpack as (255, 255, 255,
// 40).
void Pack(uint8_t* p, TextureFormat format, Color32 c) {
    if (format == TextureFormat::Alpha8) {
        p[0] = c.a;
        return;
    }
    const auto o = Sampling::OffsetsOf(format);
    p[o.r] = c.r;
    p[o.g] = c.g;
    p[o.b] = c.b;
    p[o.a] = c.a;
}

} // namespace

Color32 Texture::GetPixel32(int x, int y) const {
    // TakePixels leaves width and height as they were, so emptiness has to be tested on the span.
    if (pixels.empty())
        return {};
    x = Sampling::WrapIndex(x, width, wrap);
    y = Sampling::WrapIndex(y, height, wrap);
    // In a 4-wide RGBA32 texture pixel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24.
    return Unpack(&pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(BytesPerPixel(format))], format);
}

void Texture::SetPixel32(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    Pack(&pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(BytesPerPixel(format))], format, c);
}

Color Texture::GetPixel(int x, int y) const {
    const Color32 c = GetPixel32(x, y);
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::vector<Color32> Texture::GetPixels32() const {
    // Counting from the bytes rather than the sides gives an empty result once the pixels are
    // taken.
    const size_t bpp = size_t(BytesPerPixel(format)), count = pixels.size() / bpp;
    std::vector<Color32> out(count);
    const uint8_t* p = pixels.data();
    for (size_t i = 0; i < count; ++i, p += bpp)
        out[i] = Unpack(p, format);
    return out;
}

void Texture::SetPixels32(const std::vector<Color32>& colors) {
    const size_t bpp = size_t(BytesPerPixel(format));
    if (colors.size() * bpp != pixels.size())
        return;
    uint8_t* p = pixels.data();
    for (const Color32& c : colors) {
        Pack(p, format, c);
        p += bpp;
    }
}

Color Texture::Sample(float u, float v, FilterMode withFilter) const {
    if (pixels.empty())
        return {0, 0, 0, 0};
    const bool alphaOnly = format == TextureFormat::Alpha8;
    // The zero offsets for Alpha8 are placeholders: both filter paths return before using them.
    const auto o = alphaOnly ? Sampling::ChannelOffsets{0, 0, 0, 0} : Sampling::OffsetsOf(format);
    const size_t bpp = size_t(BytesPerPixel(format)), stride = size_t(width) * bpp;
    if (withFilter == FilterMode::Point) {
        const int x = Sampling::PointIndex(u, width, wrap);
        const int y = Sampling::PointIndex(v, height, wrap);
        const uint8_t* p = &pixels[size_t(y) * stride + size_t(x) * bpp];
        if (alphaOnly)
            return {1, 1, 1, p[0] / 255.0f};
        return {p[o.r] / 255.0f, p[o.g] / 255.0f, p[o.b] / 255.0f, p[o.a] / 255.0f};
    }
    const auto tx = Sampling::BilinearTaps(u, width, wrap);
    const auto ty = Sampling::BilinearTaps(v, height, wrap);
    // The first digit picks the column tap, the second the row tap. At width 4, u = 0.5 lies
    // midway between the centres of texels 1 (0.375) and 2 (0.625).
    const uint8_t* p00 = &pixels[size_t(ty.i0) * stride + size_t(tx.i0) * bpp];
    const uint8_t* p10 = &pixels[size_t(ty.i0) * stride + size_t(tx.i1) * bpp];
    const uint8_t* p01 = &pixels[size_t(ty.i1) * stride + size_t(tx.i0) * bpp];
    const uint8_t* p11 = &pixels[size_t(ty.i1) * stride + size_t(tx.i1) * bpp];
    auto channel = [&](int k) {
        return Sampling::Blend(p00[k], p10[k], p01[k], p11[k], tx.f, ty.f) / 255.0f;
    };
    if (alphaOnly)
        return {1, 1, 1, channel(0)};
    return {channel(o.r), channel(o.g), channel(o.b), channel(o.a)};
}

const Texture* Texture::Fitted(int fitWidth, int fitHeight) const {
    // One smaller side is enough for a copy: 100 x 50 asked for at 50 x 80 is resampled.
    if (fitWidth < 1 || fitHeight < 1 || (fitWidth >= width && fitHeight >= height) || pixels.empty() ||
        format == TextureFormat::Alpha8)
        return this;
    // Pixel writes are noticed only through the version, so edits not yet applied still get the
    // old copy. Filter and wrap are compared because they change the sampled result.
    if (fitted && fitted->width == fitWidth && fitted->height == fitHeight && fittedVersion == version &&
        fitted->filter == filter && fitted->wrap == wrap)
        return fitted.get();
    auto copy = Create(fitWidth, fitHeight, format, false, linear);
    if (!copy)
        return this;
    copy->filter = filter;
    copy->wrap = wrap;
    copy->opaque = opaque;
    NullRenderer().Blit(*this, *copy); // samples as the GPU does, at each target pixel's centre
    copy->name = name;
    // Replacing the copy frees the previous one unless it is held elsewhere, so a pointer from an
    // earlier call must not be kept.
    fitted = std::move(copy);
    fittedVersion = version;
    return fitted.get();
}

void Texture::Apply() { ApplyRows(0, height); }

void Texture::ApplyRows(int firstRow, int rowCount) { ApplyRect(0, firstRow, width, rowCount); }

void Texture::ApplyRect(int x, int y, int rectWidth, int rectHeight) {
    // Clips to the texture in 64 bits, where y + rectHeight cannot overflow. With height 10, y =
    // -2 and 5 rows give [0, 3).
    const long long first = std::max<long long>(y, 0);
    const long long end = std::min<long long>(static_cast<long long>(y) + rectHeight, height);
    const long long firstColumn = std::max<long long>(x, 0);
    const long long endColumn = std::min<long long>(static_cast<long long>(x) + rectWidth, width);
    if (end <= first || endColumn <= firstColumn)
        return;
    // A clean box is all zeros; merging with it would stretch the new box to row 0 and column 0.
    if (dirtyCount == 0) {
        dirtyFirst = int(first);
        dirtyCount = int(end - first);
        dirtyFirstColumn = int(firstColumn);
        dirtyColumnCount = int(endColumn - firstColumn);
    } else {
        // The box grows to enclose both: rows [2, 4) and [7, 9) become first 2, count 7. All four
        // edges are computed before any field is overwritten, as the ends depend on the old
        // starts.
        const int newFirst = std::min(dirtyFirst, int(first));
        const int newEnd = std::max(dirtyFirst + dirtyCount, int(end));
        const int newFirstColumn = std::min(dirtyFirstColumn, int(firstColumn));
        const int newEndColumn = std::max(dirtyFirstColumn + dirtyColumnCount, int(endColumn));
        dirtyFirst = newFirst;
        dirtyCount = newEnd - newFirst;
        dirtyFirstColumn = newFirstColumn;
        dirtyColumnCount = newEndColumn - newFirstColumn;
    }
    ++version;
}

std::string Texture::EncodeToPNG() const {
    if (pixels.empty())
        return {};
    if (format == TextureFormat::Alpha8) {
        // Filled with 255 so the colour is white; the loop writes only each fourth byte, the
        // alpha.
        std::vector<uint8_t> rgba(pixels.size() * 4, 255);
        for (size_t i = 0; i < pixels.size(); ++i)
            rgba[i * 4 + 3] = pixels[i];
        return EncodePng(rgba.data(), width, height, PixelLayout::RGBA, RowOrder::BottomUp);
    }
    return EncodePng(pixels.data(), width, height, format == TextureFormat::ARGB32 ? PixelLayout::ARGB : PixelLayout::RGBA,
                     RowOrder::BottomUp);
}

} // namespace Engine
