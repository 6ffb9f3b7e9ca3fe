/*
 * Tests the image codec by round trips and by hostile input: pixels are made in memory, encoded,
 * decoded again and compared byte for byte, or within a tolerance for JPEG. The rule behind the
 * comparisons is that a decoded raster holds A,R,G,B bytes with the bottom row of the picture
 * first. PNG kinds that need a chosen colour type, depth or chunk are written straight through
 * libpng, and header-only PNGs are assembled by hand. The failure tests expect a refused input to
 * give an error text and leave the caller's image with zero sides. Random data comes from fixed
 * seeds, so each run sees the same bytes.
 */
#include "engine/gfx/ImageCodec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

using namespace Engine;

namespace {

// ---- helpers -------------------------------------------------------------------------------

std::vector<uint8_t> RandomPixels(int width, int height, unsigned seed) {
    // The output sequence of mt19937 is fixed by the C++ standard, so a seed gives the same
    // picture on each platform and a failure can be repeated. Alpha is random too, so the pixels
    // are mostly not opaque.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng());
    return out;
}

// A = 255, R = 255 * x / (w - 1), G = 255 * y / (h - 1), B = x ^ y: every pixel different.
std::vector<uint8_t> GradientArgb(int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = 255;
            // The integer division truncates: with width 16, x = 5 gives 255 * 5 / 15 = 85. The
            // max with 1 keeps a one-pixel-wide picture from dividing by zero; its single column
            // gets 0.
            p[1] = static_cast<uint8_t>(255 * x / std::max(width - 1, 1));
            p[2] = static_cast<uint8_t>(255 * y / std::max(height - 1, 1));
            p[3] = static_cast<uint8_t>(x ^ y);
        }
    return out;
}

// Indexes the raster as stored, so rasterRow 0 is the bottom of the picture. The caller must make
// sure that the image really holds that pixel, as nothing is checked here.
std::array<uint8_t, 4> PixelAt(const DecodedImage& img, int x, int rasterRow) {
    const uint8_t* p = &img.argb[(size_t(rasterRow) * size_t(img.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The same pixels reordered: A,R,G,B <-> R,G,B,A and bottom-up <-> top-down.
std::vector<uint8_t> ArgbBottomUpToRgbaTopDown(const std::vector<uint8_t>& argb, int width, int height) {
    std::vector<uint8_t> out(argb.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = &argb[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Row y lands in row height - 1 - y, so for 11 rows, row 0 goes to row 10 and row 5
            // stays in place.
            uint8_t* d = &out[(size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4];
            d[0] = s[1], d[1] = s[2], d[2] = s[3], d[3] = s[0];
        }
    return out;
}

// One chunk as Chunks cuts it out of a file: the four-letter type and the payload, without the
// length field and the CRC.
struct PngChunk {
    std::string type;
    std::string data;
};

std::vector<PngChunk> Chunks(const std::string& png) {
    std::vector<PngChunk> out;
    // The first chunk starts behind the 8-byte PNG signature.
    size_t pos = 8;
    // A chunk takes 4 bytes of length, 4 of type and 4 of CRC around its data, so fewer than 12
    // remaining bytes cannot hold even an empty one and the walk ends.
    while (pos + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(png.data() + pos);
        // PNG stores the length big-endian, and it counts the data alone. The CRC is stepped over
        // without being checked.
        const uint32_t length = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        out.push_back({png.substr(pos + 4, 4), png.substr(pos + 8, length)});
        pos += 12 + length;
    }
    return out;
}

// The colour type sits at offset 25: 8 bytes of signature, 4 of length, 4 of type, 4 of width, 4
// of height and 1 of bit depth come before it. A shorter string makes at() throw, which fails the
// test instead of reading past the end.
int PngColorType(const std::string& png) { return static_cast<uint8_t>(png.at(25)); }

// The filter-type byte at the start of every row of an 8-bit PNG's inflated image data.
std::vector<int> RowFilters(const std::string& png, int width, int height, int bytesPerPixel) {
    // A PNG may split its image data over several IDAT chunks, but their payloads form one zlib
    // stream, so they must be joined before inflating.
    std::string idat;
    for (const auto& c : Chunks(png))
        if (c.type == "IDAT")
            idat += c.data;
    // Each row is one filter byte followed by its pixels: 40 RGB pixels make 1 + 40 * 3 = 121
    // bytes. This holds only for files that are not interlaced.
    const size_t rowBytes = 1 + size_t(width) * size_t(bytesPerPixel);
    std::vector<uint8_t> raw(rowBytes * size_t(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // The buffer size follows from bytesPerPixel, so passing 3 for an RGBA file makes the buffer
    // too small, and uncompress then reports an error instead of Z_OK.
    EXPECT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())), Z_OK);
    std::vector<int> filters;
    for (int y = 0; y < height; ++y)
        filters.push_back(raw[size_t(y) * rowBytes]);
    return filters;
}

void AppendChunk(std::string& png, const char* type, const std::string& data) {
    // Appends a number with its most significant byte first, the order PNG uses for lengths and
    // CRCs.
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<char>((v >> s) & 0xFF));
    };
    be32(uint32_t(data.size()));
    // The CRC of a PNG chunk covers the type and the data but not the length, so these two are
    // joined first and the length is written on its own.
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A PNG that is nothing but a signature and a valid IHDR chunk claiming the given size.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The IHDR payload is 13 bytes: width and height big-endian, then the five single-byte fields.
    // No IDAT follows, so a decode of this file cannot succeed; what matters is which rule refuses
    // it.
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(static_cast<char>((v >> s) & 0xFF));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA, deflate, adaptive filters, no interlace
    AppendChunk(png, "IHDR", ihdr);
    return png;
}

// ---- a PNG writer on libpng for inputs of any colour type and depth ----------------------

struct PngSpec {
    // WritePng hands these values to libpng as they are, so rows must hold height entries, each
    // long enough for width packed pixels. Ten one-bit grey pixels need 2 bytes, three 16-bit RGB
    // pixels need 18.
    int width = 0, height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha; // tRNS of a palette image
    // A separate flag is needed because a trnsColor of all zeros is a valid key: it makes black
    // transparent.
    bool hasTrnsColor = false;
    png_color_16 trnsColor{};           // tRNS of a grey or RGB image
    double gamma = 0;                   // a gAMA chunk when above 0
    std::vector<std::vector<uint8_t>> rows; // packed file rows, top first, big-endian samples
};

// The output callback of libpng. It runs many times for one file, each time with the next piece,
// and appends to the string registered in png_set_write_fn.
void WriteToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string WritePng(const PngSpec& spec) {
    std::string out;
    // libpng takes an array of non-const row pointers. They point into spec.rows, so nothing is
    // copied and spec must outlive the write.
    std::vector<png_bytep> rows;
    for (const auto& r : spec.rows)
        rows.push_back(const_cast<png_bytep>(r.data()));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it has to be set before the first
    // call that may fail. out and rows are built above it, so a jump does not skip their
    // destructors.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    png_set_write_fn(png, &out, WriteToString, nullptr);
    // IHDR is set first because the palette and transparency calls after it depend on the colour
    // type.
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    // A palette image passes an alpha array to png_set_tRNS and no colour, while a grey or RGB
    // image passes one key colour and no array. A spec should fill in only the form that fits its
    // colour type.
    if (spec.hasTrnsColor)
        png_set_tRNS(png, info, nullptr, 0, &spec.trnsColor);
    if (spec.gamma > 0)
        png_set_gAMA(png, info, spec.gamma);
    // Writes the chunks that must precede the image data, so palette, tRNS and gAMA have to be set
    // by now.
    png_write_info(png, info);
    // Takes the whole picture at once, which lets libpng run the seven Adam7 passes itself when
    // the spec is interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Decodes input that is expected to be valid. A failure is recorded and an empty image returned,
// so the test goes on and its size checks fail as well; an ASSERT is not possible in a function
// that returns a value.
DecodedImage MustDecode(const std::string& bytes) {
    auto r = DecodeImage(bytes);
    EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.ErrorMessage());
    return r.Ok() ? std::move(r.Value()) : DecodedImage{};
}

using Argb = std::array<uint8_t, 4>;

// Expected raster pixel (x, y counted from the top of the file) of a decoded image.
Argb TopDownPixel(const DecodedImage& img, int x, int yFromTop) { return PixelAt(img, x, img.height - 1 - yFromTop); }

} // namespace

// ---- format sniffing -------------------------------------------------------------------------

TEST(ImageCodecTest, SniffsTheFormatFromTheMagicBytes) {
    // Three bytes are enough to name a JPEG, while a PNG needs all eight of its signature. The
    // cases with seven bytes, and with a wrong eighth byte, pin that down.
    EXPECT_EQ(SniffImageFormat(std::string("\xFF\xD8\xFF\xE0rest", 8)), ImageFormat::Jpeg);
    EXPECT_EQ(SniffImageFormat(std::string("\xFF\xD8\xFF", 3)), ImageFormat::Jpeg);
    EXPECT_EQ(SniffImageFormat(std::string("\x89PNG\r\n\x1a\n", 8)), ImageFormat::Png);
    EXPECT_EQ(SniffImageFormat(std::string("\x89PNG\r\n\x1a", 7)), ImageFormat::Unknown);
    EXPECT_EQ(SniffImageFormat(std::string("\xFF\xD8", 2)), ImageFormat::Unknown);
    EXPECT_EQ(SniffImageFormat(std::string("\x89PNG\r\n\x1a\x0b", 8)), ImageFormat::Unknown);
    EXPECT_EQ(SniffImageFormat("GIF89a"), ImageFormat::Unknown);
    EXPECT_EQ(SniffImageFormat(""), ImageFormat::Unknown);
}

// ---- PNG -------------------------------------------------------------------------------------

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    // Odd and unequal sides make swapped dimensions or padded rows show up in the comparison.
    const int w = 37, h = 23;
    const auto argb = RandomPixels(w, h, 7);
    for (bool filterNone : {false, true}) {
        // Level 0 stores the data without compressing it and 9 is the strongest zlib level; the
        // pixels must not depend on either end.
        for (int level : {0, 1, 6, 9}) {
            SCOPED_TRACE("filterNone " + std::to_string(filterNone) + ", level " + std::to_string(level));
            PngOptions options;
            options.filterNone = filterNone;
            options.compressionLevel = level;
            const std::string png = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, options);
            ASSERT_EQ(SniffImageFormat(png), ImageFormat::Png);
            EXPECT_EQ(PngColorType(png), PNG_COLOR_TYPE_RGB_ALPHA);
            const auto img = MustDecode(png);
            EXPECT_EQ(img.width, w);
            EXPECT_EQ(img.height, h);
            // The pixels include nearly transparent ones with arbitrary colours, so equality also
            // shows that colour is not premultiplied by alpha or cleared where alpha is 0.
            EXPECT_EQ(img.argb, argb);
        }
    }
}

TEST(ImageCodecTest, PngFromRgbaTopDownDecodesToArgbBottomUp) {
    const int w = 19, h = 11;
    const auto argb = RandomPixels(w, h, 11);
    const auto rgbaTopDown = ArgbBottomUpToRgbaTopDown(argb, w, h);
    // Only the input arrangement differs from the test above: the decoder gives A,R,G,B bottom-up
    // whatever layout and row order the encoder was given.
    const auto img = MustDecode(EncodePng(rgbaTopDown.data(), w, h, PixelLayout::RGBA, RowOrder::TopDown));
    EXPECT_EQ(img.argb, argb);
    // All four source arrangements give the same file.
    EXPECT_EQ(EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp),
              EncodePng(rgbaTopDown.data(), w, h, PixelLayout::RGBA, RowOrder::TopDown));
}

TEST(ImageCodecTest, TopLeftOfThePictureIsTheFirstPixelOfTheLastRasterRow) {
    // Top-down RGBA, as a picture is seen: top-left red, top-right green, bottom-left blue,
    // bottom-right white.
    const int w = 3, h = 2;
    // The middle column holds 9s and 7s, which are not expected at any corner, so a shift by one
    // pixel cannot pass unnoticed.
    const uint8_t topDown[] = {255, 0, 0, 255, 9, 9, 9, 255, 0, 255, 0, 255, //
                               0, 0, 255, 255, 7, 7, 7, 255, 255, 255, 255, 255};
    const auto img = MustDecode(EncodePng(topDown, w, h, PixelLayout::RGBA, RowOrder::TopDown));
    ASSERT_EQ(img.argb.size(), size_t(w * h * 4));
    EXPECT_EQ(PixelAt(img, 0, h - 1), (Argb{255, 255, 0, 0}));   // last row, first pixel: red
    EXPECT_EQ(PixelAt(img, 2, h - 1), (Argb{255, 0, 255, 0}));   // green
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 0, 0, 255}));       // first row: the bottom, blue
    EXPECT_EQ(PixelAt(img, 2, 0), (Argb{255, 255, 255, 255}));
    // And the very first bytes of the raster are the bottom-left pixel.
    EXPECT_EQ(img.argb[0], 255);
    // Byte 0 is the alpha and byte 3 the blue of that pixel. Both are 255 for opaque blue.
    EXPECT_EQ(img.argb[3], 255);
}

TEST(ImageCodecTest, OpaquePngDropsAlphaOnlyWhenAsked) {
    const int w = 16, h = 9;
    // The gradient has alpha 255 throughout, so an RGB file loses nothing and the decoder can put
    // the alpha back.
    auto argb = GradientArgb(w, h);
    PngOptions drop;
    drop.dropAlphaWhenOpaque = true;
    const std::string rgb = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, drop);
    EXPECT_EQ(PngColorType(rgb), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(MustDecode(rgb).argb, argb);
    EXPECT_EQ(PngColorType(EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp)), PNG_COLOR_TYPE_RGB_ALPHA);

    // In R,G,B,A input the alpha is byte 3 of a pixel instead of byte 0, so the test for
    // opaqueness has to follow the layout. This repeats the check with that order.
    const auto rgbaTopDown = ArgbBottomUpToRgbaTopDown(argb, w, h);
    const std::string fromRgba = EncodePng(rgbaTopDown.data(), w, h, PixelLayout::RGBA, RowOrder::TopDown, drop);
    EXPECT_EQ(PngColorType(fromRgba), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(MustDecode(fromRgba).argb, argb);

    // Index 20 is the alpha byte of pixel 5 in the first raster row. A single pixel at 254 must be
    // enough to keep the alpha channel, or it would come back as 255.
    argb[4 * 5] = 254; // one pixel not quite opaque
    const std::string rgba = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, drop);
    EXPECT_EQ(PngColorType(rgba), PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(MustDecode(rgba).argb, argb);
}

TEST(ImageCodecTest, FilterNoneWritesUnfilteredRows) {
    const int w = 40, h = 30;
    const auto argb = GradientArgb(w, h);
    PngOptions none;
    none.filterNone = true;
    // Dropping alpha gives 3 bytes per pixel, which is the value RowFilters is called with below.
    none.dropAlphaWhenOpaque = true;
    const std::string unfiltered = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, none);
    for (int f : RowFilters(unfiltered, w, h, 3))
        EXPECT_EQ(f, PNG_FILTER_VALUE_NONE);

    PngOptions adaptive;
    adaptive.dropAlphaWhenOpaque = true;
    const std::string filtered = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, adaptive);
    const auto filters = RowFilters(filtered, w, h, 3);
    // Adaptive filtering picks a filter for each row and may well pick none for some, so one
    // filtered row is all that can be asked for.
    EXPECT_TRUE(std::any_of(filters.begin(), filters.end(), [](int f) { return f != PNG_FILTER_VALUE_NONE; }));
    EXPECT_EQ(MustDecode(filtered).argb, MustDecode(unfiltered).argb);
}

TEST(ImageCodecTest, CompressionLevelChangesTheSizeNotThePixels) {
    const int w = 64, h = 64;
    const auto argb = GradientArgb(w, h);
    PngOptions stored, best;
    stored.compressionLevel = 0;
    best.compressionLevel = 9;
    const std::string big = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, stored);
    const std::string small = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, best);
    // Stored data keeps its full 64 * 64 * 4 = 16384 bytes, and the filter bytes, chunk headers
    // and zlib framing come on top.
    EXPECT_GT(big.size(), size_t(w * h * 4));
    EXPECT_LT(small.size(), big.size() / 2);
    EXPECT_EQ(MustDecode(big).argb, MustDecode(small).argb);
}

TEST(ImageCodecTest, GreyPngsBecomeOpaqueGreyArgb) {
    PngSpec grey8;
    grey8.width = 3, grey8.height = 2, grey8.colorType = PNG_COLOR_TYPE_GRAY;
    grey8.rows = {{0, 128, 255}, {17, 34, 51}};
    auto img = MustDecode(WritePng(grey8));
    EXPECT_EQ(TopDownPixel(img, 0, 0), (Argb{255, 0, 0, 0}));
    EXPECT_EQ(TopDownPixel(img, 1, 0), (Argb{255, 128, 128, 128}));
    EXPECT_EQ(TopDownPixel(img, 2, 0), (Argb{255, 255, 255, 255}));
    EXPECT_EQ(TopDownPixel(img, 2, 1), (Argb{255, 51, 51, 51}));

    PngSpec grey1; // 1 bit per pixel: 0 black, 1 white
    grey1.width = 10, grey1.height = 1, grey1.colorType = PNG_COLOR_TYPE_GRAY, grey1.bitDepth = 1;
    // The leftmost pixel is the highest bit of a byte. Ten pixels fill the first byte and two bits
    // of the second; the six low bits are padding and must not be read as pixels.
    grey1.rows = {{0b10100000, 0b01000000}}; // pixels 0 and 2 white, pixel 9 white
    img = MustDecode(WritePng(grey1));
    ASSERT_EQ(img.width, 10);
    for (int x = 0; x < 10; ++x) {
        const uint8_t v = (x == 0 || x == 2 || x == 9) ? 255 : 0;
        EXPECT_EQ(PixelAt(img, x, 0), (Argb{255, v, v, v})) << x;
    }

    PngSpec grey4; // 4 bits: v becomes v * 17
    grey4.width = 2, grey4.height = 1, grey4.colorType = PNG_COLOR_TYPE_GRAY, grey4.bitDepth = 4;
    // The high four bits come first: 3 becomes 3 * 17 = 51 and 15 becomes 15 * 17 = 255, so the
    // full range is reached.
    grey4.rows = {{0x3F}};
    img = MustDecode(WritePng(grey4));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 51, 51, 51}));
    EXPECT_EQ(PixelAt(img, 1, 0), (Argb{255, 255, 255, 255}));

    PngSpec greyAlpha;
    greyAlpha.width = 2, greyAlpha.height = 1, greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Pairs of grey and alpha. The first pixel is fully transparent and must still keep its grey
    // value of 200.
    greyAlpha.rows = {{200, 0, 50, 128}};
    img = MustDecode(WritePng(greyAlpha));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{0, 200, 200, 200}));
    EXPECT_EQ(PixelAt(img, 1, 0), (Argb{128, 50, 50, 50}));

    PngSpec greyKey; // tRNS on grey: that one value is transparent
    greyKey.width = 2, greyKey.height = 1, greyKey.colorType = PNG_COLOR_TYPE_GRAY;
    greyKey.hasTrnsColor = true;
    greyKey.trnsColor.gray = 7;
    // The neighbouring value 8 checks that the key matches exactly, not roughly. The keyed pixel
    // loses its alpha but keeps its grey of 7.
    greyKey.rows = {{7, 8}};
    img = MustDecode(WritePng(greyKey));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{0, 7, 7, 7}));
    EXPECT_EQ(PixelAt(img, 1, 0), (Argb{255, 8, 8, 8}));
}

TEST(ImageCodecTest, PalettePngsExpandWithTheirTransparency) {
    PngSpec pal;
    pal.width = 4, pal.height = 2, pal.colorType = PNG_COLOR_TYPE_PALETTE;
    pal.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
    pal.paletteAlpha = {255, 128, 0}; // entry 3 has no alpha entry: opaque
    // Each byte is one palette index. The second row differs from the first, so a picture decoded
    // upside down is caught by pixel (2, 1), which is index 1 here and index 2 in the top row.
    pal.rows = {{0, 1, 2, 3}, {3, 3, 1, 0}};
    auto img = MustDecode(WritePng(pal));
    ASSERT_EQ(img.width, 4);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(TopDownPixel(img, 0, 0), (Argb{255, 255, 0, 0}));
    EXPECT_EQ(TopDownPixel(img, 1, 0), (Argb{128, 0, 255, 0}));
    EXPECT_EQ(TopDownPixel(img, 2, 0), (Argb{0, 0, 0, 255}));
    EXPECT_EQ(TopDownPixel(img, 3, 0), (Argb{255, 10, 20, 30}));
    EXPECT_EQ(TopDownPixel(img, 2, 1), (Argb{128, 0, 255, 0}));

    PngSpec pal4; // 4-bit indices, no tRNS: all opaque
    pal4.width = 3, pal4.height = 1, pal4.colorType = PNG_COLOR_TYPE_PALETTE, pal4.bitDepth = 4;
    pal4.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // 0x21 holds index 2 and then index 1. The third pixel is the high half of the second byte,
    // and its low half is padding.
    pal4.rows = {{0x21, 0x00}};
    img = MustDecode(WritePng(pal4));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 7, 8, 9}));
    EXPECT_EQ(PixelAt(img, 1, 0), (Argb{255, 4, 5, 6}));
    EXPECT_EQ(PixelAt(img, 2, 0), (Argb{255, 1, 2, 3}));
}

TEST(ImageCodecTest, SixteenBitPngsComeOutAsEightBitWithoutGammaChanges) {
    // Appends one 16-bit sample in the big-endian order of a PNG file, since WritePng does not
    // swap bytes.
    auto be16 = [](std::vector<uint8_t>& row, uint16_t v) {
        row.push_back(uint8_t(v >> 8));
        row.push_back(uint8_t(v & 0xFF));
    };
    PngSpec rgb16;
    rgb16.width = 2, rgb16.height = 1, rgb16.colorType = PNG_COLOR_TYPE_RGB, rgb16.bitDepth = 16;
    rgb16.rows.emplace_back();
    // v * 257 repeats the byte v in both halves: 128 * 257 = 0x8080. Such a sample gives exactly v
    // whether the decoder keeps the high byte or scales with rounding, so the test does not depend
    // on the method.
    for (uint16_t v : {uint16_t(0xFFFF), uint16_t(0x0000), uint16_t(128 * 257), uint16_t(10 * 257), uint16_t(200 * 257),
                       uint16_t(0x0101)})
        be16(rgb16.rows[0], v);
    auto img = MustDecode(WritePng(rgb16));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 255, 0, 128}));
    EXPECT_EQ(PixelAt(img, 1, 0), (Argb{255, 10, 200, 1}));

    PngSpec rgba16;
    rgba16.width = 1, rgba16.height = 2, rgba16.colorType = PNG_COLOR_TYPE_RGB_ALPHA, rgba16.bitDepth = 16;
    rgba16.rows.resize(2);
    for (uint16_t v : {uint16_t(1 * 257), uint16_t(2 * 257), uint16_t(3 * 257), uint16_t(64 * 257)})
        be16(rgba16.rows[0], v);
    // White with alpha 0: the colour must come through although the pixel cannot be seen.
    for (uint16_t v : {uint16_t(0xFFFF), uint16_t(0xFFFF), uint16_t(0xFFFF), uint16_t(0)})
        be16(rgba16.rows[1], v);
    img = MustDecode(WritePng(rgba16));
    EXPECT_EQ(TopDownPixel(img, 0, 0), (Argb{64, 1, 2, 3}));
    EXPECT_EQ(TopDownPixel(img, 0, 1), (Argb{0, 255, 255, 255}));

    PngSpec grey16;
    grey16.width = 1, grey16.height = 1, grey16.colorType = PNG_COLOR_TYPE_GRAY, grey16.bitDepth = 16;
    grey16.rows.emplace_back();
    be16(grey16.rows[0], 77 * 257);
    img = MustDecode(WritePng(grey16));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 77, 77, 77}));

    // A gAMA chunk does not change the bytes: zone colours must survive exactly.
    PngSpec withGamma;
    // A gamma of 1.0 differs from the usual screen gamma, so a decoder that applied it would
    // visibly change the mid-tones 100, 150 and 200.
    withGamma.width = 1, withGamma.height = 1, withGamma.colorType = PNG_COLOR_TYPE_RGB, withGamma.gamma = 1.0;
    withGamma.rows = {{100, 150, 200}};
    img = MustDecode(WritePng(withGamma));
    EXPECT_EQ(PixelAt(img, 0, 0), (Argb{255, 100, 150, 200}));
}

TEST(ImageCodecTest, InterlacedPngsDecodeLikeProgressiveOnes) {
    // Neither side is a multiple of 8, so the Adam7 passes end in incomplete blocks at the right
    // and bottom edges.
    const int w = 13, h = 9;
    PngSpec spec;
    spec.width = w, spec.height = h, spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA, spec.interlaced = true;
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
        spec.rows.emplace_back();
        for (int i = 0; i < w * 4; ++i)
            spec.rows.back().push_back(static_cast<uint8_t>(rng()));
    }
    const auto img = MustDecode(WritePng(spec));
    ASSERT_EQ(img.width, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The expected values come from the rows given to the writer, reordered from R,G,B,A
            // to A,R,G,B; there is no second decode to compare with.
            const uint8_t* s = &spec.rows[size_t(y)][size_t(x) * 4];
            EXPECT_EQ(TopDownPixel(img, x, y), (Argb{s[3], s[0], s[1], s[2]}));
        }
}

TEST(ImageCodecTest, PngBytesUnderAJpgNameDecodeAsPng) {
    const int w = 5, h = 4;
    const auto argb = GradientArgb(w, h);
    // The process id keeps test processes that run at the same time from sharing one file.
    const auto path = std::filesystem::temp_directory_path() / ("brimora_codec_" + std::to_string(::getpid()) + ".jpg");
    {
        // The inner block closes this stream, so all bytes are flushed before the file is opened
        // for reading.
        std::ofstream f(path, std::ios::binary);
        f << EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp);
    }
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The file goes before the checks run, so a failed check does not leave it behind.
    std::filesystem::remove(path);
    EXPECT_EQ(SniffImageFormat(bytes), ImageFormat::Png);
    EXPECT_EQ(MustDecode(bytes).argb, argb);
}

// ---- JPEG ------------------------------------------------------------------------------------

TEST(ImageCodecTest, JpegDecodesBottomUpWithApproximateColours) {
    // Top half red, bottom half blue (as seen), left column band green in the top half.
    const int w = 64, h = 48;
    std::vector<uint8_t> rgbaTopDown(size_t(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgbaTopDown[size_t((y * w + x) * 4)];
            const bool top = y < h / 2;
            // The band ends at x = 16 and the halves meet at y = 24, both on edges of 8-pixel JPEG
            // blocks. The pixels checked below lie well away from these edges, where colours bleed
            // into each other.
            const bool left = x < 16;
            p[0] = top && !left ? 255 : 0;
            p[1] = top && left ? 255 : 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    const std::string jpeg = EncodeJpeg(rgbaTopDown.data(), w, h, PixelLayout::RGBA, RowOrder::TopDown, 95);
    ASSERT_EQ(SniffImageFormat(jpeg), ImageFormat::Jpeg);
    const auto img = MustDecode(jpeg);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    // Allows a difference of 12 per channel, since the colour conversion and quantisation of JPEG
    // do not give the exact bytes back. A swapped channel or flipped row differs by about 255 and
    // still fails.
    auto near = [](Argb got, Argb want) {
        for (int k = 0; k < 4; ++k)
            if (std::abs(int(got[size_t(k)]) - int(want[size_t(k)])) > 12)
                return false;
        return true;
    };
    // Raster row h - 1 is the top of the picture.
    EXPECT_PRED2(near, PixelAt(img, 40, h - 1), (Argb{255, 255, 0, 0}));
    EXPECT_PRED2(near, PixelAt(img, 4, h - 1), (Argb{255, 0, 255, 0}));
    EXPECT_PRED2(near, PixelAt(img, 40, h - 4), (Argb{255, 255, 0, 0}));
    EXPECT_PRED2(near, PixelAt(img, 4, 0), (Argb{255, 0, 0, 255}));
    EXPECT_PRED2(near, PixelAt(img, 40, 3), (Argb{255, 0, 0, 255}));
    // JPEG carries no alpha, so the decoder has to fill it in. ASSERT stops at the first bad pixel
    // instead of printing thousands.
    for (size_t i = 0; i < img.argb.size(); i += 4)
        ASSERT_EQ(img.argb[i], 255) << "JPEG pixels are opaque";

    // The same picture given as A,R,G,B bottom-up encodes to the same decoded pixels.
    std::vector<uint8_t> argbBottomUp(rgbaTopDown.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Undoes the top-down order and moves alpha from the last byte to the first.
            const uint8_t* s = &rgbaTopDown[size_t(((h - 1 - y) * w + x) * 4)];
            uint8_t* d = &argbBottomUp[size_t((y * w + x) * 4)];
            d[0] = s[3], d[1] = s[0], d[2] = s[1], d[3] = s[2];
        }
    const auto again = MustDecode(EncodeJpeg(argbBottomUp.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, 95));
    // Equality is exact even though JPEG is lossy: both calls describe the same picture at the
    // same quality, so the losses are the same too.
    EXPECT_EQ(again.argb, img.argb);
}

TEST(ImageCodecTest, JpegQualityTradesSizeForFidelity) {
    const int w = 96, h = 96;
    // Noise is full of fine detail, which is what low quality discards, so the two file sizes lie
    // far apart.
    const auto argb = RandomPixels(w, h, 3);
    const std::string low = EncodeJpeg(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, 20);
    const std::string high = EncodeJpeg(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, 98);
    EXPECT_LT(low.size(), high.size());
    EXPECT_EQ(MustDecode(low).width, w);
}

// ---- failures ----------------------------------------------------------------------------------

TEST(ImageCodecTest, TruncatedPngsFailCleanly) {
    const int w = 24, h = 16;
    const auto argb = RandomPixels(w, h, 9);
    const std::string png = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp);
    DecodedImage out;
    // Tries each shorter length, from nothing to one byte missing. In the last cuts all the pixel
    // data is there and only the end of the file is not, and that must be refused too.
    for (size_t n = 0; n < png.size(); ++n) {
        const auto r = DecodeImageInto(std::string_view(png).substr(0, n), out);
        ASSERT_FALSE(r.Ok()) << "cut at " << n << " of " << png.size();
        EXPECT_FALSE(r.ErrorMessage().empty());
        // out is shared by all the cuts, so these checks hold for a used image as well as for a
        // new one.
        EXPECT_EQ(out.width, 0);
        EXPECT_EQ(out.height, 0);
    }
    // The image that went through all those failures must still take a complete file.
    ASSERT_TRUE(DecodeImageInto(png, out).Ok());
    EXPECT_EQ(out.argb, argb);
}

TEST(ImageCodecTest, CorruptPngsFailCleanly) {
    const int w = 24, h = 16;
    const auto argb = RandomPixels(w, h, 10);
    const std::string png = EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp);
    // Any flipped byte after the signature breaks a chunk CRC, a length or the deflate stream.
    for (size_t i = 8; i < png.size(); ++i) {
        std::string bad = png;
        // XOR with a value other than 0 changes the byte in each case, so no round tests the
        // intact file by accident.
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        DecodedImage out;
        const auto r = DecodeImageInto(bad, out);
        // The loop does not demand a refusal for each position. It demands that a refusal, when it
        // comes, has an error text and leaves a zero width.
        if (!r.Ok()) {
            EXPECT_EQ(out.width, 0);
            EXPECT_FALSE(r.ErrorMessage().empty());
        }
    }
    std::string badIdat = png;
    // Random pixels hardly compress, so the IDAT data makes up nearly the whole file and its
    // middle byte lies inside it. Flipping one bit there must be refused.
    badIdat[badIdat.size() / 2] ^= 0x01;
    EXPECT_FALSE(DecodeImage(badIdat).Ok());

    std::mt19937 rng(4);
    for (int round = 0; round < 50; ++round) {
        // 33 bytes are 8 of signature plus 4 of length, 4 of type, 13 of data and 4 of CRC for
        // IHDR. The decoder therefore gets past the header and meets the garbage where chunks
        // should follow.
        std::string garbage = png.substr(0, 33); // signature and IHDR intact
        for (int i = 0; i < 200; ++i)
            garbage.push_back(static_cast<char>(rng()));
        EXPECT_FALSE(DecodeImage(garbage).Ok());
    }
}

TEST(ImageCodecTest, TruncatedAndCorruptJpegsFailCleanly) {
    const int w = 48, h = 32;
    const auto argb = GradientArgb(w, h);
    const std::string jpeg = EncodeJpeg(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, 90);
    ASSERT_TRUE(DecodeImage(jpeg).Ok());
    // 0 and 2 are shorter than the magic bytes, 3 is just the magic, and size - 2 removes only the
    // end-of-image marker. Even that last cut must be refused, although the picture data before it
    // is complete.
    for (size_t n : {size_t(0), size_t(2), size_t(3), size_t(20), size_t(100), jpeg.size() / 2, jpeg.size() - 2}) {
        DecodedImage out;
        const auto r = DecodeImageInto(std::string_view(jpeg).substr(0, n), out);
        EXPECT_FALSE(r.Ok()) << "cut at " << n << " of " << jpeg.size();
        if (!r.Ok()) {
            EXPECT_FALSE(r.ErrorMessage().empty());
        }
        EXPECT_EQ(out.width, 0);
    }
    // Damage anywhere must never crash; whatever is accepted has the right size.
    std::mt19937 rng(8);
    for (int round = 0; round < 300; ++round) {
        std::string bad = jpeg;
        for (int k = 0; k < 4; ++k)
            bad[rng() % bad.size()] = static_cast<char>(rng());
        // Puts the magic bytes back in case they were hit, so that the data reaches the JPEG
        // decoder instead of being refused as an unknown format.
        bad[0] = '\xFF', bad[1] = '\xD8', bad[2] = '\xFF';
        DecodedImage out;
        if (DecodeImageInto(bad, out).Ok()) {
            EXPECT_EQ(out.argb.size(), size_t(out.width) * size_t(out.height) * 4);
        }
    }
    // The two bytes after the marker are read as a segment length: "xx" is 0x7878 = 30840, far
    // more than the 500 bytes that follow.
    EXPECT_FALSE(DecodeImage(std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'x')).Ok());
}

TEST(ImageCodecTest, AFailedJpegDoesNotSpoilTheNextDecode) {
    const int w = 32, h = 24;
    const auto argb = GradientArgb(w, h);
    const std::string good = EncodeJpeg(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp, 90);
    // Decoded before any damaged file has been seen. Tables or other state carried over from a
    // failed decode would make a later result differ from it.
    const auto reference = MustDecode(good);
    std::mt19937 rng(21);
    int failures = 0;
    for (int round = 0; round < 200; ++round) {
        std::string bad = good;
        // Damage within the headers (tables, frame) as well as the entropy-coded data.
        const size_t span = round % 2 ? bad.size() : std::min<size_t>(bad.size(), 700);
        // Index 3 is the first byte behind the magic, which stays intact so that the JPEG decoder
        // is reached. Even rounds hit the first 700 bytes at most, odd rounds the whole file.
        for (int k = 0; k < 3; ++k)
            bad[3 + rng() % (span - 3)] = static_cast<char>(rng());
        DecodedImage scratch;
        // Adds 1 for each refused file; the damaged ones that still decode are allowed.
        failures += !DecodeImageInto(bad, scratch).Ok();
        DecodedImage out;
        ASSERT_TRUE(DecodeImageInto(good, out).Ok()) << "after round " << round;
        ASSERT_EQ(out.argb, reference.argb);
    }
    // Without at least one refusal the loop would have shown nothing about decoding after a
    // failure.
    EXPECT_GT(failures, 0);
}

TEST(ImageCodecTest, UnknownBytesAreRefused) {
    const auto r = DecodeImage("GIF89a and some more bytes");
    ASSERT_FALSE(r.Ok());
    // The text must mention the format, so that a user can tell an unsupported file from a damaged
    // one.
    EXPECT_NE(r.ErrorMessage().find("format"), std::string::npos);
    EXPECT_FALSE(DecodeImage("").Ok());
}

TEST(ImageCodecTest, OversizedImagesAreRefusedBeforeAnyPixelBufferExists) {
    DecodedImage out; // no capacity: an allocation for the pixels would show as capacity
    auto r = DecodeImageInto(PngHeaderOnly(9000, 10), out);
    ASSERT_FALSE(r.Ok());
    // A header-only file would also fail for lack of image data. The claimed side and the limit in
    // the message show that the size check came first.
    EXPECT_NE(r.ErrorMessage().find("9000"), std::string::npos) << r.ErrorMessage();
    EXPECT_NE(r.ErrorMessage().find(std::to_string(MaxImageSide)), std::string::npos) << r.ErrorMessage();
    EXPECT_EQ(out.argb.capacity(), 0u);
    EXPECT_EQ(out.width, 0);

    r = DecodeImageInto(PngHeaderOnly(10, 9000), out);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(out.argb.capacity(), 0u);

    // A header claiming 4 billion pixels each way (a classic overflow bait).
    EXPECT_FALSE(DecodeImageInto(PngHeaderOnly(0xFFFFFFFFu, 0xFFFFFFFFu), out).Ok());
    // A side of 0 is refused as well; it must not pass as an image without pixels.
    EXPECT_FALSE(DecodeImageInto(PngHeaderOnly(0, 5), out).Ok());
    EXPECT_EQ(out.argb.capacity(), 0u);

    // Complete, valid images over the limit: the default one and a caller's.
    const auto wide = GradientArgb(9000, 2);
    // The encoders accept sides that the decoder refuses, which is what lets the test build
    // complete files over the limit.
    const std::string widePng = EncodePng(wide.data(), 9000, 2, PixelLayout::ARGB, RowOrder::BottomUp);
    EXPECT_FALSE(DecodeImageInto(widePng, out).Ok());
    EXPECT_EQ(out.argb.capacity(), 0u);
    const std::string wideJpeg = EncodeJpeg(wide.data(), 9000, 2, PixelLayout::ARGB, RowOrder::BottomUp);
    r = DecodeImageInto(wideJpeg, out);
    ASSERT_FALSE(r.Ok());
    EXPECT_NE(r.ErrorMessage().find("larger than"), std::string::npos) << r.ErrorMessage();
    EXPECT_EQ(out.argb.capacity(), 0u);

    const auto small = GradientArgb(100, 10);
    const std::string smallPng = EncodePng(small.data(), 100, 10, PixelLayout::ARGB, RowOrder::BottomUp);
    // The third argument replaces the default limit for one call. A width of 100 is over 64, and
    // the height of 10 does not make up for it.
    EXPECT_FALSE(DecodeImageInto(smallPng, out, 64).Ok());
    EXPECT_FALSE(DecodeImageInto(EncodeJpeg(small.data(), 100, 10, PixelLayout::ARGB, RowOrder::BottomUp), out, 64).Ok());
    EXPECT_EQ(out.argb.capacity(), 0u);
    // A side equal to the limit is accepted. This is also the first decode here that may allocate
    // pixels, so it has to come after the capacity checks.
    EXPECT_TRUE(DecodeImageInto(smallPng, out, 100).Ok());
}

TEST(ImageCodecTest, DecodeIntoReusesTheBuffer) {
    const auto big = GradientArgb(64, 64);
    const auto small = RandomPixels(32, 16, 2);
    DecodedImage out;
    ASSERT_TRUE(DecodeImageInto(EncodePng(big.data(), 64, 64, PixelLayout::ARGB, RowOrder::BottomUp), out).Ok());
    // The larger picture goes first, so its 64 * 64 * 4 = 16384 bytes have room for all that
    // follows. An unchanged address and capacity then mean that nothing was reallocated.
    const uint8_t* buffer = out.argb.data();
    const size_t capacity = out.argb.capacity();

    ASSERT_TRUE(DecodeImageInto(EncodePng(small.data(), 32, 16, PixelLayout::ARGB, RowOrder::BottomUp), out).Ok());
    EXPECT_EQ(out.argb.data(), buffer);
    EXPECT_EQ(out.argb.capacity(), capacity);
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(out.height, 16);
    // Vector equality includes the length, so the raster must have shrunk to 32 * 16 * 4 = 2048
    // bytes with no remains of the larger picture.
    EXPECT_EQ(out.argb, small);

    // Grows back to 16384 bytes, this time through the JPEG decoder, which must use the same
    // buffer as the PNG one.
    ASSERT_TRUE(DecodeImageInto(EncodeJpeg(big.data(), 64, 64, PixelLayout::ARGB, RowOrder::BottomUp), out).Ok());
    EXPECT_EQ(out.argb.data(), buffer);

    // A failure leaves no picture but keeps the buffer for the next one.
    EXPECT_FALSE(DecodeImageInto("not an image", out).Ok());
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    EXPECT_TRUE(out.argb.empty());
    // The size drops to 0 while the capacity stays, so the vector has to be cleared and not
    // replaced by a new one.
    EXPECT_EQ(out.argb.capacity(), capacity);
    ASSERT_TRUE(DecodeImageInto(EncodePng(big.data(), 64, 64, PixelLayout::ARGB, RowOrder::BottomUp), out).Ok());
    EXPECT_EQ(out.argb.data(), buffer);
    EXPECT_EQ(out.argb, big);
}

TEST(ImageCodecTest, EncodersRefuseEmptyInput) {
    const uint8_t px[4] = {255, 1, 2, 3};
    // A null pointer, a zero width and a negative height each give an empty string as the sign of
    // failure. The last call shows that a single pixel is enough for a result.
    EXPECT_TRUE(EncodePng(nullptr, 1, 1, PixelLayout::ARGB, RowOrder::BottomUp).empty());
    EXPECT_TRUE(EncodePng(px, 0, 1, PixelLayout::ARGB, RowOrder::BottomUp).empty());
    EXPECT_TRUE(EncodeJpeg(px, 1, -1, PixelLayout::ARGB, RowOrder::BottomUp).empty());
    EXPECT_FALSE(EncodeJpeg(px, 1, 1, PixelLayout::ARGB, RowOrder::BottomUp).empty());
}

TEST(ImageCodecTest, PicturesOverTheSideLimitAreRefused) {
    // 4096 a side is the largest picture; one pixel more is refused, on either side.
    for (auto [w, h, ok] : {std::tuple{4096, 2, true}, std::tuple{4097, 2, false}, std::tuple{2, 4097, false}}) {
        // The sides are written as plain numbers in the list above, so a change of the default
        // limit has to be made there too.
        std::vector<uint8_t> argb(size_t(w) * size_t(h) * 4, 255);
        EXPECT_EQ(DecodeImage(EncodePng(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp)).Ok(), ok) << w << " x " << h;
        EXPECT_EQ(DecodeImage(EncodeJpeg(argb.data(), w, h, PixelLayout::ARGB, RowOrder::BottomUp)).Ok(), ok) << w << " x " << h;
    }
}

TEST(ImageCodecTest, TheDeclaredSizeIsReadFromTheHeaderAlone) {
    std::vector<uint8_t> argb(size_t(37) * 11 * 4, 200);
    const std::string png = EncodePng(argb.data(), 37, 11, PixelLayout::ARGB, RowOrder::BottomUp);
    const std::string jpeg = EncodeJpeg(argb.data(), 37, 11, PixelLayout::ARGB, RowOrder::BottomUp);
    // An application segment of 60,000 bytes before the frame header, and fill bytes.
    std::string padded = jpeg.substr(0, 2) + "\xFF\xFF\xFF\xE1" + std::string("\xEA\x60", 2) + std::string(60000 - 2, 'e') + jpeg.substr(2);
    // In padded, 0xEA60 is 60,000. A JPEG segment length counts its own two bytes, hence 60000 - 2
    // bytes of filler, and the rest of the picture follows from behind its start marker.
    const struct {
        const char* name;
        std::string bytes;
        // Empty where the bytes end before both sides are known. In a PNG the height ends at byte
        // 8 + 8 + 4 + 4 = 24, so 24 bytes are just enough and 20 stop after the width.
        std::optional<ImageSize> size;
    } cases[] = {
        {"PNG, first 24 bytes", png.substr(0, 24), ImageSize{37, 11}},
        {"PNG header claiming 9000 x 10", PngHeaderOnly(9000, 10), ImageSize{9000, 10}},
        {"JPEG", jpeg, ImageSize{37, 11}},
        {"JPEG cut before its image data", jpeg.substr(0, jpeg.find("\xFF\xDA")), ImageSize{37, 11}},
        {"JPEG behind a long segment", padded, ImageSize{37, 11}},
        {"PNG cut inside its header", png.substr(0, 20), std::nullopt},
        {"JPEG cut before its frame header", jpeg.substr(0, 4), std::nullopt},
        {"JPEG whose segment length runs past the end", std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6), std::nullopt},
        {"neither format", "GIF89a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A size over the decoder's limit is still reported, as with 9000 x 10: reading the size
        // does not judge it.
        EXPECT_EQ(ReadImageSize(c.bytes), c.size);
        // Only the complete JPEG is decoded as well, to show that the size read from the header is
        // the size of the decoded picture.
        if (c.size && c.bytes == jpeg) {
            auto decoded = DecodeImage(c.bytes);
            ASSERT_TRUE(decoded.Ok());
            EXPECT_EQ((ImageSize{decoded->width, decoded->height}), *c.size);
        }
    }
}
