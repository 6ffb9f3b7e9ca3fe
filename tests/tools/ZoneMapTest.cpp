/*
 * Walks every zone id through its colour and back, checking that the colour values rise strictly
 * and that red may change freely.
 */
#include "tools/studio/ZoneMap.h"

#include <gtest/gtest.h>

using namespace Brimora::Studio;

TEST(ZoneMap, EveryUidSitsInsideItsBandWhateverRedDoes) {
    int previous = 0;
    for (int uid = 1; uid <= MaxZoneId; ++uid) {
        const Rgb c = ZoneColour(uid);
        ASSERT_EQ(ZoneIdOf(c), uid);
        ASSERT_GT(ColourValue(c), previous);
        previous = ColourValue(c);
        // The app tolerates any error in the red byte alone.
        for (int r : {0, 255})
            ASSERT_EQ(ZoneIdOf(Rgb{uint8_t(r), c.g, c.b}), uid) << "uid " << uid << " red " << r;
    }
    EXPECT_EQ(MaxZoneId, 5592);
    EXPECT_EQ(ColourValue(ZoneColour(1)), 4500);
    EXPECT_EQ(ZoneIdOf(Rgb{}), 0);
    EXPECT_EQ(ZoneColour(0), Rgb{});
    // Red is the low byte: 0x0B * 256 + 0xB7 = 2999, the highest outline value.
    EXPECT_EQ(ZoneIdOf(Rgb{0xB7, 0x0B, 0}), 0) << "below 3000 is outline";
}
