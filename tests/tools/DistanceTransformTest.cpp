#include "tools/studio/DistanceTransform.h"

#include "tools/studio/Random.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Brimora::Studio;

namespace {

// Squared distances stay in the hundreds for these small masks, so the float result is exact and
// can be compared with ASSERT_EQ.
float BruteForce(const Raster<uint8_t>& features, int x, int y, ImageEdge edge) {
    long best = 1L << 40;
    for (int fy = 0; fy < features.height; ++fy)
        for (int fx = 0; fx < features.width; ++fx)
            if (features.At(fx, fy))
                best = std::min(best, long(fx - x) * (fx - x) + long(fy - y) * (fy - y));
    if (edge == ImageEdge::Feature) {
        // With a Feature edge the pixels just outside the image count as features. Column 0 is
        // therefore 1 away from column -1, and the last column is 1 away from column width.
        const long side = std::min({x + 1, features.width - x, y + 1, features.height - y});
        best = std::min(best, side * side);
    }
    return float(best);
}

// A zone raster with an outline frame around a w × h square zone 1 at (left, top).
ZoneRaster Square(int imageSide, int left, int top, int side) {
    ZoneRaster zones(imageSide, imageSide);
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x)
            zones.At(x, y) = 1;
    return zones;
}

} // namespace

TEST(DistanceTransform, MatchesBruteForceOnRandomMasks) {
    Random random(11);
    for (ImageEdge edge : {ImageEdge::Feature, ImageEdge::Open})
        for (int round = 0; round < 7; ++round) {
            // The last mask is wider than a band of columns and sparse, so distances run long.
            Raster<uint8_t> features(round == 6 ? 141 : 17 + round, 13);
            for (auto& f : features.pixels)
                f = random.Chance(round == 0 || round == 6 ? 0.01 : 0.08);
            features.At(round, round) = 1;
            const auto d = SquaredDistanceToFeatures(features, edge);
            for (int y = 0; y < features.height; ++y)
                for (int x = 0; x < features.width; ++x)
                    ASSERT_EQ(d.At(x, y), BruteForce(features, x, y, edge)) << "round " << round << " at " << x << "," << y;
            // Within a limit: exact up to it, and beyond it never taken for a distance inside.
            for (int limit : {0, 1, 3, 7}) {
                const auto near = SquaredDistanceWithin(features, edge, limit);
                for (int y = 0; y < features.height; ++y)
                    for (int x = 0; x < features.width; ++x) {
                        const float exact = BruteForce(features, x, y, edge);
                        if (exact <= float(limit * limit))
                            ASSERT_EQ(near.At(x, y), exact) << "limit " << limit << " round " << round << " at " << x << "," << y;
                        else
                            ASSERT_GT(near.At(x, y), float(limit * limit)) << "limit " << limit << " round " << round << " at " << x << "," << y;
                    }
            }
        }
}

TEST(DistanceTransform, InscribedCircleOfASquareSitsInItsMiddle) {
    // The square covers columns 4 to 24 and rows 6 to 26, so its middle is (14, 16).
    const auto circles = InscribedCircles(Square(31, 4, 6, 21), 1);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].x, 14);
    EXPECT_EQ(circles[0].y, 16);
    EXPECT_EQ(circles[0].diameter, 21);

    // Against the image edge instead of an outline: the outside still bounds the zone.
    const auto flush = InscribedCircles(Square(21, 0, 0, 21), 1);
    EXPECT_EQ(flush[0].x, 10);
    EXPECT_EQ(flush[0].y, 10);
    EXPECT_EQ(flush[0].diameter, 21);
}

TEST(DistanceTransform, RingLabelLiesOnTheRingAndZonesWithoutPixelsHaveNone) {
    // Zone 1 is a ring around zone 2; zone 3 has no pixels.
    ZoneRaster zones(41, 41);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const int d2 = (x - 20) * (x - 20) + (y - 20) * (y - 20);
            // Along an axis zone 2 ends at offset 6, offsets 7 and 8 are outline, and the ring
            // runs from 9 to 18, which is 10 pixels.
            zones.At(x, y) = d2 < 7 * 7 ? 2 : d2 >= 9 * 9 && d2 < 19 * 19 ? 1 : 0;
        }
    const auto circles = InscribedCircles(zones, 3);
    ASSERT_EQ(circles.size(), 3u);
    EXPECT_EQ(zones.At(circles[0].x, circles[0].y), 1);
    EXPECT_NEAR(circles[0].diameter, 10, 1) << "the ring is 10 pixels wide";
    EXPECT_EQ(circles[1].x, 20);
    EXPECT_EQ(circles[1].y, 20);
    // The entry for a zone without pixels is kept, so index uid - 1 still finds every zone; x = -1
    // marks it as having no label.
    EXPECT_EQ(circles[2].x, -1);
    EXPECT_EQ(circles[2].diameter, 0);
}
