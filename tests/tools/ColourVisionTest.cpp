/*
 * Checks the simulation of three colour vision deficiencies by measuring how far apart colours lie
 * before and after SimulateColour. Greys must come back nearly unchanged, and a pair counts as
 * merged when its simulated distance falls below half the full one. The same test then compares
 * SimulateArgb with SimulateColour on one pixel and parses two names.
 */
#include "tools/studio/ColourVision.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Brimora::Studio;

namespace {

using Rgb = std::array<uint8_t, 3>;

float Apart(Deficiency d, Rgb a, Rgb b) {
    const Rgb x = SimulateColour(d, a), y = SimulateColour(d, b);
    return std::hypot(float(x[0] - y[0]), float(x[1] - y[1]), float(x[2] - y[2]));
}

TEST(ColourVisionTest, GreysStayAndEachDeficiencyMergesItsOwnConfusionColours) {
    for (Deficiency d : {Deficiency::Protanopia, Deficiency::Deuteranopia, Deficiency::Tritanopia})
        for (uint8_t v : {0, 60, 128, 200, 255}) {
            const Rgb grey = SimulateColour(d, {v, v, v});
            for (uint8_t c : grey)
                EXPECT_NEAR(c, v, 1) << int(d) << " " << int(v);
        }
    const Rgb red{200, 40, 40}, green{90, 140, 40}, blue{60, 90, 200}, teal{60, 150, 130};
    struct Case {
        Deficiency d;
        Rgb a, b;
        bool merges; // seen less than half as far apart as with full colour vision
    };
    const Case cases[] = {
        {Deficiency::Protanopia, red, green, true},   {Deficiency::Deuteranopia, red, green, true},
        {Deficiency::Tritanopia, red, green, false},  {Deficiency::Tritanopia, blue, teal, true},
        {Deficiency::Protanopia, blue, teal, false},  {Deficiency::Deuteranopia, blue, red, false},
    };
    for (const Case& c : cases) {
        // Red and green differ by (110, -100, 0), a distance of about 148.7, so they merge when
        // the simulated pair lies closer than about 74.3.
        const float full = std::hypot(float(c.a[0] - c.b[0]), float(c.a[1] - c.b[1]), float(c.a[2] - c.b[2]));
        EXPECT_EQ(Apart(c.d, c.a, c.b) < full / 2, c.merges) << int(c.d) << ": " << Apart(c.d, c.a, c.b) << " of " << full;
    }
    // Alpha is the first byte, so the simulated colour goes to bytes 1 to 3 behind the untouched
    // 7.
    std::vector<uint8_t> argb{7, 200, 40, 40};
    SimulateArgb(Deficiency::Protanopia, argb);
    const Rgb expected = SimulateColour(Deficiency::Protanopia, red);
    EXPECT_EQ(argb, (std::vector<uint8_t>{7, expected[0], expected[1], expected[2]})) << "alpha kept";
    EXPECT_FALSE(ParseDeficiency("protan"));
    EXPECT_EQ(ParseDeficiency("tritanopia"), Deficiency::Tritanopia);
}

} // namespace
