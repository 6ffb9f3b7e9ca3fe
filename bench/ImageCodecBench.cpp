// Decoding a picture's three 2048 x 2048 images into the fill engine's rasters, beside the
// libraries' own decodes into plain buffers: the zone map and the line art are PNGs written
// as the content tool writes them (filter NONE, RGB), the colour picture a JPEG. Then the
// thumbnail draw (2048 -> 400 bilinear blit) beside a memcpy of its 400 x 400 output.

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int Side = 2048;
constexpr int Cells = 18; // 18 x 18 = 324 zones

// The zone (0 .. Cells^2 - 1) under a pixel of a warped grid, or -1 on an outline. The
// pictures are drawn top-down, as files are, and converted where needed.
struct Zones {
    // Holds zone numbers counted from 0 in row order, with -1 on outlines. The three picture
    // generators all read this one array, so their zones and outlines coincide pixel for pixel.
    std::vector<int> zone; // Side * Side, top-down
    Zones() : zone(size_t(Side) * Side) {
        const float cell = float(Side) / Cells;
        auto at = [&](int x, int y) {
            // The two sines shift a position by up to 37 pixels, which bends the straight grid
            // into curved borders.
            const float wx = float(x) + 28.0f * std::sin(float(y) * 0.011f) + 9.0f * std::sin(float(y) * 0.05f);
            const float wy = float(y) + 28.0f * std::cos(float(x) * 0.013f) + 9.0f * std::sin(float(x) * 0.047f);
            // The clamp matters at the far edges: x = 2047 shifted by 37 gives 2084 / 113.8 =
            // 18.3, column 18, which is brought back to 17. Without it the cell would run into the
            // next row's numbers.
            const int cx = std::clamp(int(wx / cell), 0, Cells - 1);
            const int cy = std::clamp(int(wy / cell), 0, Cells - 1);
            return cy * Cells + cx;
        };
        // The unmarked zone numbers stay in their own array, so the outline test compares zones
        // with zones and never meets a -1.
        std::vector<int> raw(zone.size());
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                raw[size_t(y) * Side + size_t(x)] = at(x, y);
        // Outlines: a pixel whose right or lower neighbours (within 2 px) differ.
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const int z = raw[size_t(y) * Side + size_t(x)];
                bool edge = false;
                // Looking only right and down puts the line on the left or upper side of a border,
                // two pixels wide. If the zone changes between x = 113 and x = 114, pixels 112 and
                // 113 become outline and 114 does not. The bounds checks leave the picture's own
                // margin without an outline.
                for (int d = 1; d <= 2 && !edge; ++d) {
                    if (x + d < Side && raw[size_t(y) * Side + size_t(x + d)] != z)
                        edge = true;
                    if (y + d < Side && raw[size_t(y + d) * Side + size_t(x)] != z)
                        edge = true;
                }
                zone[size_t(y) * Side + size_t(x)] = edge ? -1 : z;
            }
    }
};

const Zones& TheZones() {
    // Built on the first call and kept for the whole run, so the warping is computed once however
    // many pictures are drawn from it.
    static const Zones z;
    return z;
}

// RGBA top-down pictures.
std::vector<uint8_t> ZoneMapRgba() {
    std::vector<uint8_t> px(size_t(Side) * Side * 4);
    const auto& z = TheZones().zone;
    for (size_t i = 0; i < z.size(); ++i) {
        // Zone uid u in the middle of its colour band: v = 3000 u + 1500.
        const uint32_t v = z[i] < 0 ? 0u : uint32_t(3000 * (z[i] + 1) + 1500);
        // The value is stored with its low byte in red. Zone 0 gives 4500, so red 148, green 17,
        // blue 0; the last zone, 323, gives 973500, so 188, 218, 14. Every value fits the three
        // bytes, and the outline's 0 is no zone's value.
        px[i * 4 + 0] = uint8_t(v & 0xFF);
        px[i * 4 + 1] = uint8_t((v >> 8) & 0xFF);
        px[i * 4 + 2] = uint8_t((v >> 16) & 0xFF);
        px[i * 4 + 3] = 255;
    }
    return px;
}

std::vector<uint8_t> LineArtRgba() {
    std::vector<uint8_t> px(size_t(Side) * Side * 4);
    const auto& z = TheZones().zone;
    for (size_t i = 0; i < z.size(); ++i) {
        // Outlines are black and everything else is white, with no grey levels between them.
        const uint8_t v = z[i] < 0 ? 0 : 255;
        px[i * 4 + 0] = px[i * 4 + 1] = px[i * 4 + 2] = v;
        px[i * 4 + 3] = 255;
    }
    return px;
}

// The coloured picture: each zone its palette colour with a soft shading, outlines dark.
std::vector<uint8_t> ColourRgba() {
    std::vector<uint8_t> px(size_t(Side) * Side * 4);
    const auto& z = TheZones().zone;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const size_t i = size_t(y) * Side + size_t(x);
            uint8_t* p = &px[i * 4];
            if (z[i] < 0) {
                p[0] = p[1] = p[2] = 20;
            } else {
                const int k = z[i];
                const float shade = 0.85f + 0.15f * std::sin(float(x) * 0.01f) * std::cos(float(y) * 0.012f);
                // Each channel starts between 40 and 239 and the shade lies between about 0.7 and
                // 1, so the product fits a byte and stays brighter than the outline's 20. Zone 5
                // starts from 175, 95, 185.
                p[0] = uint8_t(float((k * 67) % 200 + 40) * shade);
                p[1] = uint8_t(float((k * 131) % 200 + 40) * shade);
                p[2] = uint8_t(float((k * 29) % 200 + 40) * shade);
            }
            p[3] = 255;
        }
    return px;
}

std::string ContentToolPng(const std::vector<uint8_t>& rgba, bool filterNone = true) {
    PngOptions options;
    options.filterNone = filterNone;
    // The generators set alpha to 255 in every pixel, which is what lets the alpha channel be
    // dropped here.
    options.dropAlphaWhenOpaque = true;
    return EncodePng(rgba.data(), Side, Side, PixelLayout::RGBA, RowOrder::TopDown, options);
}

const std::string& ZoneMapPng() {
    static const std::string s = ContentToolPng(ZoneMapRgba());
    return s;
}
// The pixels are the same as in ZoneMapPng and only the row filters differ, so the two decode
// times can be compared directly.
const std::string& ZoneMapPngFiltered() {
    static const std::string s = ContentToolPng(ZoneMapRgba(), false);
    return s;
}
const std::string& LineArtPng() {
    static const std::string s = ContentToolPng(LineArtRgba());
    return s;
}
const std::string& ColourJpeg() {
    static const std::string s = [] {
        const auto rgba = ColourRgba();
        return EncodeJpeg(rgba.data(), Side, Side, PixelLayout::RGBA, RowOrder::TopDown, 90);
    }();
    return s;
}

// The size of one decoded picture, 16,777,216 bytes. Decode rates are counted in these output
// bytes, not in file bytes, so PNG and JPEG runs share one scale.
constexpr int64_t RasterBytes = int64_t(Side) * Side * 4;

void DecodeInto(benchmark::State& state, const std::string& bytes) {
    DecodedImage raster; // reused between iterations, as a session reuses its rasters
    for (auto _ : state) {
        if (!DecodeImageInto(bytes, raster).Ok()) {
            // SkipWithError marks the run as failed but does not leave the loop, hence the return.
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(raster.argb.data());
    }
    // The cast comes first so that the product is 64-bit; at 16 MB a pass, an int would overflow
    // after 128 iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * RasterBytes);
    state.counters["file_kB"] = double(bytes.size()) / 1024.0;
}

// The argument is evaluated before DecodeInto starts its loop, so drawing and encoding the picture
// on first use is not timed.
void BM_DecodeZoneMapPng(benchmark::State& state) { DecodeInto(state, ZoneMapPng()); }
BENCHMARK(BM_DecodeZoneMapPng)->Unit(benchmark::kMillisecond);

void BM_DecodeLineArtPng(benchmark::State& state) { DecodeInto(state, LineArtPng()); }
BENCHMARK(BM_DecodeLineArtPng)->Unit(benchmark::kMillisecond);

// The same zone map with libpng's adaptive row filters: why the content tool writes NONE.
void BM_DecodeZoneMapPngAdaptiveFilters(benchmark::State& state) { DecodeInto(state, ZoneMapPngFiltered()); }
BENCHMARK(BM_DecodeZoneMapPngAdaptiveFilters)->Unit(benchmark::kMillisecond);

void BM_DecodeColourJpeg(benchmark::State& state) { DecodeInto(state, ColourJpeg()); }
BENCHMARK(BM_DecodeColourJpeg)->Unit(benchmark::kMillisecond);

// Baseline: libpng's simplified API into a plain top-down RGBA buffer.
void LibpngPlain(benchmark::State& state, const std::string& bytes) {
    std::vector<uint8_t> buffer(static_cast<size_t>(RasterBytes));
    for (auto _ : state) {
        png_image image;
        // libpng expects a zeroed structure with the version set before reading begins. Finishing
        // a read releases its state, so each iteration starts a new one.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            state.SkipWithError(image.message);
            return;
        }
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means tightly packed rows, which matches the buffer's size. No
        // background colour is needed because the output format keeps alpha.
        if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
            state.SkipWithError(image.message);
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * RasterBytes);
}

void BM_LibpngSimplifiedZoneMap(benchmark::State& state) { LibpngPlain(state, ZoneMapPng()); }
BENCHMARK(BM_LibpngSimplifiedZoneMap)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedLineArt(benchmark::State& state) { LibpngPlain(state, LineArtPng()); }
BENCHMARK(BM_LibpngSimplifiedLineArt)->Unit(benchmark::kMillisecond);

// Baseline: TurboJPEG's own decode into a plain top-down RGBA buffer.
void BM_TurboJpegPlain(benchmark::State& state) {
    const std::string& jpeg = ColourJpeg();
    std::vector<uint8_t> buffer(static_cast<size_t>(RasterBytes));
    // One handle serves all iterations, so creating the decompressor is not part of the time.
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), (unsigned long)jpeg.size(),
                          buffer.data(), Side, 0, Side, TJPF_RGBA, 0) != 0) {
            state.SkipWithError("tjDecompress2 failed");
            // A break rather than a return, so that tjDestroy below still releases the handle.
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    tjDestroy(tj);
    state.SetBytesProcessed(int64_t(state.iterations()) * RasterBytes);
    state.counters["file_kB"] = double(jpeg.size()) / 1024.0;
}
BENCHMARK(BM_TurboJpegPlain)->Unit(benchmark::kMillisecond);

// ---- the thumbnail draw ------------------------------------------------------------------------

std::shared_ptr<Texture> ColourTexture(FilterMode filter) {
    auto decoded = DecodeImage(ColourJpeg());
    auto t = Texture::FromArgb(decoded->width, decoded->height, std::move(decoded->argb));
    // The filter is the only thing that differs between the bilinear and the point run.
    t->filter = filter;
    return t;
}

// Each target pixel stands for 5.12 source pixels along each axis.
constexpr int Thumb = 400;

void BlitBench(benchmark::State& state, FilterMode filter) {
    const auto source = ColourTexture(filter);
    auto target = Texture::Create(Thumb, Thumb, TextureFormat::RGBA32);
    NullRenderer renderer;
    for (auto _ : state) {
        renderer.Blit(*source, *target);
        benchmark::DoNotOptimize(target->RawData().data());
    }
    // Counts the 640,000 output bytes of each blit, the same measure as the memcpy baseline, so
    // the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * Thumb * Thumb * 4);
}

void BM_Blit2048To400Bilinear(benchmark::State& state) { BlitBench(state, FilterMode::Bilinear); }
BENCHMARK(BM_Blit2048To400Bilinear)->Unit(benchmark::kMicrosecond);

void BM_Blit2048To400Point(benchmark::State& state) { BlitBench(state, FilterMode::Point); }
BENCHMARK(BM_Blit2048To400Point)->Unit(benchmark::kMicrosecond);

// The straightforward alternative: Texture::Sample at every target pixel.
void BM_Blit2048To400ViaSample(benchmark::State& state) {
    const auto source = ColourTexture(FilterMode::Bilinear);
    auto target = Texture::Create(Thumb, Thumb, TextureFormat::RGBA32);
    for (auto _ : state) {
        for (int y = 0; y < Thumb; ++y)
            for (int x = 0; x < Thumb; ++x) {
                // Adding 0.5 samples at the centre of the target pixel: x = 0 reads at 0.00125,
                // which is 2.56 pixels into the source.
                const Color c = source->Sample((float(x) + 0.5f) / Thumb, (float(y) + 0.5f) / Thumb);
                // Adding 0.5 before the cast rounds to the nearest byte instead of cutting off:
                // 0.5 becomes 128, and 1.0 becomes 255.5, stored as 255.
                target->SetPixel32(x, y,
                                   {uint8_t(c.r * 255.0f + 0.5f), uint8_t(c.g * 255.0f + 0.5f), uint8_t(c.b * 255.0f + 0.5f),
                                    uint8_t(c.a * 255.0f + 0.5f)});
            }
        benchmark::DoNotOptimize(target->RawData().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Thumb * Thumb * 4);
}
BENCHMARK(BM_Blit2048To400ViaSample)->Unit(benchmark::kMicrosecond);

// Baseline: copying the 400 x 400 output that the blit produces.
void BM_Memcpy400(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(Thumb) * Thumb * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume the copied bytes are read, so it cannot drop the memcpy or
        // merge repeated copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_Memcpy400)->Unit(benchmark::kMicrosecond);

} // namespace
