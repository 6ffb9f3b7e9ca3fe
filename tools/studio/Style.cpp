/*
 * Ties each Style value to its name, its drawer, its palette scheme and its outline width, and
 * chooses a default palette size from the picture size. The name, drawer and scheme lookups are
 * switches without a default, so a new style needs a case in each as well as an entry in the
 * Styles array, which is what AllStyles exposes and ParseStyle searches.
 */
#include "tools/studio/Style.h"

#include "tools/studio/detail/Styles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Brimora::Studio {

namespace {

constexpr std::array<Style, 5> Styles{Style::StainedGlass, Style::Mandala, Style::Waves, Style::Flowers, Style::Butterfly};

} // namespace

std::span<const Style> AllStyles() { return Styles; }

// ParseStyle compares against these strings exactly, case included, so changing one also changes
// the input it accepts.
std::string_view StyleName(Style style) {
    switch (style) {
    case Style::StainedGlass: return "stained-glass";
    case Style::Mandala: return "mandala";
    case Style::Waves: return "waves";
    case Style::Flowers: return "flowers";
    case Style::Butterfly: return "butterfly";
    }
    return "";
}

std::optional<Style> ParseStyle(std::string_view name) {
    for (Style s : Styles)
        if (StyleName(s) == name)
            return s;
    return std::nullopt;
}

RegionSketch DrawSketch(Style style, int size, Random& random) {
    switch (style) {
    case Style::StainedGlass: return detail::DrawStainedGlass(size, random);
    case Style::Mandala: return detail::DrawMandala(size, random);
    case Style::Waves: return detail::DrawWaves(size, random);
    case Style::Flowers: return detail::DrawFlowers(size, random);
    case Style::Butterfly: return detail::DrawButterfly(size, random);
    }
    return RegionSketch(size, size);
}

// Anchor order is the tone order the drawers use (see each drawer's tone note).
PaletteScheme SchemeOf(Style style) {
    using A = PaletteScheme::Anchor;
    switch (style) {
    case Style::StainedGlass: // jewel tones: two analogous pairs facing each other
        return {0, 360,
                {A{0, 0.45, 0.7, 0.12, 0.18}, A{35, 0.55, 0.8, 0.1, 0.16}, A{180, 0.45, 0.7, 0.1, 0.16},
                 A{215, 0.6, 0.85, 0.08, 0.14}}};
    case Style::Mandala:
        return {0, 360,
                {A{0, 0.55, 0.85, 0.09, 0.16}, A{40, 0.7, 0.92, 0.08, 0.15}, A{180, 0.45, 0.72, 0.07, 0.13},
                 A{220, 0.82, 0.95, 0.03, 0.06}}};
    case Style::Waves: // deep water, shallow water, light sky and foam, warm sun and sand
        return {205, 240,
                {A{0, 0.42, 0.62, 0.08, 0.14}, A{-30, 0.56, 0.76, 0.07, 0.12}, A{10, 0.84, 0.96, 0.03, 0.07},
                 A{180, 0.72, 0.9, 0.08, 0.15, 0.7}}};
    case Style::Flowers: // petals, yellow hearts, leaves, a pale background
        return {340, 380,
                {A{0, 0.6, 0.88, 0.08, 0.16, 2}, A{75, 0.8, 0.92, 0.1, 0.16}, A{140, 0.5, 0.78, 0.07, 0.13},
                 A{250, 0.86, 0.96, 0.02, 0.06, 2}}};
    case Style::Butterfly: // two wing hues, dark margins, a pale ground
        // DrawButterfly gives its wing margins tone 2, which selects the third anchor here, and
        // its body tone 3, the fourth. Reordering the anchors would therefore swap the colours of
        // these parts.
        return {0, 360,
                {A{0, 0.55, 0.8, 0.1, 0.17, 1.5}, A{40, 0.6, 0.86, 0.1, 0.16, 1.5}, A{200, 0.35, 0.6, 0.05, 0.11, 0.7},
                 A{160, 0.86, 0.95, 0.02, 0.06}}};
    }
    return {};
}

double LineWidthOf(Style style, int size) {
    const double scale = style == Style::StainedGlass ? 1.3 : 1.0;
    // A size of 1024 gives 5.12, or about 6.66 for stained glass; 128 gives 0.64, which is raised
    // to 1.
    return std::max(1.0, size / 200.0 * scale);
}

// The style has no influence. The result is drawn from the caller's generator, so calling this
// before or after DrawSketch with the same generator can change both results.
int DefaultPaletteSize(Style, int size, Random& random) {
    // Tested from the largest size down: 500 fails here, passes the 384 test and draws from 12 to
    // 16.
    if (size >= 768)
        return random.Between(16, 24);
    if (size >= 384)
        return random.Between(12, 16);
    return random.Between(8, 10);
}

} // namespace Brimora::Studio
