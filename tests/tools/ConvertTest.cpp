/*
 * Drives encoded pictures, made as PNG, JPEG or SVG, through DecodeSource and ConvertImage and
 * checks the zones, line art, colour picture and palettes that come out. Most tests go through the
 * Convert helper, then sample pixels at known places or hand the result to ExpectPaintable. The
 * zone raster holds a uid per pixel, with 0 for outline and paper alike, and a palette's list of
 * uids leads from there to a colour. Two tests stay closer to the input, one with sources that
 * must be refused and one with a cropped SVG page; another writes packages and compares their
 * bytes.
 */
#include "tools/studio/Convert.h"

#include "app/core/DefineUtility.h"
#include "engine/platform/AtomicFile.h"
#include "support/ConvertInputs.h"
#include "tools/studio/Lint.h"
#include "tools/studio/Oklab.h"
#include "tools/studio/Package.h"
#include "tools/studio/Paintability.h"
#include "tools/studio/SourceImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Studio;
using TestSupport::FlatShapes;
using TestSupport::PngOf;

namespace {

// The request's size serves the decoder as well as the converter, so both work at one scale. A
// failure is recorded without ending the test, and the caller goes on with an empty Conversion, so
// its later expectations may fail too.
Conversion Convert(const std::string& bytes, ConvertRequest request) {
    auto source = DecodeSource(bytes, request.size);
    EXPECT_TRUE(source) << source.ErrorMessage();
    if (!source)
        return {};
    auto converted = ConvertImage(*source, request);
    EXPECT_TRUE(converted) << converted.ErrorMessage();
    return converted ? std::move(*converted) : Conversion{};
}

// Every label point lies on its own zone, and lint's paintability rule finds nothing.
void ExpectPaintable(const Conversion& c, const std::string& what) {
    for (const auto& z : c.picture.mark.zones) {
        // Contains has to hold before At reads the pixel. The ASSERT leaves this helper alone, so
        // the calling test carries on after a label outside the raster has been reported.
        ASSERT_TRUE(c.picture.zones.Contains(z.centerX, z.centerY)) << what;
        EXPECT_EQ(c.picture.zones.At(z.centerX, z.centerY), z.uid) << what << ": the label of zone " << z.uid << " is off it";
    }
    for (const auto& issue : CheckPaintability(c.picture.zones, c.picture.mark))
        ADD_FAILURE() << what << ": zone " << issue.uid << " breaks the paintability rule (" << issue.targetPixels << " px)";
}

} // namespace

TEST(Convert, SyntheticInputsGiveTheZonesTheyShow) {
    std::vector<uint8_t> alpha;
    Raster<Rgb> disc(200, 200, Rgb{0, 0, 0});
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // The comparison is strict, so (100, 41) is in with 59 * 59 = 3481 while (100, 40) at
            // exactly 3600 is out. Alpha is pushed in the same row by row order as the pixels,
            // which keeps both arrays aligned.
            const bool in = (x - 100) * (x - 100) + (y - 100) * (y - 100) < 60 * 60;
            alpha.push_back(in ? 255 : 0);
            if (in)
                disc.At(x, y) = {32, 128, 224};
        }
    struct Case {
        const char* what;
        std::string bytes;
        int size;
        size_t zones;
        size_t colours;
    };
    const Case cases[] = {
        // The white paper around the shapes is no zone; the hole in the square is.
        {"flat shapes", PngOf(FlatShapes(false)), 240, 4, 4},
        {"flat shapes with a one-pixel line and a dot", PngOf(FlatShapes(true)), 240, 4, 4},
        {"flat shapes enlarged", PngOf(FlatShapes(true)), 480, 4, 4},
        {"a disc on transparent paper", PngOf(disc, &alpha), 200, 1, 1},
    };
    for (const Case& c : cases) {
        ConvertRequest request;
        request.size = c.size;
        const Conversion conversion = Convert(c.bytes, request);
        EXPECT_TRUE(conversion.stats.flatColours) << c.what;
        EXPECT_EQ(conversion.picture.mark.zones.size(), c.zones) << c.what;
        EXPECT_EQ(conversion.picture.mark.sketches.size(), c.colours) << c.what;
        ExpectPaintable(conversion, c.what);
    }
}

TEST(Convert, FlatColoursAreKeptExactlyAndTransparencyIsWhitePaper) {
    std::vector<uint8_t> alpha(240 * 240, 255);
    for (int i = 0; i < 240 * 20; ++i)
        alpha[size_t(i)] = 0; // the top rows: transparent black
    const Conversion c = Convert(PngOf(FlatShapes(false), &alpha), ConvertRequest{240, 0, Detail::Medium, 1});
    std::set<std::tuple<int, int, int>> colours;
    for (const auto& p : c.picture.mark.sketches)
        colours.insert({p.r, p.g, p.b});
    // White belongs to the hole in the square, since the paper gets no palette. The comparison is
    // exact, so a palette colour off by one in a single channel fails here, as does a fifth
    // colour.
    const std::set<std::tuple<int, int, int>> expected{{255, 255, 255}, {208, 48, 48}, {48, 96, 208}, {48, 160, 64}};
    EXPECT_EQ(colours, expected);
    EXPECT_LT(c.stats.meanDeltaE, 1.0);
}

TEST(Convert, APaletteLimitHoldsForAGradient) {
    Raster<Rgb> gradient(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.At(x, y) = {uint8_t(x), uint8_t(y), uint8_t((x + y) / 2)};
    for (int colours : {8, 12}) {
        const Conversion c = Convert(PngOf(gradient), ConvertRequest{256, colours, Detail::Medium, 1});
        EXPECT_LE(c.picture.mark.sketches.size(), size_t(colours));
        EXPECT_GE(c.picture.mark.sketches.size(), 4u);
        ExpectPaintable(c, "gradient");
    }
}

TEST(Convert, PhotosAndClipArtPassTheRuleAtEveryDetail) {
    const std::string photo = TestSupport::JpegOf(TestSupport::PhotoLike(300, 7));
    const std::string svg = TestSupport::ClipArtSvg();
    // Carries the zone count from one detail level to the next, so the levels have to run from Low
    // to High. Starting at 0 lets the first level pass, and equal counts are accepted as well.
    size_t previous = 0;
    for (Detail detail : {Detail::Low, Detail::Medium, Detail::High}) {
        const Conversion p = Convert(photo, ConvertRequest{300, 0, detail, 3});
        EXPECT_FALSE(p.stats.flatColours);
        ExpectPaintable(p, "photo");
        EXPECT_GE(p.picture.mark.zones.size(), previous) << "more detail never means fewer zones";
        previous = p.picture.mark.zones.size();
        const Conversion s = Convert(svg, ConvertRequest{400, 0, detail, 3});
        EXPECT_TRUE(s.stats.flatColours);
        ExpectPaintable(s, "clip art");
        EXPECT_EQ(s.picture.zones.width, 400);
        // The drawing's dark strokes are outlines, not zones to colour beside the new lines.
        for (const auto& colour : s.picture.mark.sketches)
            EXPECT_FALSE(colour.r == 0x22 && colour.g == 0x22 && colour.b == 0x22)
                << "the stroke colour has " << colour.zones.size() << " zones";
    }
}

TEST(Convert, RefusesWhatItCannotReadWithoutFetchingAnything) {
    std::string huge = PngOf(FlatShapes(false));
    // The width is big-endian at offset 16, after the 8 byte signature and the chunk's length and
    // type: 0x2328 is 35 * 256 + 40 = 9000. The chunk's checksum is left as it was, so the
    // expected message shows that the size is what gets reported.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28; // IHDR width 9000
    const std::string whole = PngOf(FlatShapes(false));
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"a header over the size limit", huge, "9000"},
        {"a truncated PNG", whole.substr(0, whole.size() / 2), "PNG"},
        {"a text file", "just some text, whatever the file is called\n", "not a PNG, JPEG or SVG"},
        {"an SVG showing a local file",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><image href=\"/etc/hostname\"/></svg>", "outside itself"},
        {"an SVG using another file",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><use xlink:href = 'x.svg#a'/></svg>", "outside itself"},
        {"an SVG filling from a URL",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect fill=\"url( http://h/p)\"/></svg>", "outside itself"},
        {"an SVG with an entity", "<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>", "outside itself"},
        {"an SVG without size", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>", "size"},
    };
    for (const Case& c : cases) {
        auto decoded = DecodeSource(c.bytes, 256);
        // Stops at a source that decodes after all, because the next line needs an error message
        // to search. Matching a fragment ties a case to its reason for refusal without fixing the
        // full wording.
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_NE(decoded.ErrorMessage().find(c.says), std::string::npos) << c.what << ": " << decoded.ErrorMessage();
    }
    EXPECT_EQ(ExternalReference("<svg><rect fill=\"url(#g)\"/><use href=\"#a\"/><image href=\"data:image/png;base64,AA\"/></svg>"), "");
}

namespace {

const char* const SvgHead = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">";

// A bug on white paper: a green body, a thin black antenna and a black ring beside it.
std::string BugSvg() {
    return std::string(SvgHead) +
           "<rect width=\"512\" height=\"512\" fill=\"#fff\"/>"
           "<ellipse cx=\"256\" cy=\"320\" rx=\"130\" ry=\"90\" fill=\"#7cc36b\" stroke=\"#111\" stroke-width=\"5\"/>"
           "<path d=\"M220 232 L160 80\" stroke=\"#000\" stroke-width=\"2.5\" fill=\"none\"/>"
           "<circle cx=\"420\" cy=\"110\" r=\"50\" fill=\"none\" stroke=\"#000\" stroke-width=\"4\"/></svg>";
}

// A face with small eyes (white, outlined, a dark pupil) and a red mouth.
std::string FaceSvg() {
    return std::string(SvgHead) +
           "<circle cx=\"256\" cy=\"256\" r=\"200\" fill=\"#f5c9a0\" stroke=\"#222\" stroke-width=\"4\"/>"
           "<ellipse cx=\"190\" cy=\"210\" rx=\"12\" ry=\"7\" fill=\"#fff\" stroke=\"#222\" stroke-width=\"1.5\"/>"
           "<circle cx=\"190\" cy=\"210\" r=\"3.5\" fill=\"#222\"/>"
           "<ellipse cx=\"322\" cy=\"210\" rx=\"12\" ry=\"7\" fill=\"#fff\" stroke=\"#222\" stroke-width=\"1.5\"/>"
           "<circle cx=\"322\" cy=\"210\" r=\"3.5\" fill=\"#222\"/>"
           "<ellipse cx=\"256\" cy=\"345\" rx=\"55\" ry=\"16\" fill=\"#c0302a\" stroke=\"#222\" stroke-width=\"3\"/></svg>";
}

// Goes from the pixel to its uid and from there to the palette that lists it. A pixel in no zone
// has uid 0, which no palette is expected to list, so the default colour comes back; a caller that
// cares must check the zone raster itself.
Rgb ZoneRgb(const Conversion& c, int x, int y) {
    const int uid = c.picture.zones.At(x, y);
    for (const auto& p : c.picture.mark.sketches)
        for (int z : p.zones)
            if (z == uid)
                return {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)};
    return {};
}

} // namespace

TEST(Convert, ADrawingsThinStrokesStayInkAtTheirPlace) {
    const Conversion c = Convert(BugSvg(), ConvertRequest{1024, 0, Detail::Medium, 1});
    ExpectPaintable(c, "bug");
    const double scale = 1024 / 512.0;
    // Takes drawing units and scales them to pixels: the antenna's midpoint (190, 156) becomes
    // (380, 312) at 1024. Uid 0 alone could be paper, so the line art and the colour picture must
    // be dark there too.
    auto inked = [&](double x, double y) {
        const int px = int(std::lround(x * scale)), py = int(std::lround(y * scale));
        return c.picture.zones.At(px, py) == 0 && c.picture.lineArt.At(px, py) < 100 && c.picture.colour.At(px, py).g < 100;
    };
    int antenna = 0, ring = 0;
    for (int i = 1; i < 20; ++i)
        antenna += inked(220 - 60 * i / 20.0, 232 - 152 * i / 20.0);
    // M_PI / 18 is 10 degrees, so 36 steps go once round the circle; two misses are tolerated.
    for (int i = 0; i < 36; ++i)
        ring += inked(420 + 50 * std::cos(i * M_PI / 18), 110 + 50 * std::sin(i * M_PI / 18));
    EXPECT_GE(antenna, 18) << "of 19 points along the antenna";
    EXPECT_GE(ring, 34) << "of 36 points around the ring";
    EXPECT_GE(c.stats.inkKept, 0.95);
    EXPECT_GT(c.stats.inkShare, 0.0);
}

TEST(Convert, AFacesEyesAndMouthSurviveAtEverySize) {
    for (int size : {1024, 2048}) {
        const Conversion c = Convert(FaceSvg(), ConvertRequest{size, 0, Detail::Medium, 1});
        const std::string what = "face at " + std::to_string(size);
        ExpectPaintable(c, what);
        const double scale = size / 512.0;
        auto at = [&](double x, double y) { return std::pair{int(std::lround(x * scale)), int(std::lround(y * scale))}; };
        // This point lies inside the face and above the eyes, so its uid is the skin zone that the
        // whites of the eyes must not have merged into.
        const auto [skinX, skinY] = at(256, 120);
        const int skin = c.picture.zones.At(skinX, skinY);
        for (double eyeX : {190.0, 322.0})
            for (double side : {-7.5, 7.5}) {
                // An offset of 7.5 lands between the pupil, whose radius is 3.5, and the inner
                // edge of the outline at 12 - 0.75 = 11.25. At 1024 the left sample of the first
                // eye is (182.5 * 2, 210 * 2) = (365, 420).
                const auto [x, y] = at(eyeX + side, 210);
                const Rgb white = ZoneRgb(c, x, y);
                EXPECT_NE(c.picture.zones.At(x, y), 0) << what << ": the white of the eye at " << eyeX + side;
                EXPECT_NE(c.picture.zones.At(x, y), skin) << what;
                EXPECT_GT(std::min({white.r, white.g, white.b}), 225) << what;
                const auto [pupilX, pupilY] = at(eyeX, 210);
                const bool inked = c.picture.lineArt.At(pupilX, pupilY) < 100;
                const Rgb pupil = ZoneRgb(c, pupilX, pupilY);
                // The pupil may survive as ink or as a dark zone. In the second case the uid must
                // be checked as well, since ZoneRgb's fallback colour for an unlisted pixel says
                // nothing about the pupil.
                EXPECT_TRUE(inked || (c.picture.zones.At(pupilX, pupilY) && pupil.r < 80)) << what << ": the pupil";
            }
        const auto [mouthX, mouthY] = at(256, 345);
        const Rgb mouth = ZoneRgb(c, mouthX, mouthY);
        EXPECT_TRUE(mouth.r > 150 && mouth.g < 90) << what << ": the mouth is " << int(mouth.r) << "," << int(mouth.g);
    }
}

TEST(Convert, GradientsBecomeAFewColoursAPlayerCanTellApart) {
    Raster<Rgb> ramp(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ramp.At(x, y) = {uint8_t(32 + x * 0.8), uint8_t(80 + x * 0.5), uint8_t(200 - x * 0.5)};
    const std::string svg = std::string(SvgHead) +
                            "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#2050c0\"/>"
                            "<stop offset=\"1\" stop-color=\"#f0c040\"/></linearGradient></defs>"
                            "<rect width=\"512\" height=\"512\" fill=\"url(#g)\"/></svg>";
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"a photo's ramp", PngOf(ramp)}, Case{"a drawing's gradient", svg}}) {
        const Conversion conversion = Convert(c.bytes, ConvertRequest{256, 0, Detail::Medium, 1});
        EXPECT_LE(conversion.picture.mark.sketches.size(), 8u) << c.what;
        EXPECT_GE(conversion.picture.mark.sketches.size(), 2u) << c.what;
        EXPECT_GE(conversion.stats.closestPaletteDeltaE, 8.0) << c.what;
        ExpectPaintable(conversion, c.what);
        // A filled zone shows the ramp itself, not its step: away from the lines the colour
        // picture is the source.
        const Picture& p = conversion.picture;
        size_t inside = 0, same = 0;
        for (size_t i = 0; i < p.zones.Count(); ++i)
            if (p.zones.pixels[i] && p.lineArt.pixels[i] == 255) {
                ++inside;
                same += p.colour.pixels[i] == conversion.input.pixels[i];
            }
        // Without this bound the equality below would also hold for 0 of 0 pixels. At 256 x 256
        // more than 32768 have to count.
        EXPECT_GT(inside, p.zones.Count() / 2) << c.what;
        EXPECT_EQ(same, inside) << c.what;
        EXPECT_LT(conversion.stats.meanDeltaE, 0.5) << c.what;
        EXPECT_GT(conversion.stats.paletteDeltaE, 1.0) << c.what << ": the swatches are steps";
    }
}

TEST(Convert, AMarkThatMergesAwayStaysInTheFinishedPictureNearItsZonesColour) {
    // A red field with specks too small to be zones: a pale pink one and a saturated blue one.
    Raster<Rgb> image(256, 256, Rgb{200, 40, 40});
    // Both specks are 3 x 3, with columns 100 to 102 and 160 to 162, so (101, 101) and (161, 101)
    // are the centres sampled below.
    for (int y = 100; y < 103; ++y)
        for (int x = 100; x < 103; ++x) {
            image.At(x, y) = {225, 120, 110};
            image.At(x + 60, y) = {20, 40, 240};
        }
    const Conversion c = Convert(PngOf(image), ConvertRequest{256, 0, Detail::Medium, 1});
    const Picture& p = c.picture;
    ASSERT_NE(p.zones.At(101, 101), 0) << "the speck is part of the red zone";
    EXPECT_EQ(p.zones.At(101, 101), p.zones.At(161, 101));
    const Lab red = FromRgb({200, 40, 40});
    const double pink = Distance(FromRgb(p.colour.At(101, 101)), red);
    EXPECT_NEAR(pink, Distance(FromRgb({225, 120, 110}), red), 0.01) << "a pale speck is kept as it is";
    const Lab blue = FromRgb(p.colour.At(161, 101));
    EXPECT_GT(Distance(blue, red), 0.15) << "the blue speck still shows";
    EXPECT_LE(Distance(blue, red), 0.21) << "but no farther from red than a shade of it";
}

TEST(Convert, ASmallVividSubjectGetsAColourOfItsOwn) {
    Brimora::Studio::Random random(4);
    Raster<Rgb> meadow(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            const double n = (random.Unit() - 0.5) * 24 + 12 * std::sin(x * 0.05 + y * 0.03);
            // A radius of 14 covers about 615 of the 90000 pixels, under 1 % of the picture, so a
            // palette chosen by area alone could easily miss it.
            const bool bug = (x - 200) * (x - 200) + (y - 120) * (y - 120) < 14 * 14;
            // Converting a double outside the range of uint8_t is undefined, so the clamp has to
            // come before the cast.
            auto c = [&](double v) { return uint8_t(std::clamp(v + n, 0.0, 255.0)); };
            meadow.At(x, y) = bug ? Rgb{c(205), c(30), c(35)} : Rgb{c(70), c(140), c(60)};
        }
    const Conversion c = Convert(TestSupport::JpegOf(meadow), ConvertRequest{300, 0, Detail::Medium, 1});
    const Rgb bug = ZoneRgb(c, 200, 120);
    EXPECT_TRUE(bug.r > 150 && bug.g < 90 && bug.b < 90) << "the ladybird is " << int(bug.r) << "," << int(bug.g) << "," << int(bug.b);
    ExpectPaintable(c, "meadow");
}

TEST(Convert, TheBackgroundPaperIsNoZone) {
    std::vector<uint8_t> alpha(240 * 240, 255);
    Raster<Rgb> shapes = FlatShapes(false);
    // Makes the white around the shapes transparent but spares columns and rows 40 to 59, the hole
    // in the square, which stays opaque white: (50, 50) keeps its alpha of 255 while (3, 3), index
    // 3 * 240 + 3 = 723, gets 0.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            if (shapes.At(x, y) == Rgb{255, 255, 255} && !(x >= 40 && x < 60 && y >= 40 && y < 60)) {
                alpha[size_t(y * 240 + x)] = 0;
                shapes.At(x, y) = {0, 0, 0}; // transparent black
            }
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"transparent", PngOf(shapes, &alpha)}, Case{"white", PngOf(FlatShapes(false))},
                          Case{"a white SVG ground", BugSvg()}}) {
        const Conversion conversion = Convert(c.bytes, ConvertRequest{240, 0, Detail::Medium, 1});
        // The edge too: no frame is drawn round the paper.
        for (auto [x, y] : {std::pair{3, 3}, std::pair{236, 120}, std::pair{120, 236}, std::pair{0, 0}, std::pair{239, 120},
                            std::pair{120, 239}}) {
            // Ink has uid 0 as well, so the uid alone would not tell paper from an outline; the
            // white line art and colour picture settle it. The last index in a 240 wide picture is
            // 239.
            EXPECT_EQ(conversion.picture.zones.At(x, y), 0) << c.what << " at " << x << "," << y;
            EXPECT_EQ(conversion.picture.lineArt.At(x, y), 255) << c.what;
            EXPECT_EQ(conversion.picture.colour.At(x, y), (Rgb{255, 255, 255})) << c.what;
        }
        EXPECT_GT(conversion.stats.paperShare, 0.3) << c.what;
    }
}

TEST(Convert, TheSameInputGivesTheSameBytes) {
    const fs::path dir = fs::path(testing::TempDir()) / ("convert-same-" + std::to_string(getpid()));
    fs::remove_all(dir);
    Brimora::Utility::DeploymentSettings settings;
    settings.OutterPw = "H5tY8uJ2kM6nB3vC";
    settings.InnerPw = "Q7wE4rT1yU9iO2pA5sD8";
    for (const std::string& input : {TestSupport::JpegOf(TestSupport::PhotoLike(200, 5)), BugSvg()}) {
        std::string bytes[2];
        for (int run = 0; run < 2; ++run) {
            const Conversion c = Convert(input, ConvertRequest{200, 0, Detail::Medium, 9});
            // Both runs use one file name in separate directories, so a name stored in the package
            // cannot make the bytes differ. The second input overwrites the files of the first,
            // which keeps the count of two valid.
            const fs::path out = dir / std::to_string(run);
            ASSERT_TRUE(WritePackageAndThumbnail(out.string(), "same", c.picture, settings));
            bytes[run] = *Engine::ReadWholeFile((out / "same.pdf").string());
            for (const Violation& v : LintPackage((out / "same.pdf").string(), settings, PaintabilityCheck::Warn))
                ADD_FAILURE() << Describe(v);
            EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << "only the package and thumbnail";
        }
        EXPECT_EQ(bytes[0], bytes[1]);
    }
    fs::remove_all(dir);
}

TEST(Convert, AnSvgDrawingInACornerOfItsPageIsTakenWithoutThePage) {
    // A 60 x 40 drawing at the top left of a 1000 x 1000 page.
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">)"
                            R"(<rect x="10" y="10" width="60" height="40" fill="#e53" stroke="#000" stroke-width="2"/></svg>)";
    auto whole = DecodeSource(svg, 500);
    auto cropped = DecodeSource(svg, 500, SvgPage::CropToDrawing);
    ASSERT_TRUE(whole && cropped);
    EXPECT_EQ(whole->pixels.width, 500);
    EXPECT_EQ(whole->pixels.height, 500);
    // The drawing's 62 x 42 with a margin of 4 % of its long side on each side: 67 x 47, 500 wide.
    EXPECT_EQ(cropped->pixels.width, 500);
    // The stroke adds 1 on each side, and 4 % of 62 is 2.48, so 42 + 4.96 gives about 47. The
    // expected height is then 500 * 47 / 67, about 351, with 12 pixels allowed either way.
    EXPECT_NEAR(cropped->pixels.height, 500.0 * 47 / 67, 12);
    // The red fills the middle of the cropped image, and the margin is paper.
    const Rgb middle = cropped->pixels.At(250, cropped->pixels.height / 2);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.g, 120);
    // About 2.5 drawing units of margin become some 18 pixels at this scale, so (2, 2) lies well
    // inside it.
    EXPECT_EQ(cropped->alpha.At(2, 2), 0);
}
