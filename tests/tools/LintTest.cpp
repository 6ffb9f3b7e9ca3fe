/*
 * Breaks a small correct picture in one way at a time and checks which rule the linter reports,
 * and for which zone. Fixture holds the images and the mark data in memory, and its Files method
 * encodes them at the moment of the call, so a test has to make its changes first. Most tests hand
 * the result straight to LintFiles; one writes a real package and opens it through LintPackage,
 * which needs the deployment settings. The last two tests ask for the paintability warnings, which
 * are left out otherwise.
 */
#include "tools/studio/Lint.h"

#include "app/data/RecordJson.h"
#include "app/picture/DrawMarkData.h"
#include "engine/gfx/ImageCodec.h"
#include "tools/studio/Package.h"
#include "tools/studio/ZoneMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Studio;
using Brimora::GamePlay::DrawMarkData;
using Brimora::Utility::DeploymentSettings;

namespace {

std::string Png(const Raster<Rgb>& image) {
    std::vector<uint8_t> rgba;
    for (const Rgb& c : image.pixels)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    return Engine::EncodePng(rgba.data(), image.width, image.height, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown);
}

// A 12 × 8 picture: zone 1 on the left, zone 2 on the right, an outline around and between.
struct Fixture {
    Raster<Rgb> zoneMap{12, 8};
    Raster<Rgb> lineArt{12, 8, Rgb{255, 255, 255}};
    Raster<Rgb> colour{12, 8, Rgb{200, 100, 50}};
    DrawMarkData mark;
    // These leave a member of the package unset, standing for a file that is not there, while
    // markOverride replaces the serialised mark data with raw text when it holds something.
    bool dropColour = false, dropMark = false;
    std::string markOverride;

    Fixture() {
        // Zone 1 fills columns 1 to 4 and zone 2 columns 6 to 10, both in rows 1 to 6; column 5
        // and the border are left as outline.
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 11; ++x)
                if (x != 5)
                    zoneMap.At(x, y) = ZoneColour(x < 5 ? 1 : 2);
        // The last number is the uid and the one before it the sketchId. A palette lists its zones
        // in turn, so both directions have to agree for the picture to pass.
        mark.zones = {{2, 3, 4, 1, 1}, {8, 3, 4, 2, 2}};
        mark.sketches = {{255, 0, 0, 1, {1}}, {0, 0, 255, 2, {2}}};
    }
    // Both corners are included, so Paint(1, 3, 4, 3, 0) covers four pixels of row 3, and uid 0
    // turns them into outline.
    void Paint(int x0, int y0, int x1, int y1, int uid) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                zoneMap.At(x, y) = ZoneColour(uid);
    }
    OpenedPackage Files() const {
        OpenedPackage files;
        files.zoneMap = Png(zoneMap);
        files.lineArt = Png(lineArt);
        if (!dropColour)
            files.colour = Png(colour);
        if (!dropMark)
            files.mark = markOverride.empty() ? *Brimora::Utility::Serialize(mark) : markOverride;
        return files;
    }
};

struct BrokenCase {
    const char* what;
    std::function<void(Fixture&)> breakIt;
    const char* rule;
    std::optional<int> zone;
};

// Further violations are ignored, because one fault can break several rules: cutting zone 1 along
// row 3 also takes the pixel under its centre (2, 3).
bool Reports(const std::vector<Violation>& found, const BrokenCase& c) {
    for (const Violation& v : found)
        if (v.rule == c.rule && (!c.zone || v.zone == c.zone))
            return true;
    return false;
}

std::string All(const std::vector<Violation>& found) {
    std::string text;
    for (const auto& v : found)
        text += "\n  " + Describe(v);
    return text;
}

} // namespace

TEST(Lint, FindsEveryBrokenRule) {
    // The untouched fixture has to pass first, or a fault of its own could be mistaken for the one
    // a case introduces.
    ASSERT_TRUE(LintFiles(Fixture().Files()).empty()) << All(LintFiles(Fixture().Files()));
    const BrokenCase cases[] = {
        {"no colour picture", [](Fixture& f) { f.dropColour = true; }, "missing-file", std::nullopt},
        {"no mark data", [](Fixture& f) { f.dropMark = true; }, "missing-file", std::nullopt},
        {"mark data that is not JSON", [](Fixture& f) { f.markOverride = "{\"zones\":["; }, "bad-mark", std::nullopt},
        {"a zone id without zone object", [](Fixture& f) { f.Paint(1, 6, 4, 6, 3); }, "unknown-zone", 3},
        {"a zone cut in two", [](Fixture& f) { f.Paint(1, 3, 4, 3, 0); }, "split-zone", 1},
        {"a one-pixel zone",
         [](Fixture& f) {
             // The new pixel gets a matching zone object and a palette entry, so its size is the
             // fault rather than a missing record.
             f.Paint(0, 0, 0, 0, 3);
             f.mark.zones.push_back({0, 0, 1, 1, 3});
             f.mark.sketches[0].zones.push_back(3);
         },
         "tiny-zone", 3},
        {"a zone of two colours", [](Fixture& f) { f.zoneMap.At(4, 6).r ^= 1; }, "zone-colour", 1},
        {"a centre outside the image", [](Fixture& f) { f.mark.zones[1].centerX = 12; }, "centre-outside", 2},
        {"a centre above the image", [](Fixture& f) { f.mark.zones[0].centerY = -1; }, "centre-outside", 1},
        {"a centre on another zone", [](Fixture& f) { f.mark.zones[0].centerX = 8; }, "centre-off-zone", 1},
        {"a centre on the outline", [](Fixture& f) { f.mark.zones[0].centerX = 5; }, "centre-off-zone", 1},
        {"a zone object without pixels",
         [](Fixture& f) {
             f.mark.zones.push_back({3, 3, 1, 1, 4});
             f.mark.sketches[0].zones.push_back(4);
         },
         "empty-zone", 4},
        {"two zone objects with one uid", [](Fixture& f) { f.mark.zones.push_back(f.mark.zones[0]); }, "duplicate-uid", 1},
        {"a zone in no palette", [](Fixture& f) { f.mark.sketches[0].zones.clear(); }, "palette-listing", 1},
        {"a zone in two palettes", [](Fixture& f) { f.mark.sketches[1].zones.push_back(1); }, "palette-listing", 1},
        {"a palette that is not the zone's", [](Fixture& f) { f.mark.zones[0].sketchId = 2; }, "palette-listing", 1},
        {"a sketchId without palette", [](Fixture& f) { f.mark.zones[0].sketchId = 9; }, "no-palette", 1},
        {"a palette listing a zone that does not exist", [](Fixture& f) { f.mark.sketches[1].zones.push_back(7); },
         "palette-zone", 7},
        {"two palettes with one id", [](Fixture& f) { f.mark.sketches[1].id = 1; }, "duplicate-palette", std::nullopt},
        {"a line art of another size",
         [](Fixture& f) {
             f.lineArt = Raster<Rgb>(12, 9, Rgb{255, 255, 255});
         },
         "image-size", std::nullopt},
        {"a colour picture of another size", [](Fixture& f) { f.colour = Raster<Rgb>(11, 8); }, "image-size", std::nullopt},
        {"a zone map wider than the app opens", [](Fixture& f) { f.zoneMap = Raster<Rgb>(Engine::MaxImageSide + 1, 1); },
         "too-large", std::nullopt},
    };
    for (const BrokenCase& c : cases) {
        Fixture f;
        c.breakIt(f);
        const auto found = LintFiles(f.Files());
        EXPECT_TRUE(Reports(found, c)) << c.what << " is not reported as " << c.rule << "; found:" << All(found);
    }
}

TEST(Lint, PointsAtThePixelThatShowsTheFault) {
    Fixture f;
    // Clearing row 2 leaves row 1 as one part and rows 3 to 6 as the other. In row order the lower
    // part is met second, so it is reported as cut off although it is larger; the centre (2, 3)
    // still lies on the zone, which keeps this to one violation.
    f.Paint(1, 2, 4, 2, 0);
    const auto found = LintFiles(f.Files());
    ASSERT_EQ(found.size(), 1u) << All(found);
    EXPECT_EQ(found[0].at, (Violation::Pixel{1, 3})) << "the first pixel of the part cut off";
    EXPECT_EQ(Describe(found[0]).substr(0, 29), "split-zone: zone 1 at (1, 3):");
}

TEST(Lint, OpensPackagesOnlyWithTheDeploymentPasswords) {
    const fs::path dir = fs::path(testing::TempDir()) / ("lint-packages-" + std::to_string(getpid()));
    fs::remove_all(dir);
    DeploymentSettings settings;
    settings.OutterPw = "H5tY8uJ2kM6nB3vC";
    settings.InnerPw = "Q7mK2vR9xT4bN8cL3pW6";
    const OpenedPackage files = Fixture().Files();
    auto written = WritePackage(dir.string(), "pic1", {*files.colour, *files.zoneMap, *files.lineArt, *files.mark}, settings);
    ASSERT_TRUE(written) << written.ErrorMessage();
    EXPECT_TRUE(LintPackage(*written, settings).empty()) << All(LintPackage(*written, settings));

    DeploymentSettings wrongOuter = settings, wrongInner = settings;
    wrongOuter.OutterPw = "X5tY8uJ2kM6nB3vC";
    wrongInner.InnerPw = "X7mK2vR9xT4bN8cL3pW6";
    // With a single password wrong the package cannot be opened, so one finding stands for the
    // whole file instead of a list of missing parts.
    for (const auto& [what, other] : {std::pair{"outer", wrongOuter}, std::pair{"inner", wrongInner}}) {
        const auto found = LintPackage(*written, other);
        ASSERT_EQ(found.size(), 1u) << what << All(found);
        EXPECT_EQ(found[0].rule, "package") << what;
    }
    // The picture id comes from the file name; a renamed package holds the wrong entry.
    fs::copy_file(*written, dir / "pic2.pdf");
    // The call to at(0) throws when the list is empty, so a package accepted by mistake fails the
    // test instead of causing a read past the end.
    EXPECT_EQ(LintPackage((dir / "pic2.pdf").string(), settings).at(0).rule, "package");
    EXPECT_EQ(LintPackage((dir / "none.pdf").string(), settings).at(0).rule, "package");
    fs::remove_all(dir);
}

TEST(Lint, WarnsAboutZonesTooSmallToTapAndNumbersOutsideTheirZone) {
    // 60 × 40: zone 1 a 28 × 38 block, zone 2 a 28 × 4 strip, zone 3 a 28 × 33 block under it.
    Fixture f;
    f.zoneMap = Raster<Rgb>(60, 40);
    f.lineArt = Raster<Rgb>(60, 40, Rgb{255, 255, 255});
    f.colour = Raster<Rgb>(60, 40, Rgb{200, 100, 50});
    f.Paint(1, 1, 28, 38, 1);
    f.Paint(31, 1, 58, 4, 2);
    f.Paint(31, 6, 58, 38, 3);
    f.mark.zones = {{14, 19, 26, 1, 1}, {44, 2, 4, 2, 2}, {44, 22, 26, 1, 3}};
    f.mark.sketches = {{255, 0, 0, 1, {1, 3}}, {0, 0, 255, 2, {2}}};
    EXPECT_TRUE(LintFiles(f.Files()).empty()) << "warnings only when asked for";
    auto found = LintFiles(f.Files(), PaintabilityCheck::Warn);
    ASSERT_EQ(found.size(), 1u) << All(found);
    EXPECT_TRUE(found[0].warning);
    EXPECT_EQ(found[0].rule, "small-target");
    EXPECT_EQ(found[0].zone, 2);

    // A label point near the edge with a diameter the zone cannot hold.
    f.mark.zones[0] = {3, 19, 26, 1, 1};
    // A diameter of 26 around x = 3 reaches from -10 to 16, but zone 1 starts at column 1. The
    // point itself is still on the zone, and the strip is still too thin, hence two warnings.
    found = LintFiles(f.Files(), PaintabilityCheck::Warn);
    ASSERT_EQ(found.size(), 2u) << All(found);
    EXPECT_EQ(found[0].rule, "label-outside");
    EXPECT_EQ(found[0].zone, 1);
}

TEST(Lint, WarnsAboutNearTwinColoursAndWhitePaperOfferedAsAZone) {
    // 60 × 40: zone 1 a white block reaching the image edge, zones 2 and 3 beside it.
    struct Case {
        const char* what;
        std::vector<int> rgb; // colours of palettes 1, 2, 3
        std::vector<std::string> rules;
    };
    const Case cases[] = {
        {"distinct colours on a red ground", {200, 40, 40, 40, 90, 200, 60, 170, 70}, {}},
        {"two blues a player cannot tell apart", {200, 40, 40, 40, 90, 200, 46, 96, 204}, {"near-twin-colours"}},
        {"a white ground", {255, 255, 255, 40, 90, 200, 60, 170, 70}, {"white-background"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.zoneMap = Raster<Rgb>(60, 40);
        f.lineArt = Raster<Rgb>(60, 40, Rgb{255, 255, 255});
        f.colour = Raster<Rgb>(60, 40, Rgb{200, 100, 50});
        // Zone 1 touches the image edge in each case, so the red ground shows that reaching the
        // edge is no fault without the white.
        f.Paint(0, 0, 28, 39, 1);
        f.Paint(31, 1, 58, 18, 2);
        f.Paint(31, 21, 58, 38, 3);
        f.mark.zones = {{14, 19, 26, 1, 1}, {44, 9, 16, 2, 2}, {44, 29, 16, 3, 3}};
        f.mark.sketches.clear();
        // Palette p takes three entries starting at 3 * p, so p = 1 reads 40, 90 and 200, and its
        // id and its one zone are both p + 1.
        for (int p = 0; p < 3; ++p)
            f.mark.sketches.push_back({c.rgb[size_t(3 * p)], c.rgb[size_t(3 * p + 1)], c.rgb[size_t(3 * p + 2)], p + 1, {p + 1}});
        std::vector<std::string> rules;
        for (const Violation& v : LintFiles(f.Files(), PaintabilityCheck::Warn)) {
            EXPECT_TRUE(v.warning) << c.what << ": " << Describe(v);
            rules.push_back(v.rule);
        }
        // Comparing the full lists in order also catches a warning that a case does not expect.
        EXPECT_EQ(rules, c.rules) << c.what;
    }
}
