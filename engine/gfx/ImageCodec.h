#pragma once

// Image decoding and encoding. Decoded pixels are 4 bytes each in the order A, R, G, B with
// the bottom row first (the layout the fill engine and GL textures share). The format is
// sniffed from the bytes, never from a file name. Decoding neither filters nor scales, but for
// DecodeImageToFit.

#include "engine/core/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class ImageFormat { Unknown, Jpeg, Png };

ImageFormat SniffImageFormat(std::string_view bytes);

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> argb; // width * height * 4 bytes, A R G B, bottom row first
};

// Images larger than this on either side are refused before any pixel buffer is allocated:
// one 4096 x 4096 raster is already 64 MiB, and a picture keeps several.
inline constexpr int MaxImageSide = 4096;

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// The size a PNG or JPEG declares, read from its header without decoding: the start of a
// file is enough (a PNG's first 24 bytes; a JPEG's markers up to its frame header). None
// when the bytes hold no such header.
std::optional<ImageSize> ReadImageSize(std::string_view head);

Result<DecodedImage> DecodeImage(std::string_view bytes, int maxSide = MaxImageSide);

// Decoded no larger than fitSide on its longer side (aspect kept; a smaller image as it is):
// a JPEG is scaled in the decoder, so its full-size raster never exists, then averaged down.
// maxSide still refuses what declares more.
Result<DecodedImage> DecodeImageToFit(std::string_view bytes, int fitSide, int maxSide = MaxImageSide);

// Decodes into `out`, reusing its capacity (a session reuses its raster buffers between
// pictures). On failure `out` is left with width = height = 0 and no pixels (the capacity
// stays). Truncated or damaged data is a failure, including what libjpeg would only warn
// about (a cut JPEG stream, corrupt entropy data). PNG samples are taken as stored, without
// gamma conversion: 16-bit scaled to 8, grey, palette and tRNS expanded.
Result<bool> DecodeImageInto(std::string_view bytes, DecodedImage& out, int maxSide = MaxImageSide);

enum class PixelLayout { ARGB, RGBA };
enum class RowOrder { BottomUp, TopDown };

struct PngOptions {
    bool filterNone = false; // no row filters: larger files that decode several times faster
    int compressionLevel = 6;
    bool dropAlphaWhenOpaque = false;
};

// PNG bytes (8-bit RGBA, or RGB when every alpha is 255 and dropAlphaWhenOpaque is set).
std::string EncodePng(const uint8_t* pixels, int width, int height, PixelLayout layout, RowOrder order,
                      const PngOptions& options = {});
// JPEG bytes of the colour channels (alpha ignored).
std::string EncodeJpeg(const uint8_t* pixels, int width, int height, PixelLayout layout, RowOrder order, int quality = 90);

} // namespace Engine
