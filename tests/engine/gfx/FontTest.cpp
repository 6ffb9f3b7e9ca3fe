/*
 * Checks how fonts load with fallbacks, how glyphs become distance fields packed into atlas pages,
 * how text is laid out, and how an atlas is saved and restored. The FontTest cases share one font,
 * so glyphs drawn by one case stay cached for the next, and they compare layouts with metrics
 * asked of that same font rather than with fixed numbers. Cases about page growth or stored
 * atlases load their own fonts with small pages and no prewarmed glyphs, because they depend on
 * what has been placed and in which order. Y runs upward throughout, and cases skip when the
 * system fonts they need are absent.
 */
#include "engine/gfx/Font.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

using namespace Engine;

namespace {

const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string DejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string MicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::string Inter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
const std::string InterBold = "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf";
// U+FFFD in UTF-8, the character expected in place of bytes that cannot be decoded.
const std::string Fffd = "\xEF\xBF\xBD";

// The error_code overloads make a path that cannot be examined count as absent instead of
// throwing. The Inter files are left out because only DefaultFilesPreferTheShippedAssets needs
// them, and it looks for them itself.
bool HaveSystemFonts() {
    std::error_code ec;
    return std::filesystem::exists(DejaVu, ec) && std::filesystem::exists(DejaVuBold, ec) &&
           std::filesystem::exists(MicroHei, ec);
}

// Maps a point in base-size pixels, relative to the pen, linearly from the glyph's quad to its
// atlas rectangle. With min.x = -4 and max.x = 16, x = 6 is halfway and samples midway between the
// two u values. The glyph must have an area: a space has min equal to max and would divide by
// zero.
float AlphaAt(const Font& font, const Font::Glyph& g, Vec2 basePixel) {
    const float u = g.uvMin.x + (basePixel.x - g.min.x) / (g.max.x - g.min.x) * (g.uvMax.x - g.uvMin.x);
    const float v = g.uvMin.y + (basePixel.y - g.min.y) / (g.max.y - g.min.y) * (g.uvMax.y - g.uvMin.y);
    return font.AtlasPage(g.page)->Sample(u, v).a;
}

// A point of the glyph's ink box (the bitmap without its distance margin), in fractions of it.
Vec2 InkPoint(const Font& font, const Font::Glyph& g, float fx, float fy) {
    // The margin is as wide as the spread on each side. In a quad 30 wide with a spread of 4 the
    // ink is 22 wide, so fx = 0.5 gives min.x + 4 + 11, the middle. As y runs upward, fy = 0 is
    // the bottom of the ink and 1 its top.
    const float m = float(font.Options().spread);
    return {g.min.x + m + fx * (g.max.x - g.min.x - 2 * m), g.min.y + m + fy * (g.max.y - g.min.y - 2 * m)};
}

class FontTest : public ::testing::Test {
protected:
    // Runs once before the first case, so the files are read and the glyphs rasterised once for
    // the suite. A failed load leaves the pointer empty, which SetUp then reports as a failure in
    // each case.
    static void SetUpTestSuite() {
        if (!HaveSystemFonts())
            return;
        auto loaded = Font::Load({DejaVu, MicroHei}, {DejaVuBold});
        if (loaded)
            shared = *loaded;
    }
    static void TearDownTestSuite() { shared.reset(); }
    // A skip or a fatal failure here keeps the test body from running, which is what allows F() to
    // dereference the pointer without checking it.
    void SetUp() override {
        if (!HaveSystemFonts())
            GTEST_SKIP() << "needs " << DejaVu << ", " << DejaVuBold << " and " << MicroHei
                         << " (fonts-dejavu-core, fonts-wqy-microhei: scripts/install-deps.sh)";
        ASSERT_TRUE(shared);
    }

    static Font& F() { return *shared; }
    static TextSettings Sized(float size) {
        TextSettings s;
        s.fontSize = size;
        return s;
    }
    static inline std::shared_ptr<Font> shared;
};


TEST_F(FontTest, LatinComesFromThePrimaryAndCjkFromTheFallback) {
    const auto& latin = F().GetGlyph('A');
    EXPECT_EQ(F().FaceFiles()[size_t(latin.face)], DejaVu);
    EXPECT_NE(latin.glyphIndex, 0u);
    const auto& cjk = F().GetGlyph(U'中');
    EXPECT_EQ(F().FaceFiles()[size_t(cjk.face)], MicroHei);
    EXPECT_NE(cjk.glyphIndex, 0u);
    // The quad has a spread of margin on both sides, so only a glyph with ink in it is wider than
    // two spreads.
    EXPECT_GT(cjk.max.x - cjk.min.x, 2.0f * float(F().Options().spread));
}

TEST_F(FontTest, ACodePointNoFaceHasDrawsTheMissingGlyphBox) {
    // With no face covering the code point, the lookup ends at glyph 0 of the first face, which
    // fonts reserve for a missing character. It has an advance and a quad, so unknown text still
    // takes up room.
    const auto& g = F().GetGlyph(U'\U0010FFFD');
    EXPECT_EQ(g.face, 0);
    EXPECT_EQ(g.glyphIndex, 0u);
    EXPECT_GT(g.advance, 0);
    // These four bytes encode one code point, hence one box and not four.
    EXPECT_EQ(F().Layout("\xF4\x8F\xBF\xBD", Sized(20)).quads.size(), 1u); // U+10FFFD
}

TEST_F(FontTest, BoldUsesTheBoldFaceAndEmboldensWhatItLacks) {
    const auto& latin = F().GetGlyph('A', FontStyle::Bold);
    EXPECT_EQ(F().FaceFiles()[size_t(latin.face)], DejaVuBold);
    EXPECT_FALSE(latin.emboldened);
    // The only bold file loaded has no CJK, so the lookup goes back to the regular fallback face
    // and thickens its outline. The flag tells this synthetic bold from a real bold face.
    const auto& cjk = F().GetGlyph(U'中', FontStyle::Bold);
    EXPECT_EQ(F().FaceFiles()[size_t(cjk.face)], MicroHei);
    EXPECT_TRUE(cjk.emboldened);
    // Covers both kinds of bold: the Latin text gets its wider advances from the bold face, the
    // CJK text from emboldening.
    for (const char* text : {"Hello", "中文"}) {
        SCOPED_TRACE(text);
        EXPECT_GT(F().PreferredWidth(text, 30, FontStyle::Bold), F().PreferredWidth(text, 30));
    }
}

TEST(FontLoadTest, ErrorsNameTheFilesThatFailed) {
    if (!HaveSystemFonts())
        GTEST_SKIP() << "needs " << DejaVu;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("font-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string notAFont = (dir / "notes.ttf").string();
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before Load opens it.
    std::ofstream(notAFont) << "not a font at all";
    const std::string missing = (dir / "missing.ttf").string();
    FontOptions quick;
    quick.prewarmAscii = false;
    LogCapture log;

    // When no regular file loads, the call fails as a whole and its message names both files, the
    // absent one and the one that is no font. An empty list fails too, since there is no first
    // face to fall back on.
    auto none = Font::Load({missing, notAFont}, {}, quick);
    ASSERT_FALSE(none);
    EXPECT_NE(none.ErrorMessage().find(missing), std::string::npos) << none.ErrorMessage();
    EXPECT_NE(none.ErrorMessage().find(notAFont), std::string::npos) << none.ErrorMessage();
    EXPECT_FALSE(Font::Load({}, {}, quick));

    // One usable regular face is enough. Files that fail are left out of FaceFiles, so a glyph's
    // face index counts loaded faces and not the paths passed in. With its bold file refused, the
    // font emboldens 'B' from the regular face and the failure shows up only as a warning.
    auto partial = Font::Load({missing, DejaVu}, {notAFont}, quick);
    ASSERT_TRUE(partial) << partial.ErrorMessage();
    EXPECT_EQ((*partial)->FaceFiles(), std::vector<std::string>{DejaVu});
    EXPECT_TRUE((*partial)->GetGlyph('B', FontStyle::Bold).emboldened);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Font] cannot load " + notAFont));
    std::filesystem::remove_all(dir);
}

TEST(FontLoadTest, DefaultFilesPreferTheShippedAssets) {
    std::error_code ec;
    if (!HaveSystemFonts() || !std::filesystem::exists(Inter, ec) || !std::filesystem::exists(InterBold, ec))
        GTEST_SKIP() << "needs " << Inter << ", " << DejaVu << " and " << MicroHei;
    const auto assets = std::filesystem::temp_directory_path() / ("font-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "fonts");
    // The assets folder exists but holds no font yet, so the installed Inter takes the first
    // place.
    EXPECT_EQ(Font::DefaultFaceFiles(assets.string()), (std::vector<std::string>{Inter, DejaVu, MicroHei}))
        << "the screen face first, then the fallbacks for symbols and CJK";
    std::filesystem::copy_file(Inter, assets / "fonts" / "Inter-Regular.otf");
    const std::string shipped = (assets / "fonts" / "Inter-Regular.otf").string();
    // The shipped copy replaces the installed file in the list instead of joining it, and the
    // fallbacks keep their order.
    EXPECT_EQ(Font::DefaultFaceFiles(assets.string()), (std::vector<std::string>{shipped, DejaVu, MicroHei}));
    // Only a regular file was copied, so bold still resolves to the installed one: each style is
    // looked up on its own.
    EXPECT_EQ(Font::DefaultFaceFiles(assets.string(), FontStyle::Bold), (std::vector<std::string>{InterBold, DejaVuBold}));
    FontOptions quick;
    quick.prewarmAscii = false;
    auto font = Font::LoadDefault(assets.string(), quick);
    ASSERT_TRUE(font) << font.ErrorMessage();
    // Regular faces come first and bold ones after them, in one list that a glyph's face index
    // points into.
    EXPECT_EQ((*font)->FaceFiles(), (std::vector<std::string>{shipped, DejaVu, MicroHei, InterBold, DejaVuBold}));
    EXPECT_NE((*font)->GetGlyph(U'\u4E2D').advance, 0) << "CJK stays covered";
    std::filesystem::remove_all(assets);
}

TEST_F(FontTest, GlyphMetricsAreThoseOfTheFace) {
    // These references are read again after further lookups, so the test relies on a glyph staying
    // where it is while others are fetched.
    const auto& w = F().GetGlyph('W');
    const auto& i = F().GetGlyph('i');
    EXPECT_GT(w.advance, i.advance);
    EXPECT_GT(i.advance, 0);
    EXPECT_GT(w.max.x - w.min.x, i.max.x - i.min.x);
    const auto& space = F().GetGlyph(' ');
    EXPECT_GT(space.advance, 0);
    // A space moves the pen but has an empty quad. Layout emits no quad for it, which the quad
    // counts in the wrapping tests below depend on.
    EXPECT_EQ(space.min, space.max);
    // 'g' descends below the baseline, 'o' does not reach the height of 'l'.
    EXPECT_LT(F().GetGlyph('g').min.y, F().GetGlyph('o').min.y);
    EXPECT_LT(F().GetGlyph('o').max.y, F().GetGlyph('l').max.y);
}

TEST_F(FontTest, KerningPullsPairsTogether) {
    // 'A' and 'V' slope the same way and are set closer together; the 1 subtracted asks for a
    // visible pull and not a rounding difference. "HH" is the control: a pair without kerning is
    // exactly two single widths.
    EXPECT_LT(F().PreferredWidth("AV", 40), F().PreferredWidth("A", 40) + F().PreferredWidth("V", 40) - 1);
    EXPECT_FLOAT_EQ(F().PreferredWidth("HH", 40), 2 * F().PreferredWidth("H", 40));
}

TEST_F(FontTest, SizesScaleLinearly) {
    // The width at size 1 serves as the unit for all sizes. Rounding advances to whole pixels at
    // each size would break the proportion, most of all at 6.
    const float unitWidth = F().PreferredWidth("Level 1234 完成", 1);
    ASSERT_GT(unitWidth, 0);
    for (float size : {6.0f, 13.0f, 48.0f, 100.0f, 333.0f}) {
        SCOPED_TRACE(size);
        EXPECT_NEAR(F().PreferredWidth("Level 1234 完成", size), unitWidth * size, unitWidth * size * 1e-5f);
        EXPECT_NEAR(F().LineHeight(size), F().LineHeight(1) * size, 1e-3f);
        // Doubling the size must double each position as well, so the tolerance grows with the
        // size instead of being a fixed distance.
        const TextLayout a = F().Layout("Ag", Sized(size));
        const TextLayout b = F().Layout("Ag", Sized(2 * size));
        ASSERT_EQ(a.quads.size(), b.quads.size());
        for (size_t q = 0; q < a.quads.size(); ++q) {
            EXPECT_NEAR(b.quads[q].min.x, 2 * a.quads[q].min.x, 1e-3f * size);
            EXPECT_NEAR(b.quads[q].max.y, 2 * a.quads[q].max.y, 1e-3f * size);
        }
    }
}


TEST_F(FontTest, DistanceFieldIsInsideOnStrokesAndZeroFarOutside) {
    const auto& bar = F().GetGlyph('I');
    // Alpha 0.5 lies on the outline, with higher values inside. A stem is thin, so even its middle
    // is not far from an edge and the bound stays close to 0.5.
    EXPECT_GT(AlphaAt(F(), bar, InkPoint(F(), bar, 0.5f, 0.5f)), 0.55f);
    // Half a pixel in from the quad's corner is still deep in the margin, where the field must
    // have faded out, or the quad's border would show.
    EXPECT_LT(AlphaAt(F(), bar, bar.min + Vec2{0.5f, 0.5f}), 0.02f);
    const auto& ring = F().GetGlyph('O');
    EXPECT_LT(AlphaAt(F(), ring, InkPoint(F(), ring, 0.5f, 0.5f)), 0.45f); // the counter
    EXPECT_GT(AlphaAt(F(), ring, InkPoint(F(), ring, 0.06f, 0.5f)), 0.5f);  // the left stroke
    const auto& cjk = F().GetGlyph(U'中');
    EXPECT_GT(AlphaAt(F(), cjk, InkPoint(F(), cjk, 0.5f, 0.5f)), 0.5f); // the vertical stroke
}

// 'L' is asymmetric both ways, so a flipped or mirrored copy into the atlas shows.
TEST_F(FontTest, GlyphsAreUprightInTheAtlas) {
    const auto& l = F().GetGlyph('L');
    EXPECT_GT(AlphaAt(F(), l, InkPoint(F(), l, 0.08f, 0.9f)), 0.5f); // stem, near the top
    // At fy = 0.9 only the stem has ink. Upside down, the foot would lie here and put this point
    // inside; mirrored, the stem would.
    EXPECT_LT(AlphaAt(F(), l, InkPoint(F(), l, 0.9f, 0.9f)), 0.5f);  // beside the stem
    EXPECT_GT(AlphaAt(F(), l, InkPoint(F(), l, 0.9f, 0.05f)), 0.5f); // foot, at the right
    const auto* page = F().AtlasPage(l.page).get();
    EXPECT_EQ(page->Format(), TextureFormat::RGBA32);
    // The field is in alpha alone and the colour channels are white. Alpha varies from texel to
    // texel, so the comparison replaces it with 1.
    const Color c = page->Sample((l.uvMin.x + l.uvMax.x) / 2, (l.uvMin.y + l.uvMax.y) / 2);
    EXPECT_EQ((Color{c.r, c.g, c.b, 1}), (Color{1, 1, 1, 1}));
}

// The smoothing a renderer is told to use turns the field into an edge about one screen pixel
// wide, at small and large sizes alike.
TEST_F(FontTest, EdgeSmoothingGivesAboutOnePixelEdgesAtAnySize) {
    const auto& bar = F().GetGlyph('I');
    const float base = float(F().Options().baseSize);
    for (float screenSize : {14.0f, 48.0f, 300.0f}) {
        SCOPED_TRACE(screenSize);
        // Half the width, in alpha units, of the ramp centred on the outline. If w were 0.1, the
        // ramp would run from 0.4 to 0.6, and alpha 0.45 would give k = 0.25 and a coverage of
        // about 0.16.
        const float w = F().EdgeSmoothing(screenSize);
        const float toScreen = screenSize / base;
        const float y = InkPoint(F(), bar, 0, 0.5f).y;
        // -1 means not found yet. The asserts after the loop can test for that because the stem of
        // 'I' begins to the right of the pen, where x is positive.
        float enter = -1, full = -1;
        // Walks across the left edge of the stem at mid height in steps of a hundredth of a screen
        // pixel. Each position is divided by toScreen to get back to the base pixels AlphaAt
        // expects.
        for (float sx = bar.min.x * toScreen; sx < bar.max.x * toScreen && full < 0; sx += 0.01f) {
            const float a = AlphaAt(F(), bar, {sx / toScreen, y});
            const float k = std::clamp((a - (0.5f - w)) / (2 * w), 0.0f, 1.0f);
            const float coverage = k * k * (3 - 2 * k);
            if (enter < 0 && coverage > 0.1f)
                enter = sx;
            if (coverage > 0.9f)
                full = sx;
        }
        ASSERT_GE(enter, 0);
        ASSERT_GE(full, 0);
        // Measures the distance from 10% to 90% coverage. On this curve that is about 0.6 of the
        // whole ramp, so a ramp one pixel wide gives about 0.6, between the two bounds.
        EXPECT_GT(full - enter, 0.3f);
        EXPECT_LT(full - enter, 1.2f);
    }
}


TEST_F(FontTest, WordsWrapIntoTheBox) {
    const float size = 30;
    TextSettings s = Sized(size);
    // The width lies halfway between "Hello" and the whole text, so the first word fits and both
    // together do not. The zero height sets no limit on the lines.
    s.box = {(F().PreferredWidth("Hello", size) + F().PreferredWidth("Hello world", size)) / 2, 0};
    const TextLayout wrapped = F().Layout("Hello world", s);
    EXPECT_EQ(wrapped.lineCount, 2);
    // Ten letters and no quad for the space, so quads[5] is the 'w'.
    ASSERT_EQ(wrapped.quads.size(), 10u);
    EXPECT_FLOAT_EQ(wrapped.size.x, std::max(F().PreferredWidth("Hello", size), F().PreferredWidth("world", size)));
    EXPECT_FLOAT_EQ(wrapped.size.y, 2 * F().LineHeight(size));
    // "world" starts the second line at the left edge, one line height lower than "Hello".
    const float scale = size / float(F().Options().baseSize);
    EXPECT_NEAR(wrapped.quads[5].min.x, F().GetGlyph('w').min.x * scale, 1e-3f);
    EXPECT_NEAR(wrapped.quads[0].min.y - wrapped.quads[5].min.y + (F().GetGlyph('H').min.y - F().GetGlyph('w').min.y) * scale,
                F().LineHeight(size), 1e-3f);
    // The preferred height follows the wrapping that the box width causes.
    EXPECT_FLOAT_EQ(F().PreferredHeight("Hello world", s), 2 * F().LineHeight(size));

    // Overflow lets the line run past the box, so the same width no longer wraps it.
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    EXPECT_EQ(F().Layout("Hello world", s).lineCount, 1);
}

TEST_F(FontTest, BalancedLinesLeaveNoLoneLastWordWhenABetterBreakExists) {
    const float size = 30;
    const std::string text = "Delete this picture and all of its colours for good";
    // Just too narrow for the whole text: filled greedily, only the last word wraps.
    TextSettings s = Sized(size);
    s.box = {F().PreferredWidth(text, size) - 1, 0};
    // Counts glyph quads, not words, on the given line, and gives 0 for a line that does not
    // exist. Spaces have no quads, so "good" counts as 4.
    auto words = [&](const TextLayout& l, int line) {
        // Quads per line: glyphs left of the line's first glyph start a new line.
        std::vector<int> perLine{0};
        for (size_t i = 0; i < l.quads.size(); ++i) {
            if (i > 0 && l.quads[i].min.x < l.quads[i - 1].min.x)
                perLine.push_back(0);
            ++perLine.back();
        }
        return line < int(perLine.size()) ? perLine[size_t(line)] : 0;
    };
    const TextLayout greedy = F().Layout(text, s);
    ASSERT_EQ(greedy.lineCount, 2);
    EXPECT_EQ(words(greedy, 1), 4) << "\"good\" alone on the second line";

    s.balanced = true;
    const TextLayout balanced = F().Layout(text, s);
    EXPECT_EQ(balanced.lineCount, 2) << "no more lines than the greedy fill";
    // The text has 42 letters, so an even split leaves about 21 on each line. The bounds here and
    // on the width allow for breaks falling only between words.
    EXPECT_GT(words(balanced, 1), 12);
    EXPECT_LT(balanced.size.x, 0.7f * greedy.size.x) << "the lines are about even";
    EXPECT_FLOAT_EQ(F().PreferredHeight(text, s), 2 * F().LineHeight(size));

    // Balancing is still switched on here; it must not split or move text that needs no second
    // line.
    const TextLayout oneWord = F().Layout("Delete", s);
    EXPECT_EQ(oneWord.lineCount, 1) << "a line that fits is left alone";
}

TEST_F(FontTest, WrappingBreaksWhereTheScriptAllows) {
    struct Case {
        const char* text;
        const char* fits; // the widest text a line may hold
        int lines;
    };
    const Case cases[] = {
        {"Wonderful", "Won", 3},           // no space: between letters
        {"一二三四五", "一二", 3},         // CJK: between any characters
        {"中文。", "中文", 2},             // "。" never starts a line
        {"ab  cd  ef", "ab  cd", 2},       // spaces at a break vanish
        {"Level一二", "Level一", 2},       // Latin beside CJK
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextSettings s = Sized(24);
        // The half unit keeps float rounding from pushing out the text that is meant to fit. Five
        // CJK characters in room for two then give lines of 2, 2 and 1.
        s.box = {F().PreferredWidth(c.fits, 24) + 0.5f, 0};
        const TextLayout layout = F().Layout(c.text, s);
        EXPECT_EQ(layout.lineCount, c.lines);
        // Also shows that spaces at a break do not count towards the width: "ab  cd" fills the
        // box, and the two spaces after it would exceed it.
        EXPECT_LE(layout.size.x, s.box.x);
    }
    // The full stop takes the character before it along to the next line.
    TextSettings s = Sized(24);
    s.box = {F().PreferredWidth("中文", 24) + 0.5f, 0};
    const TextLayout layout = F().Layout("中文。", s);
    ASSERT_EQ(layout.quads.size(), 3u);
    // A higher min.y means a higher line. The first character stands alone, and the second has
    // moved down together with the full stop.
    EXPECT_GT(layout.quads[0].min.y, layout.quads[1].min.y + 1);
}

TEST_F(FontTest, NewlinesStartLines) {
    EXPECT_EQ(F().Layout("a\nb", Sized(20)).lineCount, 2);
    // A carriage return with its newline is one break, and the newline at the end opens an empty
    // third line. Empty text, by contrast, has no line at all.
    EXPECT_EQ(F().Layout("a\r\nb\n", Sized(20)).lineCount, 3);
    EXPECT_EQ(F().Layout("", Sized(20)).lineCount, 0);
    EXPECT_EQ(F().Layout("", Sized(20)).size, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(F().PreferredWidth("wide line\nab", 20), F().PreferredWidth("wide line", 20));
}

TEST_F(FontTest, AlignmentShiftsByTheFreeSpace) {
    const Vec2 box{400, 300};
    TextSettings s = Sized(32);
    s.box = box;
    const TextLayout reference = F().Layout("Hi there", s);
    // Alignment only shares out this space. The asserts below keep it positive, since with none
    // left over all alignments would look the same.
    const Vec2 free{box.x - reference.size.x, box.y - reference.size.y};
    ASSERT_GT(free.x, 0);
    ASSERT_GT(free.y, 0);
    EXPECT_NEAR(reference.origin.x, 0, 1e-4f);
    // The origin is the lower left corner of the text block, so text at the top of the box starts
    // free.y above the bottom. This layout relies on left and top being the defaults.
    EXPECT_NEAR(reference.origin.y, free.y, 1e-3f);

    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        float dx, dy; // fractions of the free space
    };
    const Case cases[] = {
        {HorizontalAlign::Center, VerticalAlign::Top, 0.5f, 0},    {HorizontalAlign::Right, VerticalAlign::Top, 1, 0},
        {HorizontalAlign::Left, VerticalAlign::Middle, 0, -0.5f},  {HorizontalAlign::Left, VerticalAlign::Bottom, 0, -1},
        {HorizontalAlign::Right, VerticalAlign::Bottom, 1, -1},    {HorizontalAlign::Center, VerticalAlign::Middle, 0.5f, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.h) << "/" << int(c.v));
        s.horizontal = c.h;
        s.vertical = c.v;
        const TextLayout shifted = F().Layout("Hi there", s);
        ASSERT_EQ(shifted.quads.size(), reference.quads.size());
        for (size_t q = 0; q < shifted.quads.size(); ++q) {
            EXPECT_NEAR(shifted.quads[q].min.x - reference.quads[q].min.x, c.dx * free.x, 1e-3f);
            EXPECT_NEAR(shifted.quads[q].max.y - reference.quads[q].max.y, c.dy * free.y, 1e-3f);
            EXPECT_EQ(shifted.quads[q].uvMin, reference.quads[q].uvMin);
        }
        EXPECT_NEAR(shifted.origin.x, c.dx * free.x, 1e-3f);
        // With 260 free, the top origin is at 260, the middle one at 130 and the bottom one at 0:
        // moving down makes y smaller, hence the negative fractions.
        EXPECT_NEAR(shifted.origin.y, free.y + c.dy * free.y, 1e-3f);
    }
}

TEST_F(FontTest, EachLineIsAlignedOnItsOwn) {
    TextSettings s = Sized(20);
    s.box = {300, 0};
    s.horizontal = HorizontalAlign::Right;
    const TextLayout layout = F().Layout("ab\nabcd", s);
    ASSERT_EQ(layout.quads.size(), 6u);
    // Both lines end with their last glyph's advance at the right edge.
    const float scale = 20 / float(F().Options().baseSize);
    // Finds where the pen stands after the glyph. The quad's right edge includes the margin and is
    // not that place: with an advance of 30, max.x = 32 and a scale of 0.5, the pen ends 1 left of
    // the quad.
    const auto end = [&](size_t q, char c) {
        const auto& g = F().GetGlyph(char32_t(c));
        return layout.quads[q].max.x + (g.advance - g.max.x) * scale;
    };
    // Quads 0 and 1 are the first line and 2 to 5 the second, as the newline has no quad. Aligning
    // the block as a whole would leave the shorter line away from the edge.
    EXPECT_NEAR(end(1, 'b'), 300, 1e-3f);
    EXPECT_NEAR(end(5, 'd'), 300, 1e-3f);
}

TEST_F(FontTest, AZeroBoxCentresTheTextOnItsOrigin) {
    TextSettings s = Sized(18);
    s.horizontal = HorizontalAlign::Center;
    s.vertical = VerticalAlign::Middle;
    const TextLayout label = F().Layout("27", s);
    // With no box, the free space is minus the text's size, and half of that is the offset: text
    // 20 wide starts at -10.
    EXPECT_NEAR(label.origin.x, -label.size.x / 2, 1e-4f);
    EXPECT_NEAR(label.origin.y, -label.size.y / 2, 1e-4f);
    EXPECT_EQ(label.lineCount, 1);
}

TEST_F(FontTest, TruncationDropsLinesThatDoNotFit) {
    TextSettings s = Sized(20);
    // Room for one and a half lines. The second line would need two, so it is dropped whole
    // instead of being cut through.
    s.box = {500, F().LineHeight(20) * 1.5f};
    s.verticalOverflow = VerticalOverflow::Truncate;
    const TextLayout cut = F().Layout("one\ntwo\nthree", s);
    EXPECT_EQ(cut.lineCount, 1);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.quads.size(), 3u);

    // A box of exactly the preferred height must hold all three lines; rounding in the comparison
    // must not lose the last one.
    s.box.y = F().PreferredHeight("one\ntwo\nthree", s);
    EXPECT_EQ(F().Layout("one\ntwo\nthree", s).lineCount, 3);
    s.verticalOverflow = VerticalOverflow::Overflow;
    s.box.y = 1;
    const TextLayout spilled = F().Layout("one\ntwo\nthree", s);
    EXPECT_EQ(spilled.lineCount, 3);
    EXPECT_FALSE(spilled.truncated);
}

TEST_F(FontTest, LineSpacingSpreadsBaselines) {
    TextSettings s = Sized(20);
    s.lineSpacing = 2;
    const TextLayout layout = F().Layout("x\nx", s);
    ASSERT_EQ(layout.quads.size(), 2u);
    EXPECT_NEAR(layout.quads[0].min.y - layout.quads[1].min.y, 2 * F().LineHeight(20), 1e-3f);
    // The spacing stretches the gap between baselines and not the last line itself: one gap of 2
    // and one line of 1 make 3.
    EXPECT_NEAR(layout.size.y, 3 * F().LineHeight(20), 1e-3f);
    EXPECT_NEAR(F().PreferredHeight("x\nx", s), layout.size.y, 1e-3f);
}

TEST_F(FontTest, ReusedLayoutHoldsOnlyTheLatestText) {
    TextLayout reused;
    F().Layout("a much longer text", Sized(20), reused);
    // This overload writes into the caller's layout, so quads, size and line count of the longer
    // text must all be replaced and not added to.
    F().Layout("12", Sized(20), reused);
    const TextLayout fresh = F().Layout("12", Sized(20));
    ASSERT_EQ(reused.quads.size(), fresh.quads.size());
    for (size_t q = 0; q < fresh.quads.size(); ++q)
        EXPECT_EQ(reused.quads[q].min, fresh.quads[q].min);
    EXPECT_EQ(reused.size, fresh.size);
    EXPECT_EQ(reused.lineCount, 1);
}

TEST_F(FontTest, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        // Text as given, and well-formed text that must produce the same quads.
        std::string bad, same;
    };
    const std::string R = Fffd;
    // One replacement stands for the longest start of a valid sequence, so a cut-off \xF0\x9F\x98
    // gives one. Where the second byte is already out of range, as in \xED\xA0\x80, each byte
    // gives its own, three here. The NUL is dropped without a replacement, and its string needs an
    // explicit length because the literal would otherwise end there.
    const Case cases[] = {
        {"a\xFFz", "a" + R + "z"},
        {"\xC3", R},
        {"a\xE4\xB8", "a" + R},
        {"\xE4\xB8z", R + "z"},                   // a cut sequence does not swallow what follows
        {"\xC0\xAF", R + R},                      // overlong
        {"\xED\xA0\x80", R + R + R},              // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},      // beyond U+10FFFF
        {"\x80\x80", R + R},
        {"\xF0\x9F\x98", R},
        {std::string("a\0b", 3), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bad));
        const TextLayout bad = F().Layout(c.bad, Sized(20));
        const TextLayout same = F().Layout(c.same, Sized(20));
        ASSERT_EQ(bad.quads.size(), same.quads.size());
        for (size_t q = 0; q < bad.quads.size(); ++q) {
            EXPECT_EQ(bad.quads[q].min, same.quads[q].min);
            EXPECT_EQ(bad.quads[q].uvMin, same.quads[q].uvMin);
        }
    }
    // A fixed seed makes a failing string come back on the next run.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string bytes(size_t(rng() % 24), '\0');
        // Three bytes in four are 0x80 or above, so broken and partial sequences are common, while
        // the ASCII ones in between include control characters. The narrow box sends the same
        // input through wrapping too.
        for (char& b : bytes)
            b = char(rng() % 4 ? 0x80 + rng() % 0x80 : rng() % 0x80);
        TextSettings s = Sized(16);
        s.box = {40, 30};
        const TextLayout layout = F().Layout(bytes, s);
        for (const auto& q : layout.quads)
            ASSERT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.max.y));
    }
}

TEST_F(FontTest, UnusableSizesLayOutNothingVisible) {
    // NaN fails every ordered comparison, so a check written as size <= 0 would let it through.
    for (float size : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(size);
        TextSettings s = Sized(size);
        s.box = {100, 50};
        const TextLayout layout = F().Layout("12 ab", s);
        EXPECT_EQ(layout.size.x, 0);
        // Quads may still be emitted, but they must be finite and have no area, so drawing them
        // shows nothing.
        for (const auto& q : layout.quads) {
            ASSERT_TRUE(std::isfinite(q.min.x) && std::isfinite(q.min.y));
            EXPECT_EQ(q.min, q.max);
        }
        EXPECT_EQ(F().PreferredWidth("12", size), 0);
    }
}


TEST(FontAtlasTest, GrowingKeepsEveryPlacedGlyph) {
    if (!HaveSystemFonts())
        GTEST_SKIP() << "needs " << DejaVu;
    FontOptions small;
    // Pages this small fill up after a few letters, so the alphabet alone passes through the first
    // size, the largest size and further pages of the largest size.
    small.pageSize = 128;
    small.maxPageSize = 256;
    small.prewarmAscii = false;
    auto loaded = Font::Load({DejaVu}, {}, small);
    ASSERT_TRUE(loaded) << loaded.ErrorMessage();
    Font& font = **loaded;

    struct Placed {
        // A copy of the glyph, its texel rectangle and the alpha found there right after placing,
        // to be compared once all the letters are in.
        Font::Glyph glyph;
        int x0, y0, x1, y1;
        std::vector<uint8_t> alpha;
    };
    auto texelsOf = [&](const Font::Glyph& g) {
        const auto& page = *font.AtlasPage(g.page);
        const float side = float(page.Width());
        // Turns uv back into whole texels; rounding keeps a product just below an integer from
        // losing a texel. Pages are square, so one side serves both axes. The end coordinates are
        // exclusive.
        Placed p{g, int(std::lround(g.uvMin.x * side)), int(std::lround(g.uvMin.y * side)),
                 int(std::lround(g.uvMax.x * side)), int(std::lround(g.uvMax.y * side)), {}};
        for (int y = p.y0; y < p.y1; ++y)
            for (int x = p.x0; x < p.x1; ++x)
                p.alpha.push_back(page.GetPixel32(x, y).a);
        return p;
    };

    std::vector<Placed> placed;
    for (char32_t c = 'A'; c <= 'Z'; ++c) {
        // Counted before the lookup, which may open a page. Marking the existing pages as uploaded
        // clears their dirty rows, so whatever is dirty afterwards comes from this one glyph.
        const int pages = font.AtlasPageCount();
        for (int p = 0; p < pages; ++p)
            font.AtlasPage(p)->MarkUploaded();
        const auto& g = font.GetGlyph(c);
        placed.push_back(texelsOf(g));
        // Only the page the glyph went to asks for an upload, and its rows are among those asked for.
        const auto& page = *font.AtlasPage(g.page);
        const Placed& now = placed.back();
        EXPECT_LE(page.DirtyFirstRow(), now.y0);
        EXPECT_GE(page.DirtyFirstRow() + page.DirtyRowCount(), now.y1);
        for (int p = 0; p < pages; ++p)
            EXPECT_TRUE(p == g.page || font.AtlasPage(p)->DirtyRowCount() == 0) << "page " << p;
    }
    // Makes sure the run got past both growth steps; with fewer pages the checks below would prove
    // little.
    ASSERT_GT(font.AtlasPageCount(), 2);
    EXPECT_EQ(font.AtlasPage(0)->Width(), 128);
    EXPECT_EQ(font.AtlasPage(1)->Width(), 256);
    EXPECT_EQ(font.AtlasPage(font.AtlasPageCount() - 1)->Width(), 256);

    // Runs after the last letter is placed, so damage done to an early glyph by any later one
    // shows up.
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(char('A' + i));
        const auto& again = font.GetGlyph(char32_t('A' + i));
        EXPECT_EQ(again.page, placed[i].glyph.page);
        EXPECT_EQ(again.uvMin, placed[i].glyph.uvMin);
        EXPECT_EQ(again.uvMax, placed[i].glyph.uvMax);
        EXPECT_EQ(texelsOf(again).alpha, placed[i].alpha) << "texels were overwritten";
        for (size_t j = 0; j < i; ++j) {
            const Placed& a = placed[i];
            const Placed& b = placed[j];
            // Two rectangles on one page overlap if each starts before the other ends on both
            // axes. Sharing an edge is allowed: for 0 to 10 and 10 to 20, 10 < 10 is false.
            const bool overlap = a.glyph.page == b.glyph.page && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << "overlaps " << char('A' + j);
        }
    }
}

} // namespace

// A stored atlas: small pages so a few dozen glyphs already span several of them.
class StoredAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveSystemFonts())
            GTEST_SKIP() << "needs " << DejaVu << ", " << DejaVuBold << " and " << MicroHei;
        std::filesystem::create_directories(dir);
    }
    // Also runs after a skip in SetUp, when the folder was not created; removing a path that does
    // not exist does nothing.
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Prewarming is off so that a new font has no glyphs, which RestoreAtlas requires. Tests that
    // check for matching options must change a copy of these.
    static FontOptions Small() {
        FontOptions o;
        o.baseSize = 24, o.spread = 4, o.pageSize = 128, o.maxPageSize = 256, o.prewarmAscii = false;
        return o;
    }
    // Gives null when loading fails, so that callers can assert on it.
    static std::shared_ptr<Font> Make(std::vector<std::string> regular = {DejaVu, MicroHei},
                                      std::vector<std::string> bold = {DejaVuBold}, FontOptions options = Small()) {
        auto font = Font::Load(regular, bold, options);
        return font ? *font : nullptr;
    }
    // Regular and bold Latin, CJK (emboldened in bold), a space and a code point no face has.
    static void Draw(Font& font) {
        // The layouts are thrown away; what counts is the glyphs they leave in the atlas. The
        // order of the calls decides where each glyph is packed.
        for (const char* text : {"Brimora 0123456789", "中文字体"}) {
            font.Layout(text, TextSettings{});
            TextSettings bold;
            bold.style = FontStyle::Bold;
            font.Layout(text, bold);
        }
        font.GetGlyph(U'\U0010FFFD');
    }
    // Compares floats exactly, because a restored glyph must be the stored one and not one that is
    // merely close.
    static void ExpectSameGlyph(const Font::Glyph& a, const Font::Glyph& b) {
        EXPECT_EQ(a.advance, b.advance);
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.uvMin, b.uvMin);
        EXPECT_EQ(a.uvMax, b.uvMax);
        EXPECT_EQ(a.page, b.page);
        EXPECT_EQ(a.face, b.face);
        EXPECT_EQ(a.glyphIndex, b.glyphIndex);
        EXPECT_EQ(a.emboldened, b.emboldened);
    }
    static void ExpectSamePages(const Font& a, const Font& b) {
        // Fatal, since the loop uses one count to index the pages of both fonts.
        ASSERT_EQ(a.AtlasPageCount(), b.AtlasPageCount());
        for (int p = 0; p < a.AtlasPageCount(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            ASSERT_EQ(a.AtlasPage(p)->Width(), b.AtlasPage(p)->Width());
            const auto x = a.AtlasPage(p)->RawData(), y = b.AtlasPage(p)->RawData();
            EXPECT_TRUE(std::equal(x.begin(), x.end(), y.begin(), y.end()));
        }
    }
    // Each call gets a new font by default, because the last check rasterises a glyph and so makes
    // the font unfit for another restore. Log capture starts once the font exists, which leaves
    // out warnings from loading it.
    static void ExpectRefused(const std::string& bytes, const std::string& why, std::shared_ptr<Font> font = Make()) {
        SCOPED_TRACE(why);
        ASSERT_TRUE(font);
        LogCapture log;
        EXPECT_FALSE(font->RestoreAtlas(bytes));
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Font] stored atlas not used: " + why));
        // A refusal must leave nothing half restored: no glyph and no page.
        EXPECT_EQ(font->GlyphCount(), 0u);
        EXPECT_EQ(font->AtlasPageCount(), 0);
        EXPECT_GT(font->GetGlyph('A').max.x, 0) << "the font still rasterises";
    }

    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("font-atlas-" + std::to_string(::getpid()));
};

TEST_F(StoredAtlasTest, ARestoredAtlasDrawsAndGrowsExactlyAsTheFontThatSavedIt) {
    auto saved = Make();
    ASSERT_TRUE(saved);
    Draw(*saved);
    ASSERT_GE(saved->AtlasPageCount(), 2) << "the case needs glyphs on more than one page";
    const std::string bytes = saved->SaveAtlas();
    EXPECT_EQ(saved->SaveAtlas(), bytes) << "the same glyphs give the same bytes";

    auto restored = Make();
    ASSERT_TRUE(restored);
    ASSERT_TRUE(restored->RestoreAtlas(bytes));
    EXPECT_EQ(restored->GlyphCount(), saved->GlyphCount());
    ExpectSamePages(*saved, *restored);
    for (const char* text : {"Brimora 0123456789", "中文字体"})
        for (FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
            TextSettings s;
            s.style = style;
            s.fontSize = 37;
            const TextLayout a = saved->Layout(text, s), b = restored->Layout(text, s);
            ASSERT_EQ(a.quads.size(), b.quads.size());
            for (size_t i = 0; i < a.quads.size(); ++i) {
                EXPECT_EQ(a.quads[i].min, b.quads[i].min);
                EXPECT_EQ(a.quads[i].uvMin, b.quads[i].uvMin);
                EXPECT_EQ(a.quads[i].uvMax, b.quads[i].uvMax);
                EXPECT_EQ(a.quads[i].page, b.quads[i].page);
            }
        }
    // A glyph absent from the stored atlas would be rasterised on demand during the layouts above,
    // without an error, and only the count would give it away.
    EXPECT_EQ(restored->GlyphCount(), saved->GlyphCount()) << "nothing drawn was rasterised again";
    ExpectSameGlyph(saved->GetGlyph(U'\U0010FFFD'), restored->GetGlyph(U'\U0010FFFD'));
    ExpectSameGlyph(saved->GetGlyph('B', FontStyle::Bold), restored->GetGlyph('B', FontStyle::Bold));

    // New glyphs land where the saving font puts them: shelves and page tops came back too.
    for (char32_t cp : {U'Ж', U'界', U'@', U'&'}) {
        SCOPED_TRACE(uint32_t(cp));
        // Both fonts get the same requests in the same order, since packing depends on it. The
        // pages are then compared again, this time with the new glyphs in them.
        ExpectSameGlyph(saved->GetGlyph(cp, FontStyle::Bold), restored->GetGlyph(cp, FontStyle::Bold));
    }
    ExpectSamePages(*saved, *restored);
}

TEST_F(StoredAtlasTest, FacesAreKnownByNameSizeAndTableDirectoryWhereverTheyLie) {
    const auto copy = dir / "copy", edited = dir / "edited";
    std::filesystem::create_directories(copy);
    std::filesystem::create_directories(edited);
    std::filesystem::copy_file(DejaVu, copy / "DejaVuSans.ttf");
    std::filesystem::copy_file(DejaVu, edited / "DejaVuSans.ttf");
    {
        // One byte of a table checksum in the directory, as a changed outline would leave it.
        std::fstream f(edited / "DejaVuSans.ttf", std::ios::in | std::ios::out | std::ios::binary);
        // A font file starts with a 12-byte header, followed by table records that open with a
        // 4-byte tag and then a 4-byte checksum. Offset 16 is thus the first byte of the first
        // checksum. Name and size stay the same, so only the table directory can tell the files
        // apart.
        f.seekg(12 + 4);
        const char c = char(f.get());
        // Reading moved the position on by one, and a file stream needs a seek between reading and
        // writing.
        f.seekp(12 + 4);
        // XOR with a nonzero value changes the byte whatever it was. The stream closes at the end
        // of this block, before the file is loaded as a font.
        f.put(char(c ^ 0x5A));
    }
    auto saved = Make();
    ASSERT_TRUE(saved);
    Draw(*saved);
    const std::string bytes = saved->SaveAtlas();

    auto elsewhere = Make({(copy / "DejaVuSans.ttf").string(), MicroHei});
    ASSERT_TRUE(elsewhere);
    EXPECT_TRUE(elsewhere->RestoreAtlas(bytes)) << "the same file in another folder is the same face";

    ExpectRefused(bytes, "made from other faces than " + (edited / "DejaVuSans.ttf").string(),
                  Make({(edited / "DejaVuSans.ttf").string(), MicroHei}));
    // The same files in another order are refused as well, because stored glyphs refer to their
    // face by index.
    ExpectRefused(bytes, "made from other faces than " + MicroHei, Make({MicroHei, DejaVu}));
    // Here a face is absent instead of different, so the message has no file to name.
    ExpectRefused(bytes, "made from other faces", Make({DejaVu, MicroHei}, {}));
    FontOptions larger = Small();
    larger.baseSize = 32;
    ExpectRefused(bytes, "made with other font options", Make({DejaVu, MicroHei}, {DejaVuBold}, larger));
    auto used = Make();
    // One glyph is enough to block a restore: the stored pages and positions would clash with
    // those already in use.
    used->GetGlyph('x');
    LogCapture log;
    EXPECT_FALSE(used->RestoreAtlas(bytes));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Font] stored atlas not used: this font has glyphs already"));
}

TEST_F(StoredAtlasTest, DamagedOrTruncatedBytesReadAsNoAtlas) {
    auto saved = Make();
    ASSERT_TRUE(saved);
    Draw(*saved);
    const std::string bytes = saved->SaveAtlas();
    // Covers nothing at all, part of the first field, a cut within the header's counts, a cut
    // halfway and the loss of a single byte.
    for (size_t length : {size_t(0), size_t(3), size_t(40), bytes.size() / 2, bytes.size() - 1})
        ExpectRefused(bytes.substr(0, length), "damaged");
    // Flips one bit in each place. Offset 30 falls among the stored options, yet the answer is
    // "damaged" and not "other font options", so the checksum comes before the fields. The last
    // offset lies in the checksum itself.
    for (size_t at : {size_t(0), size_t(30), bytes.size() / 3, bytes.size() - 200, bytes.size() - 2}) {
        std::string flipped = bytes;
        flipped[at] = char(flipped[at] ^ 0x10);
        ExpectRefused(flipped, "damaged");
    }
    ExpectRefused(std::string(bytes.size(), '\0'), "damaged");
}

// Bytes that pass the checksum but describe an atlas no font could have made, as a file
// written on purpose could: each is refused before anything is allocated or written.
TEST_F(StoredAtlasTest, RecordsOutOfBoundsAreRefusedEvenWithAValidChecksum) {
    auto saved = Make();
    ASSERT_TRUE(saved);
    Draw(*saved);
    const std::string bytes = saved->SaveAtlas();
    // Header: magic, version, FreeType version, four options, face and regular counts; then
    // per face its name, size and head checksum; then the page count and the first page.
    size_t pageCount = 4 + 4 + 12 + 16 + 8;
    for (const std::string& path : saved->FaceFiles())
        pageCount += 4 + std::filesystem::path(path).filename().string().size() + 8 + 4;
    const size_t side = pageCount + 4, top = side + 4, shelfCount = top + 4, firstShelf = shelfCount + 4;
    // Overwrites one 32-bit field in little-endian order, so 129 becomes 81 00 00 00 in hex. It
    // drops the old checksum from the last four bytes and appends one computed over the changed
    // data, so that the bounds checks are reached.
    auto patched = [&](size_t at, uint32_t value) {
        std::string out = bytes.substr(0, bytes.size() - 4);
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = char(uint8_t(value >> (8 * i)));
        const uint32_t crc = uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(out.data()), out.size()));
        for (int i = 0; i < 4; ++i)
            out.push_back(char(uint8_t(crc >> (8 * i))));
        return out;
    };
    // Reads a field back in the same byte order. The cast to uint8_t matters where char is signed:
    // 0xFF would otherwise widen to all ones and fill the higher bytes.
    auto at = [&](size_t offset) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(bytes[offset + size_t(i)])) << (8 * i);
        return v;
    };
    // If the layout of the file changes, these two asserts fail first, instead of the cases below
    // patching unrelated bytes.
    ASSERT_EQ(at(pageCount), uint32_t(saved->AtlasPageCount())) << "the offsets above are those of the format";
    ASSERT_EQ(at(side), uint32_t(saved->AtlasPage(0)->Width()));
    // The first page is 128 wide, so 129 is the smallest value past its edge. The very large
    // values test the arithmetic of the checks: 0xFFFFFFFF is -1 when read as signed, and adding
    // to 0x7FFFFFFF overflows a signed 32-bit sum.
    const struct {
        size_t at;
        uint32_t value;
        const char* why;
    } cases[] = {
        {pageCount, 5, "too many pages"},
        {pageCount, 0xFFFFFFFF, "too many pages"},
        {side, 1u << 20, "a page out of bounds"},  // past maxPageSize: a huge allocation
        {side, 64, "a page out of bounds"},        // below the first page's side
        {top, 129, "a page out of bounds"},
        {shelfCount, 1u << 30, "a page out of bounds"},
        {firstShelf, 0, "a shelf out of bounds"},
        {firstShelf, 0x7FFFFFFF, "a shelf out of bounds"},
        {firstShelf + 4, 129, "a shelf out of bounds"}, // a shelf's pen past the page's edge
        {firstShelf + 4, 0xFFFFFFFF, "a shelf out of bounds"},
    };
    for (const auto& c : cases)
        ExpectRefused(patched(c.at, c.value), c.why);
}
