#pragma once

#include "tools/studio/Picture.h"

#include <string>

namespace Brimora::Studio {

// The four files of a picture as its package stores them. The app sniffs image formats
// from the bytes, so the zone map and the line art are lossless PNG under their ".jpg"
// names, without row filters so they decode quickly; only the colour picture is JPEG.
struct PictureFiles {
    std::string colour;
    std::string zoneMap;
    std::string lineArt;
    std::string mark;
};

PictureFiles EncodePicture(const Picture& picture);

// The server's thumbnail: the line art (the library shows it for pictures not yet
// started), fitted into a white ThumbnailSide square, as JPEG.
inline constexpr int ThumbnailSide = 400;
std::string EncodeThumbnail(const Raster<Rgb>& lineArt);
// The share of the thumbnail's pixels darker than mid-grey: whether its lines read.
double ThumbnailDarkShare(const Raster<Rgb>& lineArt);
Raster<Rgb> ToRgb(const Raster<uint8_t>& grey);

} // namespace Brimora::Studio
