/*
 * Feeds JSON texts to DrawMarkData::Parse and checks what comes out: zones and palettes for good
 * input, an empty optional and a logged warning for bad input. The reading and lookup tests share
 * one sample, while the bounds test builds texts of chosen sizes. Each LogCapture is created
 * before the Parse call whose warning it has to hold. The tests of coordinate arithmetic fill the
 * structures by hand, so they reach values that Parse refuses.
 */
#include "app/picture/DrawMarkData.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <unordered_set>

using namespace Brimora::GamePlay;

namespace {

// The oddities here are what the tests rely on: uid 7 and palette id 1 each occur twice, one zone
// has uid 0, and "version", "label", "name" and "extra" are keys the reader has to step over,
// nested values and null included. The order of entries matters too, because lookups are expected
// to return the first match.
const char* const Sample = R"({
  "version": 3,
  "zones": [
    {"centerX": 10, "centerY": 0, "diameter": 40, "sketchId": 1, "uid": 7, "label": {"font": "x"}},
    {"centerX": 3, "centerY": 999, "diameter": 12, "sketchId": 2, "uid": 4},
    {"centerX": 0, "centerY": 5, "diameter": 1, "sketchId": 2, "uid": 0},
    {"centerX": 99, "centerY": 99, "diameter": 9, "sketchId": 2, "uid": 7}
  ],
  "sketches": [
    {"r": 255, "g": 128, "b": 0, "id": 1, "zones": [7], "name": "orange"},
    {"r": 0, "g": 0, "b": 255, "id": 2, "zones": [4, 0]},
    {"r": 9, "g": 9, "b": 9, "id": 1, "zones": []}
  ],
  "extra": [[1, 2], {"deep": null}]
})";

} // namespace

TEST(DrawMarkDataTest, ReadsZonesAndPalettesSkippingUnknownKeys) {
    const auto mark = DrawMarkData::Parse(Sample);
    ASSERT_TRUE(mark);
    ASSERT_EQ(mark->ZoneCount(), 4) << "a duplicate uid is counted";
    const DrawZone& z = mark->zones[0];
    EXPECT_EQ(std::tie(z.centerX, z.centerY, z.diameter, z.sketchId, z.uid), std::make_tuple(10, 0, 40, 1, 7));
    ASSERT_EQ(mark->sketches.size(), 3u);
    const PaletteMarkData& p = mark->sketches[0];
    EXPECT_EQ(std::tie(p.r, p.g, p.b, p.id), std::make_tuple(255, 128, 0, 1));
    EXPECT_EQ(p.zones, std::vector<int>{7});
}

TEST(DrawMarkDataTest, AWrongTypeOrShapeMakesTheFileUnreadable) {
    const char* unreadable[] = {
        R"({"zones":[{"uid":"7"}]})",
        R"({"zones":[{"centerX":1.5}]})",
        R"({"sketches":[{"zones":[1,2.5]}]})",
        R"({"sketches":[{"r":true}]})",
        R"({"zones":{"uid":1}})",
        R"([{"uid":1}])",
        R"(12)",
        R"("zones")",
        R"({"zones":[)",
        "",
    };
    for (const char* text : unreadable) {
        Engine::LogCapture log;
        EXPECT_FALSE(DrawMarkData::Parse(text)) << text;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[DrawMarkData] refusing mark data: ")) << text;
    }

    // A missing array is no error: the text parses and the matching vector stays empty.
    const auto noZones = DrawMarkData::Parse(R"({"sketches":[{"id":3}]})");
    ASSERT_TRUE(noZones);
    EXPECT_TRUE(noZones->zones.empty());
    EXPECT_EQ(noZones->ZoneCount(), 0);
    ASSERT_EQ(noZones->sketches.size(), 1u);
    EXPECT_TRUE(noZones->sketches[0].zones.empty());
    EXPECT_TRUE(DrawMarkData::Parse("{}")->sketches.empty());
}

TEST(DrawMarkDataTest, LookupsReturnTheFirstMatch) {
    DrawMarkData mark = *DrawMarkData::Parse(Sample);
    ASSERT_TRUE(mark.GetZone(7));
    EXPECT_EQ(mark.GetZone(7)->centerX, 10);
    EXPECT_FALSE(mark.GetZone(5));

    // The row is counted from the other end, as height - 1 - centerY: with height 1000, zone 7's 0
    // becomes 999 and zone 4's 999 becomes 0. An unknown uid gives (-1, -1).
    EXPECT_EQ(mark.GetZonePoint(7, 1000), std::pair(10, 999)) << "the top row is the raster's last";
    EXPECT_EQ(mark.GetZonePoint(4, 1000), std::pair(3, 0));
    EXPECT_EQ(mark.GetZonePoint(5, 1000), std::pair(-1, -1));

    ASSERT_TRUE(mark.GetPalette(1));
    EXPECT_EQ(mark.GetPalette(1)->r, 255);
    EXPECT_FALSE(mark.GetPalette(3));
    // A palette's list is returned as it was read, so its 0 stays, whereas GetZones below leaves
    // out uid 0.
    EXPECT_EQ(*mark.GetPaletteZones(2), (std::vector<int>{4, 0}));
    EXPECT_FALSE(mark.GetPaletteZones(3));

    EXPECT_EQ(mark.GetZones(), (std::vector<int>{7, 4, 7})) << "file order, without 0";
    EXPECT_EQ(mark.GetZoneIds(), (std::unordered_set<int>{4, 7}));

    mark.Clear();
    EXPECT_EQ(mark.ZoneCount(), 0);
    EXPECT_TRUE(mark.sketches.empty());
    EXPECT_FALSE(mark.GetZone(7));
}

TEST(DrawMarkDataTest, PointsKeepSixteenBitsOfEachCoordinate) {
    const Point p(70000, -32769);
    // 70000 does not fit a signed 16-bit value and wraps to 4464; -32769 is one below the lowest
    // and wraps to 32767.
    EXPECT_EQ(p.x, 70000 - 65536);
    EXPECT_EQ(p.y, 32767);
    EXPECT_EQ(Point(3, -4), Point(3, -4));
}

namespace {

// Zones get uids from 1 up. The centre is a raw JSON fragment used for each zone, so a case can
// set coordinates Parse must refuse.
std::string MarkText(size_t zones, size_t palettes, size_t entries, const std::string& centre = R"("centerX":1,"centerY":1)") {
    std::string text = R"({"zones":[)";
    for (size_t i = 0; i < zones; ++i)
        text += (i ? "," : "") + std::string("{") + centre + R"(,"diameter":3,"sketchId":1,"uid":)" + std::to_string(i + 1) + "}";
    text += R"(],"sketches":[)";
    for (size_t i = 0; i < palettes; ++i) {
        text += (i ? "," : "") + std::string(R"({"r":1,"g":2,"b":3,"id":)") + std::to_string(i + 1) + R"(,"zones":[)";
        // Only the first palette receives entries, which makes the argument the total over all
        // palettes. They count up from 1 whether or not zones with those uids exist.
        for (size_t e = 0; i == 0 && e < entries; ++e)
            text += (e ? "," : "") + std::to_string(e + 1);
        text += "]}";
    }
    return text + "]}";
}

std::string Repeated(const std::string& text, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += text;
    return out;
}

} // namespace

TEST(DrawMarkDataTest, MarkDataBeyondItsBoundsIsRefusedWithTheReason) {
    const size_t Max = DrawMarkData::MaxZoneCount;
    struct Case {
        const char* name;
        std::string text;
        const char* reason; // null: read
    };
    // The reason is a piece of the expected warning, so a case passes only if the intended check
    // refused it. Accepted and refused neighbours pin the edges: a coordinate of 4095 or -1 is
    // read, 4096 or -2 is not. The text over the byte limit only has spaces added after valid
    // JSON, so nothing but its length is at fault.
    const Case cases[] = {
        {"as many zones, palettes and entries as a zone map can carry", MarkText(Max, 1, Max), nullptr},
        {"one zone more", MarkText(Max + 1, 1, 1), "zones"},
        {"one palette more", MarkText(1, Max + 1, 1), "palettes"},
        {"one palette entry more", MarkText(1, 1, Max + 1), "palette entries"},
        {"a centre at the largest picture's last pixel", MarkText(1, 1, 1, R"("centerX":4095,"centerY":4095)"), nullptr},
        {"a zone never filled by program", MarkText(1, 1, 1, R"("centerX":-1,"centerY":0)"), nullptr},
        {"a centre past the largest picture", MarkText(1, 1, 1, R"("centerX":4096,"centerY":0)"), "outside any picture"},
        {"a centre at the most negative int", MarkText(1, 1, 1, R"("centerX":0,"centerY":-2147483648)"), "outside any picture"},
        {"a centre left of the picture", MarkText(1, 1, 1, R"("centerX":-2,"centerY":0)"), "outside any picture"},
        {"a text over the byte limit", MarkText(1, 1, 1) + std::string(DrawMarkData::MaxBytes, ' '), "limit"},
        {"nesting no mark data has", R"({"zones":[],"extra":[[[[[[[[[[1]]]]]]]]]]})", "nests"},
        {"more values than mark data holds", R"({"zones":[],"extra":[)" + Repeated("[],", 20 * Max) + "[]]}", "values"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::LogCapture log;
        const auto mark = DrawMarkData::Parse(c.text);
        EXPECT_EQ(mark.has_value(), c.reason == nullptr);
        if (c.reason) {
            EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[DrawMarkData] refusing mark data"));
            EXPECT_TRUE(log.Contains(c.reason));
        }
    }
}

TEST(DrawMarkDataTest, CentresAreCheckedAgainstThePictureAndRowsNeverOverflow) {
    DrawMarkData mark;
    mark.zones = {{5, 0, 3, 1, 1}, {-1, 9, 3, 1, 2}};
    // Zone 1 at x 5 needs a width of at least 6 and zone 2 at y 9 a height of at least 10, so 6 x
    // 10 just fits and one less on either side does not. The x of -1 is no objection.
    EXPECT_EQ(mark.CentreOutside(6, 10), std::nullopt);
    EXPECT_NE(mark.CentreOutside(5, 10), std::nullopt);
    EXPECT_NE(mark.CentreOutside(6, 9), std::nullopt);
    // Built by hand, past what the reader lets through: the row is still worked out safely.
    mark.zones.push_back({0, INT_MIN, 3, 1, 3});
    mark.zones.push_back({0, INT_MAX, 3, 1, 4});
    // 127 - 1 - INT_MIN is 2147483774, above the int range, and -2 - 1 - INT_MAX in the next line
    // falls below it. Both must give (-1, -1) and not a wrapped row.
    EXPECT_EQ(mark.GetZonePoint(3, 127), std::make_pair(-1, -1));
    EXPECT_EQ(mark.GetZonePoint(4, -2), std::make_pair(-1, -1));
    EXPECT_EQ(mark.GetZonePoint(1, 10), std::make_pair(5, 9));
}
