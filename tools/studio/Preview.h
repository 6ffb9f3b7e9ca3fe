#pragma once

#include "tools/studio/Convert.h"

#include <string>

namespace Brimora::Studio {

// A PNG of four panels, left to right and top to bottom: the input, the line art with its
// numbers, the finished picture (the colour picture that filled zones show), and the zones
// shaded by the size of their touch target (blue roomy, orange near the limit, red below it).
std::string EncodePreview(const Conversion& conversion);

} // namespace Brimora::Studio
