#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// Memory order of a texture's pixels: ARGB32 stores bytes A, R, G, B; RGBA32 stores R, G, B, A;
// Alpha8 stores the alpha alone, one byte a pixel, and reads as white of that alpha (a mask
// whose colour is never looked at costs a quarter of the memory and of the upload).
enum class TextureFormat { ARGB32, RGBA32, Alpha8 };
constexpr int BytesPerPixel(TextureFormat format) { return format == TextureFormat::Alpha8 ? 1 : 4; }
enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// A number no other texture or material of the process carries, also after one dies: a frame
// can then tell by numbers alone whether it draws the very same things as the last one. A
// copy is a new thing and takes a new number.
class GfxId {
public:
    GfxId() : value(Next()) {}
    GfxId(const GfxId&) : value(Next()) {}
    GfxId& operator=(const GfxId&) { return value = Next(), *this; }
    uint64_t Value() const { return value; }

private:
    static uint64_t Next();
    uint64_t value;
};

struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

// A 2D texture. Its pixels live on the CPU, bottom row first; the renderer uploads them to
// the GPU when they change (Apply). Shared ownership only because textures are immutable
// assets to most holders; its GPU copy goes when the last holder lets go (the renderer frees
// it by its next frame), or earlier through Renderer::ReleaseTexture.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Pixels start as transparent black (Alpha8: transparent). Null unless both sides are at least 1.
    static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32,
                                           bool mipChain = false, bool linear = true);
    // Create over storage that an earlier texture gave up (TakePixels): a texture made anew
    // for each use (an effect's mask, say) then reuses one buffer instead of faulting in a
    // fresh one. The pixels still start as transparent black.
    static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format, bool mipChain, bool linear,
                                           std::vector<uint8_t>&& storage);
    // Takes decoded A,R,G,B bottom-up bytes as an ARGB32 texture without copying them. Null
    // (and the bytes untouched) when their size is not width * height * 4.
    static std::shared_ptr<Texture> FromArgb(int width, int height, std::vector<uint8_t>&& argb);
    // Draws bytes that stay with their owner, who edits them in place and applies what changed:
    // a large board then costs no copy of its own. The owner keeps them where they are (no
    // reallocation) and calls TakePixels before they go. Null when the size is not
    // width * height * BytesPerPixel(format).
    static std::shared_ptr<Texture> Borrowing(int width, int height, TextureFormat format, std::span<uint8_t> bytes);

    int Width() const { return width; }
    int Height() const { return height; }
    TextureFormat Format() const { return format; }
    bool HasMipChain() const { return mipChain; }
    bool IsLinear() const { return linear; }

    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Repeat;
    std::string name;
    // Every texel is of full alpha, as the texture's maker knows (a decoded JPEG): drawn in
    // an opaque colour it covers what lies beneath, and the GPU need not blend it.
    bool opaque = false;

    // The raw bytes in the texture's format, bottom row first.
    std::span<uint8_t> RawData() { return pixels; }
    std::span<const uint8_t> RawData() const { return pixels; }
    // Gives the pixels' storage away, leaving none; for a texture nobody draws any more. A
    // borrowing texture lets go of the bytes and gives nothing.
    std::vector<uint8_t> TakePixels() { return pixels = {}, std::exchange(owned, {}); }
    // Replaces all bytes; the size must match. False (and no change) otherwise.
    bool LoadRawData(std::span<const uint8_t> bytes);

    // Pixel (x, y), y = 0 the bottom row. Outside the texture Get wraps or clamps the
    // coordinates by the wrap mode; Set ignores them. Nothing is applied.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    Color GetPixel(int x, int y) const; // channels / 255
    // Element x + y * width, bottom row first. Set ignores an array of the wrong size.
    std::vector<Color32> GetPixels32() const;
    void SetPixels32(const std::vector<Color32>& colors);

    // Sampling at normalised coordinates with this texture's filter and wrap modes; (0, 0) is
    // the bottom-left corner of the bottom-left pixel. As a GPU samples: texel i of n covers
    // [i / n, (i + 1) / n) with its centre at (i + 0.5) / n; Point takes the texel containing
    // the coordinate, Bilinear blends the four nearest texel centres; Clamp continues the edge
    // texels, Repeat uses the coordinate's fractional part.
    Color Sample(float u, float v) const { return Sample(u, v, filter); }
    // The same with another filter (a drawing's own sampling of a shared texture).
    Color Sample(float u, float v, FilterMode withFilter) const;

    // Marks the pixels changed so the GPU copy is refreshed; a row range limits the upload.
    // Each call that covers at least one row bumps the version and widens the dirty range
    // to cover it too, until MarkUploaded; rows outside the texture are ignored.
    // ApplyRect limits the upload to a box as well (a small fill on a large board).
    void Apply();
    void ApplyRows(int firstRow, int rowCount);
    void ApplyRect(int x, int y, int rectWidth, int rectHeight);
    uint64_t Version() const { return version; }
    uint64_t Id() const { return id.Value(); }
    // The box changed since the renderer last uploaded: rows [first, first + count) and columns
    // [first column, first column + column count); count 0: none.
    int DirtyFirstRow() const { return dirtyFirst; }
    int DirtyRowCount() const { return dirtyCount; }
    int DirtyFirstColumn() const { return dirtyFirstColumn; }
    int DirtyColumnCount() const { return dirtyColumnCount; }
    void MarkUploaded() { dirtyFirst = 0, dirtyCount = 0, dirtyFirstColumn = 0, dirtyColumnCount = 0; }

    // This texture as drawn at fitWidth x fitHeight: sampled with its own filter and wrap at
    // the centre of each pixel of that raster, as a GPU drawing it at that size samples it. A
    // large texture shown small is then read once instead of every frame it is drawn, which a
    // software rasteriser pays dearly for. Kept until a call with another size or after the
    // pixels are applied anew; this texture itself when that size is not smaller than it or
    // its pixels are gone. Main thread only.
    const Texture* Fitted(int fitWidth, int fitHeight) const;

    // PNG bytes of the pixels (top row first in the file, as PNG wants).
    std::string EncodeToPNG() const;

    // Renderer-owned GPU handle; 0 until uploaded.
    uint32_t gpuHandle = 0;

private:
    Texture() = default;
    GfxId id;
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::RGBA32;
    bool mipChain = false;
    bool linear = true;
    std::vector<uint8_t> owned; // empty when borrowing
    std::span<uint8_t> pixels;  // into owned, or the borrowed bytes
    uint64_t version = 0;
    mutable std::shared_ptr<Texture> fitted;
    mutable uint64_t fittedVersion = 0;
    int dirtyFirst = 0;
    int dirtyCount = 0;
    int dirtyFirstColumn = 0;
    int dirtyColumnCount = 0;
};

} // namespace Engine
