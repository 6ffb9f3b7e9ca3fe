/*
 * Boots PlayerMgr against a shipped archive and a real HTTP server, and checks which catalogue
 * records end up in use. A boot first makes the local records ready, seeding them from the archive
 * where needed, and then refreshes them from the server; an answer replaces a record only if it is
 * accepted. Tests arrange server files, faults or damaged local files, call Boot, and then look at
 * the records in memory, the .dat and .ck files, the day marks in dateArchive, the log and the
 * server's list of requests. The final test needs no server and checks the limits on catalogue
 * text directly.
 */
#include "support/AppFixture.h"
#include "support/HttpTestServer.h"
#include "support/PictureFixture.h"
#include "support/StalledServer.h"

#include "app/data/CatalogueRules.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;

namespace {

// Two usable categories and one path-like name that must be dropped, so a catalogue from the
// archive counts 2. ServedKa counts 3, which lets a test tell by the number alone where the list
// came from.
const std::string ShippedKa = R"({"data":[{"n":"animals"},{"n":"flowers"},{"n":"../../escape"}]})";
const std::string ShippedAnimals = R"({"cid":"animals","data":[{"n":"an01","b":0,"u":0}]})";
// One of the two rows has a path-like name, so just one level may remain.
const std::string ShippedFlowers = R"({"cid":"flowers","data":[{"n":"fl01","b":0,"u":0},{"n":"../fl02","b":0,"u":0}]})";
// The title "T" marks the shipped configuration, as "T2" marks the served one.
const std::string ShippedGa = R"({"nc":[{"h":9,"m":0,"t":"T","b":"B"}],"unread":[1,2]})";
const std::string ShippedDa = R"({"sd":"27/02/2024","data":[{"n":"d0"},{"n":"d1"},{"n":"d2"}]})";
const std::string ServedKa = R"({"data":[{"n":"animals"},{"n":"flowers"},{"n":"ocean"}]})";
const std::string ServedGa = R"({"nc":[{"h":20,"m":30,"t":"T2","b":"B2"}]})";

// The configuration server's tree, served over HTTP by a real server on 127.0.0.1.
class CatalogueTest : public TestSupport::AppFixture {
protected:
    // Writes the archive and points the settings at the server before a test boots, because Init
    // seeds from the one and sends its requests to the other.
    CatalogueTest() {
        WriteArchive("kon.assetbundle", {{"ka.json", ShippedKa}, {"animals.json", ShippedAnimals}, {"flowers.json", ShippedFlowers},
                                         {"ga", ShippedGa}, {"da.json", ShippedDa},
                                         {"ta.json", R"({"data":[{"n":"top1","t":2,"p":"ocean"},{"n":"top2","t":3,"p":"https://x.test/"}]})"},
                                         {"pa.json", R"({"data":[{"n":"mandala","t":1}]})"},
                                         {"ocean.json", R"({"cid":"ocean","data":[{"n":"oc01"}]})"},
                                         {"mandala.json", R"({"cid":"mandala","data":[{"n":"ma01"}]})"},
                                         {"latest.json", R"({"cid":"latest","data":[{"n":"an01"}]})"}});
        std::string error;
        server = TestSupport::HttpTestServer::Start(ServerDir(), error);
        // GoogleTest's fatal assertions cannot be used in a constructor, so a failed start is
        // recorded as a failure and the settings are left as they were.
        if (!server)
            ADD_FAILURE() << "cannot start the test server: " << error;
        else
            Serve(server->Url("/config"));
        // Shorter than the three-second delay that one fault below asks of the server, so that
        // request has to time out.
        Engine::HttpClient::Instance().SetTimeoutSeconds(2);
    }

    void Serve(const std::string& cfgUrl) {
        auto settings = Settings(cfgUrl.substr(0, cfgUrl.size() - std::string("/config").size()));
        Brimora::Utility::DefineUtility::SetSettings(settings);
    }
    // The path starts with "/" and lies below /config. The body is written as given, so gzip bytes
    // can be published as well as text.
    void Publish(const std::string& path, const std::string& body) { Write(ServerDir() + "/config" + path, body); }
    // Makes the server answer a path with a status or after a delay.
    void Misbehave(const std::string& path, const std::string& how) { Write(ServerDir() + "/config" + path + ".how", how); }
    // Fetches the server's own record of what it was asked, one request to a line, through the
    // same client the catalogue uses. RunUntil is needed to bring the request to its end before
    // the body is read.
    std::vector<std::string> Requests() {
        auto request = Engine::HttpClient::Instance().Get(server->Url("/_requests"));
        RunUntil([&] { return request->IsDone(); });
        std::vector<std::string> lines;
        std::istringstream in(request->Body());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Matches part of a line, so "/cc/" finds both the category check and the category list, while
    // "/cc/cc.dat" finds only the list.
    std::vector<std::string> RequestsFor(const std::string& fragment) {
        std::vector<std::string> hits;
        for (auto& line : Requests())
            if (line.find(fragment) != std::string::npos)
                hits.push_back(line);
        return hits;
    }

    // Boots and waits for the refresh to finish, which the library does not.
    PlayerMgr& Boot() {
        PlayerMgr& p = *PlayerMgr::Instance();
        // Runs again on the same singleton when a test boots twice. Day marks and records in
        // memory carry over between the two unless the test clears them.
        p.Init();
        // Nothing has waited for the network yet, so this can hold only if Init readied the local
        // records by itself.
        EXPECT_TRUE(p.IsInited()) << "the stored catalogue is ready before any answer";
        EXPECT_TRUE(RunUntil([&] { return !p.IsRefreshing(); }));
        return p;
    }
    // Adds the separator because GameConfigDir ends without one.
    std::string Config(const std::string& name) const { return GameMgr::Instance()->GameConfigDir() + "/" + name; }

    std::unique_ptr<TestSupport::HttpTestServer> server;
};

} // namespace

TEST_F(CatalogueTest, AFirstStartSeedsTheLocalCatalogueFromTheShippedArchive) {
    PlayerMgr& p = Boot(); // the server has no files: every request fails
    // The .ck file holds the MD5 of the complete shipped text, including the path-like row that is
    // dropped when the list is used.
    EXPECT_EQ(IOUtility::LoadString(Config("ka.ck")), *IOUtility::MD5(ShippedKa));
    EXPECT_EQ(IOUtility::LoadString(Config("animals.ck")), *IOUtility::MD5(ShippedAnimals));
    for (const char* seeded : {"ka.dat", "ga.dat", "da.dat", "animals.dat", "flowers.dat", "ocean.dat", "mandala.dat", "latest.dat"})
        EXPECT_TRUE(IOUtility::Exists(Config(seeded))) << seeded;
    // Follows the path that an unchecked category name would have produced, two levels above the
    // configuration directory.
    EXPECT_FALSE(fs::exists(GameMgr::Instance()->GameConfigDir() + "/../../escape.dat"));
    ASSERT_TRUE(p.categoryConfig);
    EXPECT_EQ(p.CategoryCount(), 2) << "the path-like category was left out";
    // The gallery keeps one scroll offset for each category, so the sizes must agree.
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 2u);
    ASSERT_TRUE(p.topConfig);
    EXPECT_EQ(p.topConfig->data.size(), 2u);
    ASSERT_TRUE(p.gameConfig);
    EXPECT_EQ(p.gameConfig->nc.front().t, "T");
    EXPECT_EQ(p.dailyLevels.front().l, 2) << "the daily rows were built";
    EXPECT_EQ(p.GetLevelListByCategory("flowers").size(), 1u);
    // Seeding does not mark the day; only the server's answer does. The next boot will therefore
    // ask again.
    EXPECT_FALSE(p.dateArchive.Contains("ga"));
    EXPECT_FALSE(p.dateArchive.Contains("ka"));
}

TEST_F(CatalogueTest, TheBootRefreshTakesPlainAndGzipBodiesWithTheDataHeaders) {
    // One body is compressed and the other plain, so a single boot covers both ways of reading an
    // answer.
    Publish("/gc/gc.dat", Engine::Gzip::Compress(ServedGa));
    Publish("/cc/cc.dat", ServedKa);
    // This text differs from the stored MD5, so the check reports a changed list and the served
    // one has to be taken.
    Publish("/cc/cc.ck", "no match");
    PlayerMgr& p = Boot();
    EXPECT_EQ(p.gameConfig->nc.front().t, "T2");
    EXPECT_EQ(p.CategoryCount(), 3);
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 3u) << "sized again for the list that arrived";
    EXPECT_EQ(IOUtility::LoadString(Config("ka.ck")), *IOUtility::MD5(ServedKa));
    // The MD5 is taken over the inflated text, not over the compressed bytes that travelled.
    EXPECT_EQ(IOUtility::LoadString(Config("ga.ck")), *IOUtility::MD5(ServedGa));
    EXPECT_EQ(IOUtility::LoadJson<CategoryConfig>(Config("ka.dat"))->data.size(), 3u);
    EXPECT_TRUE(p.dateArchive.Contains("ga"));
    EXPECT_TRUE(p.dateArchive.Contains("ka"));

    // Comparing the whole list shows both the headers and that the file was requested once. Data
    // files are requested with gzip in two headers; the small check file below is requested with
    // neither.
    EXPECT_EQ(RequestsFor("/gc/gc.dat"), (std::vector<std::string>{"/config/gc/gc.dat accept-encoding=gzip user-agent=gzip"}));
    EXPECT_EQ(RequestsFor("/cc/cc.ck"), (std::vector<std::string>{"/config/cc/cc.ck accept-encoding= user-agent="}));

    // A second boot on the same day asks for nothing.
    Boot();
    // The counts stay at one because the first boot marked the day for both records.
    EXPECT_EQ(RequestsFor("/gc/").size(), 1u);
    EXPECT_EQ(RequestsFor("/cc/cc.dat").size(), 1u);
}

TEST_F(CatalogueTest, AMatchingCategoryCheckMarksTheDayEvenWhenTheDataRequestFails) {
    Boot(); // seeds ka.ck from the shipped text
    PlayerMgr& p = *PlayerMgr::Instance();
    // Makes sure no mark from the first boot keeps the second from asking.
    p.dateArchive.Clear();
    // Equal to the ka.ck that the first boot stored, which says the local list is current. That
    // alone is enough to mark the day, so the failing data request does not matter.
    Publish("/cc/cc.ck", *IOUtility::MD5(ShippedKa));
    Misbehave("/cc/cc.dat", "500");
    Boot();
    EXPECT_TRUE(p.dateArchive.Contains("ka"));
    EXPECT_EQ(p.CategoryCount(), 2);
}

TEST_F(CatalogueTest, EveryServerFaultLeavesTheLocalRecordsInUse) {
    using Brimora::Utility::DefineUtility;
    // Every body dropped says why in the log; a failed request is logged by the client.
    const char* const compressed = "[PlayerMgr] refused a compressed catalogue body";
    // Only the start is given, as the length that follows differs from fault to fault. Two lone
    // gzip bytes are expected under this message rather than the compressed one, so a body that
    // short is handled as text.
    const char* const text = "[PlayerMgr] refused a catalogue text of";
    std::string manyCategories = R"({"data":[)";
    // The bound is inclusive on purpose: with a limit of 1000 it writes c0 to c1000, which is 1001
    // categories.
    for (size_t i = 0; i <= MaxCatalogueCategories; ++i)
        manyCategories += std::string(i ? "," : "") + R"({"n":"c)" + std::to_string(i) + "\"}";
    manyCategories += "]}";
    // A name for failure output, a step that sets up the fault, and a text the log must contain. A
    // path that the step leaves unpublished simply answers with an error, as in the 404 case.
    struct Fault {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
    } faults[] = {
        {"404", [] {}, "[HttpClient] GET"},
        {"500", [&] { Misbehave("/gc/gc.dat", "500"); Misbehave("/cc/cc.dat", "500"); }, "[HttpClient] GET"},
        {"slow past the timeout", [&] { Misbehave("/gc/gc.dat", "sleep 3"); Misbehave("/cc/cc.dat", "sleep 3"); }, "[HttpClient] GET"},
        {"two gzip bytes", [&] { Publish("/gc/gc.dat", "\x1f\x8b"); Publish("/cc/cc.dat", "\x1f\x8b"); }, text},
        {"broken gzip", [&] {
             // Twelve bytes keep the gzip signature but cut the stream off before its end, so
             // inflating it must fail.
             Publish("/gc/gc.dat", Engine::Gzip::Compress(ServedGa).substr(0, 12));
             // A valid signature and method byte followed by text that is no compressed stream.
             // The escape ends at "g", which is not a hexadecimal digit.
             Publish("/cc/cc.dat", "\x1f\x8b\x08garbage-garbage");
         }, compressed},
        {"not JSON", [&] { Publish("/gc/gc.dat", "<html>"); Publish("/cc/cc.dat", "{\"data\":"); }, text},
        {"wrong types", [&] { Publish("/gc/gc.dat", R"({"nc":"x"})"); Publish("/cc/cc.dat", R"({"data":[{"n":3}]})"); }, text},
        {"nested deep", [&] {
             // Deep enough to exhaust the stack of a parser that recurses for each level, so the
             // text has to be refused before that.
             Publish("/gc/gc.dat", std::string(100000, '[') + std::string(100000, ']'));
             Publish("/cc/cc.dat", std::string(100000, '{'));
         }, text},
        {"more categories than a catalogue has", [&] { Publish("/cc/cc.dat", manyCategories); },
         "[PlayerMgr] refused a list of 1001 categories, more than the 1000 allowed"},
        // Well-formed records padded past the limits: a few kilobytes that inflate to 16 MiB
        // and one byte, and a plain body one byte over its limit.
        {"a gzip body inflating past its limit", [&] {
             // JSON allows trailing spaces, so the padded record is still well formed and only its
             // size, one byte over, can be the reason for refusal.
             const std::string padding(DefineUtility::DataFileInflatedLimit + 1 - ServedGa.size(), ' ');
             Publish("/gc/gc.dat", Engine::Gzip::Compress(ServedGa + padding));
             Publish("/cc/cc.dat", Engine::Gzip::Compress(std::string(DefineUtility::DataFileInflatedLimit + 1, ' ')));
         }, compressed},
        {"a body over its limit", [&] {
             // The same padding against the limit for the body as received: the record and its
             // spaces add up to the limit plus one byte.
             Publish("/gc/gc.dat", ServedGa + std::string(DefineUtility::DataFileByteLimit + 1 - ServedGa.size(), ' '));
             Publish("/cc/cc.dat", std::string(DefineUtility::DataFileByteLimit + 1, ' '));
         }, "larger than the limit"},
    };
    for (const auto& fault : faults) {
        // Also removes the .how files, so a delay or status set for one fault does not reach the
        // next.
        fs::remove_all(ServerDir() + "/config");
        fault.arrange();
        Engine::LogCapture log;
        // Each boot reuses the files and marks left by the previous ones. That works only while no
        // fault changes a record or marks a day, which the checks below confirm each time round.
        PlayerMgr& p = Boot();
        EXPECT_TRUE(log.Contains(fault.logged)) << fault.name;
        EXPECT_EQ(p.CategoryCount(), 2) << fault.name;
        ASSERT_TRUE(p.gameConfig) << fault.name;
        EXPECT_EQ(p.gameConfig->nc.front().t, "T") << fault.name;
        // An unmarked day is what lets the next boot ask the server again.
        EXPECT_FALSE(p.dateArchive.Contains("ga")) << fault.name;
        EXPECT_FALSE(p.dateArchive.Contains("ka")) << fault.name;
        EXPECT_EQ(IOUtility::LoadString(Config("ka.ck")), *IOUtility::MD5(ShippedKa)) << fault.name;
    }
}

TEST_F(CatalogueTest, AServerThatIsDownStillLetsBootFinish) {
    // Relies on nothing listening on port 9 of this machine, so the connection itself fails.
    Serve("http://127.0.0.1:9/config");
    PlayerMgr& p = Boot();
    EXPECT_EQ(p.CategoryCount(), 2);
}

TEST_F(CatalogueTest, AStalledServerIsAskedForEveryFileAtOnceAndHoldsNothingUp) {
    TestSupport::StalledServer stalled;
    ASSERT_GT(stalled.Port(), 0);
    Serve(stalled.Url("/config"));
    Engine::HttpClient& client = Engine::HttpClient::Instance();
    // The overall timeout is far too long to matter here, which leaves the one-second stall limit
    // as the thing that ends the requests.
    client.SetTimeoutSeconds(600);
    client.SetStallSeconds(1);
    PlayerMgr& p = *PlayerMgr::Instance();
    // Calls Init directly because Boot would wait for the refresh, and the state in the middle of
    // it is what matters here.
    p.Init();
    // Counted right after Init: had the requests been sent one after another, only the first would
    // be in flight.
    EXPECT_EQ(client.InFlight(), 3u) << "the game configuration, the category check and the category list together";
    EXPECT_TRUE(p.IsInited());
    EXPECT_TRUE(p.IsRefreshing());
    ASSERT_TRUE(p.gameConfig);
    EXPECT_EQ(p.gameConfig->nc.front().t, "T") << "the stored records are in use meanwhile";
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 2u);
    EXPECT_FALSE(p.dailyLevels.empty());

    // Far below the timeout: the stall limit ends the requests, and the records stay.
    ASSERT_TRUE(RunUntil([&] { return !p.IsRefreshing(); }, 20));
    EXPECT_EQ(client.InFlight(), 0u);
    EXPECT_EQ(p.CategoryCount(), 2);
    EXPECT_FALSE(p.dateArchive.Contains("ga"));
    EXPECT_FALSE(p.dateArchive.Contains("ka"));
}

TEST_F(CatalogueTest, ADamagedCategoryListOrGameConfigurationIsSeededAgainAndFetchedAgain) {
    Boot();
    PlayerMgr& p = *PlayerMgr::Instance();
    // Damages each file and marks its day as done. The mark would normally hold back the request,
    // so a new request can only come from the damage.
    for (const char* name : {"ga", "ka"}) {
        Write(Config(std::string(name) + ".dat"), "damaged");
        p.dateArchive.Set(name, clock.LocalNow());
    }
    Engine::LogCapture log;
    Boot(); // the server still has no files
    ASSERT_TRUE(p.gameConfig);
    EXPECT_EQ(p.gameConfig->nc.front().t, "T");
    EXPECT_EQ(p.CategoryCount(), 2) << "the gallery is not empty";
    for (const std::string name : {"ga", "ka"}) {
        // The damaged bytes are kept beside the new file under .bad instead of being overwritten.
        EXPECT_EQ(IOUtility::LoadString(Config(name + ".dat.bad")), "damaged") << name;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "[PlayerMgr] catalogue file " + name + ".dat seeded again from the shipped archive"));
    }
    EXPECT_EQ(RequestsFor("/gc/gc.dat").size(), 2u) << "asked again although the day was marked";
    // Two boots with two requests each: the category check and the category list.
    EXPECT_EQ(RequestsFor("/cc/").size(), 4u);
}

TEST_F(CatalogueTest, ADamagedFileSeededOnlyWhenMissingIsSeededAgainFromTheShippedArchive) {
    Boot();
    // Damage of different kinds: most entries are not valid records at all, while latest.dat is
    // properly encrypted JSON whose cid is a list instead of a string, so only the check of the
    // record's shape can notice it.
    const std::map<std::string, std::string> damage = {
        {"da.dat", "damaged"},
        {"latest.dat", IOUtility::DESEncryp(R"({"cid":["latest"]})", "ABCDEFGH12345678")},
        {"mandala.dat", ""},
        {"animals.dat", "cut"},
    };
    for (const auto& [name, bytes] : damage)
        Write(Config(name), bytes);
    PlayerMgr::Instance()->dailyConfig.reset(); // as a new run starts
    Engine::LogCapture log;
    PlayerMgr& p = Boot();
    // Reads the file itself, which shows that the repair reached the disk and not just the record
    // in memory.
    auto daily = LoadCatalogue<DailyConfig>(Config("da.dat"));
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->data.size(), 3u);
    ASSERT_TRUE(p.dailyConfig);
    EXPECT_EQ(p.dailyConfig->data.size(), 3u);
    EXPECT_EQ(p.dailyLevels.front().l, 2) << "the daily rows were built";
    // Level lists are mended where they are read: the promoted and latest lists as much as a
    // gallery list, which is seeded only along with the category list.
    EXPECT_EQ(p.GetLevelListByCategory("latest").size(), 1u);
    EXPECT_EQ(p.GetLevelListByCategory("mandala").size(), 1u);
    EXPECT_EQ(p.GetLevelListByCategory("animals").size(), 1u);
    // Must come after the three list reads above, since those are what move the damaged level
    // lists aside and write the .bad files.
    for (const auto& [name, bytes] : damage) {
        EXPECT_EQ(IOUtility::LoadString(Config(name + ".bad")), bytes) << name;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[PlayerMgr] damaged catalogue file " + name + " moved aside")) << name;
    }
    // Mending the list leaves its check file in agreement with the shipped text.
    EXPECT_EQ(IOUtility::LoadString(Config("animals.ck")), *IOUtility::MD5(ShippedAnimals));
}

TEST_F(CatalogueTest, TheColouredImageIsReadInMemoryFromThePackageDownloadedOnceAndCachedOnceItOpened) {
    const auto& s = Brimora::Utility::DefineUtility::Settings();
    // A small generated picture whose encoded colour file is later compared byte for byte with
    // what is delivered.
    const Brimora::Studio::PictureFiles files =
        TestSupport::EncodeFiles(TestSupport::ZoneMapBuilder(30, 20).Voronoi(3, 2, 5).Outline().Build(2));
    ASSERT_TRUE(Brimora::Studio::WritePackage(ServerDir() + "/levels/pic1", "pic1", files, s));
    // A package carrying an entry named like another picture's cached package.
    const std::string z = GameMgr::Instance()->ZipCacheDir();
    // Planted before any download, so an entry of the same name unpacked into the cache would
    // replace it and be noticed.
    Write(z + "other.pdf", "the other picture's package");
    fs::create_directories(ServerDir() + "/levels/pic2");
    ASSERT_TRUE(Engine::Zip::Write(ServerDir() + "/levels/pic2/pic2.pdf", {{"other.pdf", "13 bytes only"}}, s.OutterPw));
    PlayerMgr& p = Boot();
    // PlayerMgr gets the coloured image out of a package through this hook, so it has to be set
    // before the first request for one.
    p.packageColour = Brimora::GamePlay::PackageColour;
    std::vector<std::string> delivered;
    const auto ask = [&](const std::string& level) {
        delivered.clear();
        p.LoadColorCoroutine(level, [&](const std::string& path) { delivered.push_back(path); });
        EXPECT_TRUE(RunUntil([&] { return !delivered.empty(); }));
        return delivered.empty() ? std::string("<none>") : delivered.back();
    };
    const std::string tmp = GameMgr::Instance()->ThumbnailCacheDir() + "tmp.jpg";
    EXPECT_EQ(ask("pic1"), tmp);
    // Compares contents as well as the path, because tmp.jpg is a fixed name and the path alone
    // would not show whose image it holds.
    EXPECT_EQ(IOUtility::LoadString(tmp), files.colour);
    std::vector<std::string> cached;
    for (const auto& e : fs::directory_iterator(z))
        cached.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(cached.begin(), cached.end());
    EXPECT_EQ(cached, (std::vector<std::string>{"other.pdf", "pic1.pdf"})) << "nothing but the package is written";

    // With the package gone from the server, a second success can only come from the cached copy.
    fs::remove_all(ServerDir() + "/levels/pic1");
    EXPECT_EQ(ask("pic1"), tmp) << "read again from the cache, without a request";

    EXPECT_EQ(ask("pic2"), "");
    EXPECT_EQ(IOUtility::LoadString(z + "other.pdf"), "the other picture's package");
    EXPECT_FALSE(fs::exists(z + "pic2.pdf")) << "a package that does not open is not cached";
    // Puts a broken package straight into the cache. The server has none for this level either, so
    // the request must fail and the bad copy must be gone afterwards.
    Write(z + "pic3.pdf", "PK damaged");
    EXPECT_EQ(ask("pic3"), "");
    EXPECT_FALSE(fs::exists(z + "pic3.pdf")) << "a cached package that does not open is dropped";
    EXPECT_EQ(ask("missing"), "");
    p.LoadColorCoroutine("../pic1", [&](const std::string& path) { delivered.push_back(path); });
    EXPECT_EQ(delivered.back(), "");
}

TEST(CatalogueShapeTest, TextsTooLargeOrDeepForAnyRecordAreRefusedBeforeTheyAreBuilt) {
    // Builds an array of n zeros: values(3) gives "[0,0,0]", which counts as four values because
    // the array is one as well.
    const auto values = [](size_t n) {
        std::string text = "[";
        for (size_t i = 0; i < n; ++i)
            text += i ? ",0" : "0";
        return text + "]";
    };
    // Pairs on either side of each limit. With 320000 values allowed, 319999 zeros and their array
    // just fit, and one more zero is refused. Eight nested arrays pass and nine do not.
    const struct {
        std::string text;
        const char* refusal; // null: accepted
    } cases[] = {
        {values(16 * MaxListPictures - 1), nullptr}, // the array itself is a value too
        {values(16 * MaxListPictures), "it holds more than 320000 values"},
        {std::string(8, '[') + std::string(8, ']'), nullptr},
        {std::string(9, '[') + std::string(9, ']'), "it nests deeper than 8"},
        {"{\"data\":", "it is not JSON"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a warning from an earlier refusal cannot be mistaken for
        // one about an accepted text.
        Engine::LogCapture log;
        const auto refusal = CatalogueShapeRefusal(c.text);
        // No refusal is returned for an accepted text, and both sides then become empty strings
        // and compare equal.
        EXPECT_EQ(refusal.value_or(""), c.refusal ? c.refusal : "") << c.text.substr(0, 20);
        // Checks both directions: a refusal must leave a warning, and an accepted text must not.
        EXPECT_EQ(log.Contains(Engine::LogLevel::Warning, "[PlayerMgr] refused a catalogue text of "), c.refusal != nullptr);
    }
}
