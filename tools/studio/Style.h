#pragma once

#include "tools/studio/Palette.h"
#include "tools/studio/Random.h"
#include "tools/studio/Sketch.h"

#include <optional>
#include <span>
#include <string_view>

namespace Brimora::Studio {

enum class Style { StainedGlass, Mandala, Waves, Flowers, Butterfly };

std::span<const Style> AllStyles();
std::string_view StyleName(Style style);
std::optional<Style> ParseStyle(std::string_view name);

// The regions of a size × size picture, drawn from the random source alone.
RegionSketch DrawSketch(Style style, int size, Random& random);
PaletteScheme SchemeOf(Style style);
// Outline width in pixels: about 5 px on a 1024 px picture, never below one pixel.
double LineWidthOf(Style style, int size);
// Palette size when none is asked for; smaller pictures have fewer regions to colour.
int DefaultPaletteSize(Style style, int size, Random& random);

} // namespace Brimora::Studio
