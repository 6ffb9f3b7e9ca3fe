/*
 * Generates pictures in every style and checks the rules that make them fit for colouring. The
 * parameterized test goes from the zone map to the zone objects, then to the palettes and the
 * outline, and finally encodes the picture and runs lint over it. The three parts must agree: each
 * uid on the map has its object, and each object is listed by exactly one palette. Separate tests
 * cover repeatability from the seed, the limits on size and palette, and the palettes on their
 * own.
 */
#include "tools/studio/Picture.h"

#include "tools/studio/Lint.h"
#include "tools/studio/PictureFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace Brimora::Studio;

namespace {

struct Case {
    Style style;
    int size;
    uint64_t seed;
};

// Test names may hold only letters, digits and underscores, so hyphens are removed from the style
// name. Size 64 with seed 1 ends in _64px_seed1.
std::string Name(const testing::TestParamInfo<Case>& info) {
    std::string name(StyleName(info.param.style));
    std::erase(name, '-');
    return name + "_" + std::to_string(info.param.size) + "px_seed" + std::to_string(info.param.seed);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (Style style : AllStyles())
        for (auto [size, seed] : {std::pair{64, 1ull}, {160, 2ull}, {256, 3ull}})
            cases.push_back({style, size, seed});
    return cases;
}

// Pixels reachable from (x, y) through 4-neighbours of the same uid.
int FloodCount(const ZoneRaster& zones, int x, int y) {
    // The fill uses its own stack, so a large zone cannot exhaust the call stack.
    const uint16_t id = zones.At(x, y);
    Raster<uint8_t> seen(zones.width, zones.height);
    std::vector<std::pair<int, int>> stack{{x, y}};
    seen.At(x, y) = 1;
    int count = 0;
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        ++count;
        for (auto [nx, ny] : {std::pair{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}})
            if (zones.Contains(nx, ny) && !seen.At(nx, ny) && zones.At(nx, ny) == id) {
                // A pixel is marked when pushed, not when popped; otherwise two neighbours could
                // both push it and it would be counted twice.
                seen.At(nx, ny) = 1;
                stack.push_back({nx, ny});
            }
    }
    return count;
}

class GeneratedPicture : public testing::TestWithParam<Case> {};

} // namespace

TEST_P(GeneratedPicture, EveryZoneCanBeFilledAndCarriesItsLabelInside) {
    // The last value is the palette size; 0 leaves the number to the generator, which must still
    // keep it within the limits checked below.
    auto picture = GeneratePicture({GetParam().style, GetParam().size, GetParam().seed, 0});
    ASSERT_TRUE(picture) << picture.ErrorMessage();
    const ZoneRaster& zones = picture->zones;
    const auto& mark = picture->mark;
    ASSERT_EQ(zones.width, GetParam().size);
    ASSERT_EQ(zones.height, GetParam().size);

    std::map<int, std::pair<int, int>> first;
    std::map<int, int> area;
    for (int y = 0; y < zones.height; ++y)
        for (int x = 0; x < zones.width; ++x)
            if (const int id = zones.At(x, y)) {
                // try_emplace keeps the first pixel met in reading order, which later serves as
                // the start of the flood fill.
                first.try_emplace(id, x, y);
                ++area[id];
            }
    ASSERT_EQ(first.size(), mark.zones.size()) << "one zone object per zone of the map";
    for (const auto& [id, at] : first) {
        EXPECT_GE(area[id], 2) << "zone " << id;
        // The fill reaches only what is connected to the first pixel. A count below the full area
        // means the zone has a second part.
        EXPECT_EQ(FloodCount(zones, at.first, at.second), area[id]) << "zone " << id << " is not one 4-connected region";
    }

    for (const auto& zone : mark.zones) {
        ASSERT_TRUE(zones.Contains(zone.centerX, zone.centerY)) << "zone " << zone.uid;
        ASSERT_EQ(zones.At(zone.centerX, zone.centerY), zone.uid);
        // The label circle stays inside the zone.
        const double r = zone.diameter / 2.0 - 1;
        // The radius is taken one pixel short to allow for rounding: a diameter of 21 gives 9.5,
        // so offsets run from -9 to 9. For a diameter of 1 only the centre is tested.
        for (int dy = -int(r); dy <= int(r); ++dy)
            for (int dx = -int(r); dx <= int(r); ++dx) {
                if (dx * dx + dy * dy > r * r)
                    continue;
                ASSERT_EQ(zones.At(zone.centerX + dx, zone.centerY + dy), zone.uid)
                    << "zone " << zone.uid << " diameter " << zone.diameter;
            }
        const auto* palette = mark.GetPalette(zone.sketchId);
        ASSERT_NE(palette, nullptr);
        // Away from the soft edge along the outlines the zone shows its colour exactly.
        if (zone.diameter > LineWidthOf(GetParam().style, GetParam().size) + 1) {
            EXPECT_EQ(picture->colour.At(zone.centerX, zone.centerY),
                      (Rgb{uint8_t(palette->r), uint8_t(palette->g), uint8_t(palette->b)}));
            // Inside a zone the line art is pure white, so the player's colour is not tinted.
            EXPECT_EQ(picture->lineArt.At(zone.centerX, zone.centerY), 255);
        }
    }

    ASSERT_GE(mark.sketches.size(), size_t(MinPaletteSize));
    ASSERT_LE(mark.sketches.size(), size_t(MaxPaletteSize));
    std::map<int, int> listings;
    std::set<std::tuple<int, int, int>> colours;
    for (size_t i = 0; i < mark.sketches.size(); ++i) {
        const auto& p = mark.sketches[i];
        EXPECT_EQ(p.id, int(i) + 1) << "palette ids run 1..N in bar order";
        EXPECT_FALSE(p.zones.empty()) << "palette " << p.id << " colours nothing";
        // insert returns false in second when the colour is already there.
        EXPECT_TRUE(colours.insert({p.r, p.g, p.b}).second) << "palette " << p.id << " repeats a colour";
        for (int uid : p.zones) {
            ++listings[uid];
            EXPECT_EQ(mark.GetZone(uid)->sketchId, p.id);
        }
    }
    // operator[] yields 0 for a zone that no palette lists, so a missing entry fails just like a
    // double one.
    for (const auto& zone : mark.zones)
        EXPECT_EQ(listings[zone.uid], 1) << "zone " << zone.uid;

    // Outline pixels are black in both images. The rasters are compared before encoding, so the
    // match can be exact.
    for (size_t i = 0; i < zones.Count(); ++i)
        if (zones.pixels[i] == 0) {
            ASSERT_EQ(picture->colour.pixels[i], Rgb{});
            ASSERT_EQ(picture->lineArt.pixels[i], 0);
        }

    const PictureFiles files = EncodePicture(*picture);
    OpenedPackage opened{"", files.colour, files.zoneMap, files.lineArt, files.mark};
    // Lint reads the encoded files, so this also covers what the encoding does to the picture.
    // Every violation is reported, not just the first.
    for (const Violation& v : LintFiles(opened))
        ADD_FAILURE() << Describe(v);
}

INSTANTIATE_TEST_SUITE_P(Styles, GeneratedPicture, testing::ValuesIn(Cases()), Name);

TEST(GeneratePicture, TheSeedDecidesEveryByte) {
    for (Style style : AllStyles()) {
        const auto a = EncodePicture(*GeneratePicture({style, 128, 42, 0}));
        const auto b = EncodePicture(*GeneratePicture({style, 128, 42, 0}));
        // Only the seed differs from the other two requests. Without this third picture, a
        // generator that ignored its seed would pass.
        const auto c = EncodePicture(*GeneratePicture({style, 128, 43, 0}));
        EXPECT_EQ(a.colour, b.colour) << StyleName(style);
        EXPECT_EQ(a.zoneMap, b.zoneMap) << StyleName(style);
        EXPECT_EQ(a.lineArt, b.lineArt) << StyleName(style);
        EXPECT_EQ(a.mark, b.mark) << StyleName(style);
        EXPECT_NE(a.mark, c.mark) << StyleName(style);
    }
}

TEST(GeneratePicture, PaletteSizeIsHonouredWithinItsLimits) {
    // 8 and 40 are the ends of the accepted range, so 7 and 41 below are the nearest values
    // refused.
    for (int k : {8, 13, 40}) {
        auto picture = GeneratePicture({Style::StainedGlass, 512, 5, k});
        ASSERT_TRUE(picture) << picture.ErrorMessage();
        EXPECT_EQ(picture->mark.sketches.size(), size_t(k));
    }
    // Each request has one value just outside its limit, so a refusal points to that limit.
    for (PictureRequest bad :
         {PictureRequest{Style::Mandala, 1024, 1, 7}, PictureRequest{Style::Mandala, 1024, 1, 41},
          PictureRequest{Style::Mandala, MinPictureSize - 1, 1, 0}, PictureRequest{Style::Mandala, MaxPictureSize + 1, 1, 0}})
        EXPECT_FALSE(GeneratePicture(bad)) << bad.size << " px, " << bad.paletteSize << " colours";
}

TEST(Palette, SchemesGiveTheAskedNumberOfDistinctColours) {
    for (Style style : AllStyles())
        for (int count = MinPaletteSize; count <= MaxPaletteSize; count += 4) {
            // Seeding with the count makes each palette repeatable and independent of the ones
            // made before it.
            Random random(static_cast<uint64_t>(count));
            const auto palette = MakePalette(SchemeOf(style), count, random);
            ASSERT_EQ(palette.size(), size_t(count));
            std::set<std::tuple<int, int, int>> distinct;
            for (const auto& c : palette)
                distinct.insert(std::make_tuple(int(c.rgb.r), int(c.rgb.g), int(c.rgb.b)));
            // A repeated colour shrinks the set below the count asked for.
            EXPECT_EQ(distinct.size(), size_t(count)) << StyleName(style);
        }
}
