/*
 * Runs encoded images through decoding and conversion into zones and palettes, then checks the
 * picture that comes out. Most tests go through the Convert helper, which chains the two steps,
 * and hand the result to ExpectPaintable for the checks every picture must pass. The inputs range
 * from drawn shapes with known zone counts to a gradient, a photo and clip art. Malformed or
 * self-escaping inputs stop at DecodeSource and are judged by their error text. The last test
 * carries on to packages on disk, which must be byte for byte equal.
 */
#include "tools/studio/Convert.h"

#include "app/core/DefineUtility.h"
#include "engine/platform/AtomicFile.h"
#include "support/ConvertInputs.h"
#include "tools/studio/Lint.h"
#include "tools/studio/Package.h"
#include "tools/studio/Paintability.h"
#include "tools/studio/SourceImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Studio;
using TestSupport::FlatShapes;
using TestSupport::PngOf;

namespace {

// Both steps report a failure without ending the test. The caller then gets an empty Conversion,
// so its own expectations usually fail as well; the first message names the cause.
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
        // Contains has to come before At, which needs a point inside the raster. An ASSERT leaves
        // only this helper, so the calling test goes on with its next case.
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
            // The bound is strict: (159, 100) is inside with 59 * 59 = 3481, while (160, 100)
            // gives exactly 3600 and stays paper.
            const bool in = (x - 100) * (x - 100) + (y - 100) * (y - 100) < 60 * 60;
            // Alpha is appended row by row, so its index is y * 200 + x, matching the pixel order
            // of the raster.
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
    // The paper counts as a zone with a colour of its own, so the disc alone gives two of each.
    // The thin line and the dot must vanish into their surroundings: the counts stay at 5 and 4
    // with or without them.
    const Case cases[] = {
        {"flat shapes", PngOf(FlatShapes(false)), 240, 5, 4},
        {"flat shapes with a one-pixel line and a dot", PngOf(FlatShapes(true)), 240, 5, 4},
        {"flat shapes enlarged", PngOf(FlatShapes(true)), 480, 5, 4},
        {"a disc on transparent paper", PngOf(disc, &alpha), 200, 2, 2},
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
    // 240 * 20 entries are rows 0 to 19 at full width.
    for (int i = 0; i < 240 * 20; ++i)
        alpha[size_t(i)] = 0; // the top rows: transparent black
    const Conversion c = Convert(PngOf(FlatShapes(false), &alpha), ConvertRequest{240, 0, Detail::Medium, 1});
    std::set<std::tuple<int, int, int>> colours;
    for (const auto& p : c.picture.mark.sketches)
        colours.insert({p.r, p.g, p.b});
    // Sets compare without regard to palette order. A fifth colour, such as black from the
    // transparent rows or a blend along an edge, would break the equality.
    const std::set<std::tuple<int, int, int>> expected{{255, 255, 255}, {208, 48, 48}, {48, 96, 208}, {48, 160, 64}};
    EXPECT_EQ(colours, expected);
    EXPECT_LT(c.stats.meanDeltaE, 1.0);
}

TEST(Convert, APaletteLimitHoldsForAGradient) {
    Raster<Rgb> gradient(256, 256);
    // Both coordinates stop at 255, so no channel wraps: pixel (100, 50) becomes (100, 50, 75).
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.At(x, y) = {uint8_t(x), uint8_t(y), uint8_t((x + y) / 2)};
    for (int colours : {8, 12}) {
        const Conversion c = Convert(PngOf(gradient), ConvertRequest{256, colours, Detail::Medium, 1});
        EXPECT_LE(c.picture.mark.sketches.size(), size_t(colours));
        // The lower bound catches a conversion that meets the limit by collapsing the gradient
        // into a few flat areas.
        EXPECT_GE(c.picture.mark.sketches.size(), 4u);
        ExpectPaintable(c, "gradient");
    }
}

TEST(Convert, PhotosAndClipArtPassTheRuleAtEveryDetail) {
    const std::string photo = TestSupport::JpegOf(TestSupport::PhotoLike(300, 7));
    const std::string svg = TestSupport::ClipArtSvg();
    size_t previous = 0;
    // The order from Low to High matters, because each photo's zone count is compared with that of
    // the pass before. The first pass compares with 0.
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
    // The width follows the 8-byte signature, the chunk length and the chunk type, so it starts at
    // byte 16, high byte first: 0x23 * 256 + 0x28 = 9000. The chunk's checksum is not renewed, yet
    // the error must still name the width.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x23, huge[19] = 0x28; // IHDR width 9000
    const std::string whole = PngOf(FlatShapes(false));
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // The last field is a fragment the error message must contain, so each input has to fail for
    // its own reason. The SVG cases spell references differently: plain href, xlink:href with
    // spaces around the equals sign, url( with a space, and an entity.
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
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_NE(decoded.ErrorMessage().find(c.says), std::string::npos) << c.what << ": " << decoded.ErrorMessage();
    }
    // A fragment of the same document and an embedded data URI need nothing from outside, so
    // neither may be reported.
    EXPECT_EQ(ExternalReference("<svg><rect fill=\"url(#g)\"/><use href=\"#a\"/><image href=\"data:image/png;base64,AA\"/></svg>"), "");
}

TEST(Convert, TheSameInputGivesTheSameBytes) {
    // The process id keeps test runs going on at the same time apart; the removal clears what an
    // earlier run with the same id left behind.
    const fs::path dir = fs::path(testing::TempDir()) / ("convert-same-" + std::to_string(getpid()));
    fs::remove_all(dir);
    Brimora::Utility::DeploymentSettings settings;
    settings.OutterPw = "H5tY8uJ2kM6nB3vC";
    settings.InnerPw = "Q7wE4rT1yU9iO2pA5sD8";
    const std::string photo = TestSupport::JpegOf(TestSupport::PhotoLike(200, 5));
    std::string bytes[2];
    for (int run = 0; run < 2; ++run) {
        const Conversion c = Convert(photo, ConvertRequest{200, 0, Detail::Medium, 9});
        // Each run has its own directory but the same picture name, since the name is part of what
        // a package holds. The differing path must not reach the bytes.
        const fs::path out = dir / std::to_string(run);
        ASSERT_TRUE(WritePackageAndThumbnail(out.string(), "same", c.picture, settings));
        bytes[run] = *Engine::ReadWholeFile((out / "same.pdf").string());
        EXPECT_TRUE(LintPackage((out / "same.pdf").string(), settings, PaintabilityCheck::Warn).empty());
        // A temporary file left behind by the writer would raise the count to 3.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2) << "only the package and thumbnail";
    }
    // Anything that changes from run to run, such as a time stamp or a fresh random salt, would
    // show up here.
    EXPECT_EQ(bytes[0], bytes[1]);
    fs::remove_all(dir);
}
