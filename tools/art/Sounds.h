#pragma once

#include <string>

namespace BrimoraArt {

// Writes "color_done.wav" and "level_done.wav" into dir; false (reported) when one fails.
bool WriteSounds(const std::string& dir);

} // namespace BrimoraArt
