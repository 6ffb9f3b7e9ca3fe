#include "engine/gfx/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstring>
#include <new>

// libpng reports errors by longjmp. Every function below that calls into libpng between a
// setjmp and its end keeps only trivially destructible objects alive in the frames a longjmp
// can cross, and reports failure through plain C strings; the C++ objects (vectors, strings)
// live in the callers, outside those frames.

namespace Engine {

namespace {

constexpr uint8_t JpegMagic[] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t PngMagic[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

template <size_t N>
bool StartsWith(std::string_view bytes, const uint8_t (&magic)[N]) {
    return bytes.size() >= N && std::memcmp(bytes.data(), magic, N) == 0;
}

uint32_t ReadBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

Error TooLarge(const char* kind, long long width, long long height, int maxSide) {
    return Error{std::string(kind) + " image of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is larger than the limit of " + std::to_string(maxSide) + " pixels per side"};
}

bool ResizePixels(DecodedImage& out, size_t bytes) {
    try {
        out.argb.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// TurboJPEG handles are cheap but not free to create; each thread keeps one of each kind. A
// handle whose last call failed is replaced: libjpeg-turbo 2.1 leaves the decompressor in
// the middle of its state machine after an error (the next header read then misparses).

class TjHandle {
public:
    explicit TjHandle(bool compress_) : compress(compress_) { Create(); }
    ~TjHandle() { Destroy(); }
    TjHandle(const TjHandle&) = delete;
    TjHandle& operator=(const TjHandle&) = delete;

    tjhandle Get() const { return handle; }
    void Reset() {
        Destroy();
        Create();
    }

private:
    void Create() { handle = compress ? tjInitCompress() : tjInitDecompress(); }
    void Destroy() {
        if (handle)
            tjDestroy(handle);
        handle = nullptr;
    }
    bool compress;
    tjhandle handle = nullptr;
};

TjHandle& DecompressHandle() {
    thread_local TjHandle h(false);
    if (!h.Get())
        h.Reset();
    return h;
}

TjHandle& CompressHandle() {
    thread_local TjHandle h(true);
    if (!h.Get())
        h.Reset();
    return h;
}

std::string TjError(tjhandle handle) {
    const char* text = tjGetErrorStr2(handle);
    return text ? text : "unknown TurboJPEG error";
}

// The largest reduction libjpeg offers that keeps the longer side at least `fit`: it decodes
// fewer coefficients, and the rest is averaged down.
void ScaleForFit(int& width, int& height, int fit) {
    if (fit <= 0 || std::max(width, height) <= fit)
        return;
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    const int side = std::max(width, height);
    int bestW = width, bestH = height, bestSide = side;
    for (int i = 0; factors && i < count; ++i) {
        const int s = TJSCALED(side, factors[i]);
        if (s >= fit && s < bestSide) {
            bestSide = s;
            bestW = TJSCALED(width, factors[i]);
            bestH = TJSCALED(height, factors[i]);
        }
    }
    width = bestW;
    height = bestH;
}

Result<bool> DecodeJpegWith(tjhandle tj, std::string_view bytes, DecodedImage& out, int maxSide, int fit = 0) {
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, data, size, &width, &height, &subsamp, &colorspace) != 0)
        return Error{"JPEG: unreadable header: " + TjError(tj)};
    if (width <= 0 || height <= 0)
        return Error{"JPEG: image has no pixels"};
    if (width > maxSide || height > maxSide)
        return TooLarge("JPEG", width, height, maxSide);
    ScaleForFit(width, height, fit);

    if (!ResizePixels(out, size_t(width) * size_t(height) * 4)) // reuses the capacity when it suffices
        return Error{"JPEG: out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
    // Warnings count as failures: a truncated stream is only a warning to libjpeg (the rest of
    // the picture is filled in grey), and a damaged picture must not be shown as if whole.
    const int flags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS;
    if (tjDecompress2(tj, data, size, out.argb.data(), width, width * 4, height, TJPF_ARGB, flags) != 0)
        return Error{"JPEG: " + TjError(tj)};
    out.width = width;
    out.height = height;
    return true;
}

Result<bool> DecodeJpegInto(std::string_view bytes, DecodedImage& out, int maxSide) {
    TjHandle& handle = DecompressHandle();
    if (!handle.Get())
        return Error{"JPEG: cannot create a TurboJPEG decompressor"};
    auto result = DecodeJpegWith(handle.Get(), bytes, out, maxSide);
    if (!result.Ok())
        handle.Reset();
    return result;
}

// ---------------------------------------------------------------------------------------------
// libpng

struct PngErrorState {
    char message[200] = "";
};

[[noreturn]] void PngErrorFn(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    if (state) {
        std::strncpy(state->message, message ? message : "unknown error", sizeof state->message - 1);
        state->message[sizeof state->message - 1] = '\0';
    }
    png_longjmp(png, 1);
}

void PngWarningFn(png_structp, png_const_charp) {} // warnings (bad ancillary chunks) are ignored

struct PngMemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void PngReadFn(png_structp png, png_bytep dest, png_size_t length) {
    auto* r = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    if (length > r->size - r->pos)
        png_error(png, "truncated data");
    std::memcpy(dest, r->data + r->pos, length);
    r->pos += length;
}

// R,G,B -> A,R,G,B with A = 255, one 32-bit store a pixel.
void RgbRowToArgb(const uint8_t* src, uint8_t* dst, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i, src += 3, dst += 4) {
        uint32_t v;
        if constexpr (std::endian::native == std::endian::little)
            v = 0xFFu | uint32_t(src[0]) << 8 | uint32_t(src[1]) << 16 | uint32_t(src[2]) << 24;
        else
            v = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | uint32_t(src[2]);
        std::memcpy(dst, &v, 4);
    }
}

// R,G,B,A -> A,R,G,B in place: a byte rotation of each 32-bit pixel.
void RgbaRowToArgb(uint8_t* row, uint32_t width) {
    for (uint32_t i = 0; i < width; ++i, row += 4) {
        uint32_t v;
        std::memcpy(&v, row, 4);
        v = std::endian::native == std::endian::little ? std::rotl(v, 8) : std::rotr(v, 8);
        std::memcpy(row, &v, 4);
    }
}

// Decodes into `pixels` (width * height * 4 bytes, already allocated) as A,R,G,B bottom-up.
// `rows` must hold `height` pointers and `rowBuffer` width * 3 bytes. Returns null on
// success, the error text otherwise.
const char* DecodePngPixels(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* pixels,
                            png_bytep* rows, uint8_t* rowBuffer, PngErrorState& err) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, PngErrorFn, PngWarningFn);
    if (!png)
        return "cannot create a libpng reader";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "cannot create a libpng reader";
    }
    PngMemoryReader reader{data, size, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return err.message;
    }
    png_set_read_fn(png, &reader, PngReadFn);
#ifdef PNG_IGNORE_ADLER32
    // Every IDAT chunk already carries a CRC-32 that libpng checks; zlib's Adler-32 of the same
    // bytes was a quarter of the decode time of a 2048 x 2048 zone map.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (w != width || h != height)
        png_error(png, "header changed while reading");

    const size_t stride = size_t(width) * 4;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // What the content tool writes (8-bit RGB or RGBA, not interlaced) is read row by row
    // untransformed and converted here, faster than libpng's byte-wise filler and swap.
    if (bitDepth == 8 && interlace == PNG_INTERLACE_NONE && !hasTrns &&
        (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA)) {
        const bool alpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != png_size_t(width) * (alpha ? 4 : 3))
            png_error(png, "unexpected row size");
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* dest = pixels + size_t(height - 1 - y) * stride; // file row 0 (top) goes last
            if (alpha) {
                png_read_row(png, dest, nullptr);
                RgbaRowToArgb(dest, width);
            } else {
                png_read_row(png, rowBuffer, nullptr);
                RgbRowToArgb(rowBuffer, dest, width);
            }
        }
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTrns)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) || hasTrns)
        png_set_swap_alpha(png); // R G B A -> A R G B
    else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE); // R G B -> FF R G B
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * 4)
        png_error(png, "unexpected row size after conversion");

    for (uint32_t y = 0; y < height; ++y)
        rows[y] = pixels + size_t(height - 1 - y) * stride; // file row 0 (top) goes last
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
}

Result<bool> DecodePngInto(std::string_view bytes, DecodedImage& out, int maxSide) {
    // The first chunk of every PNG is IHDR; its size is read here so that an oversized image is
    // refused before libpng or we allocate anything for it.
    auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() < 8 + 8 + 13 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return Error{"PNG: missing header"};
    const uint32_t width = ReadBigEndian32(data + 16);
    const uint32_t height = ReadBigEndian32(data + 20);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return Error{"PNG: invalid image size"};
    if (int64_t(width) > maxSide || int64_t(height) > maxSide)
        return TooLarge("PNG", width, height, maxSide);

    if (!ResizePixels(out, size_t(width) * size_t(height) * 4))
        return Error{"PNG: out of memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
    thread_local std::vector<png_bytep> rows;
    thread_local std::vector<uint8_t> rowBuffer;
    rows.resize(height);
    rowBuffer.resize(size_t(width) * 3);
    PngErrorState err;
    if (const char* failure =
            DecodePngPixels(data, bytes.size(), width, height, out.argb.data(), rows.data(), rowBuffer.data(), err))
        return Error{std::string("PNG: ") + failure};
    out.width = int(width);
    out.height = int(height);
    return true;
}

// ---------------------------------------------------------------------------------------------
// PNG encoding

struct PngMemoryWriter {
    std::string* out;
};

void PngWriteFn(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<PngMemoryWriter*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        w->out->append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        ok = false; // the exception object is gone before libpng's longjmp
    }
    if (!ok)
        png_error(png, "out of memory");
}

void PngFlushFn(png_structp) {}

struct PngWriteJob {
    const uint8_t* pixels;
    int width;
    int height;
    PixelLayout layout;
    RowOrder order;
    const PngOptions* options;
    bool writeRgb;
};

const char* EncodePngPixels(const PngWriteJob& job, std::string& out, png_bytep* rows, PngErrorState& err) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, PngErrorFn, PngWarningFn);
    if (!png)
        return "cannot create a libpng writer";
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "cannot create a libpng writer";
    }
    PngMemoryWriter writer{&out};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return err.message;
    }
    png_set_write_fn(png, &writer, PngWriteFn, PngFlushFn);
    png_set_IHDR(png, info, png_uint_32(job.width), png_uint_32(job.height), 8,
                 job.writeRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, std::clamp(job.options->compressionLevel, 0, 9));
    if (job.options->filterNone)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    const bool argb = job.layout == PixelLayout::ARGB;
    if (job.writeRgb)
        png_set_filler(png, 0, argb ? PNG_FILLER_BEFORE : PNG_FILLER_AFTER); // drops the alpha byte
    else if (argb)
        png_set_swap_alpha(png); // A R G B in memory -> R G B A in the file

    const size_t stride = size_t(job.width) * 4;
    for (int y = 0; y < job.height; ++y) {
        const int memoryRow = job.order == RowOrder::BottomUp ? job.height - 1 - y : y;
        // libpng copies each row before transforming it, so the source is never written.
        rows[y] = const_cast<png_bytep>(job.pixels + size_t(memoryRow) * stride);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return nullptr;
}

} // namespace

std::optional<ImageSize> ReadImageSize(std::string_view head) {
    const auto* p = reinterpret_cast<const uint8_t*>(head.data());
    const size_t n = head.size();
    switch (SniffImageFormat(head)) {
    case ImageFormat::Png: {
        if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0)
            return std::nullopt;
        const uint32_t w = ReadBigEndian32(p + 16), h = ReadBigEndian32(p + 20);
        if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
            return std::nullopt;
        return ImageSize{int(w), int(h)};
    }
    case ImageFormat::Jpeg: {
        // Segments after the start-of-image marker, each "FF xx" and a big-endian length that
        // counts itself, until a start-of-frame marker (C0 to CF but for C4, C8 and CC).
        size_t at = 2;
        while (at + 4 <= n) {
            if (p[at] != 0xFF)
                return std::nullopt;
            const uint8_t marker = p[at + 1];
            if (marker == 0xFF) { // fill bytes before a marker
                ++at;
                continue;
            }
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA)
                return std::nullopt; // image data or its end before any frame header
            const size_t length = size_t(p[at + 2]) << 8 | p[at + 3];
            if (length < 2)
                return std::nullopt;
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (length < 7 || at + 9 > n)
                    return std::nullopt;
                const int h = int(p[at + 5]) << 8 | p[at + 6], w = int(p[at + 7]) << 8 | p[at + 8];
                if (w == 0 || h == 0)
                    return std::nullopt;
                return ImageSize{w, h};
            }
            at += 2 + length;
        }
        return std::nullopt;
    }
    case ImageFormat::Unknown:
        break;
    }
    return std::nullopt;
}

ImageFormat SniffImageFormat(std::string_view bytes) {
    if (StartsWith(bytes, PngMagic))
        return ImageFormat::Png;
    if (StartsWith(bytes, JpegMagic))
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

Result<bool> DecodeImageInto(std::string_view bytes, DecodedImage& out, int maxSide) {
    out.width = 0;
    out.height = 0;
    Result<bool> result = Error{"unknown image format (neither PNG nor JPEG)"};
    switch (SniffImageFormat(bytes)) {
    case ImageFormat::Png:
        result = DecodePngInto(bytes, out, maxSide);
        break;
    case ImageFormat::Jpeg:
        result = DecodeJpegInto(bytes, out, maxSide);
        break;
    case ImageFormat::Unknown:
        break;
    }
    if (!result.Ok()) {
        out.width = 0;
        out.height = 0;
        out.argb.clear(); // keeps the capacity for the next picture
    }
    return result;
}

namespace {

// Averages each destination pixel's footprint in the source (a box filter): for reductions
// of up to two or so, which is what follows libjpeg's own scaling.
DecodedImage AverageDown(const DecodedImage& in, int width, int height) {
    DecodedImage out;
    out.width = width;
    out.height = height;
    out.argb.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const int y0 = int(int64_t(y) * in.height / height), y1 = std::max(y0 + 1, int(int64_t(y + 1) * in.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = int(int64_t(x) * in.width / width), x1 = std::max(x0 + 1, int(int64_t(x + 1) * in.width / width));
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* p = in.argb.data() + (size_t(sy) * size_t(in.width) + size_t(x0)) * 4;
                for (int sx = x0; sx < x1; ++sx, p += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
            }
            const uint32_t n = uint32_t((y1 - y0) * (x1 - x0));
            uint8_t* d = out.argb.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c)
                d[c] = uint8_t((sum[c] + n / 2) / n);
        }
    }
    return out;
}

} // namespace

Result<DecodedImage> DecodeImageToFit(std::string_view bytes, int fitSide, int maxSide) {
    DecodedImage image;
    Result<bool> result = Error{"unknown image format (neither PNG nor JPEG)"};
    if (SniffImageFormat(bytes) == ImageFormat::Jpeg) {
        TjHandle& handle = DecompressHandle();
        if (!handle.Get())
            return Error{"JPEG: cannot create a TurboJPEG decompressor"};
        result = DecodeJpegWith(handle.Get(), bytes, image, maxSide, fitSide);
        if (!result.Ok())
            handle.Reset();
    } else {
        result = DecodeImageInto(bytes, image, maxSide);
    }
    if (!result.Ok())
        return Error{result.ErrorMessage()};
    const int side = std::max(image.width, image.height);
    if (fitSide <= 0 || side <= fitSide)
        return image;
    const int width = std::max(1, int(int64_t(image.width) * fitSide / side));
    const int height = std::max(1, int(int64_t(image.height) * fitSide / side));
    return AverageDown(image, width, height);
}

Result<DecodedImage> DecodeImage(std::string_view bytes, int maxSide) {
    DecodedImage image;
    auto result = DecodeImageInto(bytes, image, maxSide);
    if (!result.Ok())
        return Error{result.ErrorMessage()};
    return image;
}

std::string EncodePng(const uint8_t* pixels, int width, int height, PixelLayout layout, RowOrder order,
                      const PngOptions& options) {
    if (!pixels || width <= 0 || height <= 0)
        return {};
    const size_t count = size_t(width) * size_t(height);
    bool writeRgb = false;
    if (options.dropAlphaWhenOpaque) {
        const uint8_t* alpha = pixels + (layout == PixelLayout::ARGB ? 0 : 3);
        writeRgb = true;
        for (size_t i = 0; i < count; ++i) {
            if (alpha[i * 4] != 255) {
                writeRgb = false;
                break;
            }
        }
    }
    std::string out;
    out.reserve(std::min<size_t>(count / 2 + 1024, size_t(16) << 20));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    PngErrorState err;
    const PngWriteJob job{pixels, width, height, layout, order, &options, writeRgb};
    if (EncodePngPixels(job, out, rows.data(), err))
        return {};
    return out;
}

std::string EncodeJpeg(const uint8_t* pixels, int width, int height, PixelLayout layout, RowOrder order, int quality) {
    if (!pixels || width <= 0 || height <= 0)
        return {};
    TjHandle& handle = CompressHandle();
    tjhandle tj = handle.Get();
    if (!tj)
        return {};
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int pixelFormat = layout == PixelLayout::ARGB ? TJPF_ARGB : TJPF_RGBA;
    const int flags = (order == RowOrder::BottomUp ? TJFLAG_BOTTOMUP : 0) | TJFLAG_ACCURATEDCT;
    const int rc = tjCompress2(tj, pixels, width, width * 4, height, pixelFormat, &jpeg, &size, TJSAMP_420,
                               std::clamp(quality, 1, 100), flags);
    std::string out;
    if (rc == 0 && jpeg)
        out.assign(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    if (rc != 0)
        handle.Reset();
    return out;
}

} // namespace Engine
