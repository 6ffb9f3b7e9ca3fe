// The tap fill that leaves its list for later (PaintZoneFill, TapFillPoints) against the plain
// engine's tap fill: the same buffer, box, list and mask, whichever way the zone was taken.

#include "support/ReferenceDrawEngine.h"
#include "support/ZoneMapGenerator.h"

#include "app/images/ImageUtility.h"
#include "app/picture/DrawEngine.h"
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace Brimora::GamePlay;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;

namespace {

// Both engines are handed the address of pic.mark, so the picture has to stay alive and in place
// for as long as this struct is used.
struct Engines {
    explicit Engines(const GeneratedPicture& pic) : ref(pic.zoneMap, pic.lineArt, pic.width, pic.height, &pic.mark) {
        fast.Init(&pic.mark, "test", pic.width, pic.height);
        fast.DecodeZoneMap(std::vector<uint8_t>(pic.zoneMap));
        fast.DecodeDrawBuffer({}, std::vector<uint8_t>(pic.lineArt));
    }
    void Poke(int x, int y, uint8_t alpha) {
        // The plane keeps one byte a pixel, the plain buffer four with alpha first: (12, 2) in a
        // picture 40 wide is plane byte 92 and buffer byte 368.
        const size_t i = size_t(x) + size_t(y) * size_t(ref.width);
        fast.fillPlane[i] = ref.draw[i * 4] = alpha;
    }
    // The zone pixels of the plane hold the plain engine's alphas (outline pixels follow a
    // rule of their own).
    bool SamePlane() const {
        for (size_t i = 0; i < fast.fillPlane.size(); ++i) {
            const uint8_t* z = &ref.zone[i * 4];
            // Bytes 1 to 3 form the colour value, lowest byte first. Zone id 1 starts at 3000, so
            // a value of 2999 or less is outline and is passed over.
            if ((z[1] | z[2] << 8 | z[3] << 16) >= 3000 && fast.fillPlane[i] != ref.draw[i * 4])
                return false;
        }
        return fast.fillPlane.size() * 4 == ref.draw.size();
    }
    DrawEngine fast;
    TestSupport::ReferenceDrawEngine ref;
};

// Taps both engines at (x, y); between the fill and the first ask for its list, `between`
// runs on both (another zone's fill, say).
template <typename Between>
::testing::AssertionResult SameTapFill(Engines& e, int x, int y, Between between) {
    // The box starts inside out, min at the far corner and max at zero, so a tap that takes
    // nothing can be seen to leave it alone.
    std::pair<int, int> gotMin{e.ref.width, e.ref.height}, gotMax{0, 0};
    auto wantMin = gotMin, wantMax = gotMax;
    const bool took = e.fast.PaintZoneFill(x, y, gotMin, gotMax);
    const std::vector<Point> want = e.ref.PaintZoneFloodFill(x, y, wantMin, wantMax);
    const std::string where = "tap at (" + std::to_string(x) + ", " + std::to_string(y) + "): ";
    // Equal flags are the mismatch here: true on both sides means that pixels were taken although
    // the plain list is empty.
    if (took == want.empty())
        return ::testing::AssertionFailure() << where << (took ? "took pixels" : "took none");
    if (gotMin != wantMin || gotMax != wantMax)
        return ::testing::AssertionFailure() << where << "another box";
    if (!e.SamePlane())
        return ::testing::AssertionFailure() << where << "another buffer";
    const int w = gotMax.first - gotMin.first + 1, h = gotMax.second - gotMin.second + 1;
    // After a tap that took nothing the box is still inside out (a width of 0 - 40 + 1 = -39), so
    // the masks get size zero instead of one worked out from it.
    std::vector<uint8_t> mask(took ? size_t(w) * size_t(h) * 4 : 0), alphaMask(mask.size() / 4);
    const bool masked = took && e.fast.TapFillMask(gotMin, gotMax, mask);
    if (masked != (took && e.fast.TapFillMask(gotMin, gotMax, alphaMask, 1)))
        return ::testing::AssertionFailure() << where << "the alpha mask was written when the RGBA one was not, or not when it was";
    between(e);
    // The list is asked for only after `between` has run and must still describe the tap as it
    // was. After a tap that took nothing it must be empty, not left over from an earlier tap.
    const std::vector<Point> got = e.fast.TapFillPoints();
    if (got.size() != want.size() || !std::equal(got.begin(), got.end(), want.begin()))
        return ::testing::AssertionFailure() << where << "another list (" << got.size() << " points, not " << want.size()
                                             << ")";
    if (masked) {
        auto fromList = Brimora::Utility::ImageUtility::ZoneMask(gotMin, gotMax, want);
        if (!std::equal(mask.begin(), mask.end(), fromList->RawData().begin()))
            return ::testing::AssertionFailure() << where << "the mask differs from the list's";
        // The mask is RGBA with alpha last, unlike the rasters, so pixel i of the one-byte mask
        // matches byte 4i + 3.
        for (size_t i = 0; i < alphaMask.size(); ++i)
            if (alphaMask[i] != fromList->RawData()[i * 4 + 3])
                return ::testing::AssertionFailure() << where << "the alpha mask differs from the list's at " << i;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameTapFill(Engines& e, int x, int y) {
    return SameTapFill(e, x, y, [](Engines&) {});
}

std::pair<int, int> Seed(const GeneratedPicture& pic, int uid) { return pic.mark.GetZonePoint(uid, pic.height); }

} // namespace

TEST(DrawEngineTapFillTest, EveryZoneOfATiledPictureTakenWholeMatchesTheGrowth) {
    const GeneratedPicture pic = ZoneMapBuilder(301, 199).Voronoi(9, 7, 3).Outline().Build(5);
    Engines e(pic);
    for (const DrawZone& z : pic.mark.zones) {
        const auto [x, y] = Seed(pic, z.uid);
        ASSERT_TRUE(SameTapFill(e, x, y)) << "zone " << z.uid;
    }
    // Every zone filled: a second round takes nothing and changes nothing.
    for (const DrawZone& z : pic.mark.zones) {
        const auto [x, y] = Seed(pic, z.uid);
        ASSERT_TRUE(SameTapFill(e, x, y)) << "zone " << z.uid << " again";
    }
}

TEST(DrawEngineTapFillTest, AZoneOfMixedAlphaGrowsAsBefore) {
    // A filled column cuts zone 1 in two for the growth: only the seed's side is taken.
    const GeneratedPicture pic = ZoneMapBuilder(40, 30, 1).Rect(30, 20, 36, 26, 2).Centre(1, 5, 5).Build();
    Engines e(pic);
    for (int y = 0; y < 30; ++y)
        e.Poke(12, y, 0);
    e.Poke(20, 7, 100);
    // This tap stops at column 12 and takes columns 0 to 11, 12 * 30 = 360 points. The next one
    // starts on the other side, where the pixel at 100 lies, and the last one hits zone 2, which
    // is still at one alpha.
    ASSERT_TRUE(SameTapFill(e, 5, 5));
    ASSERT_TRUE(SameTapFill(e, 25, 3));
    ASSERT_TRUE(SameTapFill(e, 32, 22));
}

TEST(DrawEngineTapFillTest, TheListAskedForLaterIgnoresFillsInBetween) {
    const GeneratedPicture pic = ZoneMapBuilder(64, 48, 1).Disc(20, 20, 9, 2).Rect(40, 5, 60, 30, 3).Build();
    Engines e(pic);
    const auto [x, y] = Seed(pic, 1);
    // Zone 1 is the tapped zone itself. Putting it back to 255 before the list is read means that
    // the list cannot be worked out from the plane as it then stands.
    ASSERT_TRUE(SameTapFill(e, x, y, [](Engines& both) {
        both.fast.DrawZone(3, 100);
        both.ref.DrawZone(3, 100);
        both.fast.DrawZone(1, 255);
        both.ref.DrawZone(1, 255);
    }));
    EXPECT_TRUE(e.SamePlane());
}

TEST(DrawEngineTapFillTest, ZonesTooSmallOrOutsideTakeNothing) {
    const GeneratedPicture pic = ZoneMapBuilder(8, 8, 1).Rect(3, 3, 4, 4, 2).Build();
    Engines e(pic);
    // The last two points are outside in x only: -1 + 2 * 8 = 15 and 8 + 0 * 8 = 8 are valid
    // indexes of the 64 pixels, so a check on the index alone would let them through.
    for (const auto& [x, y] : {std::pair(3, 3), std::pair(-1, 2), std::pair(8, 0)}) {
        std::pair<int, int> minPt{8, 8}, maxPt{0, 0};
        EXPECT_FALSE(e.fast.PaintZoneFill(x, y, minPt, maxPt));
        EXPECT_EQ(minPt, std::pair(8, 8));
        EXPECT_EQ(maxPt, std::pair(0, 0));
        EXPECT_TRUE(e.fast.TapFillPoints().empty());
    }
    // The plain engine was not tapped, so this holds only if the three taps wrote nothing to the
    // zone pixels.
    EXPECT_TRUE(e.SamePlane());
}
