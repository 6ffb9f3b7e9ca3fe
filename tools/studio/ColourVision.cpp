/*
 * Simulates a colour-vision deficiency by decoding each 8-bit channel to linear light, mixing the
 * three with the deficiency's matrix and encoding the result back to 8 bits. Single colours and
 * whole pixel buffers take the same path, so they agree exactly. The one piece of shared state is
 * the decoding table, filled on first use and only read afterwards.
 */
#include "tools/studio/ColourVision.h"

#include <algorithm>
#include <cmath>

namespace Brimora::Studio {

namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// Machado et al. 2009, table of severity 1.0; each row sums to 1, so greys stay grey.
constexpr Matrix Protan = {{{0.152286f, 1.052583f, -0.204868f}, {0.114503f, 0.786281f, 0.099216f}, {-0.003882f, -0.048116f, 1.051998f}}};
constexpr Matrix Deutan = {{{0.367322f, 0.860646f, -0.227968f}, {0.280085f, 0.672501f, 0.047413f}, {-0.011820f, 0.042940f, 0.968881f}}};
constexpr Matrix Tritan = {{{1.255528f, -0.076749f, -0.178779f}, {-0.078411f, 0.930809f, 0.147602f}, {0.004733f, 0.691367f, 0.303900f}}};

const Matrix& MatrixOf(Deficiency d) {
    switch (d) {
    case Deficiency::Protanopia:
        return Protan;
    case Deficiency::Deuteranopia:
        return Deutan;
    case Deficiency::Tritanopia:
        return Tritan;
    }
    // Reached only by a value outside the three enumerators.
    return Protan;
}

float ToLinear(uint8_t v) {
    const float c = float(v) / 255;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t FromLinear(float c) {
    // The matrices have negative weights and weights above 1, so mixes can leave 0..1. Pure red
    // through Protan gives blue -0.003882, which unclamped would round to -13 and wrap to 243;
    // clamped, the colour becomes (109, 95, 0).
    c = std::clamp(c, 0.0f, 1.0f);
    const float s = c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
    return uint8_t(std::lround(s * 255));
}

// The 256 linear values of a channel, worked out once: a screenshot has millions of pixels.
const std::array<float, 256>& LinearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = ToLinear(uint8_t(i));
        return t;
    }();
    return table;
}

std::array<uint8_t, 3> Apply(const Matrix& m, std::array<uint8_t, 3> rgb) {
    const auto& lin = LinearTable();
    const float r = lin[rgb[0]], g = lin[rgb[1]], b = lin[rgb[2]];
    std::array<uint8_t, 3> out{};
    for (size_t i = 0; i < 3; ++i)
        out[i] = FromLinear(m[i][0] * r + m[i][1] * g + m[i][2] * b);
    return out;
}

} // namespace

// Matches exact lower-case names; anything else, "Protanopia" included, gives nullopt.
std::optional<Deficiency> ParseDeficiency(std::string_view name) {
    if (name == "protanopia")
        return Deficiency::Protanopia;
    if (name == "deuteranopia")
        return Deficiency::Deuteranopia;
    if (name == "tritanopia")
        return Deficiency::Tritanopia;
    return std::nullopt;
}

std::array<uint8_t, 3> SimulateColour(Deficiency d, std::array<uint8_t, 3> rgb) { return Apply(MatrixOf(d), rgb); }

void SimulateArgb(Deficiency d, std::vector<uint8_t>& argb) {
    const Matrix& m = MatrixOf(d);
    // Only whole pixels are touched: with 10 bytes, those at 0 and 4 change and the last two bytes
    // stay.
    for (size_t i = 0; i + 4 <= argb.size(); i += 4) {
        const auto out = Apply(m, {argb[i + 1], argb[i + 2], argb[i + 3]});
        std::copy(out.begin(), out.end(), argb.begin() + std::ptrdiff_t(i + 1));
    }
}

} // namespace Brimora::Studio
