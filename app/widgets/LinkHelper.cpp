#include "app/widgets/LinkHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/gfx/Font.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace Brimora::UI {

using Engine::Vec2;

namespace {

constexpr std::string_view OpenTag = "<link=";
constexpr std::string_view CloseTag = "</link>";

struct OpeningTag {
    std::string id;
    size_t next = 0; // first byte after the tag
};

// `<link="id">`, `<link='id'>` or `<link=id>` starting at `at`.
std::optional<OpeningTag> ReadOpeningTag(std::string_view rich, size_t at) {
    if (rich.substr(at, OpenTag.size()) != OpenTag)
        return std::nullopt;
    const size_t value = at + OpenTag.size();
    if (value < rich.size() && (rich[value] == '"' || rich[value] == '\'')) {
        const size_t quote = rich.find(rich[value], value + 1);
        if (quote == std::string_view::npos || quote + 1 >= rich.size() || rich[quote + 1] != '>')
            return std::nullopt;
        return OpeningTag{std::string(rich.substr(value + 1, quote - value - 1)), quote + 2};
    }
    const size_t close = rich.find('>', value);
    if (close == std::string_view::npos)
        return std::nullopt;
    return OpeningTag{std::string(rich.substr(value, close - value)), close + 1};
}

// The number of glyph quads the text's first `bytes` bytes lay out to. Blanks have none, and
// wrapping never drops a glyph, so this is the index of the first quad of the byte at `bytes`.
size_t QuadsBefore(Engine::Font& font, std::string_view text, size_t bytes, const Engine::TextSettings& s) {
    Engine::TextSettings oneLine;
    oneLine.fontSize = s.fontSize;
    oneLine.style = s.style;
    return font.Layout(text.substr(0, bytes), oneLine).quads.size();
}

struct Box {
    Vec2 min, max;
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Quads carry the distance-field margin; the ink inside is what a reader aims at.
Box InkBox(const Engine::GlyphQuad& g, float margin) {
    auto shrink = [margin](float lo, float hi) {
        const float mid = (lo + hi) / 2;
        return std::pair{std::min(lo + margin, mid), std::max(hi - margin, mid)};
    };
    auto [x0, x1] = shrink(g.min.x, g.max.x);
    auto [y0, y1] = shrink(g.min.y, g.max.y);
    return {{x0, y0}, {x1, y1}};
}

} // namespace

LinkHelper::RichText LinkHelper::Parse(std::string_view rich) {
    RichText out;
    std::optional<Link> open;
    size_t i = 0;
    while (i < rich.size()) {
        if (!open)
            if (auto tag = ReadOpeningTag(rich, i)) {
                open = Link{std::move(tag->id), out.text.size(), out.text.size()};
                i = tag->next;
                continue;
            }
        if (rich.substr(i, CloseTag.size()) == CloseTag) {
            if (open) {
                open->end = out.text.size();
                out.links.push_back(std::move(*open));
                open.reset();
            }
            i += CloseTag.size();
            continue;
        }
        out.text += rich[i++];
    }
    if (open) {
        open->end = out.text.size();
        out.links.push_back(std::move(*open));
    }
    return out;
}

void LinkHelper::SetText(std::string_view rich) {
    RichText parsed = Parse(rich);
    shown = std::move(parsed.text);
    links = std::move(parsed.links);
    if (text)
        text->SetText(shown);
}

void LinkHelper::Awake() {
    if (!text)
        text = GetNode().GetComponent<Engine::Text>();
    if (!text) {
        Engine::Log::Error("LinkHelper", "no Text on " + GetNode().Name());
        return;
    }
    // Texts ignore the pointer by default; this one has to take the clicks.
    text->raycastTarget = true;
    SetText(text->GetText());
}

void LinkHelper::LateUpdate() {
    // Whoever set the text afterwards (a localised string) may have set tags again.
    if (text && text->GetText() != shown)
        SetText(text->GetText());
}

const LinkHelper::Link* LinkHelper::FindIntersectingLink(Vec2 screenPoint) const {
    if (!text || links.empty())
        return nullptr;
    Engine::Font* font = text->font ? text->font.get() : Engine::Text::DefaultFont().get();
    auto* rect = Engine::RectTransform::Of(text->GetNode());
    auto* canvas = text->GetNode().GetComponentInParent<Engine::Canvas>();
    if (!font || !rect || !canvas)
        return nullptr;

    // The mapping the canvas draws the text with (as UiRenderSystem composes it), undone.
    canvas->UpdateLayout();
    const Engine::Affine toScreen = canvas->ToScreen() * text->GetNode().GetTransform().WorldMatrix();
    const Engine::Rect r = rect->GetRect();
    const Vec2 p = toScreen.Inverse().Apply({screenPoint, 0}).XY() - Vec2{r.x, r.y};

    const Engine::TextSettings s = text->Settings();
    const Engine::TextLayout layout = font->Layout(shown, s);
    const float margin = float(font->Options().spread) * s.fontSize / float(font->Options().baseSize);
    const float lineHeight = font->LineHeight(s.fontSize);

    for (const Link& link : links) {
        const size_t first = std::min(QuadsBefore(*font, shown, link.begin, s), layout.quads.size());
        const size_t last = std::min(QuadsBefore(*font, shown, link.end, s), layout.quads.size());
        // One box per line of the label, so the gaps between its letters and words count too.
        std::optional<Box> run;
        float runCentreY = 0, previousX = 0;
        for (size_t q = first; q < last; ++q) {
            const Engine::GlyphQuad& g = layout.quads[q];
            const Box ink = InkBox(g, margin);
            const float centreY = (g.min.y + g.max.y) / 2;
            const bool newLine = run && (g.min.x < previousX || std::abs(centreY - runCentreY) > lineHeight / 2);
            if (run && newLine && run->Contains(p))
                return &link;
            if (!run || newLine) {
                run = ink;
                runCentreY = centreY;
            } else {
                run->min = {std::min(run->min.x, ink.min.x), std::min(run->min.y, ink.min.y)};
                run->max = {std::max(run->max.x, ink.max.x), std::max(run->max.y, ink.max.y)};
            }
            previousX = g.min.x;
        }
        if (run && run->Contains(p))
            return &link;
    }
    return nullptr;
}

void LinkHelper::OnPointerClick(Engine::PointerEventData& e) {
    if (const Link* link = FindIntersectingLink(e.position))
        Engine::Platform::Urls().Open(link->id);
}

} // namespace Brimora::UI
