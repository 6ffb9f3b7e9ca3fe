/*
 * Builds a small catalogue in a temporary directory from a handful of drawings and generated
 * mandalas, then reads the output back to check its records, packages, credits, art and daily
 * list. The suite's build runs once, and its result and root folder are shared by the fixture's
 * tests, which mostly stop early if that build failed. Tests that need a different build give it
 * its own output and cache folders but read the same sources, so a source that is edited has to be
 * put back. The remaining tests need no build: they hand manifests, drawings, rasters and dates
 * straight to the parsing, curation and art functions.
 */
#include "tools/studio/Catalogue.h"

#include "app/data/RecordJson.h"
#include "engine/assets/Zip.h"
#include "engine/core/Crypto.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/net/Gzip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/CatalogueArt.h"
#include "tools/studio/CatalogueCategories.h"
#include "tools/studio/Curate.h"
#include "tools/studio/Lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Studio;
using namespace Brimora::Module;

namespace {

// The opening tag is kept apart because the drawings below hold only the body. DrawingOf joins the
// two and adds the closing tag, and the captioned flower in the curation test uses the same
// opening.
constexpr const char* Head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">";

// Small drawings in the manner of clip art: flat fills under dark outlines, and two in gradients.
const char* const Drawings[] = {
    // A house on a hill under the sun.
    R"svg(<rect width="512" height="512" fill="#bfe3f5"/><rect y="380" width="512" height="132" fill="#7cc36b"/>
<circle cx="420" cy="90" r="50" fill="#ffd24a"/><rect x="130" y="230" width="250" height="170" fill="#e86f51" stroke="#222" stroke-width="6"/>
<polygon points="110,240 255,120 400,240" fill="#8c4a2f" stroke="#222" stroke-width="6"/>
<rect x="230" y="300" width="55" height="100" fill="#6b3b23" stroke="#222" stroke-width="5"/>
<rect x="155" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>
<rect x="310" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>)svg",
    // A fish among bubbles.
    R"svg(<rect width="512" height="512" fill="#1f6fa8"/><ellipse cx="240" cy="256" rx="160" ry="95" fill="#f59a23" stroke="#111" stroke-width="6"/>
<polygon points="390,256 490,170 490,340" fill="#f5c623" stroke="#111" stroke-width="6"/>
<circle cx="150" cy="230" r="22" fill="#fff" stroke="#111" stroke-width="5"/><circle cx="145" cy="230" r="9" fill="#111"/>
<path d="M230 170 Q260 256 230 342" fill="none" stroke="#111" stroke-width="6"/><circle cx="80" cy="120" r="14" fill="#a8dcf0"/>
<circle cx="110" cy="70" r="9" fill="#a8dcf0"/><circle cx="420" cy="430" r="40" fill="#2d9c5a"/>)svg",
    // A robot.
    R"svg(<rect width="512" height="512" fill="#e8e4f2"/><rect x="156" y="90" width="200" height="160" rx="24" fill="#9aa7b8" stroke="#202a36" stroke-width="8"/>
<circle cx="210" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/><circle cx="302" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/>
<rect x="206" y="205" width="100" height="22" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>
<rect x="136" y="260" width="240" height="190" rx="20" fill="#6d7f96" stroke="#202a36" stroke-width="8"/>
<rect x="196" y="300" width="120" height="70" fill="#f3d36b" stroke="#202a36" stroke-width="6"/>
<line x1="256" y1="90" x2="256" y2="40" stroke="#202a36" stroke-width="8"/><circle cx="256" cy="36" r="14" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>)svg",
    // A flower of eight petals.
    R"svg(<rect width="512" height="512" fill="#fdf3e1"/><rect x="246" y="320" width="20" height="192" fill="#3d9142"/>
<g stroke="#333" stroke-width="5"><ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(45 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(90 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(135 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(180 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(225 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(270 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(315 256 256)"/>
<circle cx="256" cy="256" r="60" fill="#f6c445"/></g>)svg",
    // A sunset over hills, in gradients.
    R"svg(<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2b1a5a"/><stop offset="0.6" stop-color="#f0785a"/>
<stop offset="1" stop-color="#ffd18a"/></linearGradient><radialGradient id="sun"><stop offset="0" stop-color="#fff3b0"/><stop offset="1" stop-color="#ffb347"/></radialGradient></defs>
<rect width="512" height="512" fill="url(#s)"/><circle cx="256" cy="330" r="90" fill="url(#sun)"/>
<path d="M0 400 Q128 340 256 400 T512 390 V512 H0Z" fill="#3a2a4a"/><path d="M0 450 Q150 410 300 455 T512 440 V512 H0Z" fill="#1d1430"/>)svg",
    // A ringed planet among stars, in gradients.
    R"svg(<defs><radialGradient id="p" cx="0.35" cy="0.35" r="0.7"><stop offset="0" stop-color="#9fe0ff"/><stop offset="1" stop-color="#164a8a"/></radialGradient>
<linearGradient id="r" x1="0" x2="1"><stop offset="0" stop-color="#f2c27a"/><stop offset="1" stop-color="#b5673a"/></linearGradient></defs>
<rect width="512" height="512" fill="#0c0f24"/><circle cx="256" cy="256" r="150" fill="url(#p)"/>
<ellipse cx="256" cy="256" rx="230" ry="50" fill="none" stroke="url(#r)" stroke-width="26" transform="rotate(-18 256 256)"/>
<circle cx="80" cy="90" r="5" fill="#fff"/><circle cx="430" cy="70" r="7" fill="#fff"/><circle cx="420" cy="440" r="6" fill="#fff"/>)svg",
};


// A drawing is matched to its row by position, not by path: row 0 stores Drawings[0], the house,
// at animals/fish/fish.svg. The build tests compare ids, paths and checksums, so the subject
// doesn't matter, but Drawn must not grow longer than Drawings.
struct Fixture {
    const char* id;
    const char* category;
    const char* path;
};
// Two drawings in each of three categories; oc01 and fl01 ship with the app.
constexpr Fixture Drawn[] = {
    {"oc01", "ocean", "animals/fish/fish.svg"},         {"oc02", "ocean", "geography/planet.svg"},
    {"fl01", "flowers", "plants/flowers/flower.svg"},   {"fl02", "flowers", "plants/sunset.svg"},
    {"bd01", "buildings", "buildings/homes/house.svg"}, {"bd02", "buildings", "buildings/robot.svg"},
};
// With the six rows of Drawn this makes nine pictures, and the mandalas get the ids ma01 to ma03.
// A change here also means changing the expected map in the first test.
constexpr int Mandalas = 3;
// The side passed to the picture options. Thumbnails don't follow it: they are checked to be 400
// pixels wide even at this size.
constexpr int Size = 64;

// The index is not checked, so i must be a valid position in Drawings.
std::string DrawingOf(size_t i) { return std::string(Head) + Drawings[i] + "</svg>"; }

using Tree = std::map<std::string, std::string>;
// The files that differ or are only in one tree; empty when the trees are the same.
std::vector<std::string> Differences(const Tree& a, const Tree& b) {
    // Two passes: the first finds names that b lacks or holds with other bytes, the second adds
    // names that only b has. A file that differs is therefore listed once, and a failing test
    // prints names instead of whole files.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.contains(name) || b.at(name) != bytes)
            names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.contains(name))
            names.push_back(name);
    return names;
}
// Keys are paths relative to root with forward slashes, so trees under different roots can be
// compared. Only regular files count, which means an empty folder goes unnoticed, and a file that
// can't be read is entered as empty.
Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const auto& f : fs::recursive_directory_iterator(root))
        if (f.is_regular_file())
            tree[f.path().lexically_relative(root).generic_string()] = Engine::ReadWholeFile(f.path().string()).value_or("");
    return tree;
}

// One directory per process: ctest runs the tests of this suite side by side. The catalogue
// is built once for the suite; tests that build again do it in folders of their own.
class CatalogueBuild : public testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. The sources, manifest and
    // licence have to be on disk before BuildCatalogue is called, and the stale package has to be
    // there too, or the clearing of old output would not be tested.
    static void SetUpTestSuite() {
        root = new fs::path(fs::path(testing::TempDir()) / ("studio-catalogue-" + std::to_string(getpid())));
        // Process ids come round again, so a folder of the same name may be left from a run that
        // stopped early. Its cache would make the first build reuse old pictures.
        fs::remove_all(*root);
        std::vector<ManifestEntry> manifest;
        for (size_t i = 0; i < std::size(Drawn); ++i) {
            const std::string svg = DrawingOf(i);
            Engine::WriteFileAtomic((*root / "source" / Drawn[i].path).string(), svg);
            // The checksum is taken from the very string just written, so manifest and source
            // agree. The title holds angle brackets on purpose: the credits test looks for them in
            // escaped form.
            manifest.push_back({Drawn[i].id, Drawn[i].category, Drawn[i].path, Engine::Crypto::Sha256Hex(svg), "Author " + std::to_string(i),
                                "Drawing <" + std::to_string(i) + ">"});
        }
        Engine::WriteFileAtomic((*root / "manifest.tsv").string(), FormatManifest(manifest));
        Engine::WriteFileAtomic((*root / "copyright").string(), "public domain\n");
        // Something left over from an earlier build must go.
        Engine::WriteFileAtomic((*root / "out/content/levels/zz99/zz99.pdf").string(), "old");
        // The result is kept even when the build fails, so that each test can report the error
        // message through its own assertion.
        built = new Engine::Result<int>(BuildCatalogue(Request("out", "cache")));
    }
    static void TearDownTestSuite() {
        // The folder goes first, since its path is read through root, which is freed on the next
        // line.
        fs::remove_all(*root);
        delete root;
        delete built;
    }
    // Returns a new copy on each call, so a test can change one field, as the rebuild test does
    // with studioVersion, without touching the others. The same settings serve for building the
    // packages and for linting them.
    static PictureOptions Options() {
        PictureOptions o;
        o.size = Size;
        o.studioVersion = "studio 1";
        o.settings.OutterPw = "H5tY8uJ2kM6nB3vC";
        o.settings.InnerPw = "Q7mK2vR9xT4bN8cL3pW6";
        return o;
    }
    // Only the output and cache folders vary, both taken relative to root. The manifest, sources
    // and licence are those of the suite, so two requests differ only in where they write and what
    // they can reuse.
    static CatalogueRequest Request(const std::string& out, const std::string& cache) {
        return {(*root / out).string(), (*root / cache).string(), (*root / "manifest.tsv").string(), (*root / "source").string(),
                (*root / "copyright").string(), Mandalas, 2, Options()};
    }
    // Works the entries out again from the manifest on disk instead of taking them from the build.
    // It returns a value, so it can't use ASSERT; a failure is recorded with EXPECT and an empty
    // list stands in, which avoids dereferencing a failed result.
    static std::vector<CatalogueEntry> Entries() {
        auto manifest = LoadManifest((*root / "manifest.tsv").string());
        EXPECT_TRUE(manifest) << manifest.ErrorMessage();
        auto entries = CatalogueEntries(manifest ? *manifest : std::vector<ManifestEntry>{}, Mandalas);
        EXPECT_TRUE(entries) << entries.ErrorMessage();
        return entries ? *entries : std::vector<CatalogueEntry>{};
    }
    // Paths are relative to the suite's output folder. A file that can't be read gives an empty
    // string and no failure here, so the caller's comparison has to notice it.
    static std::string Read(const std::string& relative) {
        return Engine::ReadWholeFile((*root / "out" / relative).string()).value_or("");
    }
    // Reads name.json out of the asset bundle, which is a zip archive, and parses it as T. A
    // missing entry and a bad record are each recorded as failures, after which a default T is
    // returned so that the calling test can carry on.
    template <class T>
    static T Shipped(const std::string& name) {
        auto text = Engine::Zip::ReadEntry((*root / "out/assets/kon.assetbundle").string(), name + ".json");
        EXPECT_TRUE(text) << name;
        auto record = Brimora::Utility::Deserialize<T>(text.value_or(""));
        EXPECT_TRUE(record) << name;
        return record.value_or(T{});
    }
    // The manifest with one entry changed; the build of it, into folders of the test's own.
    static Engine::Result<int> BuildWith(const std::string& name, const std::function<void(std::vector<ManifestEntry>&)>& change) {
        auto manifest = LoadManifest((*root / "manifest.tsv").string());
        change(*manifest);
        Engine::WriteFileAtomic((*root / (name + ".tsv")).string(), FormatManifest(*manifest));
        // Separate folders keep a build that is meant to fail away from the suite's output, and
        // the empty cache means no picture made earlier can hide the change.
        CatalogueRequest request = Request(name + "-out", name + "-cache");
        request.manifestPath = (*root / (name + ".tsv")).string();
        return BuildCatalogue(request);
    }

    // Both objects are owned by the fixture class: created in SetUpTestSuite, freed in
    // TearDownTestSuite and null before that. They may be used only while the suite is running.
    static fs::path* root;
    static Engine::Result<int>* built;
};

fs::path* CatalogueBuild::root = nullptr;
Engine::Result<int>* CatalogueBuild::built = nullptr;

} // namespace

// Follows the records as a reader of the bundle would: the category record gives the ids, each id
// names a level list, and the lists together must give back the fixtures and the mandalas.
TEST_F(CatalogueBuild, EveryManifestEntryIsListedOnceInItsCategory) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // Six drawings and three mandalas, so a good build returns 9.
    EXPECT_EQ(**built, int(std::size(Drawn)) + Mandalas);

    std::vector<std::string> categories;
    for (const auto& c : Shipped<CategoryConfig>("ka").data)
        categories.push_back(c.n);
    // The order differs from both the alphabet and the ids, so sorting by either would fail.
    // Categories without a picture here, such as animals or birds, must not appear.
    EXPECT_EQ(categories, (std::vector<std::string>{"ocean", "flowers", "buildings", "mandala"})) << "in the catalogue's order";

    std::map<std::string, std::string> categoryOf;
    for (const auto& id : categories) {
        const auto list = Shipped<LevelConfig>(id);
        EXPECT_EQ(list.cid, id);
        for (const auto& level : list.data) {
            // emplace reports false when the id is already in the map, so this catches a picture
            // listed twice in one category as well as one listed in two.
            EXPECT_TRUE(categoryOf.emplace(level.n, id).second) << level.n << " is listed twice";
            EXPECT_TRUE(fs::exists(*root / "out/content/levels" / level.n / (level.n + ".pdf"))) << level.n;
        }
    }
    std::map<std::string, std::string> expected{{"ma01", "mandala"}, {"ma02", "mandala"}, {"ma03", "mandala"}};
    for (const Fixture& f : Drawn)
        expected[f.id] = f.category;
    // Comparing whole maps finds a picture that is missing, one that is extra and one in the wrong
    // category with a single check.
    EXPECT_EQ(categoryOf, expected);

    const auto latest = Shipped<LevelConfig>("latest");
    EXPECT_EQ(latest.cid, "latest");
    ASSERT_FALSE(latest.data.empty());
    for (size_t i = 0; i < latest.data.size(); ++i) {
        EXPECT_TRUE(categoryOf.contains(latest.data[i].n)) << latest.data[i].n;
        // Several entries may hold 0 in u, so the strict order applies only to values above 0. For
        // example 3, 2, 0, 0 passes, while 2, 2 fails, and so does 0 followed by 1.
        if (i > 0 && latest.data[i].u > 0) {
            EXPECT_LT(latest.data[i].u, latest.data[i - 1].u) << "newest arrivals first, so each day's picture leads Home";
        }
    }

    const auto game = Shipped<GameConfig>("ga");
    // An assertion rather than an expectation, because the next lines index both elements.
    ASSERT_EQ(game.nc.size(), 2u);
    EXPECT_EQ(game.nc[0].t, "NOTIFY_TITLE_MORNING");
    EXPECT_EQ(game.nc[1].b, "NOTIFY_BODY_EVENING");
    // Promotions and banners name categories the catalogue has, each with art made from its pictures.
    EXPECT_EQ(Brimora::Utility::Serialize(Shipped<PromoteConfig>("pa")),
              R"({"data":[{"n":"mandala","t":1},{"n":"flowers","t":1},{"n":"ocean","t":1},{"n":"buildings","t":0}]})");
    // Comparing the serialised text fixes the order of the items and each of their fields at once.
    // A new field that gets serialised will show up here as well.
    EXPECT_EQ(Brimora::Utility::Serialize(Shipped<TopConfig>("ta")),
              R"({"data":[{"n":"top_ocean","t":2,"p":"ocean"},{"n":"top_flowers","t":2,"p":"flowers"},)"
              R"({"n":"top_buildings","t":2,"p":"buildings"},{"n":"top_mandala","t":2,"p":"mandala"}]})");
    // These are the eight names in the two records above. Read starts in the output folder, so the
    // path steps out of it and back in to reach out/art. Names beginning with top_ must be 1080
    // pixels wide, the others 320.
    for (const char* art : {"mandala", "flowers", "ocean", "buildings", "top_ocean", "top_mandala", "top_flowers", "top_buildings"}) {
        auto image = Engine::DecodeImage(Read(std::string("../out/art/") + art + ".png"));
        ASSERT_TRUE(image) << art;
        EXPECT_EQ(image->width, std::string(art).starts_with("top_") ? 1080 : 320) << art;
    }
}

// Splits the entries into those with release day 0 and those with a day of their own, then checks
// that the second group fills its days one by one.
TEST_F(CatalogueBuild, PicturesArriveOneADayAcrossTheCategories) {
    const auto entries = Entries();
    std::set<int> days;
    int early = 0;
    for (const auto& e : entries) {
        if (e.releaseDay == 0)
            ++early;
        else
            EXPECT_TRUE(days.insert(e.releaseDay).second) << "one new picture a day: " << e.releaseDay;
    }
    // Two for each of the four categories makes 8. With nine pictures in all and at least one
    // needed below, exactly one picture is left to arrive later.
    EXPECT_GE(early, 2 * 4) << "every category starts with at least two";
    ASSERT_FALSE(days.empty());
    // The days are distinct, so for days counted from 1 the last equals their number only when
    // there is no gap. Days 1, 2, 3 pass; 1, 2, 4 fail, because the last is 4 and there are only
    // three.
    EXPECT_EQ(*days.rbegin(), int(days.size())) << "no day without a new picture until they run out";
}

// Each text exists three times: in the app's bundle, in the plain tree and gzipped in the config
// tree. The bundle is the reference, so app and server can't drift apart unnoticed.
TEST_F(CatalogueBuild, ServerTreesServeTheSameTextsGzippedAndPlain) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // Pairs of a server path and the name of its record in the bundle. The two differ for the
    // fixed records, while a category's list uses the category id in both places.
    std::vector<std::pair<std::string, std::string>> files{{"gc/gc.dat", "ga"}, {"cc/cc.dat", "ka"}, {"lc/latest.dat", "latest"}};
    for (const auto& c : Shipped<CategoryConfig>("ka").data)
        files.push_back({"lc/" + c.n + ".dat", c.n});
    for (const auto& [path, asset] : files) {
        const std::string plain = Read("content/config-plain/" + path);
        const std::string packed = Read("content/config/" + path);
        EXPECT_EQ(plain, Engine::Zip::ReadEntry((*root / "out/assets/kon.assetbundle").string(), asset + ".json").value_or("")) << path;
        // Without this, a plain text written by mistake into the gzipped tree would be harder to
        // tell from a damaged one.
        ASSERT_TRUE(Engine::Gzip::LooksCompressed(packed)) << path;
        EXPECT_EQ(Engine::Gzip::Decompress(packed).value_or(""), plain) << path;
        if (path != "gc/gc.dat") {
            // Cuts the four characters of .dat and adds the other ending, so cc/cc.dat is checked
            // by cc/cc.ck. The loop asks for no such file beside gc/gc.dat.
            const std::string check = path.substr(0, path.size() - 4) + ".ck";
            // The MD5 is that of the plain text even beside the gzipped file, so both trees carry
            // the same value and it has to be compared after unpacking.
            EXPECT_EQ(Read("content/config/" + check), Engine::Crypto::Md5Hex(plain)) << check;
            EXPECT_EQ(Read("content/config-plain/" + check), Engine::Crypto::Md5Hex(plain)) << check;
        }
    }
}

TEST_F(CatalogueBuild, EveryPackageIsSoundAndHasAThumbnail) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // SetUpTestSuite put a package there before the build ran, so its absence shows that the
    // output folder was cleared.
    EXPECT_FALSE(fs::exists(*root / "out/content/levels/zz99")) << "stale output is cleared";
    int packages = 0;
    for (const auto& dir : fs::directory_iterator(*root / "out/content/levels")) {
        const std::string id = dir.path().filename().string();
        ++packages;
        // Each violation becomes a failure of its own, with the id in front. All the faults of all
        // the packages are then seen in one run, and a good package adds nothing.
        for (const Violation& v : LintPackage((dir.path() / (id + ".pdf")).string(), Options().settings))
            ADD_FAILURE() << id << ": " << Describe(v);
        auto thumbnail = Engine::DecodeImage(Read("content/levels/" + id + "/" + id + ".jpg"));
        ASSERT_TRUE(thumbnail) << id;
        // The packages here are built at 64 pixels, so the thumbnail must be scaled to its own
        // fixed size and not copied from the picture.
        EXPECT_EQ(thumbnail->width, 400);
        EXPECT_EQ(thumbnail->height, 400);
    }
    // Counting the folders finds a package that is missing or extra, which the loop alone would
    // pass over.
    EXPECT_EQ(packages, int(std::size(Drawn)) + Mandalas);

    std::set<std::string> shipped;
    for (const auto& file : fs::directory_iterator(*root / "out/assets/Level")) {
        const std::string id = file.path().stem().string();
        // The stem is the name without its ending: oc01.pdf gives oc01.
        shipped.insert(id);
        EXPECT_EQ(Read("assets/Level/" + id + ".pdf"), Read("content/levels/" + id + "/" + id + ".pdf")) << id;
    }
    // Only three of the nine pictures go inside the app, and no building is among them. Each was
    // compared above, byte for byte, with the package served for the same id.
    EXPECT_EQ(shipped, (std::set<std::string>{"fl01", "ma01", "oc01"}));
}

TEST_F(CatalogueBuild, CreditsNameEveryDrawingBesideTheLicence) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    const std::string page = Read("assets/legal/credits.html");
    for (size_t i = 0; i < std::size(Drawn); ++i) {
        EXPECT_NE(page.find(Drawn[i].path), std::string::npos) << Drawn[i].id;
        EXPECT_NE(page.find("Author " + std::to_string(i)), std::string::npos) << Drawn[i].id;
        // The manifest title is Drawing <0> and so on. Written raw into the page, the brackets
        // would be read as a tag, so the search is for the entities.
        EXPECT_NE(page.find("Drawing &lt;" + std::to_string(i) + "&gt;"), std::string::npos) << "titles are escaped";
    }
    // The link has no folder in it, so it works only while the licence lies beside the page, as
    // the next check requires.
    EXPECT_NE(page.find("href=\"openclipart-svg.copyright\""), std::string::npos);
    EXPECT_EQ(Read("assets/legal/openclipart-svg.copyright"), "public domain\n");
}

// Checks the daily list as a sequence: a fixed first day, enough length, known pictures only, no
// picture on two days running and none left out.
TEST_F(CatalogueBuild, TheDailyListDrawsFromTheWholeCatalogueAndLastsForYears) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    const DailyConfig daily = Shipped<DailyConfig>("da");
    // The start must not come from the clock, or builds made on different days would give
    // different bytes and the comparison of whole trees would fail.
    EXPECT_EQ(daily.sd, "01/01/2024") << "whatever the day of the build";
    ASSERT_TRUE(ParseDayMonthYear(daily.sd));
    ASSERT_GE(daily.data.size(), 3650u) << "ten years of days";
    std::set<std::string> pictures, shown;
    for (const auto& e : Entries())
        pictures.insert(e.drawing.id);
    for (size_t day = 0; day < daily.data.size(); ++day) {
        // Assertions are used inside this loop because the list has thousands of days, and one
        // fault could otherwise print as many failures.
        ASSERT_TRUE(pictures.contains(daily.data[day].n)) << day << " is a picture of the catalogue";
        shown.insert(daily.data[day].n);
        if (day > 0) {
            ASSERT_NE(daily.data[day].n, daily.data[day - 1].n) << "the picture changes every day: " << day;
        }
    }
    // Each day's picture was found in the catalogue above. Equality adds the other direction: each
    // of the nine pictures is shown at least once.
    EXPECT_EQ(shown, pictures);
}

// Calls ConvertShard directly on the cache the suite's build filled and counts what is made and
// what is kept. The steps depend on each other, since each leaves the cache and sources as the
// next expects them.
TEST_F(CatalogueBuild, ARebuildMakesOnlyWhatChanged) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    const auto entries = Entries();
    // The third field is the share to convert. Left at its default it covers all the entries, as
    // the kept count below confirms; the sharding test passes an index and a count there instead.
    const ShardRequest cache{(*root / "cache").string(), (*root / "source").string(), {}, 2};
    auto again = ConvertShard(entries, Options(), cache);
    ASSERT_TRUE(again) << again.ErrorMessage();
    EXPECT_EQ(again->converted, 0);
    EXPECT_EQ(again->kept, int(entries.size()));

    // One drawing edited (and listed with its new checksum): that picture alone is made again.
    const std::string edited = DrawingOf(2) + "\n";
    // A newline after the closing tag changes the checksum but not the drawing. The picture must
    // be made again because its source bytes changed, even if the result looks the same.
    Engine::WriteFileAtomic((*root / "source" / Drawn[2].path).string(), edited);
    auto changed = entries;
    for (auto& e : changed)
        if (e.drawing.id == Drawn[2].id)
            e.drawing.sha256 = Engine::Crypto::Sha256Hex(edited);
    // The cache holds a folder for each id with a key inside. The key of a picture that wasn't
    // edited is read before and after, to show that it was left alone.
    const std::string before = Engine::ReadWholeFile((*root / "cache/oc01/key").string()).value_or("");
    auto one = ConvertShard(changed, Options(), cache);
    ASSERT_TRUE(one) << one.ErrorMessage();
    EXPECT_EQ(one->converted, 1);
    EXPECT_EQ(Engine::ReadWholeFile((*root / "cache/oc01/key").string()).value_or(""), before) << "the others untouched";
    // The original bytes must be back before anything else is converted, because the entries used
    // next still carry the original checksum and a source that doesn't match its checksum is an
    // error.
    Engine::WriteFileAtomic((*root / "source" / Drawn[2].path).string(), DrawingOf(2));

    // Another studio or another size makes everything again.
    PictureOptions other = Options();
    // Nothing but the studio's version changes here, and still all nine pictures must be
    // converted, so the version has to be part of what decides whether a cached picture is reused.
    other.studioVersion = "studio 2";
    auto all = ConvertShard(entries, other, cache);
    ASSERT_TRUE(all) << all.ErrorMessage();
    EXPECT_EQ(all->converted, int(entries.size()));
    // Fills the cache again with pictures made under the suite's own options, undoing the change
    // of version above.
    ConvertShard(entries, Options(), cache).Value();
}

// Compares three ways of making the catalogue, file by file: the suite's build, a second full
// build, and three shards merged. Anything that depends on time, order or the number of workers
// would show up as a difference.
TEST_F(CatalogueBuild, TwoBuildsAndAShardedBuildGiveTheSameBytes) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // A cache of its own makes the second build convert all the pictures afresh. With the suite's
    // cache it would only copy the first build's results and prove little.
    auto second = BuildCatalogue(Request("again", "again-cache"));
    ASSERT_TRUE(second) << second.ErrorMessage();
    const Tree one = ReadTree(*root / "out");
    EXPECT_EQ(Differences(ReadTree(*root / "again"), one), std::vector<std::string>{});

    const auto entries = Entries();
    std::vector<std::string> shards;
    for (int i = 0; i < 3; ++i) {
        shards.push_back((*root / ("shard" + std::to_string(i))).string());
        // The share {i, 3} is shard i of three, counted from 0. Each shard writes to its own
        // folder, and together those folders must cover all the entries.
        auto made = ConvertShard(entries, Options(), {shards.back(), (*root / "source").string(), {i, 3}, 1});
        ASSERT_TRUE(made) << made.ErrorMessage();
        EXPECT_LT(made->converted, int(entries.size())) << "a share, not everything";
    }
    auto merged = MergeCatalogue(entries, Options(), {shards, (*root / "merged").string(), (*root / "copyright").string(), 2});
    ASSERT_TRUE(merged) << merged.ErrorMessage();
    EXPECT_EQ(Differences(ReadTree(*root / "merged"), one), std::vector<std::string>{});

    // A shard missing, or one given twice: the merge names an entry and writes nothing.
    auto missing = MergeCatalogue(entries, Options(), {{shards[0], shards[1]}, (*root / "merged-bad").string(), {}, 2});
    ASSERT_FALSE(missing);
    // All three shards are present, so nothing is missing and the shard given twice is the only
    // reason left for the merge to fail.
    auto twice = MergeCatalogue(entries, Options(), {{shards[0], shards[1], shards[2], shards[0]}, (*root / "merged-bad").string(), {}, 2});
    ASSERT_FALSE(twice);
    EXPECT_NE(twice.ErrorMessage().find("more than one"), std::string::npos) << twice.ErrorMessage();
    // Both failed merges were aimed at this folder, so one check after the second covers the two
    // of them.
    EXPECT_FALSE(fs::exists(*root / "merged-bad"));
}

// Breaks one manifest entry at a time and checks that the build fails with a message naming that
// entry, so that a bad drawing can be found in a long list.
TEST_F(CatalogueBuild, AnEntryThatCannotBeMadeFailsTheBuildByName) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // Cut off inside its opening tag, so it can't be parsed. The case that uses it also sets the
    // matching checksum, which lets it pass that check and fail on the drawing itself.
    Engine::WriteFileAtomic((*root / "source/bad/blank.svg").string(), "<svg xmlns=\"http://www.w3.org/2000/svg\"");
    const std::string blank = Engine::ReadWholeFile((*root / "source/bad/blank.svg").string()).value_or("");
    struct Case {
        const char* name;
        std::function<void(std::vector<ManifestEntry>&)> change;
        const char* named;
    };
    // Indexes follow the order of Drawn: m[3] is fl02, m[4] is bd01, m[5] is bd02 and m[1] is
    // oc02. Reordering the fixtures means changing both the index and the expected text.
    const Case cases[] = {
        {"missing", [](auto& m) { m[3].path = "plants/gone.svg"; }, "fl02 (plants/gone.svg)"},
        {"checksum", [](auto& m) { m[4].sha256 = std::string(64, '0'); }, "bd01 (buildings/homes/house.svg)"},
        {"refused", [&](auto& m) { m[5].path = "bad/blank.svg", m[5].sha256 = Engine::Crypto::Sha256Hex(blank); }, "bd02 (bad/blank.svg): refused"},
        {"category", [](auto& m) { m[1].category = "nowhere"; }, "oc02"},
    };
    for (const Case& c : cases) {
        // The case's name also names its manifest, output and cache, so names must be unique in
        // the table.
        auto result = BuildWith(c.name, c.change);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.ErrorMessage().find(c.named), std::string::npos) << c.name << ": " << result.ErrorMessage();
    }
}

// Writes entries and parses them back, then feeds in faulty lines one at a time and checks that
// the message gives both the line number and the reason.
TEST(CatalogueManifest, ReadsWhatItWritesAndRefusesBadLinesByNumber) {
    const std::string sha(64, 'a');
    // Tabs separate the columns, so the one in the title can't survive as it is and comes back as
    // a space. The second entry shows that author and title may be empty.
    const std::vector<ManifestEntry> entries{{"an01", "animals", "animals/cat.svg", sha, "A. Author", "Cat\twith tab"},
                                             {"an02", "animals", "animals/sub/dog.svg", sha, "", ""}};
    auto read = ParseManifest(FormatManifest(entries));
    ASSERT_TRUE(read) << read.ErrorMessage();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].title, "Cat with tab");
    EXPECT_EQ((*read)[1].path, "animals/sub/dog.svg");

    // Six columns, the last two empty. It comes before each faulty line to show that a good line
    // doesn't cover for a bad one, and it serves as the repeated line at the end of the table.
    const std::string good = "an01\tanimals\tanimals/cat.svg\t" + sha + "\t\t\n";
    // Ids become folder and file names in the output, and paths are joined to the source folder,
    // so neither may lead elsewhere. That rules out a leading slash, a step upwards and, for
    // paths, an empty part as in a//b.svg.
    const std::pair<std::string, std::string> bad[] = {
        {"an01\tanimals\tanimals/cat.svg\n", "six"},
        {"../x\tanimals\ta.svg\t" + sha + "\t\t\n", "id"},
        {"an02\tan imals\ta.svg\t" + sha + "\t\t\n", "category"},
        {"an02\tanimals\t../etc/passwd\t" + sha + "\t\t\n", "inside the source folder"},
        {"an02\tanimals\t/etc/passwd\t" + sha + "\t\t\n", "inside the source folder"},
        {"an02\tanimals\ta//b.svg\t" + sha + "\t\t\n", "inside the source folder"},
        {"an02\tanimals\ta.svg\tABC\t\t\n", "SHA-256"},
        {good, "twice"},
    };
    for (const auto& [line, why] : bad) {
        auto parsed = ParseManifest("# comment\n" + good + line);
        ASSERT_FALSE(parsed) << line;
        EXPECT_NE(parsed.ErrorMessage().find("line 3"), std::string::npos) << parsed.ErrorMessage();
        EXPECT_NE(parsed.ErrorMessage().find(why), std::string::npos) << parsed.ErrorMessage();
    }
    // One long comment line, which would be harmless at a shorter length, so only the size limit
    // can refuse it. It is one byte over.
    EXPECT_FALSE(ParseManifest(std::string(MaxManifestBytes + 1, '#')));
}

// The file name can overrule the folder: a penguin in animals goes to birds, and a strawberry tart
// in desserts goes to fruit. Words are told apart, so dragonfly is a bug although it begins with
// dragon. A null category means the drawing is left out, as with cat.svg, which has no folder to
// go by.
TEST(CatalogueCuration, DrawingsGoToTheCategoryTheirFolderOrNameSays) {
    const std::pair<const char*, const char*> cases[] = {
        {"animals/mammals/cat.svg", "animals"},    {"animals/emperor_penguin_01.svg", "birds"},
        {"animals/mammals/orca_whale.svg", "ocean"}, {"animals/birds/crow.svg", "birds"},
        {"animals/bald_eagle.svg", "birds"},        {"animals/mammals/dogs/beagle_copper.svg", "animals"},
        {"animals/dragonfly.svg", "bugs"},          {"animals/dragon_head.svg", "fantasy"},
        {"plants/red_rose.svg", "flowers"},        {"plants/oak.svg", "plants"},
        {"food/desserts/cake.svg", "food"},        {"food/desserts/strawberry_tart.svg", "fruit"},
        {"recreation/christmas_tree.svg", "holidays"}, {"recreation/sports/ball.svg", "sports"},
        {"signs_and_symbols/stop.svg", nullptr},   {"logos/debian.svg", nullptr},
        {"buttons/ok.svg", nullptr},               {"recreation/chess.svg", nullptr},
        {"cat.svg", nullptr},
    };
    for (const auto& [path, category] : cases) {
        const CatalogueCategory* c = CategoryOfSource(path);
        // A null result is turned into the word none on both sides, so the two can be compared and
        // printed as strings.
        EXPECT_EQ(c ? std::string(c->id) : std::string("none"), category ? category : "none") << path;
    }
}

// Takes the checks that leave a drawing out one by one: the limits on its measurements, text in
// the SVG, words in its name and ink lost from the line art. Reading the credits from the metadata
// is covered at the end.
TEST(CatalogueCuration, RulesLeaveOutWhatIsNotWorthColouring) {
    // Each refused row changes one number of the accepted row 120, 12, 0.9, so the rule named in
    // the message must be the one that was broken: 39 and 1501 for zones, 5 and 41 for colours,
    // 0.3 for ink.
    const std::pair<DrawingMeasure, const char*> cases[] = {
        {{120, 12, 0.9}, nullptr},  {{39, 12, 0.9}, "zones"},  {{1501, 12, 0.9}, "zones"},
        {{120, 5, 0.9}, "colours"}, {{120, 41, 0.9}, "colours"}, {{120, 12, 0.3}, "ink"},
    };
    for (const auto& [measure, why] : cases) {
        auto broken = RuleBreak(measure);
        EXPECT_EQ(broken.has_value(), why != nullptr) << measure.zones << " " << measure.colours;
        if (broken && why) {
            EXPECT_NE(broken->find(why), std::string::npos) << *broken;
        }
    }
    EXPECT_TRUE(SvgHasText(R"(<svg><g><text x="1">Hello</text></g></svg>)"));
    EXPECT_TRUE(SvgHasText(R"(<svg><flowRoot/></svg>)"));
    // The comment contains the letters of the word text but no text element, so a plain search for
    // those letters would wrongly refuse it.
    EXPECT_FALSE(SvgHasText(R"(<svg><path d="M0 0"/><!-- context --></svg>)"));
    EXPECT_TRUE(NameLooksLikeText("office/company_logo_01.svg"));
    EXPECT_TRUE(NameLooksLikeText("transportation/road_sign.svg"));
    EXPECT_TRUE(NameLooksLikeText("SVG Road Signs"));
    EXPECT_FALSE(NameLooksLikeText("animals/lion.svg"));
    // The name holds sign inside design. Together with the plural Signs above, it shows that names
    // are matched by words, not by any run of letters.
    EXPECT_FALSE(NameLooksLikeText("people/3_faces_lumen_design_stu_01.svg"));

    // A drawing of one thin line and one black square: the line is its ink, the square a zone
    // whose outline the line art draws. Counted as ink, the square's inside would lose most of it.
    Raster<Rgb> drawing(100, 100, Rgb{255, 255, 255});
    // Two versions of the line art, both white at first: kept gets the line and the square's
    // border, lost gets the border alone and so misses the ink.
    Raster<uint8_t> kept(100, 100, 255), lost(100, 100, 255);
    for (int y = 10; y < 90; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool line = x == 20 || x == 21, square = x >= 50 && x < 90;
            // The border is 4 pixels wide. The line has 2 × 80 = 160 pixels, the square 40 × 80 =
            // 3200 and its border 896. If all dark pixels counted as ink, the good line art would
            // cover only 1056 of 3360, about 0.31, far below the 0.95 asked for.
            const bool border = square && (x < 54 || x >= 86 || y < 14 || y >= 86);
            if (line || square)
                drawing.At(x, y) = Rgb{0, 0, 0};
            if (line || border)
                kept.At(x, y) = 0;
            if (border)
                lost.At(x, y) = 0;
        }
    EXPECT_GT(InkKept(drawing, kept), 0.95);
    EXPECT_LT(InkKept(drawing, lost), 0.9);

    // Three title elements are nested here: the work's, the creator's and the publisher's. The
    // first is the title, with its line break and indent reduced to one space; the author must
    // come from the creator, not from the publisher.
    const DrawingCredits credits = ReadCredits(R"(<metadata><rdf:RDF><cc:Work rdf:about=""><dc:title>Red
      apple</dc:title><dc:creator><cc:Agent><dc:title>Jane Doe</dc:title></cc:Agent></dc:creator>
      <dc:publisher><cc:Agent><dc:title>Open Clip Art Library</dc:title></cc:Agent></dc:publisher></cc:Work></rdf:RDF></metadata>)");
    EXPECT_EQ(credits.title, "Red apple");
    EXPECT_EQ(credits.author, "Jane Doe");
}

// Makes a smaller, shifted copy of one drawing's line art and checks that its hash stays close to
// the original's, then that only a copy in the same category is dropped.
TEST(CatalogueCuration, AResizedCopyIsANearDuplicateOnlyWithinItsCategory) {
    // The lambda returns a value, so a failed conversion is recorded with EXPECT and an empty
    // raster is handed back.
    auto lineArt = [](size_t drawing, int size) {
        auto converted = ConvertDrawing(DrawingOf(drawing), size, "x");
        EXPECT_TRUE(converted) << converted.ErrorMessage();
        return converted ? converted->picture.lineArt : Raster<uint8_t>{};
    };
    // The copy is the picture at 5/8 of its size (each pixel the darkest it covers, as a
    // downscale keeps a line), off-centre on a larger sheet.
    const Raster<uint8_t> original = lineArt(1, 256);
    // The copy is 160 pixels a side, from 256 × 5 / 8, and fills columns 100 to 259 and rows 30 to
    // 189. The hash must therefore ignore both the margins and the scale.
    Raster<uint8_t> sheet(300, 220, 255);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            uint8_t darkest = 255;
            // Target row 1 reads source rows 1 to 3: from 8 / 5 = 1 up to, but not including, 16 /
            // 5 + 1 = 4. The last row, 159, would reach row 256, one past the end, so the bound on
            // the height is needed. Columns work the same way.
            for (int sy = y * 8 / 5; sy < (y + 1) * 8 / 5 + 1 && sy < original.height; ++sy)
                for (int sx = x * 8 / 5; sx < (x + 1) * 8 / 5 + 1 && sx < original.width; ++sx)
                    darkest = std::min(darkest, original.At(sx, sy));
            sheet.At(x + 100, y + 30) = darkest;
        }
    const LineArtHash a = HashLineArt(original), copy = HashLineArt(sheet), other = HashLineArt(lineArt(2, 256));
    EXPECT_LE(HashDistance(a, copy), NearDuplicateDistance);
    EXPECT_GT(HashDistance(a, other), NearDuplicateDistance);

    const CatalogueCategory* ocean = FindCatalogueCategory("ocean");
    const CatalogueCategory* flowers = FindCatalogueCategory("flowers");
    // c.svg is the copy of a.svg in the same category and is dropped. d.svg has the same hash but
    // is in flowers, so it stays, as does the unrelated b.svg. That leaves the indexes 0, 1 and 3,
    // with the first of the pair kept.
    const std::vector<Candidate> candidates{{"a.svg", ocean, {}, {}, {}, a}, {"b.svg", ocean, {}, {}, {}, other},
                                            {"c.svg", ocean, {}, {}, {}, copy}, {"d.svg", flowers, {}, {}, {}, copy}};
    EXPECT_EQ(KeepDistinct(candidates), (std::vector<size_t>{0, 1, 3}));
}

namespace {

// Shapes on an 800 × 600 sheet, 40 px tall, standing on y = 300.
struct Shape {
    int left, width;
    // Only Ring is drawn hollow. Sheet fills Bar and Block alike, so the two differ in name only
    // and the width decides how they look.
    enum { Ring, Bar, Block } kind;
};
Raster<Rgb> Sheet(const std::vector<Shape>& shapes, Rgb ink, Rgb paper, int height = 40) {
    Raster<Rgb> sheet(800, 600, Rgb{255, 255, 255});
    // A paper that isn't white is painted as a label, rows 200 to 399 and columns 20 to 779,
    // inside a white margin. Shapes of the default height stand on it, in rows 260 to 299.
    if (paper != Rgb{255, 255, 255})
        for (int y = 200; y < 400; ++y)
            for (int x = 20; x < 780; ++x)
                sheet.At(x, y) = paper;
    for (const Shape& s : shapes)
        for (int y = 300 - height; y < 300; ++y)
            for (int x = s.left; x < s.left + s.width; ++x) {
                // A stroke of 5 pixels on all four sides. At the default height the top stroke is
                // rows 260 to 264 and the bottom one 295 to 299. A ring less than 11 pixels wide
                // would have no hole left.
                const bool edge = x < s.left + 5 || x >= s.left + s.width - 5 || y < 305 - height || y >= 295;
                if (s.kind != Shape::Ring || edge)
                    sheet.At(x, y) = ink;
            }
    return sheet;
}
// Seven shapes with even gaps of 10 pixels, running from x = 100 to 338. The curation test draws
// its caption from the same shapes.
std::vector<Shape> Word() {
    // o l o o l oo: round letters in strokes, thin ones, widths varying.
    return {{100, 30, Shape::Ring}, {140, 8, Shape::Bar}, {158, 26, Shape::Ring}, {194, 34, Shape::Ring},
            {238, 8, Shape::Bar},   {256, 44, Shape::Ring}, {310, 28, Shape::Ring}};
}

} // namespace

// Sets rows of shapes that must count as lettering against rows that look much like them but must
// not, each differing in one respect such as width, fill, height or number.
TEST(CatalogueCuration, LetteringDrawnAsShapesIsFound) {
    std::vector<Shape> barcode, windows, spots;
    for (int i = 0, x = 100; i < 16; ++i) {
        // Widths run 3, 6, 5, 4 and repeat, and the gaps run 3, 4, 5, so neither is even and the
        // row looks like a printed code.
        const int w = 3 + (i * 7) % 4;
        barcode.push_back({x, w, Shape::Bar});
        x += w + 3 + i % 3;
    }
    for (int i = 0; i < 6; ++i)
        windows.push_back({100 + i * 45, 30, Shape::Ring});
    for (int i = 0; i < 6; ++i)
        spots.push_back({100 + i * 50, 20 + (i % 3) * 8, Shape::Block});
    const Rgb black{20, 20, 20}, white{255, 255, 255};
    struct Case {
        const char* what;
        Raster<Rgb> sheet;
        bool lettered;
    };
    // The last two rows use the word itself, so the shapes are right and only the proportion or
    // the number is wrong: stretched to 200 pixels it is the drawing rather than a caption, and
    // two shapes are too few to be a word.
    const Case cases[] = {
        {"a word", Sheet(Word(), black, white), true},
        {"a word in white on a dark label", Sheet(Word(), white, black), true},
        {"a barcode", Sheet(barcode, black, white, 60), true},
        {"a row of like windows", Sheet(windows, black, white), false},
        {"a row of filled spots", Sheet(spots, black, white), false},
        {"a word as tall as the drawing", Sheet(Word(), black, white, 200), false},
        {"two letters", Sheet({Word()[0], Word()[1]}, black, white), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LooksLettered(c.sheet), c.lettered) << c.what;
}

TEST(CatalogueCuration, TheExclusionListIsReadByLine) {
    // The comment and the empty line are skipped, and the carriage return of a Windows line ending
    // must not become part of the reason.
    auto read = ParseExclusions("# path\treason\nfood/a.svg\ta barcode sticker\r\n\nvehicles/b.svg\tlettering\n");
    ASSERT_TRUE(read) << read.ErrorMessage();
    EXPECT_EQ(*read, (std::map<std::string, std::string>{{"food/a.svg", "a barcode sticker"}, {"vehicles/b.svg", "lettering"}}));
    const std::tuple<const char*, const char*, const char*> bad[] = {
        {"food/a.svg\n", "line 2", "a tab"},
        {"food/a.svg\t\n", "line 2", "a tab"},
        {"../etc/passwd\tout\n", "line 2", "inside the source folder"},
        {"/etc/passwd\tout\n", "line 2", "inside the source folder"},
        {"food/a.svg\tone\nfood/a.svg\ttwo\n", "line 3", "twice"},
    };
    for (const auto& [text, line, why] : bad) {
        auto parsed = ParseExclusions(std::string("# list\n") + text);
        ASSERT_FALSE(parsed) << text;
        EXPECT_NE(parsed.ErrorMessage().find(line), std::string::npos) << parsed.ErrorMessage();
        EXPECT_NE(parsed.ErrorMessage().find(why), std::string::npos) << parsed.ErrorMessage();
    }
    // As with the manifest, this is a single comment one byte too long, so nothing but the size
    // can be at fault.
    EXPECT_FALSE(ParseExclusions(std::string(MaxExclusionBytes + 1, '#')));
}

// Runs the whole curation on five drawings and expects two to be left, with a reason in the report
// for each of the other three.
TEST(CatalogueCuration, CurationLeavesOutTheExcludedTheLetteredAndASecondCopy) {
    // This test has no fixture, so it makes a folder of its own, named by process id like the
    // suite's, and removes it at the end.
    const fs::path root = fs::path(testing::TempDir()) / ("studio-curate-" + std::to_string(getpid()));
    fs::remove_all(root);
    // The house twice (the package files some drawings in two folders), the robot excluded
    // by hand, the flower with a caption drawn in outlines of letters.
    std::string caption;
    // The word's positions are halved and moved 60 to the right, so the first ring, at 100 and 30
    // wide, lands at 110 and is 15 wide. The letters are plain rectangles, not text elements, so
    // only the check on drawn shapes can find them.
    for (const Shape& s : Word())
        caption += s.kind == Shape::Ring ? "<rect x=\"" + std::to_string(s.left / 2 + 60) + "\" y=\"440\" width=\"" + std::to_string(s.width / 2) +
                                               "\" height=\"24\" fill=\"none\" stroke=\"#000\" stroke-width=\"4\"/>"
                                         : "<rect x=\"" + std::to_string(s.left / 2 + 60) + "\" y=\"440\" width=\"5\" height=\"24\" fill=\"#000\"/>";
    const std::string flower = std::string(Head) + Drawings[3] + caption + "</svg>";
    const std::pair<const char*, std::string> files[] = {
        {"buildings/homes/house.svg", DrawingOf(0)}, {"buildings/house.svg", DrawingOf(0)}, {"buildings/robot.svg", DrawingOf(2)},
        {"buildings/flower.svg", flower},            {"animals/fish/fish.svg", DrawingOf(1)},
    };
    for (const auto& [path, svg] : files)
        ASSERT_TRUE(Engine::WriteFileAtomic((root / "source" / path).string(), svg));
    CurateRequest request;
    request.sourceDir = (root / "source").string();
    request.size = 512;
    request.minPerCategory = 1;
    request.jobs = 2;
    // Looser limits than the rules tested above, so that these simple drawings aren't refused for
    // their zones, colours or ink and the reasons under test decide.
    request.rules = {1, 1500, 1, 40, 0};
    request.excluded = {{"buildings/robot.svg", "a test of the list"}};
    request.reportPath = (root / "report.tsv").string();
    auto manifest = Curate(request);
    ASSERT_TRUE(manifest) << manifest.ErrorMessage();
    std::vector<std::string> paths;
    for (const ManifestEntry& e : *manifest)
        paths.push_back(e.path);
    // Sorting makes the two positions below independent of the order in which the manifest lists
    // its entries.
    std::sort(paths.begin(), paths.end());
    ASSERT_EQ(paths.size(), 2u) << testing::PrintToString(paths);
    EXPECT_EQ(paths[0], "animals/fish/fish.svg");
    // Either copy of the house may be the one that stays; the count of two above already shows
    // that the other was dropped. The report line is searched without the full path for the same
    // reason.
    EXPECT_TRUE(paths[1] == "buildings/house.svg" || paths[1] == "buildings/homes/house.svg") << paths[1];
    const std::string report = Engine::ReadWholeFile(request.reportPath).value_or("");
    // Four tabs in a row mean three empty columns between the category and the reason, both here
    // and in the line for the flower.
    EXPECT_NE(report.find("buildings/robot.svg\tbuildings\t\t\t\texcluded by hand: a test of the list"), std::string::npos) << report;
    EXPECT_NE(report.find("buildings/flower.svg\tbuildings\t\t\t\thas lettering drawn as shapes"), std::string::npos) << report;
    EXPECT_NE(report.find("\tthe same drawing as buildings/"), std::string::npos) << report;
    fs::remove_all(root);
}

TEST(CatalogueArt, OutlinesAFewPixelsWideStayDarkInTheThumbnail) {
    // A 3 px line on a 2000 px picture covers 0.6 of a thumbnail pixel: averaged, a light grey.
    Raster<uint8_t> art(2000, 1000, 255);
    for (int y = 0; y < art.height; ++y)
        for (int x = 1001; x < 1004; ++x)
            art.At(x, y) = 0;
    auto thumbnail = Engine::DecodeImage(EncodeDarkThumbnail(art));
    ASSERT_TRUE(thumbnail);
    ASSERT_EQ(thumbnail->width, 400);
    int darkest = 255, lightest = 0;
    for (int x = 0; x < 400; ++x) {
        // Reads one colour byte from each pixel of row 200, at four bytes a pixel. The art has
        // only black and white, so one channel is enough.
        const int v = thumbnail->argb[(size_t(200) * 400 + size_t(x)) * 4 + 1];
        darkest = std::min(darkest, v);
        lightest = std::max(lightest, v);
    }
    // Thumbnail column 200 covers columns 1000 to 1004 of the picture, three of them black. A
    // plain mean would give 2 × 255 / 5 = 102, so staying under 80 shows that the line was kept
    // darker than averaging would.
    EXPECT_LT(darkest, 80);
    EXPECT_GT(lightest, 240) << "the paper stays white";
}

// Writing pads day and month with zeros, and reading accepts exactly that form, so a date that is
// read can be written back unchanged.
TEST(CatalogueDates, DayMonthYearIsExact) {
    EXPECT_EQ(DayMonthYear(Engine::DateTime(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(ParseDayMonthYear("29/02/2024"), Engine::DateTime(2024, 2, 29));
    // In turn: a leap day in an ordinary year, a day of one digit, another order of the parts, a
    // year of two digits, a thirteenth month, letters, and nothing at all. The first and fifth
    // have the right shape, so the calendar must be checked too.
    for (const char* bad : {"29/02/2023", "5/03/2024", "2024-03-05", "05/03/24", "05/13/2024", "aa/03/2024", ""})
        EXPECT_FALSE(ParseDayMonthYear(bad)) << bad;
}
