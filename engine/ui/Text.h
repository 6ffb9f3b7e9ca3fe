#pragma once

#include "engine/gfx/Font.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace Engine {

// A text on the node's rectangle, drawn from the font's distance-field atlas, so it stays
// crisp at any size or zoom. Layout is redone only when the text, a setting or the box
// changes.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    const std::string& GetText() const { return text; }
    virtual void SetText(std::string value);

    std::shared_ptr<Font> font; // the default font when not set
    float fontSize = 40;
    FontStyle style = FontStyle::Regular;
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    float lineSpacing = 1;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Overflow;
    bool balanced = false; // see TextSettings::balanced
    // Above 0: a text wider on one line than its box is set smaller, down to this size, so a
    // short label (a date, a tab's name) fits on its line instead of wrapping.
    float minFontSize = 0;

    // Width of the text on one line at its font size, in the node's units.
    float PreferredWidth() const;
    float PreferredHeight() const;
    // The height of a block of that many lines at the text's size and spacing.
    float PreferredHeightForLines(int lines) const;
    // The settings the text is laid out with (its box is the node's rectangle).
    TextSettings Settings() const;

    void Populate(DrawList& list, const Affine& toScreen) const override;

    // The font texts use when they have none of their own (the app loads it at start).
    static void SetDefaultFont(std::shared_ptr<Font> font);
    static const std::shared_ptr<Font>& DefaultFont();

private:
    Font* UsedFont() const;

    std::string text;
    mutable TextLayout layout;
    mutable TextSettings laidOut;
    mutable std::string laidOutText;
    mutable const Font* laidOutFont = nullptr;
    mutable bool dirty = true;
};

} // namespace Engine
