#pragma once

#include "engine/core/Result.h"
#include "tools/studio/Raster.h"

#include <string>
#include <string_view>

namespace Brimora::Studio {

enum class SourceFormat { Png, Jpeg, Svg };

// Input files larger than this are refused before they are read.
inline constexpr long long MaxSourceBytes = 256ll << 20;
inline constexpr long long MaxSvgBytes = 32ll << 20;

// A picture to convert: its pixels laid on white paper, and how opaque each one was
// (empty when the image is opaque everywhere), so that a transparent background can stay paper.
struct SourceImage {
    SourceFormat format = SourceFormat::Png;
    Raster<Rgb> pixels;
    Raster<uint8_t> alpha;
};

// The largest source image converted; the picture made from it is scaled to at most
// MaxPictureSize, the largest the app opens.
inline constexpr int MaxSourceSide = 8192;

// PNG, JPEG or SVG, told apart by the bytes. Raster images keep their own size and are
// refused by their header when a side exceeds MaxSourceSide; an SVG is rendered so
// that its long side is `svgLongSide`. An SVG that refers to anything outside itself (a
// file, a URL, an entity) is refused: nothing is ever fetched.
// CropToDrawing takes an SVG's drawing rather than its page: most clip art sits in a corner
// of a page far larger than itself, and would be a small drawing on a blank sheet.
enum class SvgPage { Whole, CropToDrawing };
Engine::Result<SourceImage> DecodeSource(std::string_view bytes, int svgLongSide, SvgPage page = SvgPage::Whole);

// The whole file, or an error when it cannot be read or exceeds MaxSourceBytes.
Engine::Result<std::string> ReadSource(const std::string& path);

// Where an SVG text points outside itself: the first such reference, or empty.
std::string ExternalReference(std::string_view svg);

} // namespace Brimora::Studio
