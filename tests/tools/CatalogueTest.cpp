/*
 * Builds a whole catalogue once into a temporary directory and checks the files it leaves there.
 * The suite keeps the directory, the settings and the build result in static pointers, and the
 * tests only read them, so they can run in any order. Records are read back out of the asset
 * bundle and compared with expected values, with the server trees and with the package
 * directories. Each test on the build first asserts that it succeeded, since the later checks mean
 * nothing otherwise. One separate test covers the date format and needs no build.
 */
#include "tools/studio/Catalogue.h"

#include "app/data/RecordJson.h"
#include "engine/assets/Zip.h"
#include "engine/core/Crypto.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/net/Gzip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Lint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora::Studio;
using namespace Brimora::Module;

namespace {

const std::vector<std::string> CategoryIds{"animals", "flowers", "mandala", "ocean", "glass", "garden", "patterns", "dreams", "clipart"};

// Built once for the whole suite: 134 small pictures on two threads.
class CatalogueBuild : public testing::Test {
protected:
    // Runs before the first test of the suite, in each process that runs one of them. A failed
    // build is not reported here: the result is stored, and the tests assert on it.
    static void SetUpTestSuite() {
        // One directory per process: ctest runs the tests of this suite side by side.
        root = new fs::path(fs::path(testing::TempDir()) / ("studio-catalogue-" + std::to_string(getpid())));
        // An aborted earlier run with the same process id could have left files here, so the
        // directory is emptied before the leftover package is planted.
        fs::remove_all(*root);
        settings = new Brimora::Utility::DeploymentSettings;
        settings->OutterPw = "H5tY8uJ2kM6nB3vC";
        settings->InnerPw = "Q7mK2vR9xT4bN8cL3pW6";
        // Something left over from an earlier build must go.
        Engine::WriteFileAtomic((*root / "content/levels/zz99/zz99.pdf").string(), "old");
        CatalogueRequest request{root->string(), 64, 2, *settings};
        built = new Engine::Result<int>(BuildCatalogue(request));
    }
    static void TearDownTestSuite() {
        // The path is still needed for the removal, so it is deleted afterwards.
        fs::remove_all(*root);
        delete root;
        delete settings;
        delete built;
    }
    // A file that cannot be read comes back as empty text, so the caller's comparison fails where
    // content is expected.
    static std::string Read(const std::string& relative) {
        return Engine::ReadWholeFile((*root / relative).string()).value_or("");
    }
    // Takes a record from the bundle by its name without the .json ending. EXPECT is used because
    // ASSERT cannot return from a function with a value; after a failure the caller goes on with a
    // default record.
    template <class T>
    static T Shipped(const std::string& name) {
        auto text = Engine::Zip::ReadEntry((*root / "assets/kon.assetbundle").string(), name + ".json");
        EXPECT_TRUE(text) << name;
        auto record = Brimora::Utility::Deserialize<T>(text.value_or(""));
        EXPECT_TRUE(record) << name;
        return record.value_or(T{});
    }

    static fs::path* root;
    static Brimora::Utility::DeploymentSettings* settings;
    static Engine::Result<int>* built;
};

// Null until the suite is set up, so nothing may use them during static initialisation.
fs::path* CatalogueBuild::root = nullptr;
Brimora::Utility::DeploymentSettings* CatalogueBuild::settings = nullptr;
Engine::Result<int>* CatalogueBuild::built = nullptr;

} // namespace

TEST_F(CatalogueBuild, ShipsTheRecordsTheAppSeedsFrom) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // Eight categories of 16 pictures and one of 6: 8 * 16 + 6 = 134.
    EXPECT_EQ(**built, 134);

    std::vector<std::string> categories;
    for (const auto& c : Shipped<CategoryConfig>("ka").data)
        categories.push_back(c.n);
    EXPECT_EQ(categories, CategoryIds);

    // Shared by all categories, so a picture listed in two of them fails as well as one listed
    // twice in the same list.
    std::set<std::string> pictures;
    int late = 0;
    for (const auto& id : CategoryIds) {
        const auto list = Shipped<LevelConfig>(id);
        EXPECT_EQ(list.cid, id);
        EXPECT_EQ(list.data.size(), id == "clipart" ? 6u : 16u) << id;
        for (const auto& level : list.data) {
            EXPECT_TRUE(pictures.insert(level.n).second) << level.n << " is listed twice";
            EXPECT_TRUE(fs::exists(*root / "content/levels" / level.n / (level.n + ".pdf"))) << level.n;
            late += level.u > 0;
        }
    }
    EXPECT_GT(late, 0);
    EXPECT_LT(late, 64) << "most pictures are there from the first day";
    const auto latest = Shipped<LevelConfig>("latest");
    EXPECT_EQ(latest.cid, "latest");
    EXPECT_GE(latest.data.size(), 24u) << "enough for several rows of the home list";
    // Checked after the loop above because the set must already hold the pictures of every
    // category.
    for (const auto& level : latest.data)
        EXPECT_TRUE(pictures.contains(level.n)) << level.n;


    const auto game = Shipped<GameConfig>("ga");
    ASSERT_EQ(game.nc.size(), 2u);
    EXPECT_EQ(game.nc[0].t, "NOTIFY_TITLE_MORNING");
    EXPECT_EQ(game.nc[0].b, "NOTIFY_BODY_MORNING");
    EXPECT_EQ(game.nc[1].t, "NOTIFY_TITLE_EVENING");
    EXPECT_EQ(game.nc[1].b, "NOTIFY_BODY_EVENING");
    // Comparing the serialised text pins the values, the order of the entries and the order of the
    // fields at once.
    EXPECT_EQ(Brimora::Utility::Serialize(Shipped<PromoteConfig>("pa")),
              R"({"data":[{"n":"mandala","t":1},{"n":"garden","t":1},{"n":"glass","t":1},{"n":"animals","t":0}]})");
    EXPECT_EQ(Brimora::Utility::Serialize(Shipped<TopConfig>("ta")),
              R"({"data":[{"n":"top_flowers","t":2,"p":"flowers"},{"n":"top_ocean","t":2,"p":"ocean"},)"
              R"({"n":"top_mandala","t":2,"p":"mandala"},{"n":"top_glass","t":2,"p":"glass"}]})");
}

TEST_F(CatalogueBuild, ServerTreesServeTheSameTextsGzippedAndPlain) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    // Pairs a path below the server trees with the name of the bundle record that must hold the
    // same text.
    std::vector<std::pair<std::string, std::string>> files{{"gc/gc.dat", "ga"}, {"cc/cc.dat", "ka"}};
    for (const auto& id : CategoryIds)
        files.push_back({"lc/" + id + ".dat", id});
    files.push_back({"lc/latest.dat", "latest"});
    for (const auto& [path, asset] : files) {
        const std::string plain = Read("content/config-plain/" + path);
        const std::string packed = Read("content/config/" + path);
        EXPECT_EQ(plain, Engine::Zip::ReadEntry((*root / "assets/kon.assetbundle").string(), asset + ".json").value_or(""))
            << path;
        ASSERT_TRUE(Engine::Gzip::LooksCompressed(packed)) << path;
        EXPECT_EQ(Engine::Gzip::Decompress(packed).value_or(""), plain) << path;
        // The checksum is taken from the plain text in both trees, so the gzipped file has the
        // same one as its plain twin. The name swaps the last four characters: cc/cc.dat becomes
        // cc/cc.ck.
        if (path != "gc/gc.dat") {
            const std::string check = path.substr(0, path.size() - 4) + ".ck";
            EXPECT_EQ(Read("content/config/" + check), Engine::Crypto::Md5Hex(plain)) << check;
            EXPECT_EQ(Read("content/config-plain/" + check), Engine::Crypto::Md5Hex(plain)) << check;
        }
    }
}

TEST_F(CatalogueBuild, EveryPackageIsSoundAndHasAThumbnail) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    EXPECT_FALSE(fs::exists(*root / "content/levels/zz99")) << "stale output is cleared";
    int packages = 0;
    for (const auto& dir : fs::directory_iterator(*root / "content/levels")) {
        const std::string id = dir.path().filename().string();
        ++packages;
        // Each violation is reported on its own without stopping, so one run shows all that is
        // wrong with all packages.
        for (const Violation& v : LintPackage((dir.path() / (id + ".pdf")).string(), *settings))
            ADD_FAILURE() << id << ": " << Describe(v);
        auto thumbnail = Engine::DecodeImage(Read("content/levels/" + id + "/" + id + ".jpg"));
        ASSERT_TRUE(thumbnail) << id;
        EXPECT_EQ(thumbnail->width, 400);
        EXPECT_EQ(thumbnail->height, 400);
    }
    EXPECT_EQ(packages, 134);

    std::set<std::string> shipped;
    for (const auto& file : fs::directory_iterator(*root / "assets/Level")) {
        const std::string id = file.path().stem().string();
        shipped.insert(id);
        // The pictures bundled with the app must be byte for byte the packages the server offers.
        EXPECT_EQ(Read("assets/Level/" + id + ".pdf"), Read("content/levels/" + id + "/" + id + ".pdf")) << id;
    }
    // Comparing whole sets also catches an extra picture, not just a missing one.
    EXPECT_EQ(shipped, (std::set<std::string>{"an01", "ca01", "fl01", "ma01", "oc01"}));
}

TEST(CatalogueDates, DayMonthYearIsExact) {
    EXPECT_EQ(DayMonthYear(Engine::DateTime(2024, 3, 5)), "05/03/2024");
    EXPECT_EQ(ParseDayMonthYear("29/02/2024"), Engine::DateTime(2024, 2, 29));
    // Rejected in turn: a leap day in a common year, a one-digit day, another field order, a
    // two-digit year, month 13, letters, and empty text.
    for (const char* bad : {"29/02/2023", "5/03/2024", "2024-03-05", "05/03/24", "05/13/2024", "aa/03/2024", ""})
        EXPECT_FALSE(ParseDayMonthYear(bad)) << bad;
}

TEST_F(CatalogueBuild, TheDailyListIsTheSameForEveryBuildAndLastsForYears) {
    ASSERT_TRUE(*built) << built->ErrorMessage();
    const auto entries = SampleEntries();
    const DailyConfig daily = Shipped<DailyConfig>("da");
    EXPECT_EQ(daily.sd, "01/01/2024") << "whatever the day of the build";
    const auto start = ParseDayMonthYear(daily.sd);
    ASSERT_TRUE(start) << daily.sd;
    // 3650 is 10 * 365, leaving leap days out.
    ASSERT_GE(daily.data.size(), 3650u) << "ten years of days";
    std::set<std::string> pictures;
    for (const auto& e : entries)
        pictures.insert(e.id);
    for (size_t day = 0; day < daily.data.size(); ++day) {
        ASSERT_TRUE(pictures.contains(daily.data[day].n)) << day << " is a picture of the catalogue";
        // Day 0 has no predecessor, and day - 1 would wrap around on an unsigned index.
        if (day > 0) {
            ASSERT_NE(daily.data[day].n, daily.data[day - 1].n) << "the picture changes every day: " << day;
        }
    }
}
