#pragma once

#include "tools/art/Shapes.h"

#include <vector>

namespace BrimoraArt {

// The level dialog's, the works panel's, the options panel's and the rate dialog's icons.
std::vector<Art> LibraryTwoArts();

} // namespace BrimoraArt
