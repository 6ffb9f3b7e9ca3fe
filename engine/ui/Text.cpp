/*
 * Draws a string as textured glyph quads and answers size questions about it. SetText, the public
 * settings and the node's rectangle feed Settings(), and Populate hands the result to the font for
 * layout, then emits one quad per glyph in screen space. The layout is cached in mutable members
 * beside the text, settings and font it was made from, so a const draw call can refresh it when
 * one of them differs.
 */
#include "engine/ui/Text.h"

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Engine {

namespace {

// A function-local static is built on first use, so other static initialisers may set or read the
// default font in any order.
std::shared_ptr<Font>& DefaultFontSlot() {
    static std::shared_ptr<Font> font;
    return font;
}

bool SameSettings(const TextSettings& a, const TextSettings& b) {
    return a.fontSize == b.fontSize && a.style == b.style && a.lineSpacing == b.lineSpacing && a.horizontal == b.horizontal &&
           a.vertical == b.vertical && a.box == b.box && a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && a.balanced == b.balanced;
}

// Distance-field materials by edge width, quantised so texts of similar on-screen size share
// one material and therefore one draw call.
const Material* DistanceMaterial(float smoothing) {
    static std::array<std::unique_ptr<Material>, 32> materials;
    // Slot 0 stays unused. A smoothing of 0.1 gives 6.4, so bucket 6 and an edge width of 0.09375;
    // values outside the range share bucket 1 or 31.
    int bucket = std::clamp(int(std::lround(smoothing * 64)), 1, 31);
    if (!materials[size_t(bucket)]) {
        materials[size_t(bucket)] = std::make_unique<Material>("UI/Distance");
        materials[size_t(bucket)]->SetFloat("_Smoothing", bucket / 64.0f);
    }
    return materials[size_t(bucket)].get();
}

} // namespace

void Text::SetDefaultFont(std::shared_ptr<Font> f) { DefaultFontSlot() = std::move(f); }
const std::shared_ptr<Font>& Text::DefaultFont() { return DefaultFontSlot(); }

void Text::SetText(std::string value) {
    if (value == text)
        return;
    text = std::move(value);
    dirty = true;
}

// Null when neither the text nor the app has a font; the callers here then measure 0 or draw
// nothing.
Font* Text::UsedFont() const { return font ? font.get() : DefaultFontSlot().get(); }

TextSettings Text::Settings() const {
    TextSettings s;
    s.fontSize = fontSize;
    s.style = style;
    s.lineSpacing = lineSpacing;
    s.horizontal = horizontal;
    s.vertical = vertical;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.balanced = balanced;
    if (auto* rect = RectTransform::Of(GetNode()))
        s.box = rect->Size();
    if (minFontSize > 0 && minFontSize < fontSize && s.box.x > 0)
        if (Font* f = UsedFont()) {
            // Advances scale with the size; a hair under the exact ratio keeps rounding from
            // breaking the line after all.
            const float width = f->PreferredWidth(text, fontSize, style);
            // With size 40, a one-line width of 500 and a box 400 wide, the size becomes 40 * 0.8
            // * 0.995 = 31.84, or minFontSize if that is larger.
            if (width > s.box.x)
                s.fontSize = std::max(minFontSize, fontSize * s.box.x / width * 0.995f);
        }
    return s;
}

float Text::PreferredWidth() const {
    Font* f = UsedFont();
    return f ? f->PreferredWidth(text, fontSize, style) : 0;
}

float Text::PreferredHeightForLines(int lines) const {
    Font* f = UsedFont();
    if (!f || lines <= 0)
        return 0;
    // The first line counts in full and each further one by the spacing: 3 lines at spacing 1.5
    // take 4 line heights.
    return f->LineHeight(fontSize) * (1 + lineSpacing * float(lines - 1));
}

float Text::PreferredHeight() const {
    Font* f = UsedFont();
    // Measured through Settings(), so wrapping and shrinking to the box count here, while
    // PreferredWidth uses the unshrunk size.
    return f ? f->PreferredHeight(text, Settings()) : 0;
}

void Text::Populate(DrawList& list, const Affine& toScreen) const {
    Font* f = UsedFont();
    RectTransform* rect = Rect();
    if (!f || !rect || text.empty() || color.a <= 0)
        return;
    TextSettings s = Settings();
    if (dirty || f != laidOutFont || laidOutText != text || !SameSettings(s, laidOut)) {
        f->Layout(text, s, layout);
        laidOut = s;
        laidOutText = text;
        laidOutFont = f;
        dirty = false;
    }
    const Engine::Rect r = rect->GetRect(); // layout space starts at the box's bottom-left
    // The root of the determinant is the mean scale: a uniform zoom of 2 has determinant 4 and
    // gives 2. The absolute value keeps mirrored transforms valid.
    const float screenScale = std::sqrt(std::abs(toScreen.a * toScreen.d - toScreen.b * toScreen.c));
    const Material* m = material ? material.get() : DistanceMaterial(f->EdgeSmoothing(fontSize * screenScale));
    const Color32 c = ToColor32(color);
    for (const GlyphQuad& q : layout.quads) {
        const float x0 = r.x + q.min.x, y0 = r.y + q.min.y, x1 = r.x + q.max.x, y1 = r.y + q.max.y;
        // Corners and uvs run in the same order around the quad, starting at its minimum corner;
        // changing one alone would twist the glyph.
        const Vec2 corners[4] = {toScreen.Apply({x0, y0, 0}).XY(), toScreen.Apply({x0, y1, 0}).XY(),
                                 toScreen.Apply({x1, y1, 0}).XY(), toScreen.Apply({x1, y0, 0}).XY()};
        const Vec2 uvs[4] = {{q.uvMin.x, q.uvMin.y}, {q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}};
        list.AddQuad(corners, uvs, c, f->AtlasPage(q.page).get(), m);
    }
}

} // namespace Engine
