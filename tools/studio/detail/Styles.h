#pragma once

#include "tools/studio/Random.h"
#include "tools/studio/Sketch.h"

namespace Brimora::Studio::detail {

// Tones index the anchors of each style's palette scheme (Style.cpp).
RegionSketch DrawStainedGlass(int size, Random& random);
RegionSketch DrawMandala(int size, Random& random);
RegionSketch DrawWaves(int size, Random& random);
RegionSketch DrawFlowers(int size, Random& random);
RegionSketch DrawButterfly(int size, Random& random);

} // namespace Brimora::Studio::detail
