/*
 * Pins the pixels produced by the image helpers: scaling through the renderer, laying a painting
 * over a colour picture, turning a zone's points into a white mask, and converting colours.
 * Sources are built in memory from fixed or seeded values, so results can be compared exactly.
 * Sizes, formats, filters and mip chains are checked along with the pixels. Input from which no
 * image can be made yields a null texture. Only the renderer is shared state, and the test that
 * replaces it also removes its replacement.
 */
#include "app/images/ImageUtility.h"

#include "engine/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <random>

using Brimora::GamePlay::Point;
using Brimora::Utility::ImageUtility;
using namespace Engine;

namespace {

// The standard fixes the mt19937 sequence, so a seed gives the same bytes on each run. Alpha is
// random too, which exposes a copy that loses it.
std::shared_ptr<Texture> RandomTexture(int w, int h, TextureFormat format, unsigned seed) {
    auto t = Texture::Create(w, h, format);
    std::mt19937 rng(seed);
    for (auto& b : t->RawData())
        b = uint8_t(rng());
    return t;
}

// Counts over the whole mask, which catches white pixels in places a test does not name.
int CountWhite(const Texture& t) {
    int n = 0;
    for (const Color32& c : t.GetPixels32())
        n += c == Color32{255, 255, 255, 255};
    return n;
}

} // namespace

// ---- ScaleTexture -----------------------------------------------------------------------------

TEST(ImageUtilityTest, ScaleTextureOfA2048PictureMakesAPointFiltered400Thumbnail) {
    auto source = Texture::Create(2048, 2048, TextureFormat::ARGB32);
    // Four flat quadrants: every thumbnail pixel away from the seams keeps its quadrant colour.
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            source->SetPixel32(x, y, {uint8_t(x < 1024 ? 200 : 10), uint8_t(y < 1024 ? 30 : 220), 77, 255});
    source->filter = FilterMode::Bilinear;

    auto thumb = ImageUtility::ScaleTexture(*source, 400, 400);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 400);
    EXPECT_EQ(thumb->Height(), 400);
    EXPECT_EQ(thumb->Format(), TextureFormat::RGBA32);
    EXPECT_TRUE(thumb->HasMipChain());
    EXPECT_EQ(thumb->filter, FilterMode::Point); // until the caller changes it
    EXPECT_GE(thumb->Version(), 1u);             // applied
    EXPECT_EQ(thumb->DirtyRowCount(), 400);
    // One thumbnail pixel spans 2048 / 400 = 5.12 source pixels. Pixel 10 has its centre at 10.5 *
    // 5.12 = 53.76 and pixel 390 at 1999.36, both far from the seam at 1024.
    EXPECT_EQ(thumb->GetPixel32(10, 10), (Color32{200, 30, 77, 255}));
    EXPECT_EQ(thumb->GetPixel32(390, 10), (Color32{10, 30, 77, 255}));
    EXPECT_EQ(thumb->GetPixel32(10, 390), (Color32{200, 220, 77, 255}));
    EXPECT_EQ(thumb->GetPixel32(390, 390), (Color32{10, 220, 77, 255}));
    // Across the seam the bilinear source blends its two neighbours.
    const Color32 seam = thumb->GetPixel32(199, 10);
    const Color32 beyond = thumb->GetPixel32(200, 10);
    EXPECT_EQ(seam.r, 200);
    EXPECT_EQ(beyond.r, 10);
}

TEST(ImageUtilityTest, ScaleTextureSamplesWithTheSourcesOwnFilterAndStretches) {
    // 4 x 2 source, red = 40 x, green = 100 y; scaled to 2 x 4 (aspect not kept).
    for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear}) {
        auto source = Texture::Create(4, 2, TextureFormat::ARGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                source->SetPixel32(x, y, {uint8_t(40 * x), uint8_t(100 * y), 5, 255});
        source->filter = filter;
        // With Repeat, bilinear samples near the top and bottom would mix in the opposite row.
        source->wrap = WrapMode::Clamp;
        auto scaled = ImageUtility::ScaleTexture(*source, 2, 4);
        ASSERT_TRUE(scaled);
        ASSERT_EQ(scaled->Width(), 2);
        ASSERT_EQ(scaled->Height(), 4);
        if (filter == FilterMode::Point) {
            // x centres 0.25, 0.75 -> source columns 1, 3; y centres 1/8 .. 7/8 -> rows 0, 0, 1, 1.
            EXPECT_EQ(scaled->GetPixel32(0, 0), (Color32{40, 0, 5, 255}));
            EXPECT_EQ(scaled->GetPixel32(1, 1), (Color32{120, 0, 5, 255}));
            EXPECT_EQ(scaled->GetPixel32(0, 2), (Color32{40, 100, 5, 255}));
            EXPECT_EQ(scaled->GetPixel32(1, 3), (Color32{120, 100, 5, 255}));
        } else {
            // x: half way between columns 0, 1 and 2, 3; y: clamp, 1/4 and 3/4 between the rows.
            EXPECT_EQ(scaled->GetPixel32(0, 0), (Color32{20, 0, 5, 255}));
            // x is 3.0, midway between columns 2 and 3: red (80 + 120) / 2 = 100. y is 3/8 * 2 =
            // 0.75, a quarter of the way from row 0 to row 1: green 25.
            EXPECT_EQ(scaled->GetPixel32(1, 1), (Color32{100, 25, 5, 255}));
            // y is 5/8 * 2 = 1.25, three quarters of the way to row 1: green 75.
            EXPECT_EQ(scaled->GetPixel32(0, 2), (Color32{20, 75, 5, 255}));
            // y is 1.75, past the last row centre at 1.5, and clamps to green 100.
            EXPECT_EQ(scaled->GetPixel32(1, 3), (Color32{100, 100, 5, 255}));
        }
    }
}

TEST(ImageUtilityTest, ScaleTextureDrawsThroughTheCurrentRenderer) {
    // Counts each blit and passes it on to NullRenderer, so the pixels still come out right and
    // can be compared.
    class CountingRenderer final : public Renderer {
    public:
        int* blits;
        explicit CountingRenderer(int* b) : blits(b) {}
        void Blit(const Texture& s, Texture& t) override {
            ++*blits;
            NullRenderer().Blit(s, t);
        }
    };
    int blits = 0;
    Renderer::Install(std::make_unique<CountingRenderer>(&blits));
    auto source = RandomTexture(8, 8, TextureFormat::RGBA32, 1);
    auto same = ImageUtility::ScaleTexture(*source, 8, 8);
    // The renderer holds a bare pointer to the local blits, so it has to be taken out before this
    // test ends and later tests draw.
    Renderer::Install(nullptr);
    EXPECT_EQ(blits, 1);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetPixels32(), source->GetPixels32()); // same size: an exact copy

    // A zero or negative side gives null instead of an empty texture.
    EXPECT_FALSE(ImageUtility::ScaleTexture(*source, 0, 8));
    EXPECT_FALSE(ImageUtility::ScaleTexture(*source, 8, -2));
}

// ---- MergeThumbnail ---------------------------------------------------------------------------

TEST(ImageUtilityTest, MergeWithATransparentPaintingIsTheColourImage) {
    auto color = RandomTexture(40, 30, TextureFormat::RGBA32, 2);
    auto draw = Texture::Create(40, 30, TextureFormat::RGBA32); // all alpha 0
    // Colour channels of fully transparent painting pixels are ignored too.
    draw->SetPixel32(3, 4, {255, 255, 255, 0});
    auto merged = ImageUtility::MergeThumbnail(color, draw, 40, 30);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->Width(), 40);
    EXPECT_EQ(merged->Height(), 30);
    // The sources are RGBA32 and the result is ARGB32, so the pixels are compared as colours
    // below; the raw bytes would differ in order.
    EXPECT_EQ(merged->Format(), TextureFormat::ARGB32);
    EXPECT_FALSE(merged->HasMipChain());
    EXPECT_EQ(merged->filter, FilterMode::Bilinear);
    EXPECT_GE(merged->Version(), 1u);
    EXPECT_EQ(merged->GetPixels32(), color->GetPixels32());
}

TEST(ImageUtilityTest, MergeReplacesColourPixelsWherePaintingAlphaIsAboveZero) {
    auto color = RandomTexture(6, 5, TextureFormat::ARGB32, 3);
    auto draw = Texture::Create(6, 5, TextureFormat::ARGB32);
    const Color32 half{10, 20, 30, 128}; // alpha 0.5: taken as is, no blending
    // Alpha 1 is the smallest value that counts as painted, so a threshold above zero would fail
    // here.
    const Color32 faint{200, 100, 50, 1};
    const Color32 solid{1, 2, 3, 255};
    draw->SetPixel32(0, 0, half);
    draw->SetPixel32(5, 4, faint);
    draw->SetPixel32(2, 3, solid);
    auto merged = ImageUtility::MergeThumbnail(color, draw, 6, 5);
    ASSERT_TRUE(merged);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // The expected picture is rebuilt for all 30 pixels, so a stray write shows up where
            // the painting is empty too.
            Color32 want = color->GetPixel32(x, y);
            if (x == 0 && y == 0)
                want = half;
            if (x == 5 && y == 4)
                want = faint;
            if (x == 2 && y == 3)
                want = solid;
            EXPECT_EQ(merged->GetPixel32(x, y), want) << x << "," << y;
        }
    // 128 / 255 is about 0.502, within the tolerance of 0.5.
    EXPECT_NEAR(merged->GetPixel(0, 0).a, 0.5f, 0.003f);
}

TEST(ImageUtilityTest, MergeWithoutBothTexturesGivesNothing) {
    auto color = RandomTexture(4, 4, TextureFormat::RGBA32, 4);
    auto draw = Texture::Create(4, 4);
    EXPECT_EQ(ImageUtility::MergeThumbnail(nullptr, draw, 4, 4), nullptr);
    EXPECT_EQ(ImageUtility::MergeThumbnail(color, nullptr, 4, 4), nullptr);
    EXPECT_EQ(ImageUtility::MergeThumbnail(nullptr, nullptr, 4, 4), nullptr);
    // A colour image of another size, or a painting too small to read, gives nothing either.
    EXPECT_EQ(ImageUtility::MergeThumbnail(color, draw, 4, 3), nullptr);
    EXPECT_EQ(ImageUtility::MergeThumbnail(color, Texture::Create(3, 4), 4, 4), nullptr);
    EXPECT_EQ(ImageUtility::MergeThumbnail(color, draw, 0, 0), nullptr);
}

// ---- GenerateTexutre ----------------------------------------------------------------------------

TEST(ImageUtilityTest, GenerateTexutreMakesAWhiteMaskOfThePoints) {
    const std::vector<Point> points = {{0, 0}, {3, 2}, {1, 1}, {1, 1}};
    // Both corners belong to the box: the width is 13 - 10 + 1 = 4 and the height 22 - 20 + 1 = 3.
    // The points count from the first corner, not from the picture's origin, and the repeated {1,
    // 1} changes nothing.
    auto mask = ImageUtility::GenerateTexutre({10, 20}, {13, 22}, points);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Width(), 4);
    EXPECT_EQ(mask->Height(), 3);
    EXPECT_EQ(mask->Format(), TextureFormat::RGBA32);
    EXPECT_FALSE(mask->IsLinear());
    EXPECT_FALSE(mask->HasMipChain());
    EXPECT_EQ(mask->wrap, WrapMode::Clamp);
    EXPECT_EQ(mask->filter, FilterMode::Point);
    EXPECT_GE(mask->Version(), 1u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool white = (x == 0 && y == 0) || (x == 3 && y == 2) || (x == 1 && y == 1);
            EXPECT_EQ(mask->GetPixel32(x, y), (white ? Color32{255, 255, 255, 255} : Color32{0, 0, 0, 0})) << x << "," << y;
        }
    // RGBA32 bytes: white is four 255s, the rest four zeros.
    EXPECT_EQ(mask->RawData()[0], 255);
    // Byte 4 starts pixel (1, 0), which is not among the points.
    EXPECT_EQ(mask->RawData()[4], 0);
}

TEST(ImageUtilityTest, ZoneMaskOfRasterPointsIsTheMaskOfTheShiftedOnes) {
    // These are picture coordinates, from which ZoneMask takes the corner itself: {13, 22} becomes
    // (3, 2). {9, 20} becomes (-1, 0) with index -1, and {14, 23} becomes (4, 3) with index 4 + 4
    // * 3 = 16; both miss the range 0 to 11.
    const std::vector<Point> raster = {{10, 20}, {13, 22}, {11, 21}, {9, 20}, {14, 23}};
    std::vector<Point> shifted;
    for (Point p : raster)
        shifted.emplace_back(p.x - 10, p.y - 20);
    auto expected = ImageUtility::GenerateTexutre({0, 0}, {3, 2}, shifted);
    auto mask = ImageUtility::ZoneMask({10, 20}, {13, 22}, raster);
    ASSERT_TRUE(mask && expected);
    EXPECT_EQ(mask->Width(), 4);
    EXPECT_EQ(mask->Height(), 3);
    EXPECT_EQ(mask->GetPixels32(), expected->GetPixels32()); // points outside the box are skipped alike
}

TEST(ImageUtilityTest, GenerateTexutreOfAOnePixelBox) {
    // Equal corners mean one pixel, since 5 - 5 + 1 = 1, not an empty box.
    auto mask = ImageUtility::GenerateTexutre({5, 7}, {5, 7}, {Point(0, 0)});
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->Width(), 1);
    EXPECT_EQ(mask->Height(), 1);
    EXPECT_EQ(mask->GetPixel32(0, 0), (Color32{255, 255, 255, 255}));

    // No points is still valid input: the result is a fully transparent mask, not null.
    auto empty = ImageUtility::GenerateTexutre({5, 7}, {5, 7}, {});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetPixel32(0, 0), (Color32{0, 0, 0, 0}));
}

TEST(ImageUtilityTest, GenerateTexutreSkipsPointsOutsideTheBox) {
    // 3 x 2 box: indices 0..5 are inside.
    const std::vector<Point> outside = {{0, 2}, {-1, 0}, {0, -1}, {3, 1}, {100, 100}, {-100, 1}};
    // With x + 3 * y the six points give 6, -1, -3, 6, 400 and -97, none of them between 0 and 5.
    auto mask = ImageUtility::GenerateTexutre({0, 0}, {2, 1}, outside);
    ASSERT_TRUE(mask);
    EXPECT_EQ(CountWhite(*mask), 0);
    for (const Color32& c : mask->GetPixels32())
        EXPECT_EQ(c, (Color32{0, 0, 0, 0}));

    // In a box of one pixel only index 0 exists; these points give 1, 1 and -1.
    auto single = ImageUtility::GenerateTexutre({4, 4}, {4, 4}, {Point(1, 0), Point(0, 1), Point(-1, 0)});
    ASSERT_TRUE(single);
    EXPECT_EQ(CountWhite(*single), 0);
}

TEST(ImageUtilityTest, GenerateTexutreTestsTheIndexNotEachCoordinate) {
    // The rule is index = x + width * y inside 0 .. width * height - 1: (3, 0) in a box 3 wide
    // is index 3, pixel (0, 1); (-1, 1) is index 2, pixel (2, 0).
    auto mask = ImageUtility::GenerateTexutre({0, 0}, {2, 1}, {Point(3, 0), Point(-1, 1)});
    ASSERT_TRUE(mask);
    // Both points wrap into a neighbouring row. Checking x and y separately would drop them and
    // change the masks, which this count would catch.
    EXPECT_EQ(CountWhite(*mask), 2);
    EXPECT_EQ(mask->GetPixel32(0, 1), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(mask->GetPixel32(2, 0), (Color32{255, 255, 255, 255}));
}

TEST(ImageUtilityTest, GenerateTexutreOfAnEmptyBoxGivesNothing) {
    // The width is 4 - 5 + 1 = 0 here, and the height is 0 in the next line; either alone is
    // enough for null, even with a point given.
    EXPECT_EQ(ImageUtility::GenerateTexutre({5, 5}, {4, 5}, {Point(0, 0)}), nullptr);
    EXPECT_EQ(ImageUtility::GenerateTexutre({5, 5}, {5, 4}, {Point(0, 0)}), nullptr);
}

// ---- colours ------------------------------------------------------------------------------------

TEST(ImageUtilityTest, RGB32MakesAnOpaqueColourFromBytes) {
    EXPECT_EQ(ImageUtility::RGB32(255, 0, 0), (Color{1, 0, 0, 1}));
    // 51 / 255 is 0.2, so the bytes are divided by 255 and not by 256.
    const Color c = ImageUtility::RGB32(0, 51, 255);
    EXPECT_FLOAT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

TEST(ImageUtilityTest, RGB2IdDividesTheColourValueBy3000) {
    // Splits v with red as the lowest byte, so RGB2Id sees the value r + 256 * g + 65536 * b and
    // the band edges can be tested as plain numbers.
    auto id = [](int v) { return ImageUtility::RGB2Id(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
    EXPECT_EQ(ImageUtility::RGB2Id(0, 0, 0), 0);
    EXPECT_EQ(id(2999), 0);
    EXPECT_EQ(id(3000), 1);
    EXPECT_EQ(id(5999), 1);
    EXPECT_EQ(id(6000), 2);
    // 16777215 / 3000 is 5592.4, cut to 5592, the highest id. The pair below starts exactly on a
    // band: 17 * 65536 + 148 * 256 = 1152000 = 384 * 3000, so adding 255 for red stays in band
    // 384.
    EXPECT_EQ(ImageUtility::RGB2Id(255, 255, 255), 5592);
    // Within a band, R moves the value by at most 255.
    EXPECT_EQ(ImageUtility::RGB2Id(0, 0x94, 0x11), ImageUtility::RGB2Id(255, 0x94, 0x11));
}
