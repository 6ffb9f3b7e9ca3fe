/*
 * Encodes generated pictures and reads the files back to see what survived. The zone map and line
 * art must return pixel for pixel, because zone ids are stored as colours, and their PNG rows must
 * carry no filter. RowFilters walks the PNG chunks itself, as a decoder hides the filter bytes,
 * while TopDown turns decoded images into rasters that can be compared. The thumbnail test samples
 * single pixels of the white square.
 */
#include "tools/studio/PictureFiles.h"

#include "engine/gfx/ImageCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

using namespace Brimora::Studio;

namespace {

uint32_t BigEndian(const std::string& b, size_t at) {
    // The cast to uint8_t comes first because char may be signed, and a byte of 0x80 or more would
    // then spread its sign over the upper bits.
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// The filter type byte of every row of a non-interlaced 8-bit PNG.
std::vector<int> RowFilters(const std::string& png) {
    std::string idat;
    uint32_t width = 0, height = 0;
    int channels = 0;
    // The first chunk follows the 8-byte signature. The loop goes on only while a whole length and
    // type can still be read.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = BigEndian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            width = BigEndian(png, at + 8);
            height = BigEndian(png, at + 12);
            // Byte 17 from the chunk start is the colour type: 6 is RGBA, 2 RGB and 0 grey. Any
            // other type leaves 0 channels and ends in an empty result.
            channels = png[at + 17] == 6 ? 4 : png[at + 17] == 2 ? 3 : png[at + 17] == 0 ? 1 : 0;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream, so they are joined before unpacking.
            idat += png.substr(at + 8, length);
        }
        // Length, type and checksum take 4 bytes each around the data.
        at += 12 + length;
    }
    // Each row starts with its filter byte: 96 RGB pixels make a stride of 1 + 288 = 289.
    const size_t stride = 1 + size_t(width) * size_t(channels);
    std::string raw(stride * height, '\0');
    uLongf size = uLongf(raw.size());
    if (channels == 0 || uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                                    uLong(idat.size())) != Z_OK)
        return {};
    std::vector<int> filters;
    for (uint32_t row = 0; row < height; ++row)
        filters.push_back(raw[row * stride]);
    return filters;
}

Raster<Rgb> TopDown(const Engine::DecodedImage& image) {
    Raster<Rgb> out(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Decoded rows are stored bottom first, so row 0 is read from height - 1. Alpha is the
            // first of the four bytes, which is why the colour starts at p[1].
            const uint8_t* p = &image.argb[(size_t(image.height - 1 - y) * size_t(image.width) + size_t(x)) * 4];
            out.At(x, y) = {p[1], p[2], p[3]};
        }
    return out;
}

} // namespace

TEST(PictureFiles, ZoneMapAndLineArtAreLosslessUnfilteredPng) {
    auto picture = GeneratePicture({Style::Mandala, 96, 4, 0});
    ASSERT_TRUE(picture);
    const PictureFiles files = EncodePicture(*picture);
    EXPECT_EQ(Engine::SniffImageFormat(files.colour), Engine::ImageFormat::Jpeg);
    for (const std::string* png : {&files.zoneMap, &files.lineArt}) {
        ASSERT_EQ(Engine::SniffImageFormat(*png), Engine::ImageFormat::Png);
        const auto filters = RowFilters(*png);
        // An unreadable PNG gives an empty list and fails here, before the count.
        ASSERT_EQ(filters.size(), 96u);
        EXPECT_EQ(std::count(filters.begin(), filters.end(), 0), 96) << "every row unfiltered";
    }
    const auto zoneMap = TopDown(*Engine::DecodeImage(files.zoneMap));
    const auto lineArt = TopDown(*Engine::DecodeImage(files.lineArt));
    for (size_t i = 0; i < picture->zones.Count(); ++i) {
        ASSERT_EQ(zoneMap.pixels[i], ZoneColour(picture->zones.pixels[i]));
        const uint8_t g = picture->lineArt.pixels[i];
        ASSERT_EQ(lineArt.pixels[i], (Rgb{g, g, g}));
    }
    EXPECT_EQ(Brimora::GamePlay::DrawMarkData::Parse(files.mark)->ZoneCount(), picture->mark.ZoneCount());
}

TEST(PictureFiles, ThumbnailFitsTheLineArtIntoAWhiteSquare) {
    // A wide black line art: the square shows it across the middle, white above and below.
    for (auto [w, h] : {std::pair{800, 400}, std::pair{100, 50}}) {
        const auto thumbnail = Engine::DecodeImage(EncodeThumbnail(Raster<Rgb>(w, h)));
        ASSERT_TRUE(thumbnail);
        ASSERT_EQ(thumbnail->width, ThumbnailSide);
        ASSERT_EQ(thumbnail->height, ThumbnailSide);
        const auto image = TopDown(*thumbnail);
        // Scaled to the full width, a 2:1 picture covers the middle half of the square's height.
        // The bounds leave some room for slight changes in brightness.
        EXPECT_GT(image.At(200, 20).g, 240) << w << " x " << h;
        EXPECT_LT(image.At(200, 200).g, 15) << w << " x " << h;
        EXPECT_GT(image.At(200, 380).g, 240) << w << " x " << h;
    }
}
