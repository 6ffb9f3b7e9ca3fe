#include "support/PictureFixture.h"

#include "app/images/PaintingExport.h"

#include <gtest/gtest.h>

#include <array>

using namespace Brimora;
using GamePlay::DrawProgress;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;

// What Save and Share hand on is the painting as it stands, not the finished artwork: a
// filled zone in its colour, a zone not yet filled as the line art's paper, the outlines ink.
TEST(PaintingExportTest, APictureHalfDoneExportsOnlyTheZonesFilledSoFar) {
    ZoneMapBuilder b(11, 6);
    b.Rect(1, 1, 5, 5, 1).Rect(6, 1, 10, 5, 2);
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
    const auto encoded = TestSupport::EncodeFiles(pic);
    const GamePlay::LevelPackage::Files files{encoded.colour, encoded.zoneMap, encoded.lineArt, encoded.mark};
    auto rgbAt = [](const std::vector<uint8_t>& argb, int width, int x, int y) {
        const size_t i = (size_t(x) + size_t(y) * size_t(width)) * 4;
        return std::array<int, 3>{argb[i + 1], argb[i + 2], argb[i + 3]};
    };
    const auto* palette1 = pic.mark.GetPalette(1);
    ASSERT_NE(palette1, nullptr);
    const std::array<int, 3> colour1{palette1->r, palette1->g, palette1->b};

    DrawProgress half;
    half.AddFinish(1);
    DrawProgress none, all;
    all.AddFinish(1);
    all.AddFinish(2);
    const auto* palette2 = pic.mark.GetPalette(2);
    const std::array<int, 3> colour2{palette2->r, palette2->g, palette2->b};
    const std::array<int, 3> paper = rgbAt(pic.lineArt, pic.width, 8, 3);
    const std::array<int, 3> ink = rgbAt(pic.lineArt, pic.width, 0, 0);
    ASSERT_NE(paper, colour2);
    struct Case {
        const char* name;
        const DrawProgress& progress;
        std::array<int, 3> zone1, zone2;
    };
    for (const Case& c : {Case{"nothing filled", none, paper, paper}, Case{"half", half, colour1, paper},
                          Case{"finished", all, colour1, colour2}}) {
        SCOPED_TRACE(c.name);
        auto painting = Utility::PaintingOf(files, "pic", c.progress);
        ASSERT_TRUE(painting);
        EXPECT_EQ(painting->width, pic.width);
        EXPECT_EQ(painting->height, pic.height);
        // Near: the line art lies over the colour picture as the board does on the screen.
        auto near = [&](int x, int y, std::array<int, 3> want) {
            const auto got = rgbAt(painting->argb, pic.width, x, y);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[k], 2) << x << "," << y;
        };
        near(3, 3, c.zone1);
        near(8, 3, c.zone2);
        near(0, 0, ink);
    }
    GamePlay::LevelPackage::Files mismatched = files;
    mismatched.colour = TestSupport::EncodeFiles(ZoneMapBuilder(12, 6).Rect(1, 1, 5, 5, 1).Build()).colour;
    EXPECT_FALSE(Utility::PaintingOf(mismatched, "pic", half)) << "a colour picture of another size";
}
