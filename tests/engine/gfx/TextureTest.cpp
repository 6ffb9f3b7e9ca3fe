/*
 * Exercises the texture class, its PNG round trip and the CPU blit of NullRenderer with expected
 * values worked out by hand or taken from a second route through the same class. The helpers build
 * small sources whose channels differ enough that a wrong texel, row or byte order shows up as a
 * different number. Pixel access and storage order come first, then sampling, and the blit tests
 * rest on both: a blit must give what Sample returns at each target pixel's centre, rounded to a
 * byte. Rows count from the bottom throughout. The installed renderer is shared by the whole
 * process, so the test that replaces it puts the null renderer back.
 */
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Engine;

namespace {

// Tolerance for results that involve no blending. On reds scaled to 255 it is very tight: floats
// between 128 and 256 are about 1.5e-5 apart, so a check against 200 demands the exact value.
// Blended samples use 1e-3 instead.
constexpr float Eps = 1e-5f;

// A 4 x 1 texture whose red channel is 0, 100, 200, 40 (left to right); other channels 0.
std::shared_ptr<Texture> Strip(FilterMode filter, WrapMode wrap) {
    // Each texel is 0.25 wide in u, which puts the centres at 0.125, 0.375, 0.625 and 0.875. The
    // reds neither rise steadily nor repeat, so picking or weighing the wrong neighbour changes
    // the result.
    auto t = Texture::Create(4, 1, TextureFormat::RGBA32);
    const uint8_t reds[] = {0, 100, 200, 40};
    for (int x = 0; x < 4; ++x)
        t->SetPixel32(x, 0, {reds[x], 0, 0, 255});
    t->filter = filter;
    t->wrap = wrap;
    return t;
}

// Scales red to 0..255 without rounding, so a blend such as 12 or 75 can be compared directly. The
// default v is the middle of the strip's single row.
float Red(const Texture& t, float u, float v = 0.5f) { return t.Sample(u, v).r * 255.0f; }

using Grid = std::vector<std::vector<int>>; // [y][x], y = 0 the bottom row

struct Expected {
    Grid r, g;
};

// The 4 x 4 source of the down-scaling blits: R = 40 x + 20 y, G = 255 - 15 (x + y),
// B = 255 at (3, 3) only, A = 10 + 60 y.
std::shared_ptr<Texture> Source4x4(TextureFormat format, FilterMode filter) {
    // The formulas stay within a byte at the far corner (3, 3): R = 180, G = 165, A = 190, so the
    // casts lose nothing. The wrap mode is left at its default, which has no effect when halving 4
    // x 4, because no sample there reaches across an edge.
    auto t = Texture::Create(4, 4, format);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            t->SetPixel32(x, y,
                          {uint8_t(40 * x + 20 * y), uint8_t(255 - 15 * (x + y)), uint8_t(x == 3 && y == 3 ? 255 : 0),
                           uint8_t(10 + 60 * y)});
    t->filter = filter;
    return t;
}

// The 2 x 2 source of the up-scaling blits: R = 0, 100 / 200, 40 (bottom row first), G = 255,
// 0 / 0, 255, B = 7, A = G.
std::shared_ptr<Texture> Source2x2(TextureFormat format, FilterMode filter, WrapMode wrap) {
    // A equals G in all four pixels, so the callers pass the same grid for both. B is constant
    // because blend weights add up to 1: any correct filter must give 7 again.
    auto t = Texture::Create(2, 2, format);
    t->SetPixel32(0, 0, {0, 255, 7, 255});
    t->SetPixel32(1, 0, {100, 0, 7, 0});
    t->SetPixel32(0, 1, {200, 0, 7, 0});
    t->SetPixel32(1, 1, {40, 255, 7, 255});
    t->filter = filter;
    t->wrap = wrap;
    return t;
}

// The texture's size drives the loops and the grids are indexed unchecked, so each grid needs at
// least Height() rows of Width() values. EXPECT rather than ASSERT lets one run report every wrong
// pixel and channel.
void ExpectGrid(const Texture& t, const Grid& r, const Grid& g, const Grid& b, const Grid& a) {
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) {
            const Color32 c = t.GetPixel32(x, y);
            const size_t iy = size_t(y), ix = size_t(x);
            EXPECT_EQ(int(c.r), r[iy][ix]) << "r at " << x << "," << y;
            EXPECT_EQ(int(c.g), g[iy][ix]) << "g at " << x << "," << y;
            EXPECT_EQ(int(c.b), b[iy][ix]) << "b at " << x << "," << y;
            EXPECT_EQ(int(c.a), a[iy][ix]) << "a at " << x << "," << y;
        }
}

Grid Filled(int w, int h, int v) { return Grid(size_t(h), std::vector<int>(size_t(w), v)); }

// Counts the blits and leaves the textures alone, which is enough to show that a call through
// Renderer::Current() reaches the installed object.
class RecordingRenderer final : public Renderer {
public:
    int blits = 0;
    void Blit(const Texture&, Texture&) override { ++blits; }
};

} // namespace

// ---- construction and pixel access -------------------------------------------------------

TEST(TextureTest, CreateMakesZeroedPixelsOfTheRequestedKind) {
    // The last two arguments come back through HasMipChain() and IsLinear(). Asking for a mip
    // chain does not enlarge RawData(): it still holds 5 * 3 * 4 = 60 bytes, the full-size picture
    // alone.
    auto t = Texture::Create(5, 3, TextureFormat::ARGB32, true, false);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Width(), 5);
    EXPECT_EQ(t->Height(), 3);
    EXPECT_EQ(t->Format(), TextureFormat::ARGB32);
    EXPECT_TRUE(t->HasMipChain());
    EXPECT_FALSE(t->IsLinear());
    EXPECT_EQ(t->RawData().size(), 5u * 3u * 4u);
    for (uint8_t b : t->RawData())
        EXPECT_EQ(b, 0);
    EXPECT_EQ(t->Version(), 0u);
    EXPECT_EQ(t->DirtyRowCount(), 0);

    // Pins the defaults that other tests lean on when they set only a filter or only a wrap mode.
    auto d = Texture::Create(2, 2);
    EXPECT_EQ(d->Format(), TextureFormat::RGBA32);
    EXPECT_FALSE(d->HasMipChain());
    EXPECT_TRUE(d->IsLinear());
    EXPECT_EQ(d->filter, FilterMode::Bilinear);
    EXPECT_EQ(d->wrap, WrapMode::Repeat);

    // A zero or negative side gives a null pointer, not an empty texture.
    EXPECT_FALSE(Texture::Create(0, 4));
    EXPECT_FALSE(Texture::Create(4, -1));
}

TEST(TextureTest, FromArgbTakesTheBufferWithoutCopying) {
    // Each byte holds its own index, so an expected colour can be read off as an offset: pixel (0,
    // 1) starts at 1 * 3 * 4 = 12, giving A = 12, R = 13, G = 14, B = 15.
    std::vector<uint8_t> argb(3 * 2 * 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint8_t(i);
    // Has to be read before the move. Moving a vector hands over its storage, so finding the same
    // address in the texture proves that no bytes were copied.
    const uint8_t* buffer = argb.data();
    auto t = Texture::FromArgb(3, 2, std::move(argb));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RawData().data(), buffer);
    EXPECT_EQ(t->Format(), TextureFormat::ARGB32);
    // Bytes 0..3 are A, R, G, B of the bottom-left pixel.
    EXPECT_EQ(t->GetPixel32(0, 0), (Color32{1, 2, 3, 0}));
    EXPECT_EQ(t->GetPixel32(0, 1), (Color32{13, 14, 15, 12}));

    // 3 * 2 * 4 = 24 bytes are needed, so 23 are refused. In the next line the empty buffer does
    // match 0 x 0, and the size itself is what gets refused.
    EXPECT_FALSE(Texture::FromArgb(3, 2, std::vector<uint8_t>(23)));
    EXPECT_FALSE(Texture::FromArgb(0, 0, {}));
}

TEST(TextureTest, PixelsAreStoredInTheFormatsByteOrderBottomRowFirst) {
    auto argb = Texture::Create(2, 2, TextureFormat::ARGB32);
    auto rgba = Texture::Create(2, 2, TextureFormat::RGBA32);
    const Color32 c{10, 20, 30, 40};
    argb->SetPixel32(1, 0, c);
    rgba->SetPixel32(1, 0, c);
    // Pixel (1, 0) is the second pixel of the bottom row, so it starts at byte 4 in both formats
    // and only the order inside those four bytes differs.
    const uint8_t* a = argb->RawData().data() + 4;
    const uint8_t* r = rgba->RawData().data() + 4;
    EXPECT_EQ((std::vector<uint8_t>{a[0], a[1], a[2], a[3]}), (std::vector<uint8_t>{40, 10, 20, 30}));
    EXPECT_EQ((std::vector<uint8_t>{r[0], r[1], r[2], r[3]}), (std::vector<uint8_t>{10, 20, 30, 40}));
    EXPECT_EQ(argb->GetPixel32(1, 0), c);
    EXPECT_EQ(rgba->GetPixel32(1, 0), c);

    const Color f = argb->GetPixel(1, 0);
    EXPECT_NEAR(f.r, 10 / 255.0f, Eps);
    EXPECT_NEAR(f.g, 20 / 255.0f, Eps);
    EXPECT_NEAR(f.b, 30 / 255.0f, Eps);
    EXPECT_NEAR(f.a, 40 / 255.0f, Eps);

    rgba->SetPixel32(2, 0, {1, 1, 1, 1}); // outside: ignored
    rgba->SetPixel32(-1, 0, {1, 1, 1, 1});
    // Only the bytes 10, 20, 30 and 40 written above may be non-zero. Checking each coordinate
    // matters here: x = 2 in row 0 has the linear index 2, which lies inside the buffer and is
    // pixel (0, 1).
    int nonZero = 0;
    for (uint8_t b : rgba->RawData())
        nonZero += b != 0;
    EXPECT_EQ(nonZero, 4);
}

TEST(TextureTest, GetPixelOutsideFollowsTheWrapMode) {
    // Clamp moves each coordinate to the nearest edge on its own, so (9, 5) reads (3, 0). Repeat
    // needs a modulo that never goes negative: -3 must become 1, while C++'s -3 % 4 is -3.
    // Likewise 6 becomes 2.
    auto t = Strip(FilterMode::Point, WrapMode::Clamp);
    EXPECT_EQ(t->GetPixel32(-3, 0).r, 0);
    EXPECT_EQ(t->GetPixel32(9, 5).r, 40);
    t->wrap = WrapMode::Repeat;
    EXPECT_EQ(t->GetPixel32(-3, 0).r, 100);
    EXPECT_EQ(t->GetPixel32(6, 0).r, 200);
}

TEST(TextureTest, PixelArraysRunRowByRowFromTheBottom) {
    auto t = Texture::Create(3, 2, TextureFormat::ARGB32);
    std::vector<Color32> colors;
    for (int i = 0; i < 6; ++i)
        colors.push_back({uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)});
    // The four channels start 10 apart, so no two channels of a pixel share a value and a swap
    // between them would be caught.
    t->SetPixels32(colors);
    EXPECT_EQ(t->GetPixels32(), colors);
    EXPECT_EQ(t->GetPixel32(2, 0), colors[2]);
    EXPECT_EQ(t->GetPixel32(0, 1), colors[3]); // element x + y * width
    EXPECT_EQ(t->RawData()[3 * 4], 33);        // raw row 1 starts with pixel 3's alpha

    t->SetPixels32(std::vector<Color32>(5)); // wrong size: ignored
    EXPECT_EQ(t->GetPixels32(), colors);
}

TEST(TextureTest, LoadRawDataNeedsTheExactSize) {
    auto t = Texture::Create(2, 1, TextureFormat::RGBA32);
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(t->LoadRawData(bytes));
    EXPECT_EQ(t->GetPixel32(1, 0), (Color32{5, 6, 7, 8}));
    // The texture takes exactly 2 * 1 * 4 = 8 bytes. One byte fewer or more is refused, and the
    // filler value 9 would show if a refused load had still written some of its data.
    EXPECT_FALSE(t->LoadRawData(std::vector<uint8_t>(7, 9)));
    EXPECT_FALSE(t->LoadRawData(std::vector<uint8_t>(9, 9)));
    EXPECT_EQ(t->GetPixel32(0, 0), (Color32{1, 2, 3, 4}));
}

// ---- sampling ------------------------------------------------------------------------------

TEST(TextureTest, PointSamplingTakesTheTexelContainingTheCoordinate) {
    // The texel index is the floor of u * 4: 0.49 gives 1.96 and so texel 1, 0.625 gives 2.5 and
    // so texel 2.
    auto t = Strip(FilterMode::Point, WrapMode::Clamp);
    EXPECT_NEAR(Red(*t, 0.0f), 0, Eps);
    EXPECT_NEAR(Red(*t, 0.1f), 0, Eps);
    EXPECT_NEAR(Red(*t, 0.25f), 100, Eps); // a texel's left edge belongs to it
    EXPECT_NEAR(Red(*t, 0.49f), 100, Eps);
    EXPECT_NEAR(Red(*t, 0.625f), 200, Eps);
    EXPECT_NEAR(Red(*t, 0.99f), 40, Eps);
    // Clamp: outside the texture the edge texels continue.
    EXPECT_NEAR(Red(*t, -0.2f), 0, Eps);
    // u = 1.0 works out to index 4, one past the last texel, so it depends on the wrap mode: clamp
    // brings it back to 3 and repeat to 0.
    EXPECT_NEAR(Red(*t, 1.0f), 40, Eps);
    EXPECT_NEAR(Red(*t, 1.3f), 40, Eps);
    // Repeat: the coordinate's fractional part.
    t->wrap = WrapMode::Repeat;
    EXPECT_NEAR(Red(*t, -0.2f), 40, Eps);  // 0.8
    EXPECT_NEAR(Red(*t, 1.0f), 0, Eps);    // 0.0
    EXPECT_NEAR(Red(*t, 1.3f), 100, Eps);  // 0.3
    EXPECT_NEAR(Red(*t, -1.55f), 100, Eps); // 0.45: 0.45 * 4 = 1.8, texel 1
}

TEST(TextureTest, BilinearSamplingWeighsTheNearestTexelCentres) {
    // Texel centres lie at half steps, so the position is x = u * 4 - 0.5; its floor names the
    // left texel and its fraction is the weight of the right one. For u = 0.3125, x = 0.75 and red
    // is 0.25 * 0 + 0.75 * 100 = 75.
    auto t = Strip(FilterMode::Bilinear, WrapMode::Clamp);
    EXPECT_NEAR(Red(*t, 0.125f), 0, 1e-3);     // centre of texel 0
    EXPECT_NEAR(Red(*t, 0.375f), 100, 1e-3);   // centre of texel 1
    EXPECT_NEAR(Red(*t, 0.25f), 50, 1e-3);     // half way between 0 and 1
    EXPECT_NEAR(Red(*t, 0.3125f), 75, 1e-3);   // three quarters of the way
    EXPECT_NEAR(Red(*t, 0.75f), 120, 1e-3);    // between 200 and 40
    // Clamp: beyond the outer centres the edge texel alone.
    EXPECT_NEAR(Red(*t, 0.05f), 0, 1e-3);
    EXPECT_NEAR(Red(*t, 0.0f), 0, 1e-3);
    EXPECT_NEAR(Red(*t, 1.0f), 40, 1e-3);
    EXPECT_NEAR(Red(*t, 2.0f), 40, 1e-3);
    // Repeat: the first and last texels blend across the edge.
    t->wrap = WrapMode::Repeat;
    EXPECT_NEAR(Red(*t, 0.05f), 12, 1e-3); // x = -0.3: 0.3 of texel 3 (40), 0.7 of texel 0 (0)
    EXPECT_NEAR(Red(*t, 0.0f), 20, 1e-3);  // half texel 3, half texel 0
    EXPECT_NEAR(Red(*t, 1.0f), 20, 1e-3);
    EXPECT_NEAR(Red(*t, 1.375f), 100, 1e-3);
    EXPECT_NEAR(Red(*t, 0.25f), 50, 1e-3); // inside, the wrap mode does not matter
}

TEST(TextureTest, BilinearSamplingIsTwoDimensionalAndVCountsFromTheBottom) {
    auto t = Texture::Create(2, 2, TextureFormat::ARGB32);
    t->SetPixel32(0, 0, {0, 0, 0, 255});
    t->SetPixel32(1, 0, {100, 0, 0, 255});
    t->SetPixel32(0, 1, {200, 0, 0, 255});
    t->SetPixel32(1, 1, {40, 0, 0, 0});
    // Needed for the checks near the top and bottom edges. At v = 0.1 the row position is 0.1 * 2
    // - 0.5 = -0.3, which clamp turns into row 0 alone; under the default repeat, 0.3 of the top
    // row would mix in and give 60 instead of 0.
    t->wrap = WrapMode::Clamp;
    EXPECT_NEAR(Red(*t, 0.5f, 0.5f), 85, 1e-3); // (0 + 100 + 200 + 40) / 4
    EXPECT_NEAR(t->Sample(0.5f, 0.5f).a, 0.75f, 1e-5);
    EXPECT_NEAR(Red(*t, 0.25f, 0.1f), 0, 1e-3);    // bottom-left texel
    EXPECT_NEAR(Red(*t, 0.25f, 0.9f), 200, 1e-3);  // top-left texel
    EXPECT_NEAR(Red(*t, 0.5f, 0.25f), 50, 1e-3);   // along the bottom row
    t->filter = FilterMode::Point;
    EXPECT_NEAR(Red(*t, 0.75f, 0.75f), 40, Eps);
    EXPECT_NEAR(Red(*t, 0.75f, 0.25f), 100, Eps);
}

TEST(TextureTest, SamplingSurvivesNonFiniteCoordinates) {
    auto t = Strip(FilterMode::Bilinear, WrapMode::Repeat);
    // Converting NaN, an infinity or 1e30 to an int is undefined behaviour in C++, so Sample has
    // to deal with such values before it forms an index. Which texel it picks is left open; the
    // red must just lie in 0..1, and a NaN result fails both comparisons.
    for (float u : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
        for (FilterMode f : {FilterMode::Point, FilterMode::Bilinear}) {
            t->filter = f;
            const Color c = t->Sample(u, u);
            EXPECT_GE(c.r, 0.0f);
            EXPECT_LE(c.r, 1.0f);
        }
    }
}

// ---- apply and dirty rows ---------------------------------------------------------------------

TEST(TextureTest, ApplyCountsVersionsAndCoversEveryChangedRow) {
    auto t = Texture::Create(4, 10);
    // Apply() marks all rows dirty and raises the version by one. MarkUploaded() then empties the
    // dirty range but leaves the version alone, as the 2 after the next ApplyRows shows.
    t->Apply();
    EXPECT_EQ(t->Version(), 1u);
    EXPECT_EQ(t->DirtyFirstRow(), 0);
    EXPECT_EQ(t->DirtyRowCount(), 10);
    t->MarkUploaded();
    EXPECT_EQ(t->DirtyRowCount(), 0);

    t->ApplyRows(3, 2);
    EXPECT_EQ(t->Version(), 2u);
    EXPECT_EQ(t->DirtyFirstRow(), 3);
    EXPECT_EQ(t->DirtyRowCount(), 2);
    // There is one range, not a list: rows 3..4 joined with row 7 become 3..7, so the untouched
    // rows 5 and 6 count as well. Adding row 1 then gives 1..7, seven rows.
    t->ApplyRows(7, 1); // the range grows to cover both
    EXPECT_EQ(t->DirtyFirstRow(), 3);
    EXPECT_EQ(t->DirtyRowCount(), 5);
    t->ApplyRows(1, 1);
    EXPECT_EQ(t->DirtyFirstRow(), 1);
    EXPECT_EQ(t->DirtyRowCount(), 7);
    EXPECT_EQ(t->Version(), 4u);
    t->MarkUploaded();

    t->ApplyRows(8, 50); // clipped to the texture
    EXPECT_EQ(t->DirtyFirstRow(), 8);
    EXPECT_EQ(t->DirtyRowCount(), 2);
    t->MarkUploaded();
    // Rows -5..0 are asked for and only row 0 exists. Clipping must shorten the count as well as
    // move the start, otherwise six rows would be reported.
    t->ApplyRows(-5, 6);
    EXPECT_EQ(t->DirtyFirstRow(), 0);
    EXPECT_EQ(t->DirtyRowCount(), 1);
    const uint64_t v = t->Version();
    t->ApplyRows(20, 3); // nothing inside: nothing changes
    t->ApplyRows(2, 0);
    EXPECT_EQ(t->Version(), v);
    EXPECT_EQ(t->DirtyRowCount(), 1);
}

TEST(TextureTest, EncodeToPngWritesThePictureTopRowFirst) {
    for (TextureFormat format : {TextureFormat::ARGB32, TextureFormat::RGBA32}) {
        auto t = Texture::Create(3, 2, format);
        t->SetPixel32(0, 1, {255, 0, 0, 255}); // top-left red
        t->SetPixel32(2, 0, {0, 0, 255, 128});
        // Decoding gives the raster bottom row first again, the order FromArgb expects. The
        // comparison uses GetPixels32() because the decoded texture is always ARGB32 while the
        // source may be RGBA32, so their raw bytes can differ for equal pictures.
        const auto img = DecodeImage(t->EncodeToPNG());
        ASSERT_TRUE(img.Ok());
        ASSERT_EQ(img->width, 3);
        // The raster is copied explicitly because FromArgb takes over the buffer it is given, and
        // img->argb is read again below.
        const auto decoded = Texture::FromArgb(img->width, img->height, std::vector<uint8_t>(img->argb));
        EXPECT_EQ(decoded->GetPixels32(), t->GetPixels32());
        // In the file itself the first row is the top: decoding top-down keeps that.
        EXPECT_EQ(img->argb[size_t(1 * 3 * 4) + 1], 255); // raster row 1, pixel 0, R
    }
}

// ---- renderer ------------------------------------------------------------------------------------

TEST(RendererTest, CurrentIsANullRendererUntilAnotherIsInstalled) {
    // Holds only if whatever ran earlier in this process left no other renderer installed.
    EXPECT_NE(dynamic_cast<NullRenderer*>(&Renderer::Current()), nullptr);
    auto recording = std::make_unique<RecordingRenderer>();
    // Taken before the move, since the unique_ptr is empty afterwards.
    RecordingRenderer* raw = recording.get();
    Renderer::Install(std::move(recording));
    EXPECT_EQ(&Renderer::Current(), raw);
    auto a = Texture::Create(1, 1), b = Texture::Create(1, 1);
    Renderer::Current().Blit(*a, *b);
    EXPECT_EQ(raw->blits, 1);
    // Installing null brings back a NullRenderer, which also restores the shared state for the
    // tests that follow.
    Renderer::Install(nullptr);
    EXPECT_NE(dynamic_cast<NullRenderer*>(&Renderer::Current()), nullptr);
}

// Runs all four pairs of byte orders, since a blit has to convert between them as well as scale.
TEST(RendererTest, BlitDownFourByFourToTwoByTwo) {
    for (TextureFormat from : {TextureFormat::ARGB32, TextureFormat::RGBA32})
        for (TextureFormat to : {TextureFormat::ARGB32, TextureFormat::RGBA32}) {
            SCOPED_TRACE(std::to_string(int(from)) + " -> " + std::to_string(int(to)));
            NullRenderer renderer;
            // Point: target (i, j) takes source (2i + 1, 2j + 1), the texel under its centre.
            auto target = Texture::Create(2, 2, to);
            renderer.Blit(*Source4x4(from, FilterMode::Point), *target);
            // Target (0, 0) has its centre at u = 0.25, and 0.25 * 4 = 1.0 is exactly the left
            // edge of texel 1, which belongs to that texel. Source (1, 1) holds R = 40 + 20 = 60,
            // G = 255 - 30 = 225 and A = 70.
            ExpectGrid(*target, {{60, 140}, {100, 180}}, {{225, 195}, {195, 165}}, {{0, 0}, {0, 255}},
                       {{70, 70}, {190, 190}});
            // The blit itself applies the target once, so callers need no Apply() of their own
            // afterwards.
            EXPECT_EQ(target->Version(), 1u);
            // Bilinear: each target centre lies half way between four source centres.
            renderer.Blit(*Source4x4(from, FilterMode::Bilinear), *target);
            // Each value is the mean of a 2 x 2 block. For target (0, 0), R is the mean of 0, 40,
            // 20 and 60, which is 30. The single blue texel gives 255 / 4 = 63.75, which must
            // round to 64 and not be cut to 63.
            ExpectGrid(*target, {{30, 110}, {70, 150}}, {{240, 210}, {210, 180}}, {{0, 0}, {0, 64}},
                       {{40, 40}, {160, 160}});
        }
}

TEST(RendererTest, BlitUpTwoByTwoToFourByFour) {
    NullRenderer renderer;
    const Grid seven = Filled(4, 4, 7);
    for (TextureFormat from : {TextureFormat::ARGB32, TextureFormat::RGBA32}) {
        // One target serves all the blits of this round, so each blit must overwrite every pixel,
        // alpha included, and not blend with what is there.
        auto target = Texture::Create(4, 4, TextureFormat::RGBA32);
        // Point: each source texel covers a 2 x 2 block, whatever the wrap mode.
        for (WrapMode wrap : {WrapMode::Clamp, WrapMode::Repeat}) {
            renderer.Blit(*Source2x2(from, FilterMode::Point, wrap), *target);
            const Grid r = {{0, 0, 100, 100}, {0, 0, 100, 100}, {200, 200, 40, 40}, {200, 200, 40, 40}};
            const Grid g = {{255, 255, 0, 0}, {255, 255, 0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}};
            ExpectGrid(*target, r, g, seven, g);
        }
        // Bilinear, clamp: outer target pixels lie beyond the source centres and see the edge.
        renderer.Blit(*Source2x2(from, FilterMode::Bilinear, WrapMode::Clamp), *target);
        // The target centres fall at source positions -0.25, 0.25, 0.75 and 1.25 on both axes. At
        // (1, 1) both fractions are 0.25, so R = 0.1875 * 100 + 0.1875 * 200 + 0.0625 * 40 =
        // 58.75, rounded to 59. Clamp turns -0.25 into texel 0 alone, which leaves the pure source
        // colours in the corners.
        const Grid rc = {{0, 25, 75, 100}, {50, 59, 76, 85}, {150, 126, 79, 55}, {200, 160, 80, 40}};
        const Grid gc = {{255, 191, 64, 0}, {191, 159, 96, 64}, {64, 96, 159, 191}, {0, 64, 191, 255}};
        ExpectGrid(*target, rc, gc, seven, gc);
        // Bilinear, repeat: outer target pixels blend with the opposite edge.
        renderer.Blit(*Source2x2(from, FilterMode::Bilinear, WrapMode::Repeat), *target);
        // With only two texels, position -0.25 takes a quarter of texel 1 and three quarters of
        // texel 0, the same mix as position 0.25. Outer pixels therefore equal their inner
        // neighbours, and each result fills a 2 x 2 block.
        const Grid rr = {{59, 59, 76, 76}, {59, 59, 76, 76}, {126, 126, 79, 79}, {126, 126, 79, 79}};
        const Grid gr = {{159, 159, 96, 96}, {159, 159, 96, 96}, {96, 96, 159, 159}, {96, 96, 159, 159}};
        ExpectGrid(*target, rr, gr, seven, gr);
    }
}

TEST(RendererTest, BlitMatchesSampleAtEveryTargetPixelCentre) {
    // The C++ standard fixes the sequence of mt19937 for a given seed, so each run sees the same
    // picture and a failure can be repeated.
    std::mt19937 rng(12);
    auto source = Texture::Create(37, 23, TextureFormat::ARGB32);
    for (auto& b : source->RawData())
        b = uint8_t(rng());
    for (FilterMode f : {FilterMode::Point, FilterMode::Bilinear})
        for (WrapMode w : {WrapMode::Clamp, WrapMode::Repeat})
            for (auto [tw, th] : {std::pair{11, 17}, std::pair{80, 5}, std::pair{37, 23}}) {
                source->filter = f;
                source->wrap = w;
                auto target = Texture::Create(tw, th, TextureFormat::RGBA32);
                NullRenderer().Blit(*source, *target);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x) {
                        const Color want = source->Sample((x + 0.5f) / float(tw), (y + 0.5f) / float(th));
                        const Color32 got = target->GetPixel32(x, y);
                        // Rounding to a byte may be off by up to 0.5, and the extra 1e-3 covers
                        // float error between the two ways of computing the same sample. ASSERT
                        // stops at the first mismatch, which avoids thousands of messages.
                        ASSERT_NEAR(got.r, want.r * 255.0f, 0.5f + 1e-3f);
                        ASSERT_NEAR(got.g, want.g * 255.0f, 0.5f + 1e-3f);
                        ASSERT_NEAR(got.b, want.b * 255.0f, 0.5f + 1e-3f);
                        ASSERT_NEAR(got.a, want.a * 255.0f, 0.5f + 1e-3f);
                    }
            }
}

TEST(TextureTest, AFittedCopySamplesAsDrawnAtItsSizeAndIsKeptUntilTheSizeOrPixelsChange) {
    std::mt19937 rng(5);
    auto source = Texture::Create(37, 23, TextureFormat::ARGB32);
    for (auto& b : source->RawData())
        b = uint8_t(rng());
    source->wrap = WrapMode::Clamp;
    source->Apply();
    // Returns a bool so that the same check serves each fitted copy below. It captures source by
    // reference and samples it at the time of the call, so after a pixel change it compares
    // against the new pixels. Only red and alpha are compared.
    auto matchesSamples = [&](const Texture& fit) {
        for (int y = 0; y < fit.Height(); ++y)
            for (int x = 0; x < fit.Width(); ++x) {
                const Color want = source->Sample((x + 0.5f) / float(fit.Width()), (y + 0.5f) / float(fit.Height()));
                const Color32 got = fit.GetPixel32(x, y);
                if (std::abs(got.r - want.r * 255) > 0.501f || std::abs(got.a - want.a * 255) > 0.501f)
                    return false;
            }
        return true;
    };
    const Texture* fit = source->Fitted(11, 17);
    ASSERT_NE(fit, source.get());
    EXPECT_EQ(fit->Width(), 11);
    EXPECT_EQ(fit->Height(), 17);
    EXPECT_EQ(fit->Format(), source->Format());
    EXPECT_EQ(fit->wrap, WrapMode::Clamp);
    EXPECT_TRUE(matchesSamples(*fit));
    // Ids are compared, not addresses: a rebuilt copy could be allocated where the old one was and
    // look unchanged.
    const uint64_t id = fit->Id();
    EXPECT_EQ(source->Fitted(11, 17)->Id(), id);

    // Not smaller, or nothing to sample: drawn as it is.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{40, 30}, std::pair{0, 5}})
        EXPECT_EQ(source->Fitted(w, h), source.get()) << w << "x" << h;

    source->SetPixel32(0, 0, {9, 8, 7, 6});
    // Changing a pixel and applying it must make the kept copy out of date. The pointer is fetched
    // again because the earlier one refers to the copy made from the old pixels.
    source->Apply();
    fit = source->Fitted(11, 17);
    EXPECT_NE(fit->Id(), id);
    EXPECT_TRUE(matchesSamples(*fit));
    // Saved as a number before the next call, so that fit need not be read once another size has
    // been asked for.
    const uint64_t changed = fit->Id();
    EXPECT_NE(source->Fitted(20, 17)->Id(), changed);
    EXPECT_TRUE(matchesSamples(*source->Fitted(20, 17)));
}

TEST(RendererTest, SameSizeBlitCopiesAndSelfBlitIsSafe) {
    std::mt19937 rng(13);
    auto source = Texture::Create(9, 7, TextureFormat::RGBA32);
    for (auto& b : source->RawData())
        b = uint8_t(rng());
    for (FilterMode f : {FilterMode::Point, FilterMode::Bilinear}) {
        source->filter = f;
        auto target = Texture::Create(9, 7, TextureFormat::ARGB32);
        // At equal size each target centre falls on a source texel's centre, so bilinear gives
        // that texel the full weight and the result must match exactly. The formats differ, so
        // copying the raw bytes unchanged would not do.
        NullRenderer().Blit(*source, *target);
        EXPECT_EQ(target->GetPixels32(), source->GetPixels32());
        const auto before = source->GetPixels32();
        // Source and target are the same object here, so the blit must not read pixels it has
        // already altered.
        NullRenderer().Blit(*source, *source);
        EXPECT_EQ(source->GetPixels32(), before);
    }
}

TEST(TextureTest, AnAlphaOnlyTextureKeepsOneByteAPixelAndReadsAsWhiteOfThatAlpha) {
    auto t = Texture::Create(3, 2, TextureFormat::Alpha8);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RawData().size(), 6u);
    // The colour is dropped and only the 200 is kept, at index x + y * width = 1; pixel (2, 1)
    // lands at 2 + 1 * 3 = 5.
    t->SetPixel32(1, 0, {10, 20, 30, 200});
    t->SetPixel32(2, 1, {0, 0, 0, 40});
    EXPECT_EQ(t->RawData()[1], 200);
    EXPECT_EQ(t->RawData()[5], 40);
    EXPECT_EQ(t->GetPixel32(1, 0), (Color32{255, 255, 255, 200}));
    t->filter = FilterMode::Point;
    const Color c = t->Sample(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_FLOAT_EQ(c.a, 200 / 255.0f);
    t->filter = FilterMode::Bilinear;
    t->wrap = WrapMode::Clamp;
    // u = 2/3 gives 2/3 * 3 - 0.5 = 1.5, midway between texels 1 and 2, and v = 0.25 gives row 0
    // exactly. The 40 in the upper row therefore plays no part.
    EXPECT_NEAR(t->Sample(2.0f / 3, 0.25f).a, 100 / 255.0f, 1e-5f); // halfway between 200 and 0
    EXPECT_EQ(t->GetPixels32().size(), 6u);

    std::vector<uint8_t> bytes(6, 7);
    // The required length depends on the format: six bytes fit 3 x 2 at one byte a pixel, while
    // RGBA32 would need 24 and is refused.
    EXPECT_TRUE(Texture::Borrowing(3, 2, TextureFormat::Alpha8, bytes));
    EXPECT_FALSE(Texture::Borrowing(3, 2, TextureFormat::RGBA32, bytes));

    auto decoded = DecodeImage(t->EncodeToPNG());
    ASSERT_TRUE(decoded);
    // The decoder always yields four bytes a pixel, so the six alpha bytes come back as 24, with
    // white filled in for the colour.
    ASSERT_EQ(decoded->argb.size(), 24u);
    EXPECT_EQ(decoded->argb[4], 200); // pixel (1, 0)'s alpha, bottom row first
    EXPECT_EQ(decoded->argb[5], 255);
}
