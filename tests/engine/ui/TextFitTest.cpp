/*
 * Lays out one label in boxes of different widths and checks the font size that Text settles on.
 * The boxes are multiples of the width the font itself measures, so no pixel widths are written
 * down here. The tests need the DejaVu font on disk and are skipped without it.
 */
#include "support/RuntimeFixture.h"

#include "engine/gfx/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <filesystem>

using namespace Engine;

namespace {

const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextFitTest : public TestSupport::RuntimeFixture {
protected:
    void SetUp() override {
        // With an error code, a path that cannot be examined counts as missing instead of
        // throwing. A skip or a failed ASSERT here keeps the test body from running with a null
        // font.
        std::error_code ec;
        if (!std::filesystem::exists(DejaVu, ec))
            GTEST_SKIP() << "needs " << DejaVu;
        auto loaded = Font::Load({DejaVu}, {});
        ASSERT_TRUE(loaded);
        font = *loaded;
    }
    Text& Label(const std::string& content, float boxWidth, float minFontSize) {
        Node* node = ActiveScene().CreateNode("Label");
        auto& rect = node->ReplaceTransform<RectTransform>();
        rect.sizeDelta = {boxWidth, 100};
        Text* text = node->AddComponent<Text>();
        text->font = font;
        text->fontSize = 40;
        text->minFontSize = minFontSize;
        text->SetText(content);
        return *text;
    }
    std::shared_ptr<Font> font;
};

} // namespace

TEST_F(TextFitTest, ALabelWiderThanItsBoxShrinksToFitButNotBelowItsMinimum) {
    // Width grows about in step with font size, so a box of half this width asks for size 20 and
    // one of a quarter for size 10, which the last case stops at its minimum of 20.
    const float width = font->PreferredWidth("September 30", 40);
    struct Case {
        float box;
        float minimum;
        float expected; // font size laid out
    } cases[] = {
        {width * 2, 20, 40},          // fits: untouched
        {width / 2, 0, 40},           // no minimum: wraps as before
        {width / 2, 10, 40 * 0.5f},   // shrinks to the box
        {width / 4, 20, 20},          // stops at the minimum and wraps from there
    };
    for (const Case& c : cases) {
        Text& text = Label("September 30", c.box, c.minimum);
        const TextSettings s = text.Settings();
        EXPECT_NEAR(s.fontSize, c.expected, 0.3f) << c.box << " / " << c.minimum;
        // Picks the case that shrank without reaching its minimum, 20 against 10. A label stopped
        // at its minimum is still too wide and may take several lines.
        if (c.expected < 40 && c.expected > c.minimum) {
            TextLayout layout;
            font->Layout(text.GetText(), s, layout);
            EXPECT_EQ(layout.lineCount, 1) << "the shrunk label is one line";
        }
    }
}
