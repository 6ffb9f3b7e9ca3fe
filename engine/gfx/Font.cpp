/*
 * Turns UTF-8 text into positioned quads over an atlas of distance-field glyphs. GetGlyph
 * rasterises a glyph through FreeType on first use, Place packs it into a page, and the result
 * stays cached. Text runs through Itemise, then BreakLines or WrapLines, then a measuring or
 * drawing step; these hand over through the shared items and lines, so each new text overwrites
 * the last. Widths and positions stay in pixels of the base size until that final step scales
 * them. SaveAtlas and RestoreAtlas carry the glyphs and pages between runs.
 */
#include "engine/gfx/Font.h"

#include "engine/core/Log.h"
#include "engine/gfx/detail/ByteStream.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <span>

namespace Engine {

// FT_Done_FreeType also discards the faces still open, so each Face has to be destroyed before its
// Library.
struct Font::Library {
    FT_Library handle = nullptr;
    ~Library() {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

// The handle stays null when a file fails to open, and the destructor then has nothing to release.
struct Font::Face {
    FT_Face handle = nullptr;
    bool hasKerning = false;
    ~Face() {
        if (handle)
            FT_Done_Face(handle);
    }
};

namespace {

constexpr char32_t Replacement = 0xFFFD;

// One code point from s at i, advancing i. Each maximal subpart of an ill-formed sequence
// becomes one U+FFFD (the Unicode recommendation, also the browsers'), so a bad byte never
// swallows the valid character after it.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    // The caller ensures i < s.size(). Every path consumes at least this byte, so a loop over the
    // text always ends.
    const auto lead = static_cast<uint8_t>(s[i++]);
    if (lead < 0x80)
        return lead;
    int need = 0;
    char32_t cp = 0;
    // These bounds apply to the next continuation byte only. Some lead bytes narrow them for the
    // first one, and the loop then widens them again.
    uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0; // overlong
        if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90; // overlong
        if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF cannot start a character, so only this one
        // byte is replaced.
        return Replacement;
    }
    for (int k = 0; k < need; ++k) {
        if (i >= s.size())
            return Replacement;
        const auto b = static_cast<uint8_t>(s[i]);
        // The offending byte is not consumed: E2 82 41 gives U+FFFD and then 'A'.
        if (b < lo || b > hi)
            return Replacement;
        lo = 0x80, hi = 0xBF;
        // For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

// Bits that can be combined, as in Ideographic | NoBreakBefore. Visible is zero, so it cannot be
// tested with a mask.
enum Kind : uint8_t {
    Visible = 0,
    Space = 1,           // a break opportunity after it; dropped at the end of a line
    Newline = 2,
    Ideographic = 4,     // lines may break before and after it
    NoBreakBefore = 8,   // closing punctuation: never starts a line
    NoBreakAfter = 16,   // opening punctuation: never ends a line
    Invisible = 32,      // controls and format characters: no glyph, no advance
};

bool IsIdeographic(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

uint8_t KindOf(char32_t cp) {
    switch (cp) {
    case '\n':
        return Newline;
    // U+200B has no width, but being a Space it still offers a break.
    case ' ': case '\t': case 0x3000: case 0x200B:
        return Space;
    case ')': case ']': case '}': case ',': case '.': case '!': case '?': case ':': case ';': case '%':
        return NoBreakBefore;
    case '(': case '[': case '{':
        return NoBreakAfter;
    // Closing marks and small kana: a line may break after them, as with other ideographs, but not
    // before.
    case 0x3001: case 0x3002: case 0x3005: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
    case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x30FB: case 0x30FC: case 0x3041: case 0x3043:
    case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E:
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5:
    case 0x30E7: case 0x30EE: case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B:
    case 0xFF1F: case 0xFF3D: case 0xFF5D:
        return Ideographic | NoBreakBefore;
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014: case 0x3016: case 0x3018:
    case 0x301A: case 0xFF08: case 0xFF3B: case 0xFF5B:
        return Ideographic | NoBreakAfter;
    case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
        return Invisible;
    default:
        break;
    }
    // Newline and tab were handled above. A carriage return ends up here, so "\r\n" counts as one
    // newline.
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0))
        return Invisible;
    return IsIdeographic(cp) ? Ideographic : Visible;
}

// The prohibitions come first and win even over a space. Two ideographs can be split, an ideograph
// and a following U+3002 cannot, and neither can two Latin letters.
bool CanBreakBetween(uint8_t before, uint8_t after) {
    if (after & NoBreakBefore || before & NoBreakAfter)
        return false;
    return (before & Space) || ((before | after) & Ideographic);
}

std::string CodePointName(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
    return text;
}

// Negative and NaN sizes draw nothing rather than spreading NaN through a layout.
float UsableSize(float size) { return size > 0 ? size : 0; }

// Code points need 21 bits, which leaves bit 24 for the style: a bold 'A' has the key 0x01000041.
uint32_t GlyphKey(char32_t cp, FontStyle style) { return uint32_t(cp) | (style == FontStyle::Bold ? 1u << 24 : 0u); }

// FreeType's own way of listing its error texts; FT_Error_String is empty in builds without them.
#undef FTERRORS_H_
// With these macros the FreeType error header expands into the initialiser of the table below, one
// {code, text} pair per error.
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
constexpr struct {
    int code;
    const char* text;
} FreeTypeErrors[] =
#include FT_ERRORS_H
    ;

std::string FreeTypeError(FT_Error error) {
    for (const auto& known : FreeTypeErrors)
        if (known.code == error)
            return known.text;
    return "FreeType error " + std::to_string(error);
}

} // namespace

// Constructor and destructor are defined here because the owning pointers need Library and Face to
// be complete types.
Font::Font(const FontOptions& options_) : options(options_), library(std::make_unique<Library>()) {}

Font::~Font() = default;

// Files that fail are logged and skipped. Loading fails only for bad options, a FreeType that does
// not start, or when no regular face opens; bold faces are optional.
Result<std::shared_ptr<Font>> Font::Load(const std::vector<std::string>& regularFiles,
                                         const std::vector<std::string>& boldFiles, const FontOptions& options) {
    // FreeType accepts spreads of 2..32; the base size bounds keep a page able to hold a glyph.
    if (options.baseSize < 8 || options.baseSize > 256 || options.spread < 2 || options.spread > 32 ||
        options.pageSize < 64 || options.maxPageSize < options.pageSize)
        return Error{"unusable font options"};
    if (regularFiles.empty())
        return Error{"no font files given"};

    std::shared_ptr<Font> font(new Font(options));
    if (FT_Error e = FT_Init_FreeType(&font->library->handle))
        return Error{"cannot start FreeType: " + FreeTypeError(e)};
    // Each of the two distance-field renderers has its own spread setting, and both must match the
    // one EdgeSmoothing calculates with.
    for (const char* module : {"sdf", "bsdf"}) {
        FT_Int spread = options.spread;
        FT_Property_Set(font->library->handle, module, "spread", &spread);
    }

    std::string failures;
    auto open = [&](const std::string& path) {
        auto face = std::make_unique<Face>();
        FT_Error e = FT_New_Face(font->library->handle, path.c_str(), 0, &face->handle);
        // A face with bitmaps only has no outlines to scale or to derive a field from.
        if (!e && !FT_IS_SCALABLE(face->handle))
            e = FT_Err_Invalid_File_Format;
        if (!e)
            e = FT_Set_Pixel_Sizes(face->handle, 0, FT_UInt(options.baseSize));
        if (e) {
            const std::string why = path + " (" + FreeTypeError(e) + ")";
            Log::Warning("Font", "cannot load " + why);
            failures += (failures.empty() ? "" : ", ") + why;
            return false;
        }
        FT_Select_Charmap(face->handle, FT_ENCODING_UNICODE);
        face->hasKerning = FT_HAS_KERNING(face->handle);
        // faces and faceFiles grow together, so one index gives both a face and its path.
        font->faces.push_back(std::move(face));
        font->faceFiles.push_back(path);
        return true;
    };
    for (const auto& path : regularFiles)
        open(path);
    // Taken between the two loops: faces below this index are regular, those from it on are bold.
    font->regularFaceCount = font->faces.size();
    if (font->regularFaceCount == 0)
        return Error{"no font face loads: " + failures};
    for (const auto& path : boldFiles)
        open(path);

    // The first regular face alone sets the line metrics, as fractions of an em, so glyphs from
    // fallback faces do not shift the lines.
    const FT_Face primary = font->faces.front()->handle;
    const float em = float(primary->units_per_EM);
    font->ascender = float(primary->ascender) / em;
    font->descender = float(primary->descender) / em;
    // A face may state a height smaller than its ascender and descender need; raising it keeps the
    // extra line gap from becoming negative.
    font->lineHeight = std::max(float(primary->height) / em, font->ascender - font->descender);

    if (options.prewarmAscii)
        font->PrewarmAscii();
    return font;
}

void Font::PrewarmAscii(FontStyle style) {
    for (char32_t cp = 0x20; cp < 0x7F; ++cp)
        GetGlyph(cp, style);
    GetGlyph(Replacement, style);
}

// Returns at most one existing path per known file, the assets folder before the system one. Their
// order is the fallback order in Rasterise.
std::vector<std::string> Font::DefaultFaceFiles(const std::string& assetsDir, FontStyle style) {
    struct Known {
        const char* name;
        const char* systemDir;
    };
    // Inter is drawn for screens; DejaVu covers the symbols it lacks and WenQuanYi the CJK.
    static constexpr Known Regular[] = {{"Inter-Regular.otf", "/usr/share/fonts/opentype/inter"},
                                        {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu"},
                                        {"wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy"}};
    static constexpr Known Bold[] = {{"Inter-SemiBold.otf", "/usr/share/fonts/opentype/inter"},
                                     {"DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu"}};
    std::vector<std::string> out;
    for (const Known& known : style == FontStyle::Bold ? std::span<const Known>(Bold) : std::span<const Known>(Regular)) {
        for (const std::string& dir : {assetsDir.empty() ? std::string() : assetsDir + "/fonts", std::string(known.systemDir)}) {
            // The overload with an error code reports an unreadable path as absent instead of
            // throwing.
            std::error_code ec;
            const std::string path = dir + "/" + known.name;
            if (!dir.empty() && std::filesystem::is_regular_file(path, ec)) {
                out.push_back(path);
                break;
            }
        }
    }
    return out;
}

// Fonts that are not installed simply drop out; if no regular one is found, Load returns its error
// for an empty list.
Result<std::shared_ptr<Font>> Font::LoadDefault(const std::string& assetsDir, const FontOptions& options) {
    return Load(DefaultFaceFiles(assetsDir), DefaultFaceFiles(assetsDir, FontStyle::Bold), options);
}

float Font::EdgeSmoothing(float screenPixelsPerEm) const {
    // Alpha moves 0.5 / spread per base pixel; one screen pixel spans baseSize / ppem of them.
    if (!(screenPixelsPerEm > 0))
        return 0.5f;
    // With base size 64, spread 8 and 16 pixels per em, one screen pixel spans 4 base pixels and
    // alpha changes by 0.25 across it. The result is half of that, 0.125, to either side of the
    // edge.
    return std::clamp(0.25f * float(options.baseSize) / (float(options.spread) * screenPixelsPerEm), 0.001f, 0.5f);
}

// The reference stays valid as more glyphs are added, because an unordered_map does not move its
// elements. The ASCII tables and Itemise rely on this.
const Font::Glyph& Font::GetGlyph(char32_t codePoint, FontStyle style) {
    if (codePoint > 0x10FFFF)
        codePoint = Replacement; // also keeps the style bit of the cache key free
    auto& ascii = style == FontStyle::Bold ? asciiBold : asciiRegular;
    if (codePoint < ascii.size() && ascii[codePoint])
        return *ascii[codePoint];
    const uint32_t key = GlyphKey(codePoint, style);
    auto it = glyphs.find(key);
    if (it == glyphs.end()) {
        // A glyph that failed to load is cached as well, so its warning is logged once and not on
        // every use.
        it = glyphs.emplace(key, Rasterise(codePoint, style)).first;
        if (codePoint < ascii.size())
            ascii[codePoint] = &it->second;
    }
    return it->second;
}

namespace {

// Stored atlas layout, all little-endian: magic, format version, FreeType version, options,
// faces, pages (side, top, shelves), glyphs, each page's alpha rows below its top, and a
// CRC-32 of everything before it.
constexpr uint32_t AtlasMagic = 0x41464242; // "BBFA"
constexpr uint32_t AtlasVersion = 1;
constexpr size_t MaxFaceName = 255;
// Bounds the shelves a stored page may claim, before any of them is read.
constexpr uint32_t MaxStoredShelves = 1 << 16;
constexpr size_t IdentifiedHead = 4096;

struct FaceIdentity {
    std::string name;
    uint64_t size = 0;
    uint32_t head = 0;
    bool operator==(const FaceIdentity&) const = default;
};

// A face is known by its file name, its size and its first 4 KB: in a TrueType or OpenType
// file these hold the table directory with a checksum of every table, so a face whose
// outlines changed no longer matches, while a copy of the same file elsewhere (the build
// tree, an install, the system font folder) still does. Modification times are left out:
// copies and installs do not keep them.
std::optional<FaceIdentity> IdentifyFace(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    FaceIdentity id;
    id.size = std::filesystem::file_size(path, ec);
    if (!file || ec)
        return std::nullopt;
    id.name = std::filesystem::path(path).filename().string();
    char head[IdentifiedHead];
    file.read(head, sizeof head);
    // Only the bytes actually read are hashed, so a file shorter than the buffer works too.
    id.head = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(head), uInt(file.gcount())));
    return id;
}

// crc32_z takes a size_t length, where crc32 is limited to an unsigned int.
uint32_t Checksum(std::string_view bytes) {
    return uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::array<uint32_t, 3> FreeTypeVersion(FT_Library library) {
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    return {uint32_t(major), uint32_t(minor), uint32_t(patch)};
}

// The negated comparison also rejects NaN, which fails every comparison.
bool Finite(std::initializer_list<float> values, float limit) {
    for (float v : values)
        if (!(std::abs(v) <= limit))
            return false;
    return true;
}

} // namespace

// Returns an empty string when the atlas cannot be stored. RestoreAtlas reads the fields back in
// exactly this order, so a change to either needs the same change in the other and a new
// AtlasVersion.
std::string Font::SaveAtlas() const {
    if (pages.size() > size_t(MaxStoredAtlasPages)) {
        Log::Warning("Font", "the atlas has " + std::to_string(pages.size()) + " pages, more than are stored; not saved");
        return {};
    }
    detail::ByteWriter out;
    out.U32(AtlasMagic);
    out.U32(AtlasVersion);
    for (uint32_t part : FreeTypeVersion(library->handle))
        out.U32(part);
    for (int value : {options.baseSize, options.spread, options.pageSize, options.maxPageSize})
        out.I32(value);
    out.U32(uint32_t(faceFiles.size()));
    out.U32(uint32_t(regularFaceCount));
    for (const std::string& path : faceFiles) {
        // The files are read again here, so one that was removed since loading prevents saving.
        const auto id = IdentifyFace(path);
        if (!id) {
            Log::Warning("Font", "cannot read " + path + " again; the atlas is not saved");
            return {};
        }
        out.Text(id->name);
        out.U64(id->size);
        out.U32(id->head);
    }
    out.U32(uint32_t(pages.size()));
    for (const Page& page : pages) {
        out.U32(uint32_t(page.texture->Width()));
        out.U32(uint32_t(page.top));
        out.U32(uint32_t(page.shelves.size()));
        for (const Page::Shelf& shelf : page.shelves)
            out.I32(shelf.height), out.I32(shelf.x);
    }
    // By key, so the same glyphs always give the same bytes.
    std::vector<std::pair<uint32_t, const Glyph*>> sorted;
    sorted.reserve(glyphs.size());
    for (const auto& [key, glyph] : glyphs)
        sorted.emplace_back(key, &glyph);
    // Keys are unique, so the pointers in the pairs never decide the order.
    std::sort(sorted.begin(), sorted.end());
    out.U32(uint32_t(sorted.size()));
    for (const auto& [key, g] : sorted) {
        out.U32(key);
        for (float v : {g->advance, g->min.x, g->min.y, g->max.x, g->max.y, g->uvMin.x, g->uvMin.y, g->uvMax.x, g->uvMax.y})
            out.F32(v);
        out.U16(g->page);
        out.U32(uint32_t(g->face));
        out.U32(g->glyphIndex);
        out.U8(g->emboldened ? 1 : 0);
    }
    // Only the distance field: the colour channels are white everywhere.
    std::vector<uint8_t> alpha;
    for (const Page& page : pages) {
        const auto texels = page.texture->RawData();
        // Only rows below top hold glyphs. A page of side 1024 filled to row 200 stores 204800
        // bytes, where its full RGBA data takes 4194304.
        alpha.resize(size_t(page.top) * size_t(page.texture->Width()));
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = texels[i * 4 + 3];
        out.Raw(alpha.data(), alpha.size());
    }
    // The argument is evaluated before U32 appends, so the checksum does not cover itself.
    out.U32(Checksum(out.Bytes()));
    return std::move(out.Bytes());
}

// Everything is read into local variables, and the font changes only after the last check has
// passed. A refused atlas therefore leaves the font usable, and it rasterises its glyphs as
// needed.
bool Font::RestoreAtlas(std::string_view bytes) {
    auto refuse = [](const std::string& why) {
        Log::Warning("Font", "stored atlas not used: " + why);
        return false;
    };
    // Replacing the maps would leave references to existing glyphs dangling. A font loaded with
    // prewarmAscii has glyphs already and is refused as well.
    if (!glyphs.empty() || !pages.empty())
        return refuse("this font has glyphs already");
    // The size test comes first because the last four bytes are split off as the checksum.
    if (bytes.size() < 8 || Checksum(bytes.substr(0, bytes.size() - 4)) != detail::ByteReader(bytes.substr(bytes.size() - 4)).U32())
        return refuse("damaged");
    detail::ByteReader in(bytes.substr(0, bytes.size() - 4));
    if (in.U32() != AtlasMagic || in.U32() != AtlasVersion)
        return refuse("not an atlas of this format");
    for (uint32_t part : FreeTypeVersion(library->handle))
        if (in.U32() != part)
            return refuse("made by another FreeType");
    for (int value : {options.baseSize, options.spread, options.pageSize, options.maxPageSize})
        if (in.I32() != value)
            return refuse("made with other font options");
    const uint32_t faceCount = in.U32(), regularCount = in.U32();
    if (faceCount != faceFiles.size() || regularCount != regularFaceCount)
        return refuse("made from other faces");
    for (const std::string& path : faceFiles) {
        FaceIdentity stored;
        stored.name = in.Text(MaxFaceName);
        stored.size = in.U64();
        stored.head = in.U32();
        // Ok is tested first, so data that ends early is refused without reading the font file.
        if (!in.Ok() || IdentifyFace(path) != stored)
            return refuse("made from other faces than " + path);
    }

    struct StoredPage {
        int side, top;
        std::vector<Page::Shelf> shelves;
    };
    const uint32_t pageCount = in.U32();
    if (pageCount > uint32_t(MaxStoredAtlasPages))
        return refuse("too many pages");
    std::vector<StoredPage> stored(pageCount);
    for (StoredPage& page : stored) {
        // A shelf is at least one texel high, so a page cannot have more shelves than top.
        const uint32_t side = in.U32(), top = in.U32(), shelfCount = in.U32();
        if (side < uint32_t(options.pageSize) || side > uint32_t(options.maxPageSize) || top > side ||
            shelfCount > std::min(top, MaxStoredShelves) || !in.Ok())
            return refuse("a page out of bounds");
        page.side = int(side), page.top = int(top);
        // Shelves are stacked from the bottom without gaps, as Place opens them.
        int y = 0;
        for (uint32_t k = 0; k < shelfCount; ++k) {
            const int height = in.I32(), x = in.I32();
            // y never exceeds page.top, so the subtraction stays in range, while y + height could
            // overflow with a huge stored height.
            if (height < 1 || height > page.top - y || x < 0 || x > page.side)
                return refuse("a shelf out of bounds");
            page.shelves.push_back({y, height, x});
            y += height;
        }
        if (y != page.top)
            return refuse("shelves that do not fill their page");
    }

    const uint32_t glyphCount = in.U32();
    constexpr size_t GlyphRecord = 4 + 9 * 4 + 2 + 4 + 4 + 1;
    // Each record takes 51 bytes. Checking the count against the bytes left keeps a wrong count
    // from reserving a huge table.
    if (glyphCount > in.Remaining() / GlyphRecord)
        return refuse("truncated");
    std::unordered_map<uint32_t, Glyph> restored;
    restored.reserve(glyphCount);
    for (uint32_t k = 0; k < glyphCount; ++k) {
        const uint32_t key = in.U32();
        Glyph g;
        g.advance = in.F32();
        // Braced initialisers are evaluated from left to right, so x is read before y, as it was
        // written.
        g.min = {in.F32(), in.F32()};
        g.max = {in.F32(), in.F32()};
        g.uvMin = {in.F32(), in.F32()};
        g.uvMax = {in.F32(), in.F32()};
        g.page = in.U16();
        const uint32_t face = in.U32();
        g.glyphIndex = in.U32();
        const uint8_t emboldened = in.U8();
        // A glyph without ink, such as a space, has an empty box and never uses its page, so its
        // page number is not checked.
        const bool drawn = g.max.x > g.min.x;
        // Bit 24 is masked out because it holds the style; the rest must be a code point. The face
        // index must be valid because Kerning later uses it unchecked.
        if ((key & ~(1u << 24)) > 0x10FFFF || face >= faceCount || emboldened > 1 ||
            !Finite({g.advance, g.min.x, g.min.y, g.max.x, g.max.y}, 65536) || !Finite({g.uvMin.x, g.uvMin.y, g.uvMax.x, g.uvMax.y}, 1) ||
            g.uvMin.x < 0 || g.uvMin.y < 0 || (drawn && g.page >= pageCount))
            return refuse("a glyph out of bounds");
        g.face = int(face);
        g.emboldened = emboldened == 1;
        if (!restored.emplace(key, g).second)
            return refuse("a glyph stored twice");
    }

    size_t alphaBytes = 0;
    for (const StoredPage& page : stored)
        alphaBytes += size_t(page.top) * size_t(page.side);
    // What is left must be exactly the alpha rows, so extra bytes are refused like missing ones.
    if (!in.Ok() || in.Remaining() != alphaBytes)
        return refuse("truncated");
    std::vector<Page> made;
    for (StoredPage& page : stored) {
        Page next = NewPage(page.side, made.size());
        const std::string_view alpha = in.Take(size_t(page.top) * size_t(page.side));
        auto texels = next.texture->RawData();
        // NewPage has already made the colour channels white; only alpha was stored.
        for (size_t i = 0; i < alpha.size(); ++i)
            texels[i * 4 + 3] = uint8_t(alpha[i]);
        next.texture->Apply();
        next.shelves = std::move(page.shelves);
        next.top = page.top;
        made.push_back(std::move(next));
    }

    pages = std::move(made);
    glyphs = std::move(restored);
    // The ASCII tables point into glyphs, so they are rebuilt from the restored map. The shifted
    // key is 1 for bold and 0 for regular.
    for (auto& [key, glyph] : glyphs) {
        const uint32_t cp = key & 0xFFFFFF;
        if (cp < asciiRegular.size())
            ((key >> 24) ? asciiBold : asciiRegular)[cp] = &glyph;
    }
    return true;
}

// Tries the bold faces for bold text, then the regular ones with artificial emboldening, and
// finally glyph 0 of the first face, which is the font's missing-glyph shape. Failures still
// return a Glyph, whose empty box makes Layout draw nothing.
Font::Glyph Font::Rasterise(char32_t codePoint, FontStyle style) {
    Glyph glyph;
    bool found = false;
    auto pick = [&](size_t first, size_t last) {
        for (size_t f = first; f < last && !found; ++f)
            if (FT_UInt index = FT_Get_Char_Index(faces[f]->handle, codePoint)) {
                glyph.face = int(f), glyph.glyphIndex = index, found = true;
            }
    };
    if (style == FontStyle::Bold)
        pick(regularFaceCount, faces.size());
    if (!found) {
        pick(0, regularFaceCount);
        glyph.emboldened = style == FontStyle::Bold;
    }
    if (!found)
        glyph.face = 0, glyph.glyphIndex = 0;

    const FT_Face face = faces[size_t(glyph.face)]->handle;
    auto fail = [&](const char* what, FT_Error e) {
        Log::Warning("Font", std::string(what) + " " + CodePointName(codePoint) + " from " +
                                 faceFiles[size_t(glyph.face)] + ": " + FreeTypeError(e));
        return glyph;
    };
    // Hinting would fit outlines to the base size's pixel grid, which no drawn size shares.
    if (FT_Error e = FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
        return fail("cannot load", e);
    FT_GlyphSlot slot = face->glyph;
    // Done before the advance is read, because emboldening widens it.
    if (glyph.emboldened && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_GlyphSlot_Embolden(slot);
    // FreeType gives advances in 64ths of a pixel: 640 is 10 pixels.
    glyph.advance = float(slot->advance.x) / 64.0f;
    // Spaces leave here with an advance but no box and no room taken in the atlas.
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return glyph;

    // Rendering coverage first makes FreeType derive the field from the bitmap ("bsdf"),
    // which copes with the overlapping contours of CJK faces and emboldened outlines where
    // the outline-based rasteriser leaves artefacts; it is also the faster of the two.
    if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return fail("cannot rasterise", e);
    if (FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_SDF))
        return fail("cannot build the distance field of", e);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    const int width = int(bitmap.width), height = int(bitmap.rows);
    // The box is relative to the pen on the baseline with y up. A bitmap_top of 40 and 50 rows put
    // the lower edge at -10.
    glyph.min = {float(slot->bitmap_left), float(slot->bitmap_top - height)};
    glyph.max = {float(slot->bitmap_left + width), float(slot->bitmap_top)};
    // With a negative pitch the rows are stored bottom first, so the top row is the last in
    // memory. Adding pitch then steps downwards in both cases.
    const uint8_t* top = bitmap.pitch >= 0 ? bitmap.buffer : bitmap.buffer - ptrdiff_t(height - 1) * bitmap.pitch;
    if (!Place(width, height, glyph, top, bitmap.pitch)) {
        Log::Warning("Font", "no atlas room for " + CodePointName(codePoint));
        // Without a place in the atlas the box is emptied, but the advance stays, so the following
        // text keeps its position.
        glyph.min = glyph.max = {};
    }
    return glyph;
}

Font::Page Font::NewPage(int side, size_t index) {
    Page page;
    page.texture = Texture::Create(side, side, TextureFormat::RGBA32, false, true);
    // A distance field is meant to be interpolated between texels; nearest sampling would show its
    // grid when enlarged.
    page.texture->filter = FilterMode::Bilinear;
    page.texture->wrap = WrapMode::Clamp;
    page.texture->name = "FontAtlas" + std::to_string(index);
    // White everywhere so bilinear taps beside a glyph never darken a tinted text.
    auto texels = page.texture->RawData();
    for (size_t i = 0; i < texels.size(); i += 4)
        texels[i] = texels[i + 1] = texels[i + 2] = 255;
    return page;
}

// Shelf packing: a glyph goes on the lowest-waste shelf that fits it; a new shelf opens above
// the others; a full page is left as it is and a new, larger one started, so nothing moves.
bool Font::Place(int width, int height, Glyph& glyph, const uint8_t* top, int pitch) {
    // A blank texel column and row between glyphs keeps bilinear taps at a quad's edge off
    // the neighbour.
    constexpr int Gap = 1;
    const int w = width + Gap, h = height + Gap;
    if (w > options.maxPageSize || h > options.maxPageSize)
        return false;

    // Reserves room for one glyph on a page and returns its lower-left texel in x and y. The page
    // changes only on success.
    auto tryPage = [&](Page& page, int& x, int& y) {
        const int side = page.texture->Width();
        Page::Shelf* best = nullptr;
        for (auto& shelf : page.shelves)
            if (shelf.height >= h && shelf.x + w <= side && (!best || shelf.height < best->height))
                best = &shelf;
        // A much taller shelf wastes its height on this glyph; a new shelf is better while there is room.
        if ((!best || best->height > h + h / 4) && page.top + h <= side && w <= side) {
            // For h = 20 a shelf up to 25 high is reused as it is; a taller one is taken only when
            // no new shelf fits.
            page.shelves.push_back({page.top, h, 0});
            page.top += h;
            // Taken after push_back, which may move the shelves and invalidate earlier pointers.
            best = &page.shelves.back();
        }
        if (!best)
            return false;
        x = best->x, y = best->y;
        best->x += w;
        return true;
    };

    int x = 0, y = 0;
    // Only the newest page is tried, so space left on earlier pages stays unused.
    if (pages.empty() || !tryPage(pages.back(), x, y)) {
        int side = pages.empty() ? options.pageSize : std::min(pages.back().texture->Width() * 2, options.maxPageSize);
        // Doubles until the glyph fits. Capping the side afterwards is harmless, since w and h
        // were checked against maxPageSize above.
        while (side < std::max(w, h))
            side *= 2;
        side = std::min(side, options.maxPageSize);
        // Glyph::page has 16 bits, so the number of pages must stay within them.
        if (pages.size() >= std::numeric_limits<uint16_t>::max())
            return false;
        pages.push_back(NewPage(side, pages.size()));
        pages.back().texture->Apply();
        if (!tryPage(pages.back(), x, y))
            return false;
    }

    Texture& texture = *pages.back().texture;
    const int side = texture.Width();
    auto texels = texture.RawData();
    // FreeType rows run top down, texture rows bottom up.
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = top + ptrdiff_t(r) * pitch;
        // For 3 rows placed at y = 10, source row 0 goes to texture row 12 and row 2 to row 10.
        // Row 13 remains as the gap.
        uint8_t* dst = &texels[(size_t(y + height - 1 - r) * size_t(side) + size_t(x)) * 4 + 3];
        for (int c = 0; c < width; ++c, dst += 4)
            *dst = src[c];
    }
    texture.ApplyRows(y, height);
    const float s = float(side);
    // The texture coordinates cover the glyph without its gap.
    glyph.uvMin = {float(x) / s, float(y) / s};
    glyph.uvMax = {float(x + width) / s, float(y + height) / s};
    glyph.page = uint16_t(pages.size() - 1);
    return true;
}

float Font::Kerning(const Glyph& left, const Glyph& right) const {
    // Glyph indices mean something only within their own face, so pairs from two faces are not
    // kerned.
    if (left.face != right.face || !faces[size_t(left.face)]->hasKerning)
        return 0;
    const FT_Face face = faces[size_t(left.face)]->handle;
    FT_Vector delta{};
    if (FT_Get_Kerning(face, left.glyphIndex, right.glyphIndex, FT_KERNING_UNSCALED, &delta) || delta.x == 0)
        return 0;
    // Converts font units to base pixels: -100 units in a face of 1000 per em give -4.8 at base
    // size 48.
    return float(delta.x) * float(options.baseSize) / float(face->units_per_EM);
}

// Places the whole text on one endless line, with x as the running pen position including kerning.
// BreakLines and Layout later subtract the x of a line's first item.
void Font::Itemise(std::string_view utf8, FontStyle style) {
    items.clear();
    auto& kerningTable = asciiKerning[style == FontStyle::Bold ? 1 : 0];
    // One cell for each pair of characters from 0x20 to 0x7F. NaN marks a pair not looked up yet,
    // since 0 is a valid kerning.
    if (kerningTable.empty())
        kerningTable.assign(96 * 96, std::numeric_limits<float>::quiet_NaN());
    float x = 0;
    const Glyph* previous = nullptr;
    char32_t previousCp = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, i);
        const uint8_t kind = KindOf(cp);
        // previous is left alone, so the characters on both sides of an invisible one are still
        // kerned.
        if (kind & Invisible)
            continue;
        if (kind & Newline) {
            // A newline has no glyph, so code that walks the items must test for it before using
            // the pointer.
            items.push_back({nullptr, x, kind});
            previous = nullptr;
            continue;
        }
        // Tab and zero-width space borrow the space's glyph, which gives every item except
        // newlines a glyph.
        const char32_t shown = cp == '\t' || cp == 0x200B ? char32_t(' ') : cp;
        const Glyph& glyph = GetGlyph(shown, style);
        if (previous) {
            if (previousCp >= 0x20 && previousCp < 0x80 && shown >= 0x20 && shown < 0x80) {
                // For 'A' followed by 'V' the cell is 33 * 96 + 54 = 3222.
                float& k = kerningTable[(previousCp - 0x20) * 96 + (shown - 0x20)];
                if (std::isnan(k))
                    k = Kerning(*previous, glyph);
                x += k;
            } else {
                x += Kerning(*previous, glyph);
            }
        }
        items.push_back({&glyph, x, kind});
        // A tab is always four spaces wide and does not align to tab stops.
        x += cp == '\t' ? 4 * glyph.advance : (cp == 0x200B ? 0 : glyph.advance);
        previous = &glyph;
        previousCp = shown;
    }
}

// Fills lines greedily with half-open ranges of items. A maxWidth of 0 or less breaks at newlines
// only. A line's width stops at its last visible item, so trailing spaces do not affect fitting or
// alignment.
void Font::BreakLines(float maxWidth) {
    lines.clear();
    const size_t n = items.size();
    if (n == 0)
        return;
    constexpr size_t None = std::numeric_limits<size_t>::max();
    size_t begin = 0;
    while (true) {
        const float x0 = begin < n ? items[begin].x : 0;
        float inkEnd = 0; // width up to the end of the last visible item
        bool hasInk = false;
        size_t breakAt = None;
        float breakWidth = 0;
        size_t i = begin;
        bool wrapped = false;
        for (; i < n; ++i) {
            const Item& item = items[i];
            if (item.kind & Newline)
                break;
            if (item.kind & Space)
                continue;
            // Noted before the width test, so a break directly before the overflowing item counts.
            // With advances of 10 and a maxWidth of 45, "aa bb" overflows at the second b and
            // breaks before the first, leaving a line of width 20.
            if (hasInk && i > begin && CanBreakBetween(items[i - 1].kind, item.kind))
                breakAt = i, breakWidth = inkEnd;
            const float right = item.x - x0 + item.glyph->advance;
            // Requiring ink puts at least one visible item on each line, so the loop advances even
            // when a single glyph is wider than maxWidth.
            if (maxWidth > 0 && hasInk && right > maxWidth) {
                if (breakAt == None)
                    breakAt = i, breakWidth = inkEnd; // nowhere to break: between characters
                wrapped = true;
                break;
            }
            inkEnd = right;
            hasInk = true;
        }
        if (wrapped) {
            lines.push_back({begin, breakAt, breakWidth});
            begin = breakAt;
            while (begin < n && (items[begin].kind & Space))
                ++begin;
            continue;
        }
        // The newline itself belongs to no line. "a\n" gives the ranges 0..1 and 2..2, the second
        // one empty.
        lines.push_back({begin, i, inkEnd});
        if (i >= n)
            return;
        begin = i + 1; // past the newline; a text ending in one ends with an empty line
    }
}

void Font::WrapLines(float maxWidth, bool balanced) {
    BreakLines(maxWidth);
    if (!balanced || maxWidth <= 0 || lines.size() < 2)
        return;
    // The narrowest width that keeps the line count evens the lines out. Narrower widths
    // never give fewer lines, so halving the range finds it.
    const size_t count = lines.size();
    // hi always is a width that keeps the line count and lo one that is too narrow. From 300 base
    // pixels, 11 halvings bring them within 0.25 of each other.
    float lo = 0, hi = maxWidth;
    for (int step = 0; step < 20 && hi - lo > 0.25f; ++step) {
        const float mid = (lo + hi) / 2;
        BreakLines(mid);
        (lines.size() > count ? lo : hi) = mid;
    }
    // The last trial may have used a width that was too narrow, so lines are rebuilt for the
    // accepted one.
    BreakLines(hi);
}

// Positions have y up, with the box's lower-left corner as origin. The quads of out are cleared,
// not reallocated, so a caller can reuse one TextLayout.
void Font::Layout(std::string_view utf8, const TextSettings& s, TextLayout& out) {
    out.quads.clear();
    const float fontSize = UsableSize(s.fontSize);
    const float scale = fontSize / float(options.baseSize);
    Itemise(utf8, s.style);
    const bool wrap = s.horizontalOverflow == HorizontalOverflow::Wrap && s.box.x > 0 && scale > 0;
    // The box is converted to base pixels: 200 wide at font size 16 and base size 64 gives 800. A
    // scale of 0 must turn wrapping off, or this would divide by zero.
    WrapLines(wrap ? s.box.x / scale : 0, s.balanced);

    const float lineH = LineHeight(fontSize);
    const float step = lineH * s.lineSpacing;
    auto blockHeight = [&](size_t count) { return count == 0 ? 0.0f : lineH + step * float(count - 1); };
    size_t count = lines.size();
    if (s.verticalOverflow == VerticalOverflow::Truncate && s.box.y > 0) {
        // A hair of tolerance so a box sized from PreferredHeight keeps its last line.
        const float limit = s.box.y * 1.0001f;
        // Lines are dropped from the end, possibly all of them when the box is lower than a single
        // line.
        while (count > 0 && blockHeight(count) > limit)
            --count;
    }
    out.truncated = count < lines.size();
    out.lineCount = int(count);
    const float blockH = blockHeight(count);
    float top = s.box.y;
    // A block 60 high in a box of 100 gets its top at 80, leaving 20 above and below.
    if (s.vertical == VerticalAlign::Middle)
        top = (s.box.y + blockH) / 2;
    else if (s.vertical == VerticalAlign::Bottom)
        top = blockH;
    const float align = s.horizontal == HorizontalAlign::Left ? 0.0f : (s.horizontal == HorizontalAlign::Center ? 0.5f : 1.0f);
    // The ascender sits below the line's top by half of the face's extra line gap.
    const float baselineDrop = (ascender + (lineHeight - (ascender - descender)) / 2) * fontSize;

    float widest = 0, left = std::numeric_limits<float>::max();
    for (size_t k = 0; k < count; ++k) {
        const Line& line = lines[k];
        const float width = line.width * scale;
        // A line wider than the box gives a negative difference, so centred text sticks out
        // equally on both sides.
        const float lineX = (s.box.x - width) * align;
        const float baseline = top - float(k) * step - baselineDrop;
        const float x0 = line.begin < line.end ? items[line.begin].x : 0;
        for (size_t j = line.begin; j < line.end; ++j) {
            const Item& item = items[j];
            // Spaces and glyphs without an atlas place have no box and need no quad.
            if (!item.glyph || !(item.glyph->max.x > item.glyph->min.x))
                continue;
            const Glyph& g = *item.glyph;
            const float penX = lineX + (item.x - x0) * scale;
            out.quads.push_back({{penX + g.min.x * scale, baseline + g.min.y * scale},
                                 {penX + g.max.x * scale, baseline + g.max.y * scale},
                                 g.uvMin,
                                 g.uvMax,
                                 g.page});
        }
        widest = std::max(widest, width);
        left = std::min(left, lineX);
    }
    out.size = {widest, blockH};
    // left still holds its huge starting value when no line is shown, so the alignment point is
    // used instead.
    out.origin = {count ? left : s.box.x * align, top - blockH};
}

TextLayout Font::Layout(std::string_view utf8, const TextSettings& settings) {
    TextLayout out;
    Layout(utf8, settings, out);
    return out;
}

float Font::PreferredWidth(std::string_view utf8, float fontSize, FontStyle style) {
    Itemise(utf8, style);
    // A width of 0 turns wrapping off, so the result is the longest line between newlines.
    BreakLines(0);
    float widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    return widest * UsableSize(fontSize) / float(options.baseSize);
}

// Wraps exactly as Layout does, so the height matches a later layout with the same width. The box
// height is not read, and nothing is truncated.
float Font::PreferredHeight(std::string_view utf8, const TextSettings& s) {
    const float fontSize = UsableSize(s.fontSize);
    const float scale = fontSize / float(options.baseSize);
    Itemise(utf8, s.style);
    const bool wrap = s.horizontalOverflow == HorizontalOverflow::Wrap && s.box.x > 0 && scale > 0;
    WrapLines(wrap ? s.box.x / scale : 0, s.balanced);
    // Without this, lines.size() - 1 would wrap around to a huge number for empty text.
    if (lines.empty())
        return 0;
    return LineHeight(fontSize) * (1 + s.lineSpacing * float(lines.size() - 1));
}

} // namespace Engine
