#pragma once

#include "tools/studio/Raster.h"

#include <cstdint>

#include <string>
#include <vector>

namespace Brimora::Studio {

// A picture's colours fitted into a white PreviewSide square, as JPEG: what the banners and
// tiles of its category are made from.
inline constexpr int PreviewSide = 400;
std::string EncodeColourPreview(const Raster<Rgb>& colour);

// The server thumbnail of a catalogue picture: the line art fitted into a white 400 × 400
// square, each pixel as dark as the darkest line under it (mostly), so that outlines a few
// pixels wide at full size stay dark lines at the size of a library cell instead of fading
// to grey.
std::string EncodeDarkThumbnail(const Raster<uint8_t>& lineArt);

// The carousel banner of a category (1080 × 400, the carousel's page): three of its coloured
// pictures as cards on a tint of their colours, as JPEG bytes. `previews` are preview files,
// in order.
// Returns an error text, empty on success. Same previews, same bytes.
std::string WriteBanner(const std::string& path, const std::vector<std::string>& previews);
// The promotion tile of a category (320 × 320, rounded): its first coloured picture.
std::string WriteTile(const std::string& path, const std::vector<std::string>& previews);

} // namespace Brimora::Studio
