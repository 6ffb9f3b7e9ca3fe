/*
 * Runs the draw engine beside a plain reference engine on the same generated pictures and demands
 * the same result after each step. EnginePair owns the two and brings them to the same starting
 * progress; a test then makes the same call on both and compares. SameTap does this for a tap,
 * covering list, box, mask and buffer, while other fills are followed by SameBuffer. Outline
 * pixels are left out of that comparison and checked by FollowsOutlineRule against the engine's
 * own plane. A call made on one engine alone therefore shows up as a difference, unless it is
 * expected to write nothing.
 */
#include "support/ReferenceDrawEngine.h"
#include "support/ZoneMapGenerator.h"

#include "app/images/ImageUtility.h"
#include "app/picture/DrawEngine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <tuple>

using namespace Brimora::GamePlay;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;

namespace {

// The engine under test beside the plain one, both given the same picture and progress.
struct EnginePair {
    // The engine under test gets the progress while decoding; the plain one has no such argument,
    // so its finished zones are cleared one by one afterwards. The two start out equal only if
    // decoding clears those same zones.
    explicit EnginePair(const GeneratedPicture& pic, const DrawProgress& progress = {})
        : ref(pic.zoneMap, pic.lineArt, pic.width, pic.height, &pic.mark) {
        fast.Init(&pic.mark, "test", pic.width, pic.height);
        fast.DecodeZoneMap(std::vector<uint8_t>(pic.zoneMap));
        fast.DecodeDrawBuffer(progress, std::vector<uint8_t>(pic.lineArt));
        for (int id : progress.finishZones)
            ref.DrawZone(id, 0);
    }
    // The same alpha written into both buffers behind the engines' backs.
    void Poke(int x, int y, uint8_t alpha) {
        // Just this one pixel changes, and outline pixels beside it do not follow. Tests that poke
        // therefore compare with SameBuffer and leave FollowsOutlineRule out.
        const size_t i = size_t(x) + size_t(y) * size_t(ref.width);
        fast.fillPlane[i] = ref.draw[i * 4] = alpha;
    }

    DrawEngine fast;
    TestSupport::ReferenceDrawEngine ref;
};

bool IsOutline(const EnginePair& e, size_t i) {
    const uint8_t* p = &e.ref.zone[i * 4];
    // The division gives the zone id, and id 0 is outline: 2999 / 3000 = 0, while 3000 / 3000 = 1.
    return (p[1] | p[2] << 8 | p[3] << 16) / 3000 == 0;
}

// The zone pixels of the plane against the plain engine's alphas; outline pixels follow a
// rule of their own (see FollowsOutlineRule). The line art is never written.
::testing::AssertionResult SameBuffer(const EnginePair& e) {
    const auto& got = e.fast.fillPlane;
    const auto& want = e.ref.draw;
    // Both sizes are checked before the loops, which index the plane and the line art by the plain
    // buffer's size.
    if (got.size() * 4 != want.size())
        return ::testing::AssertionFailure() << "plane of " << got.size() << " bytes for " << want.size() / 4 << " pixels";
    if (e.fast.lineArt.size() != want.size())
        return ::testing::AssertionFailure() << "line art of " << e.fast.lineArt.size() << " bytes";
    // Byte 0 of each pixel is skipped: the plain engine writes its alpha there, while the engine
    // under test keeps alpha in the plane.
    for (size_t i = 0; i < want.size(); i += 4)
        for (size_t c = 1; c < 4; ++c)
            if (e.fast.lineArt[i + c] != want[i + c])
                return ::testing::AssertionFailure() << "the line art changed at byte " << i + c;
    size_t differing = 0, first = 0;
    // The outline test comes first, so outline pixels are not counted. The counter goes up at each
    // difference, but only the first one sets the position for the message.
    for (size_t i = 0; i < got.size(); ++i)
        if (!IsOutline(e, i) && got[i] != want[i * 4] && differing++ == 0)
            first = i;
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " zone pixels differ; first: (" << first % size_t(e.ref.width) << ", "
                                         << first / size_t(e.ref.width) << ") is " << int(got[first]) << " instead of "
                                         << int(want[first * 4]);
}

// Every outline pixel that touches a zone pixel (sides or corners) holds the lowest value of
// the zone pixels it touches.
::testing::AssertionResult FollowsOutlineRule(const EnginePair& e) {
    const int w = e.ref.width, h = e.ref.height;
    const auto& plane = e.fast.fillPlane;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            if (!IsOutline(e, i))
                continue;
            // 256 lies above any byte and stands for no zone pixel nearby; such an outline pixel
            // is not checked. With neighbours at 255, 100 and 0 the pixel has to be 0.
            int lowest = 256;
            // The window is cut off at the picture's border. It includes the pixel itself, which
            // drops out because it is outline.
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx)
                    if (const size_t n = size_t(ny) * size_t(w) + size_t(nx); !IsOutline(e, n))
                        lowest = std::min(lowest, int(plane[n]));
            if (lowest < 256 && plane[i] != lowest)
                return ::testing::AssertionFailure() << "outline pixel (" << x << ", " << y << ") is " << int(plane[i])
                                                     << " beside zone pixels as low as " << lowest;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameTap(EnginePair& e, int x, int y) {
    std::pair<int, int> gotMin{e.ref.width, e.ref.height}, gotMax{0, 0};
    auto wantMin = gotMin, wantMax = gotMax;
    const std::vector<Point>& got = e.fast.PaintZoneFloodFill(x, y, gotMin, gotMax);
    const std::vector<Point> want = e.ref.PaintZoneFloodFill(x, y, wantMin, wantMax);
    auto where = [&] { return "tap at (" + std::to_string(x) + ", " + std::to_string(y) + "): "; };
    // Equal sizes are needed before std::mismatch, which reads the second list for the full length
    // of the first.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << where() << got.size() << " points instead of " << want.size();
    const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin());
    if (g != got.end())
        return ::testing::AssertionFailure() << where() << "point " << (g - got.begin()) << " is (" << g->x << ", "
                                             << g->y << ") instead of (" << w->x << ", " << w->y << ")";
    if (gotMin != wantMin || gotMax != wantMax)
        return ::testing::AssertionFailure()
               << where() << "box (" << gotMin.first << ", " << gotMin.second << ")-(" << gotMax.first << ", "
               << gotMax.second << ") instead of (" << wantMin.first << ", " << wantMin.second << ")-(" << wantMax.first
               << ", " << wantMax.second << ")";
    // The engine's own mask of the fill is the mask of its list.
    if (!got.empty()) {
        const int mw = gotMax.first - gotMin.first + 1, mh = gotMax.second - gotMin.second + 1;
        std::vector<uint8_t> mask(size_t(mw) * size_t(mh) * 4);
        // The engine may decline to make a mask; the tap is then judged by the rest.
        if (e.fast.TapFillMask(gotMin, gotMax, mask)) {
            auto fromList = Brimora::Utility::ImageUtility::ZoneMask(gotMin, gotMax, got);
            if (!std::equal(mask.begin(), mask.end(), fromList->RawData().begin()))
                return ::testing::AssertionFailure() << where() << "the fill's mask differs from its list's";
        }
    }
    return SameBuffer(e);
}

// There is no bounds check: the plane must have been decoded and the point must lie in the
// picture.
uint8_t AlphaAt(const DrawEngine& e, int x, int y) { return e.fillPlane[size_t(x) + size_t(y) * size_t(e.width)]; }

// The alphas found over the pixels drawn in the zone's own colour.
std::set<int> AlphasOfZone(const EnginePair& e, int uid) {
    // The match is on the exact colour, so a pixel one step off is left out although it has the
    // same zone id. A set with one value means that the zone's own pixels are all at that alpha.
    const auto c = TestSupport::ZoneColour(uid);
    const auto& zone = e.ref.zone;
    std::set<int> alphas;
    for (size_t i = 0; i < zone.size(); i += 4)
        if (zone[i + 1] == c[0] && zone[i + 2] == c[1] && zone[i + 3] == c[2])
            alphas.insert(e.fast.fillPlane[i / 4]);
    return alphas;
}

std::pair<int, int> Seed(const GeneratedPicture& pic, int uid) { return pic.mark.GetZonePoint(uid, pic.height); }

} // namespace

TEST(DrawEngineTest, ZoneIdIsTheColourValueDividedByThreeThousand) {
    // The cases sit on both sides of the id borders and at the top of the range: 16777215 / 3000
    // is 5592 with the rest dropped. 65536 * 200 sets the highest colour byte alone, so a swapped
    // byte order would show.
    const std::pair<int, int> cases[] = {
        {0, 0},
        {2999, 0},
        {3000, 1},
        {5999, 1},
        {6000, 2},
        {16777215, 5592},
        {3000 * 77 + 1201, 77},
        {65536 * 200, 4369},
    };
    const int w = 3, h = 3;
    std::vector<uint8_t> raster(4 * w * h, 0);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto c = TestSupport::ColourOfValue(cases[k].first);
        // The added 1 steps over the alpha byte. Case 5 goes to bytes 21 to 23, which is pixel (2,
        // 1) of the 3 by 3 raster.
        std::copy(c.begin(), c.end(), raster.begin() + ptrdiff_t(4 * k + 1));
    }
    DrawEngine e;
    // No mark data is given, so the ids have to come from the raster alone.
    e.Init(nullptr, "ids", w, h);
    e.DecodeZoneMap(std::move(raster));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(e.PointToZoneId(int(k) % w, int(k) / w), cases[k].second) << "colour value " << cases[k].first;
}

// The seed drives both the tiling and the choice of pixels, so a failing case can be repeated.
// With 40 operations there are 14 taps on outlines, 26 in zones and then 40 flood fills.
struct GeneratedCase {
    int width, height, columns, rows;
    uint32_t seed;
    int operations;
};

class DrawEngineGeneratedTest : public ::testing::TestWithParam<GeneratedCase> {};

TEST_P(DrawEngineGeneratedTest, EveryFillEqualsThePlainGrowth) {
    const GeneratedCase c = GetParam();
    const GeneratedPicture pic = ZoneMapBuilder(c.width, c.height).Voronoi(c.columns, c.rows, c.seed).Outline().Build();
    EnginePair e(pic);
    std::mt19937 rng(c.seed);
    // The braces fix the order of the two draws, x before y, which keeps the sequence the same
    // with any compiler.
    auto anyPixel = [&] { return std::pair{int(rng() % uint32_t(c.width)), int(rng() % uint32_t(c.height))}; };

    // A third of the taps land on an outline (id 0), through which the growth runs as through
    // any other colour; they come first, while no zone is filled: later the outline pixels
    // beside filled zones follow the outline rule, not the growth. The corners lie in zones
    // that touch the raster's border.
    for (int i = 0; i < c.operations; i += 3) {
        auto [x, y] = anyPixel();
        // This ends only if the picture has outline pixels, so the builder's Outline() call is
        // needed.
        while (e.fast.PointToZoneId(x, y) != 0)
            std::tie(x, y) = anyPixel();
        ASSERT_TRUE(SameTap(e, x, y));
    }
    const std::pair<int, int> fixed[] = {{0, 0}, {c.width - 1, c.height - 1}, {0, c.height - 1}, {c.width - 1, 0}};
    for (auto [x, y] : fixed)
        ASSERT_TRUE(SameTap(e, x, y));
    for (int i = 0; i < c.operations; ++i) {
        if (i % 3 == 0)
            continue;
        auto [x, y] = anyPixel();
        while (e.fast.PointToZoneId(x, y) == 0)
            std::tie(x, y) = anyPixel();
        ASSERT_TRUE(SameTap(e, x, y));
    }
    const uint8_t alphas[] = {100, 255, 0};
    for (int i = 0; i < c.operations; ++i) {
        const auto [x, y] = anyPixel();
        // These points may fall on outlines as well. SameBuffer passes over outline pixels, so
        // such a fill is compared by what it does to the zones.
        e.fast.FloodFill(x, y, alphas[i % 3]);
        e.ref.FloodFill(x, y, alphas[i % 3]);
        ASSERT_TRUE(SameBuffer(e)) << "fill at (" << x << ", " << y << ")";
    }
    // One alpha everywhere clears away the mix the random fills left, so that the fills by id
    // start from a known state. The outline rule is checked once they are done.
    e.fast.DrawAllZoneList(255);
    e.ref.DrawAllZoneList(255);
    for (int uid : pic.mark.GetZones()) {
        e.fast.DrawZone(uid, 0);
        e.ref.DrawZone(uid, 0);
    }
    EXPECT_TRUE(SameBuffer(e));
    EXPECT_TRUE(FollowsOutlineRule(e));
}

// A tiling's outlines form one region across the whole picture: on the largest picture a tap
// on them grows over the largest box there is.
INSTANTIATE_TEST_SUITE_P(Pictures, DrawEngineGeneratedTest,
                         ::testing::Values(GeneratedCase{37, 23, 4, 3, 1, 40}, GeneratedCase{256, 256, 16, 16, 2, 60},
                                           GeneratedCase{301, 199, 9, 7, 3, 60},
                                           GeneratedCase{1024, 768, 30, 20, 4, 30},
                                           GeneratedCase{4096, 4096, 40, 40, 5, 6}));

TEST(DrawEngineTest, AOnePixelZoneIsNeverWritten) {
    const GeneratedPicture pic = ZoneMapBuilder(8, 8, 1).Rect(3, 3, 4, 4, 2).Build();
    EnginePair e(pic);
    // The box has to come back as it went in, since the tap takes nothing.
    std::pair<int, int> minPt{8, 8}, maxPt{0, 0};
    EXPECT_TRUE(e.fast.PaintZoneFloodFill(3, 3, minPt, maxPt).empty());
    EXPECT_EQ(minPt, std::pair(8, 8));
    EXPECT_EQ(maxPt, std::pair(0, 0));
    // The plain engine does not get these two calls, so the last SameBuffer fails if either of
    // them wrote the pixel.
    e.fast.FloodFill(3, 3, 100);
    e.fast.DrawZone(2, 0);
    EXPECT_EQ(AlphasOfZone(e, 2), std::set<int>{255});
    e.fast.DrawZone(1, 0);
    e.ref.DrawZone(1, 0);
    EXPECT_EQ(AlphasOfZone(e, 1), std::set<int>{0});
    // The pixel keeps its 255 although the zone around it has just been cleared.
    EXPECT_EQ(AlphaAt(e.fast, 3, 3), 255);
    EXPECT_TRUE(SameBuffer(e));
}

TEST(DrawEngineTest, APixelOneStepOffInRedSplitsItsZone) {
    // Column 5 is zone 1's colour plus one in R: the same zone id, but another colour.
    ZoneMapBuilder b(12, 9, 1);
    auto off = TestSupport::ZoneColour(1);
    // Element 0 goes into the lowest byte of the colour value, so the value rises by one and,
    // divided by 3000, still gives id 1.
    ++off[0];
    for (int y = 0; y < 9; ++y)
        b.Colour(5, y, off);
    // The centre is put left of column 5, so the later fill by id starts in the left part.
    const GeneratedPicture pic = b.Centre(1, 2, 4).Build();
    EnginePair e(pic);
    EXPECT_EQ(e.fast.PointToZoneId(5, 4), 1);

    std::pair<int, int> minPt{12, 9}, maxPt{0, 0};
    // Columns 0 to 4 over 9 rows make 45 points, and the box ends at (4, 8). Column 5 stops the
    // growth by its colour, not by its alpha.
    const auto& left = e.fast.PaintZoneFloodFill(2, 4, minPt, maxPt);
    EXPECT_EQ(left.size(), 5u * 9u);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](Point p) { return p.x < 5; }));
    EXPECT_EQ(minPt, std::pair(0, 0));
    EXPECT_EQ(maxPt, std::pair(4, 8));
    EXPECT_EQ(AlphaAt(e.fast, 5, 4), 255);
    EXPECT_EQ(AlphaAt(e.fast, 8, 4), 255);
    e.ref.PaintZoneFloodFill(2, 4, minPt, maxPt);
    EXPECT_TRUE(SameBuffer(e));

    // The odd column is a region of its own: a tap in it clears column 5 from top to bottom and
    // leaves the right part of zone 1 alone.
    ASSERT_TRUE(SameTap(e, 5, 0));
    EXPECT_EQ(AlphaAt(e.fast, 5, 8), 0);
    EXPECT_EQ(AlphaAt(e.fast, 8, 4), 255);
    e.fast.DrawZone(1, 100);
    e.ref.DrawZone(1, 100);
    EXPECT_TRUE(SameBuffer(e)) << "the zone's centre lies in the filled part";
}

TEST(DrawEngineTest, PiecesTouchingAtACornerAreFilledApart) {
    // Zone 3 is two 3 by 3 squares that meet only at the corner between (2, 2) and (3, 3). What is
    // left of zone 4 is two squares as well, meeting between (3, 2) and (2, 3). Growth runs
    // through sides, so each of the four is filled apart.
    const GeneratedPicture pic =
        ZoneMapBuilder(6, 6, 4).Rect(0, 0, 3, 3, 3).Rect(3, 3, 6, 6, 3).Centre(3, 4, 4).Build();
    EnginePair e(pic);
    ASSERT_TRUE(SameTap(e, 1, 1));
    EXPECT_EQ(AlphaAt(e.fast, 1, 1), 0);
    EXPECT_EQ(AlphaAt(e.fast, 4, 4), 255);
    // This reaches the second square alone: (3, 3) goes to 100 while (2, 2), its diagonal
    // neighbour, keeps the 0 from the tap.
    e.fast.FloodFill(5, 5, 100);
    e.ref.FloodFill(5, 5, 100);
    EXPECT_EQ(AlphaAt(e.fast, 3, 3), 100);
    EXPECT_EQ(AlphaAt(e.fast, 2, 2), 0);
    EXPECT_EQ(AlphaAt(e.fast, 3, 0), 255) << "zone 4 is split by the corner too";
    ASSERT_TRUE(SameTap(e, 3, 0));
    EXPECT_EQ(AlphaAt(e.fast, 0, 5), 255);
    EXPECT_TRUE(SameBuffer(e));
}

TEST(DrawEngineTest, FillsByZoneIdSkipFinishedUnknownAndUncentredZones) {
    GeneratedPicture pic = ZoneMapBuilder(64, 48).Voronoi(4, 3, 9).Outline().Build(3);
    // A negative centre means that the zone has no point to fill from. It is set before the
    // engines are built, so both see it.
    pic.mark.zones[5].centerX = -1;
    const int uncentred = pic.mark.zones[5].uid;
    DrawProgress prog;
    prog.AddFinish(2);
    prog.AddFinish(7);
    EnginePair e(pic, prog);
    EXPECT_EQ(AlphasOfZone(e, 2), std::set<int>{0});
    EXPECT_EQ(AlphasOfZone(e, 7), std::set<int>{0});
    EXPECT_EQ(AlphasOfZone(e, 3), std::set<int>{255});

    const std::vector<int> all = pic.mark.GetZones();
    // The alphas go up and back again, so each pass changes the open zones. The zone without a
    // centre stays at 255 even in the passes at 100.
    for (uint8_t alpha : {uint8_t(100), uint8_t(255), uint8_t(100)}) {
        e.fast.DrawZoneList(all, alpha, prog);
        e.ref.DrawZoneList(all, alpha, prog);
        EXPECT_EQ(AlphasOfZone(e, 7), std::set<int>{0}) << "finished zones stay cleared";
        EXPECT_EQ(AlphasOfZone(e, 3), std::set<int>{alpha});
        EXPECT_EQ(AlphasOfZone(e, uncentred), std::set<int>{255});
        ASSERT_TRUE(SameBuffer(e));
    }
    // The whole plane is compared here, outlines included, which SameBuffer would not do. An id
    // the mark data lacks, the outline id 0 and the uncentred zone must each leave every byte
    // alone.
    const auto before = e.fast.fillPlane;
    e.fast.DrawZone(999, 0);
    e.fast.DrawZone(0, 0);
    e.fast.DrawZone(uncentred, 0);
    EXPECT_EQ(e.fast.fillPlane, before);
}

TEST(DrawEngineTest, AZoneListedTwiceFillsFromItsFirstCentre) {
    GeneratedPicture pic = ZoneMapBuilder(64, 48).Voronoi(4, 3, 9).Outline().Build(3);
    DrawZone second = pic.mark.zones[3];
    // The second entry has the same uid but the centre of zones[4]. If the engine took the later
    // entry, zones[4] would be cleared instead, and the two alpha checks below would fail.
    std::tie(second.centerX, second.centerY) = std::pair(pic.mark.zones[4].centerX, pic.mark.zones[4].centerY);
    pic.mark.zones.push_back(second);
    EnginePair e(pic);
    e.fast.DrawZone(second.uid, 0);
    e.ref.DrawZone(second.uid, 0);
    EXPECT_EQ(AlphasOfZone(e, second.uid), std::set<int>{0});
    EXPECT_EQ(AlphasOfZone(e, pic.mark.zones[4].uid), std::set<int>{255});
    EXPECT_TRUE(SameBuffer(e));
}

TEST(DrawEngineTest, AllZoneAlphaCoversOutlinesAndKeepsColours) {
    const GeneratedPicture pic = ZoneMapBuilder(50, 40).Voronoi(5, 4, 11).Outline().Build();
    EnginePair e(pic);
    int x = 0, y = 0;
    // The walk along the top row counts on an outline reaching it, as there is no stop at the
    // right edge.
    while (e.fast.PointToZoneId(x, y) != 0)
        ++x;
    ASSERT_TRUE(SameTap(e, x, y)) << "a tap on an outline clears the outlines it reaches";
    for (int uid : pic.mark.GetZones())
        e.fast.DrawZone(uid, 0);
    // Unlike a fill by id, this writes outline pixels too, so the whole plane can be checked for
    // one value.
    e.fast.DrawAllZoneList(255);
    EXPECT_TRUE(std::ranges::all_of(e.fast.fillPlane, [](uint8_t v) { return v == 255; }));
    e.fast.DrawAllZoneList(0);
    EXPECT_TRUE(std::ranges::all_of(e.fast.fillPlane, [](uint8_t v) { return v == 0; }));
    EXPECT_EQ(e.fast.lineArt, pic.lineArt);
    const std::vector<uint8_t> board = e.fast.ComposeBoard();
    ASSERT_EQ(board.size(), pic.lineArt.size());
    // The composed board has four bytes a pixel: the plane's value first, here 0, then the three
    // colour bytes of the line art.
    for (size_t i = 0; i < board.size(); ++i)
        ASSERT_EQ(board[i], i % 4 == 0 ? 0 : pic.lineArt[i]) << "byte " << i;

    // The generated line art is all greys: taken as one byte a pixel, it composes the same.
    std::vector<uint8_t> grey(pic.lineArt.size() / 4);
    // Any of the three colour bytes would do for a grey; byte 1 is the first one after alpha.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = pic.lineArt[i * 4 + 1];
    // The second size, 5 bytes, is too short for the picture and has to be refused with a logged
    // error, leaving the plane empty.
    for (const size_t size : {grey.size(), size_t(5)}) {
        DrawEngine g;
        g.Init(&pic.mark, "grey", pic.width, pic.height);
        g.DecodeZoneMap(std::vector<uint8_t>(pic.zoneMap));
        // The capture must exist before the decoding that may log. A new one each round keeps the
        // messages of the two sizes apart.
        Engine::LogCapture log;
        g.DecodeGreyLineArt({}, std::vector<uint8_t>(grey.begin(), grey.begin() + std::ptrdiff_t(size)),
                            DrawEngine::PlaneOf(pic.lineArt));
        // Grey line art must not be expanded into the four-byte raster, so that one stays empty
        // whether the art is taken or refused.
        EXPECT_TRUE(g.lineArt.empty());
        if (size != grey.size()) {
            EXPECT_TRUE(g.fillPlane.empty()) << "a grey line art of the wrong size is not taken";
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[DrawEngine] grey line art"));
            continue;
        }
        // The board to compare with was composed with the plane at 0, so this one is brought to 0
        // as well.
        g.DrawAllZoneList(0);
        EXPECT_EQ(g.ComposeBoard(), board);
    }
}

// Highlighting a colour, tapping its zones, leaving it, the fill tool, and the replay, as the
// colouring session calls them, with zones that hold a stray pixel one step off in colour.
TEST(DrawEngineTest, AColouringSessionEqualsThePlainEngineAtEveryStep) {
    const int w = 400, h = 300, palettes = 6;
    ZoneMapBuilder b(w, h);
    b.Voronoi(12, 9, 21).Outline();
    std::mt19937 rng(21);
    for (int i = 0; i < 40; ++i) {
        const int x = int(rng() % w), y = int(rng() % h);
        // UidAt gives 0 on an outline, and such a point is skipped: a stray pixel belongs inside a
        // zone.
        if (const int uid = b.UidAt(x, y)) {
            auto c = TestSupport::ZoneColour(uid);
            ++c[0];
            b.Colour(x, y, c);
        }
    }
    const GeneratedPicture pic = b.Build(palettes);
    DrawProgress prog;
    prog.AddFinish(pic.mark.zones[0].uid);
    prog.AddFinish(pic.mark.zones[9].uid);
    EnginePair e(pic, prog);
    ASSERT_TRUE(SameBuffer(e));

    // Pixels are grouped by id, not by colour, so stray pixels are in the lists and a tap may land
    // on one.
    std::map<int, std::vector<std::pair<int, int>>> pixelsOf;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (const int id = e.fast.PointToZoneId(x, y); id > 0)
                pixelsOf[id].push_back({x, y});

    // The lambda passed in takes auto&, since the two engines are different types. The outline
    // rule is looked at only when the buffers agree.
    auto both = [&](auto&& op) {
        op(e.fast);
        op(e.ref);
        if (auto same = SameBuffer(e); !same)
            return same;
        return FollowsOutlineRule(e);
    };
    const int order[] = {3, 1, 6, 2, 5, 4};
    for (int p : order) {
        const std::vector<int>& zones = *pic.mark.GetPaletteZones(p);
        ASSERT_TRUE(both([&](auto& en) { en.DrawZoneList(zones, 100, prog); })) << "highlight " << p;
        // Every other zone is tapped, so the palette still has open zones for the fill tool or for
        // leaving the colour.
        for (size_t k = 0; k < zones.size(); k += 2) {
            const auto& pixels = pixelsOf[zones[k]];
            const auto [x, y] = pixels[rng() % pixels.size()];
            ASSERT_TRUE(SameTap(e, x, y)) << "palette " << p;
            ASSERT_TRUE(FollowsOutlineRule(e)) << "palette " << p;
            // The tapped zone is marked finished before the colour is left; otherwise the list
            // drawn at 255 would cover it again.
            prog.AddFinish(zones[k]);
        }
        if (p % 2 == 0) {
            // The fill comes before the marking, because DrawZoneList skips finished zones: marked
            // first, they would not be filled. After this, leaving the palette has no open zone
            // left to change.
            ASSERT_TRUE(both([&](auto& en) { en.DrawZoneList(zones, 0, prog); })) << "fill tool " << p;
            for (int id : zones)
                prog.AddFinish(id);
        }
        ASSERT_TRUE(both([&](auto& en) { en.DrawZoneList(zones, 255, prog); })) << "leave " << p;
    }
    // The replay starts from a fully covered picture and clears the finished zones in the order
    // they were recorded.
    ASSERT_TRUE(both([](auto& en) { en.DrawAllZoneList(255); }));
    for (int id : prog.finishZones)
        ASSERT_TRUE(both([&](auto& en) { en.DrawZone(id, 0); })) << "replay " << id;
}

// Buffers whose regions are not at one alpha, which no flow of the app produces: the fills
// must still end as the plain growth, which such pixels block or let through.
TEST(DrawEngineTest, RegionsAtMixedAlphasGrowAsThePlainFill) {
    const GeneratedPicture pic = ZoneMapBuilder(40, 30, 1).Rect(10, 8, 30, 22, 2).Outline().Build();
    using Poke = std::function<void(EnginePair&)>;
    auto column = [](int x, uint8_t a) -> Poke {
        // The values are captured by copy, since the returned function runs long after column()
        // has returned.
        return [=](EnginePair& e) {
            for (int y = 0; y < 30; ++y)
                e.Poke(x, y, a);
        };
    };
    auto row = [](int y, uint8_t a) -> Poke {
        return [=](EnginePair& e) {
            for (int x = 0; x < 40; ++x)
                e.Poke(x, y, a);
        };
    };
    auto pixel = [](int x, int y, uint8_t a) -> Poke { return [=](EnginePair& e) { e.Poke(x, y, a); }; };
    // Both seeds used below, (12, 12) and (26, 19), lie in zone 2. The wall at column 20 stands
    // between them and the one at column 27 is right of both, so the two fills meet each wall from
    // different places.
    const struct Case {
        const char* name;
        Poke poke;
        uint8_t alpha;
    } cases[] = {
        {"a wall already at the target", column(20, 100), 100},
        {"a wall of cleared pixels", column(20, 0), 100},
        {"a wall cutting off the last column", column(27, 100), 100},
        {"one pixel at another alpha", pixel(15, 15, 0), 100},
        {"the seed alone at the target", pixel(12, 12, 100), 100},
        {"the lowest row at another alpha", row(8, 0), 255},
        {"all at the target but one",
         [](EnginePair& e) {
             // The odd pixel (25, 18) touches the second seed (26, 19) only at a corner, and both
             // seeds are already at the target alpha.
             for (int y = 0; y < 30; ++y)
                 for (int x = 0; x < 40; ++x)
                     e.Poke(x, y, x == 25 && y == 18 ? 255 : 100);
         },
         100},
    };
    for (const auto& c : cases) {
        {
            // Each block builds its own pair, since the fills of the first one would change the
            // poked pattern the taps have to meet.
            EnginePair e(pic);
            c.poke(e);
            std::pair<int, int> minPt{40, 30}, maxPt{0, 0};
            const std::vector<Point>& list = e.fast.PaintZoneFloodFill(3, 3, minPt, maxPt);
            e.ref.PaintZoneFloodFill(3, 3, minPt, maxPt);
            // This has to be a copy: `list` may refer to the engine's own storage, and comparing
            // that with itself would prove nothing.
            const std::vector<Point> kept = list;
            e.fast.FloodFill(12, 12, c.alpha);
            e.ref.FloodFill(12, 12, c.alpha);
            EXPECT_TRUE(SameBuffer(e)) << c.name;
            EXPECT_EQ(list, kept) << c.name << ": a fill without a list leaves the tap's list alone";
            e.fast.FloodFill(26, 19, c.alpha);
            e.ref.FloodFill(26, 19, c.alpha);
            EXPECT_TRUE(SameBuffer(e)) << c.name << ", second fill";
        }
        {
            EnginePair e(pic);
            c.poke(e);
            EXPECT_TRUE(SameTap(e, 12, 12)) << c.name;
            EXPECT_TRUE(SameTap(e, 26, 19)) << c.name;
            EXPECT_TRUE(SameTap(e, 3, 3)) << c.name;
        }
    }
}

// Pictures the region index does not cover: a lossy zone map whose runs are a pixel or two,
// and one wider than 16-bit coordinates (whose points are truncated, as Point keeps 16 bits).
TEST(DrawEngineTest, PicturesWithoutAnIndexFillAsThePlainGrowth) {
    std::mt19937 rng(5);
    ZoneMapBuilder noise(64, 48);
    // Each pixel is a rectangle of its own with a random zone 1 or 2, which gives the short runs.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            noise.Rect(x, y, x + 1, y + 1, 1 + int(rng() % 2));
    const GeneratedPicture pictures[] = {
        noise.Build(),
        ZoneMapBuilder(33000, 3, 1).Rect(20000, 0, 33000, 3, 2).Rect(100, 1, 101, 2, 3).Outline().Build(),
    };
    for (const GeneratedPicture& pic : pictures) {
        EnginePair e(pic);
        for (int i = 0; i < 40; ++i) {
            const int x = int(rng() % uint32_t(pic.width)), y = int(rng() % uint32_t(pic.height));
            // Odd steps tap and even steps fill, with 255 when i is a multiple of 4 and 100
            // otherwise: 255, tap, 100, tap and so on.
            if (i % 2) {
                ASSERT_TRUE(SameTap(e, x, y)) << pic.width;
                continue;
            }
            e.fast.FloodFill(x, y, i % 4 ? 100 : 255);
            e.ref.FloodFill(x, y, i % 4 ? 100 : 255);
            ASSERT_TRUE(SameBuffer(e)) << pic.width;
        }
        ASSERT_TRUE(SameTap(e, pic.width - 1, pic.height - 1));
        // In the wide picture this is an ordinary point of zone 1. In the 64 wide one it is
        // outside, although index 150 would be pixel (22, 2), so both engines have to turn it down
        // alike.
        ASSERT_TRUE(SameTap(e, 150, 0));
    }
}

TEST(DrawEngineTest, TexturesAreTakenOnlyAsArgbOfTheInitSize) {
    const GeneratedPicture pic = ZoneMapBuilder(30, 20).Voronoi(3, 2, 4).Outline().Build();
    DrawProgress prog;
    prog.AddFinish(3);
    EnginePair e(pic, prog);

    DrawEngine t;
    t.Init(&pic.mark, "tex", pic.width, pic.height);
    t.DecodeZoneMap(*Engine::Texture::FromArgb(pic.width, pic.height, std::vector<uint8_t>(pic.zoneMap)));
    t.DecodeDrawBuffer(prog, *Engine::Texture::FromArgb(pic.width, pic.height, std::vector<uint8_t>(pic.lineArt)));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t* p = &pic.zoneMap[(size_t(x) + size_t(y) * size_t(pic.width)) * 4];
            ASSERT_EQ(t.PointToZoneId(x, y), (p[1] | p[2] << 8 | p[3] << 16) / 3000) << x << ", " << y;
        }
    // Both sides are the engine under test with the same progress, so the planes are compared
    // whole, outline pixels included.
    EXPECT_EQ(t.fillPlane, e.fast.fillPlane);
    EXPECT_EQ(t.lineArt, e.fast.lineArt);

    Engine::LogCapture log;
    DrawEngine wrong;
    wrong.Init(&pic.mark, "tex", pic.width, pic.height);
    // Each texture is wrong in one way only: this one is ARGB but a row too high (30 by 21), the
    // next has the right size but is RGBA.
    wrong.DecodeZoneMap(*Engine::Texture::FromArgb(pic.width, pic.height + 1, std::vector<uint8_t>(4 * 30 * 21, 77)));
    auto rgba = Engine::Texture::Create(pic.width, pic.height, Engine::TextureFormat::RGBA32);
    wrong.DecodeDrawBuffer(prog, *rgba);
    EXPECT_TRUE(wrong.zoneRawData.empty());
    EXPECT_TRUE(wrong.fillPlane.empty());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[DrawEngine] zone map"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[DrawEngine] draw board"));
    std::pair<int, int> minPt{0, 0}, maxPt{0, 0};
    // With both rasters refused the engine still has to take calls: the tap gives an empty list,
    // the fill by id returns, and each point has id 0.
    EXPECT_TRUE(wrong.PaintZoneFloodFill(5, 5, minPt, maxPt).empty());
    wrong.DrawZone(3, 0);
    EXPECT_EQ(wrong.PointToZoneId(5, 5), 0);
}

TEST(DrawEngineTest, ClearLetsGoOfBothRasters) {
    const GeneratedPicture pic = ZoneMapBuilder(30, 20).Voronoi(3, 2, 4).Outline().Build();
    EnginePair e(pic);
    std::pair<int, int> minPt{30, 20}, maxPt{0, 0};
    // A tap first, so that the engine has been used and Clear has more to drop than the decoded
    // rasters.
    EXPECT_FALSE(e.fast.PaintZoneFloodFill(Seed(pic, 2).first, Seed(pic, 2).second, minPt, maxPt).empty());
    e.fast.Clear();
    // Capacity is checked, not size, because a plain clear() of a vector would keep the memory.
    EXPECT_EQ(e.fast.fillPlane.capacity(), 0u);
    EXPECT_EQ(e.fast.lineArt.capacity(), 0u);
    EXPECT_EQ(e.fast.zoneRawData.capacity(), 0u);
    EXPECT_TRUE(e.fast.PaintZoneFloodFill(Seed(pic, 3).first, Seed(pic, 3).second, minPt, maxPt).empty());
    e.fast.DrawZone(3, 0);
    e.fast.DrawAllZoneList(0);
    EXPECT_EQ(e.fast.PointToZoneId(5, 5), 0);
    // The size given to Init outlives Clear: 30 * 20 = 600 pixels, although no raster is left.
    EXPECT_EQ(e.fast.IndexLength(), 600);
}

TEST(DrawEngineTest, CentresFarOutsideThePictureFillNothing) {
    // Only a mark data built by hand gets here (the reader refuses such centres); the row of
    // the seed must still be worked out without overflowing.
    GeneratedPicture pic = ZoneMapBuilder(64, 48).Voronoi(4, 3, 9).Outline().Build(3);
    // At these extremes int arithmetic with the picture's height can leave the range: 48 - INT_MIN
    // does not fit in an int.
    pic.mark.zones[0].centerY = INT_MIN;
    pic.mark.zones[1].centerY = INT_MAX;
    pic.mark.zones[2].centerX = INT_MAX;
    EnginePair e(pic);
    const auto before = e.fast.fillPlane;
    for (int i = 0; i < 3; ++i)
        e.fast.DrawZone(pic.mark.zones[size_t(i)].uid, 0);
    EXPECT_EQ(e.fast.fillPlane, before);
    // A zone with an ordinary centre is still filled afterwards, so the bad entries before it in
    // the list do no harm to it.
    e.fast.DrawZone(pic.mark.zones[3].uid, 0);
    EXPECT_EQ(AlphasOfZone(e, pic.mark.zones[3].uid), std::set<int>{0});
}
