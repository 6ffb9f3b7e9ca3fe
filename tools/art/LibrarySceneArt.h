#pragma once

#include <string>

namespace BrimoraArt {

// Writes the library scene's PNG files into dir; false when one could not be written.
bool WriteLibrarySceneArt(const std::string& dir);

} // namespace BrimoraArt
