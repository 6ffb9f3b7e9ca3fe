#pragma once

// Fonts on FreeType, drawn from a signed-distance-field glyph atlas so one rasterisation per
// glyph serves every size and zoom.
//
// Atlas: pages of RGBA32 texels, RGB white and the signed distance in alpha: 128/255 on the
// outline, 0.5/spread more per base pixel inside (clamped at 1), 0 at `spread` base pixels or
// more outside; bottom row first like every texture. A shader draws it as
// alpha = smoothstep(0.5 - w, 0.5 + w, a) with w from EdgeSmoothing. A glyph is rasterised once, at the base size, the first time any text needs it,
// and never moves afterwards: when a page is full a new page is added (twice the previous
// side, up to maxPageSize), so the UVs of glyphs placed earlier, and any layout holding them,
// stay valid. The page written to is marked changed with ApplyRows for the renderer.
//
// The atlas can be stored (SaveAtlas) and taken back by a later process (RestoreAtlas), so a
// start does not rasterise again the glyphs an earlier run or the build already made.
//
// Layout coordinates: pixels in the text box's own space, origin at the box's bottom-left
// corner, y up (as DrawVertex and RectTransform). A zero-sized box is a point to align
// around: centre/middle alignment then centres the text on the origin.
//
// Not thread-safe: a font belongs to the main thread.

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/gfx/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {

enum class FontStyle { Regular, Bold };
enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };
// Wrap: lines break at spaces, and between CJK characters, to fit the box width (a word
// wider than the box breaks between characters). A box width of 0 never wraps.
enum class HorizontalOverflow { Wrap, Overflow };
// Truncate: lines that do not fit wholly inside a box of non-zero height are dropped.
enum class VerticalOverflow { Overflow, Truncate };

struct TextSettings {
    float fontSize = 32;    // pixels per em
    FontStyle style = FontStyle::Regular;
    float lineSpacing = 1;  // multiple of the font's line height between baselines
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    Vec2 box{0, 0};         // width and height of the text box
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Overflow;
    // Wrapped lines evened out at the same line count, so no lone last word is left when a
    // better break exists (headings, dialogs, toasts).
    bool balanced = false;
};

struct GlyphQuad {
    Vec2 min, max;     // box space, bottom-left and top-right corners; includes the distance-field margin
    Vec2 uvMin, uvMax; // normalised atlas coordinates of those corners, (0, 0) at the page's bottom-left
    uint16_t page = 0; // Font::AtlasPage index
};

struct TextLayout {
    std::vector<GlyphQuad> quads; // blanks have none
    Vec2 size;                    // widest line (by advances) and the height of the line block
    Vec2 origin;                  // bottom-left corner of the line block in the box
    int lineCount = 0;
    bool truncated = false;       // lines were dropped to fit the box height
};

struct FontOptions {
    int baseSize = 48;       // pixels per em of the atlas glyphs
    int spread = 8;          // distance-field range in base pixels on each side of an outline
    int pageSize = 1024;     // side of the first atlas page
    int maxPageSize = 2048;
    bool prewarmAscii = true;
};

class Font {
public:
    // The first file that loads is the primary face (it also gives the line metrics); the
    // others are fallbacks tried in order for code points it lacks. Bold text takes a glyph
    // from the bold faces when one has it, otherwise an emboldened one from the regular faces.
    // A face that fails is logged and skipped; an error names every file when none loads.
    static Result<std::shared_ptr<Font>> Load(const std::vector<std::string>& faceFiles,
                                              const std::vector<std::string>& boldFaceFiles = {},
                                              const FontOptions& options = {});
    // The files of the app's default faces that exist: each first from "<assetsDir>/fonts/",
    // else from the system font folders. Regular: DejaVu Sans, then WenQuanYi Micro Hei for
    // CJK; bold: DejaVu Sans Bold.
    static std::vector<std::string> DefaultFaceFiles(const std::string& assetsDir, FontStyle style = FontStyle::Regular);
    static Result<std::shared_ptr<Font>> LoadDefault(const std::string& assetsDir, const FontOptions& options = {});

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Lays the text out, reusing out's storage (the cheap way to lay out many labels). Glyphs
    // are unhinted, so without wrapping a layout at size s is the layout at size 1 (box
    // included) with every coordinate times s: a label drawn at many zooms is laid out once
    // and scaled; only EdgeSmoothing changes with the zoom.
    void Layout(std::string_view utf8, const TextSettings& settings, TextLayout& out);
    TextLayout Layout(std::string_view utf8, const TextSettings& settings);

    // The width of the widest line without wrapping; the height of the line block as laid out
    // with the settings (wrapping included, truncation not).
    float PreferredWidth(std::string_view utf8, float fontSize, FontStyle style = FontStyle::Regular);
    float PreferredHeight(std::string_view utf8, const TextSettings& settings);

    float LineHeight(float fontSize) const { return lineHeight * fontSize; }
    float Ascender(float fontSize) const { return ascender * fontSize; }
    float Descender(float fontSize) const { return descender * fontSize; } // negative: below the baseline

    // Half the width, in atlas alpha units, of the edge ramp (the smoothstep's w) that
    // antialiases over about one screen pixel for text drawn at that many pixels per em.
    float EdgeSmoothing(float screenPixelsPerEm) const;

    struct Glyph {
        float advance = 0;      // base pixels
        Vec2 min, max;          // the distance-field bitmap around the pen on the baseline, base pixels, y up
        Vec2 uvMin, uvMax;
        uint16_t page = 0;
        int face = 0;           // index into FaceFiles()
        uint32_t glyphIndex = 0; // 0: no face has the code point; the primary's missing-glyph box
        bool emboldened = false;
    };
    // The glyph for a code point, rasterised into the atlas if it was not yet.
    const Glyph& GetGlyph(char32_t codePoint, FontStyle style = FontStyle::Regular);
    // Printable ASCII and U+FFFD in code point order; Load does this for regular text unless
    // the options say not to.
    void PrewarmAscii(FontStyle style = FontStyle::Regular);
    size_t GlyphCount() const { return glyphs.size(); }

    // The atlas as bytes to keep: every glyph so far, the pages they sit on, and what they were
    // made from (each face's file name, size and table directory, the options, the FreeType
    // version). Empty when the atlas has grown past MaxStoredAtlasPages.
    std::string SaveAtlas() const;
    // Takes a saved atlas instead of rasterising its glyphs: the font then draws exactly as the
    // font that saved it, and places new glyphs after them. Only into a font whose atlas is
    // still empty. False, logged, and the font unchanged when the bytes are damaged or were
    // made from other faces, options or FreeType.
    bool RestoreAtlas(std::string_view bytes);
    static constexpr int MaxStoredAtlasPages = 4;

    // Regular faces first, then bold ones, as loaded.
    const std::vector<std::string>& FaceFiles() const { return faceFiles; }
    const FontOptions& Options() const { return options; }
    int AtlasPageCount() const { return int(pages.size()); }
    const std::shared_ptr<Texture>& AtlasPage(int index) const { return pages[size_t(index)].texture; }

private:
    struct Library;
    struct Face;
    struct Page {
        std::shared_ptr<Texture> texture;
        struct Shelf {
            int y, height, x;
        };
        std::vector<Shelf> shelves;
        int top = 0; // first row above every shelf
    };
    struct Item {
        const Glyph* glyph;
        float x;     // pen position from the paragraph start, base pixels
        uint8_t kind;
    };
    struct Line {
        size_t begin, end; // items
        float width;       // base pixels
    };

    explicit Font(const FontOptions& options);
    static Page NewPage(int side, size_t index);
    Glyph Rasterise(char32_t codePoint, FontStyle style);
    bool Place(int width, int height, Glyph& glyph, const uint8_t* rows, int pitch);
    float Kerning(const Glyph& left, const Glyph& right) const;
    void Itemise(std::string_view utf8, FontStyle style);
    void BreakLines(float maxWidth);
    void WrapLines(float maxWidth, bool balanced);

    FontOptions options;
    std::unique_ptr<Library> library;
    std::vector<std::unique_ptr<Face>> faces; // regular faces, then bold ones
    size_t regularFaceCount = 0;
    std::vector<std::string> faceFiles;
    float ascender = 0, descender = 0, lineHeight = 0; // per pixel of font size
    std::vector<Page> pages;
    std::unordered_map<uint32_t, Glyph> glyphs;
    std::array<const Glyph*, 128> asciiRegular{};
    std::array<const Glyph*, 128> asciiBold{};
    // Kerning of printable ASCII pairs per style, filled on first use (NaN: not yet asked):
    // FreeType's lookup is most of the cost of laying out a short label.
    std::array<std::vector<float>, 2> asciiKerning;
    // Scratch space of Layout, kept so laying out a label allocates nothing.
    std::vector<Item> items;
    std::vector<Line> lines;
};

} // namespace Engine
