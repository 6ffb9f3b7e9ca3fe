#pragma once

// Colour-vision deficiency as a picture: the standard simulation of protanopia, deuteranopia
// and tritanopia (Machado, Oliveira and Fernandes 2009, severity 1.0), applied in linear sRGB.
// For checking that what the app tells apart by colour alone also reads apart without it.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Brimora::Studio {

enum class Deficiency { Protanopia, Deuteranopia, Tritanopia };

std::optional<Deficiency> ParseDeficiency(std::string_view name);

// One colour as the deficiency shows it, 8-bit sRGB in and out.
std::array<uint8_t, 3> SimulateColour(Deficiency d, std::array<uint8_t, 3> rgb);

// Every pixel of A,R,G,B bytes in place; alpha kept.
void SimulateArgb(Deficiency d, std::vector<uint8_t>& argb);

} // namespace Brimora::Studio
