/*
 * Turns the bytes of a PNG, JPEG or SVG into pixels laid on white, with the opacity kept beside
 * them. Callers read a file with ReadSource and pass its bytes to DecodeSource, which tries the
 * raster formats first and treats what is left as a possible SVG. Raster images go through the
 * engine's decoder and OnWhite. An SVG must pass ExternalReference before librsvg parses it, may
 * have its drawing located on a small trial rendering, and is then rendered once at the final
 * size. Failures come back as Engine::Error with a message.
 */
#include "tools/studio/SourceImage.h"

#include "engine/gfx/ImageCodec.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace Brimora::Studio {

namespace {

// The text keeps its length, so an offset found in the result is also the offset in the original;
// ExternalReference reports such offsets.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The tag must begin and end within the first 4096 bytes. A zero byte there rules the input out,
// which covers binary data and also UTF-16 text.
bool LooksLikeSvg(std::string_view bytes) {
    const std::string head = Lower(bytes.substr(0, 4096));
    return head.find('\0') == std::string::npos && head.find("<svg") != std::string::npos;
}

// Straight alpha over white, top row first; the alpha is kept when any pixel has some.
void OnWhite(const Engine::DecodedImage& image, SourceImage& out) {
    out.pixels = Raster<Rgb>(image.width, image.height);
    Raster<uint8_t> alpha(image.width, image.height);
    bool translucent = false;
    for (int y = 0; y < image.height; ++y) {
        // The decoded rows are stored bottom row first, so row y of the output comes from stored
        // row height - 1 - y. Each pixel is four bytes: alpha, red, green, blue.
        const uint8_t* row = image.argb.data() + size_t(image.height - 1 - y) * size_t(image.width) * 4;
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = row + 4 * x;
            const int a = p[0];
            // The 127 makes the integer division round to nearest: c = 100 at a = 128 gives (12800
            // + 32385 + 127) / 255 = 177. With a = 255 the colour is unchanged, with a = 0 it is
            // white.
            auto over = [a](int c) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
            out.pixels.At(x, y) = {over(p[1]), over(p[2]), over(p[3])};
            alpha.At(x, y) = uint8_t(a);
            translucent |= a < 255;
        }
    }
    if (translucent)
        out.alpha = std::move(alpha);
}

// Takes void* so that one deleter serves both the input stream and the SVG handle.
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// The part of the page [0, 1]² that the drawing covers, with a margin of 4 % of its long side
// kept within the page; the whole page when nothing is drawn. Found on a small rendering.
struct PageBox {
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};

// Any failure here yields the whole page rather than an error; the full-size rendering that
// follows reports its own errors. A 1000 x 500 page is probed at 512 x 256.
PageBox DrawingBox(RsvgHandle* handle, double w, double h) {
    constexpr int Probe = 512;
    const double scale = Probe / std::max(w, h);
    const int pw = std::max(1, int(std::lround(w * scale))), ph = std::max(1, int(std::lround(h * scale)));
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    {
        // The inner scope destroys the context before the surface's pixels are read.
        std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
        const RsvgRectangle viewport{0, 0, double(pw), double(ph)};
        if (!rsvg_handle_render_document(handle, cr.get(), &viewport, nullptr))
            return {};
    }
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Starts as an inverted box, so the first pixel found sets all four sides, and x1 still at -1
    // means that none was found.
    int x0 = pw, y0 = ph, x1 = -1, y1 = -1;
    for (int y = 0; y < ph; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // Alpha is the top byte of a native-endian ARGB32 pixel. Pixels with alpha 16 or less
        // count as empty, so faint traces don't widen the box.
        for (int x = 0; x < pw; ++x)
            if ((row[x] >> 24) > 16) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    if (x1 < 0)
        return {};
    // x1 and y1 are the last covered pixels, hence the + 1. With columns 100 to 199 of 512 covered
    // and that the longer side, the margin is 4 pixels and the box runs from 96 / 512 to 204 /
    // 512.
    const double margin = 0.04 * std::max(x1 - x0 + 1, y1 - y0 + 1);
    return {std::max(0.0, (x0 - margin) / pw), std::max(0.0, (y0 - margin) / ph), std::min(1.0, (x1 + 1 + margin) / pw),
            std::min(1.0, (y1 + 1 + margin) / ph)};
}

Engine::Result<SourceImage> RenderSvg(std::string_view bytes, int longSide, SvgPage page) {
    if (const std::string ref = ExternalReference(bytes); !ref.empty())
        return Engine::Error{"the SVG refers to something outside itself (" + ref + "); only self-contained SVG files are converted"};
    // GLib expects a null error on entry to each call. A parse failure returns early, so the
    // variable is still null when it is reused for rendering.
    GError* error = nullptr;
    // No base file: even a reference the check above missed has nothing to resolve against.
    std::unique_ptr<GInputStream, GObjectUnref> stream(
        g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr));
    // The stream reads the caller's bytes in place, without copying or freeing them, so they must
    // stay alive while the handle is loaded.
    std::unique_ptr<RsvgHandle, GObjectUnref> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error));
    if (!handle) {
        // The message belongs to the error, so it is copied before the error is freed.
        std::string why = error ? error->message : "unreadable";
        if (error)
            g_error_free(error);
        return Engine::Error{"the SVG does not parse: " + why};
    }
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
        gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
        RsvgLength width, height;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
        // The viewBox units stand in for pixels. Only the proportions matter, because the size is
        // scaled to longSide below.
        if (hasViewBox) {
            w = viewBox.width;
            h = viewBox.height;
        }
    }
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)))
        return Engine::Error{"the SVG has neither a size nor a viewBox"};
    const PageBox box = page == SvgPage::CropToDrawing ? DrawingBox(handle.get(), w, h) : PageBox{};
    const double cw = w * (box.x1 - box.x0), ch = h * (box.y1 - box.y0);
    const double scale = longSide / std::max(cw, ch);
    // A very thin drawing still gets one pixel: 10000 x 1 at a long side of 1024 would otherwise
    // round to a height of 0.
    const int pw = std::max(1, int(std::lround(cw * scale))), ph = std::max(1, int(std::lround(ch * scale)));

    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Engine::Error{"cannot make a " + std::to_string(pw) + " x " + std::to_string(ph) + " drawing surface"};
    {
        // Drawn on a transparent surface: what the drawing leaves transparent is its paper.
        std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
        // The whole page is scaled and shifted so that the box's corner lands on the surface's
        // origin. For a page 1000 wide, a box from 0.25 to 0.5 that is the longer side, and
        // longSide 1000, the scale is 4 and the viewport starts at -1000 and is 4000 wide.
        const RsvgRectangle viewport{-box.x0 * w * scale, -box.y0 * h * scale, w * scale, h * scale};
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
            std::string why = error ? error->message : "unknown error";
            if (error)
                g_error_free(error);
            return Engine::Error{"the SVG does not render: " + why};
        }
    }
    cairo_surface_flush(surface.get());
    SourceImage out;
    out.format = SourceFormat::Svg;
    out.pixels = Raster<Rgb>(pw, ph);
    out.alpha = Raster<uint8_t>(pw, ph);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < ph; ++y) {
        // Rows are stepped by cairo's stride, which may be larger than four bytes per pixel times
        // the width.
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < pw; ++x) {
            // Premultiplied: over white is the colour plus what the alpha leaves of the white.
            const uint32_t p = row[x];
            const int paper = 255 - int(p >> 24);
            // Half-covered pure red is stored as alpha 128, red 128; paper is 127, giving 255,
            // 127, 127. The cap keeps a sum above 255 from wrapping round to a dark value.
            out.pixels.At(x, y) = {uint8_t(std::min(255, int((p >> 16) & 0xFF) + paper)),
                                   uint8_t(std::min(255, int((p >> 8) & 0xFF) + paper)), uint8_t(std::min(255, int(p & 0xFF) + paper))};
            out.alpha.At(x, y) = uint8_t(p >> 24);
        }
    }
    return out;
}

} // namespace

// Works on the raw text without parsing it, so matches inside comments or character data count as
// well. The checks run kind by kind, so the reference reported need not be the earliest in the
// text.
std::string ExternalReference(std::string_view svg) {
    const std::string text = Lower(svg);
    if (text.find("<!entity") != std::string::npos)
        return "an XML entity";
    if (text.find("@import") != std::string::npos)
        return "a style sheet import";
    if (text.find("<?xml-stylesheet") != std::string::npos)
        return "a style sheet";
    // Every href (xlink:href, href, xi:include's href) and url(...) must stay in the
    // document: a fragment or inline data.
    auto skipSpace = [&](size_t at) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    auto internal = [&](size_t at) {
        at = skipSpace(at);
        if (at < text.size() && (text[at] == '"' || text[at] == '\''))
            at = skipSpace(at + 1);
        // An empty value is neither a fragment nor data, so href="" counts as external. Position
        // at may equal the text's length, which compare accepts.
        return text.compare(at, 1, "#") == 0 || text.compare(at, 5, "data:") == 0;
    };
    for (size_t at = text.find("href"); at != std::string::npos; at = text.find("href", at + 4)) {
        const size_t eq = skipSpace(at + 4);
        // The word href without an equals sign after it is plain text and is passed over.
        if (eq < text.size() && text[eq] == '=' && !internal(eq + 1))
            return "href at byte " + std::to_string(at);
    }
    for (size_t at = text.find("url("); at != std::string::npos; at = text.find("url(", at + 4))
        if (!internal(at + 4))
            return "url() at byte " + std::to_string(at);
    return {};
}

Engine::Result<std::string> ReadSource(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Engine::Error{path + " is not a readable file"};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return Engine::Error{"cannot read " + path};
    if ((long long)size > MaxSourceBytes)
        return Engine::Error{path + " is " + std::to_string(size >> 20) + " MiB; at most " + std::to_string(MaxSourceBytes >> 20) +
                             " MiB are read"};
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return Engine::Error{"cannot read " + path};
    std::string bytes(size_t(size), '\0');
    // A short read is an error, so a file that shrinks after its size was taken is never returned
    // in part. An empty file gives an empty string, not an error.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return Engine::Error{"cannot read " + path};
    return bytes;
}

Engine::Result<SourceImage> DecodeSource(std::string_view bytes, int svgLongSide, SvgPage page) {
    const Engine::ImageFormat format = Engine::SniffImageFormat(bytes);
    if (format == Engine::ImageFormat::Unknown) {
        if (!LooksLikeSvg(bytes))
            return Engine::Error{"not a PNG, JPEG or SVG image"};
        // SVG text has its own, lower limit than the one ReadSource applies to files.
        if ((long long)bytes.size() > MaxSvgBytes)
            return Engine::Error{"the SVG is larger than " + std::to_string(MaxSvgBytes >> 20) + " MiB"};
        return RenderSvg(bytes, svgLongSide, page);
    }
    // The side limit goes to the decoder, so an oversized image comes back as its error.
    auto decoded = Engine::DecodeImage(bytes, MaxSourceSide);
    if (!decoded)
        return Engine::Error{decoded.ErrorMessage()};
    SourceImage out;
    out.format = format == Engine::ImageFormat::Png ? SourceFormat::Png : SourceFormat::Jpeg;
    OnWhite(*decoded, out);
    return out;
}

} // namespace Brimora::Studio
