// The boot refresh against nginx with the content server's own configuration: data files go
// out precompressed, and a refresh of files that did not change costs a 304 each and leaves
// the stored copies as they are.

#include "support/AppFixture.h"
#include "support/NginxServer.h"

#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Time.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;

namespace {

const std::string ServedGa = R"({"nc":[{"h":20,"m":30,"t":"T2","b":"B2"}]})";
const std::string ServedKa = R"({"data":[{"n":"animals"},{"n":"flowers"},{"n":"ocean"}]})";
const std::string ChangedKa = R"({"data":[{"n":"animals"},{"n":"ocean"}]})";

class ConditionalRefreshTest : public TestSupport::AppFixture {
protected:
    void SetUp() override {
        if (TestSupport::NginxServer::Executable().empty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
        WriteArchive("kon.assetbundle", {{"ka.json", ServedKa}, {"ga", ServedGa}});
        const fs::path snippet = fs::path(BRIMORA_SOURCE_DIR) / "deploy/nginx/brimora-content.conf";
        ASSERT_TRUE(fs::exists(snippet));
        std::string error;
        server = TestSupport::NginxServer::Start(root / "nginx",
                                                 "        root " + ServerDir() + ";\n        include " + snippet.string() + ";\n", error);
        ASSERT_TRUE(server) << error;
        Brimora::Utility::DefineUtility::SetSettings(Settings(server->Url("")));
        Engine::HttpClient::Instance().SetTimeoutSeconds(5);
    }

    // A data file as the build lays it out: plain, with its gzip copy beside it. A new
    // version gets a later modification time, as a deployment gives it.
    void Publish(const std::string& path, const std::string& text) {
        static int version = 0;
        const std::string plain = ServerDir() + "/config-plain" + path;
        fs::create_directories(fs::path(plain).parent_path());
        Write(plain, text);
        Write(plain + ".gz", Engine::Gzip::Compress(text));
        const auto when = fs::file_time_type::clock::now() + std::chrono::hours(++version);
        fs::last_write_time(plain, when);
        fs::last_write_time(plain + ".gz", when);
    }
    // The last answer nginx gave for a path: "<status> <encoding or ->".
    std::string LastServed(const std::string& path) const {
        std::string last;
        for (const auto& line : server->AccessLog())
            if (line.starts_with(path + " "))
                last = line.substr(path.size() + 1, line.rfind(' ') - path.size() - 1);
        return last;
    }
    // Boots as if the records were last refreshed yesterday, and waits for the refresh.
    PlayerMgr& BootADayLater() {
        PlayerMgr& p = *PlayerMgr::Instance();
        for (const char* name : {"ga", "ka"})
            if (p.dateArchive.Contains(name))
                p.dateArchive.Set(name, Engine::Time::LocalNow().AddDays(-1));
        p.SaveDate();
        p.Init();
        EXPECT_TRUE(RunUntil([&] { return !p.IsRefreshing(); }));
        return p;
    }
    std::string Config(const std::string& name) const { return GameMgr::Instance()->GameConfigDir() + "/" + name; }
    struct Stored {
        std::string bytes;
        fs::file_time_type written;
        bool operator==(const Stored&) const = default;
    };
    Stored StoredFile(const std::string& name) const {
        return {IOUtility::LoadString(Config(name)), fs::last_write_time(Config(name))};
    }

    std::unique_ptr<TestSupport::NginxServer> server;
};

} // namespace

TEST_F(ConditionalRefreshTest, AnUnchangedRefreshCostsA304AndLeavesTheStoredFilesAsTheyAre) {
    Publish("/gc/gc.dat", ServedGa);
    Publish("/cc/cc.dat", ServedKa);
    Write(ServerDir() + "/config-plain/cc/cc.ck", *IOUtility::MD5(ServedKa));

    BootADayLater();
    EXPECT_EQ(LastServed("/config/gc/gc.dat"), "200 gzip") << server->ErrorLog();
    EXPECT_EQ(LastServed("/config/cc/cc.dat"), "200 gzip");
    const Stored ga = StoredFile("ga.dat"), ka = StoredFile("ka.dat"), kaCheck = StoredFile("ka.ck");

    PlayerMgr& p = BootADayLater();
    EXPECT_EQ(LastServed("/config/gc/gc.dat"), "304 -");
    EXPECT_EQ(LastServed("/config/cc/cc.dat"), "304 -");
    EXPECT_TRUE(StoredFile("ga.dat") == ga);
    EXPECT_TRUE(StoredFile("ka.dat") == ka);
    EXPECT_TRUE(StoredFile("ka.ck") == kaCheck);
    for (const char* name : {"ga", "ka"}) {
        const Engine::DateTime* refreshed = p.dateArchive.Find(name);
        EXPECT_TRUE(refreshed && refreshed->Date() == Engine::Time::LocalNow().Date()) << name << ": a 304 is a refresh";
    }
    EXPECT_EQ(p.gameConfig->nc.front().t, "T2");
    EXPECT_EQ(p.CategoryCount(), 3);

    // A changed file comes in whole, and its own validators are kept with it.
    Publish("/cc/cc.dat", ChangedKa);
    BootADayLater();
    EXPECT_EQ(LastServed("/config/cc/cc.dat"), "200 gzip");
    EXPECT_EQ(LastServed("/config/gc/gc.dat"), "304 -");
    EXPECT_EQ(p.CategoryCount(), 2);
    EXPECT_EQ(IOUtility::LoadString(Config("ka.ck")), *IOUtility::MD5(ChangedKa));
    BootADayLater();
    EXPECT_EQ(LastServed("/config/cc/cc.dat"), "304 -");

    // Validators belong to the copy they came with: a copy written since by anything else
    // (here its check file no longer names it) is asked for unconditionally.
    Write(Config("ka.ck"), *IOUtility::MD5(ServedKa));
    BootADayLater();
    EXPECT_EQ(LastServed("/config/cc/cc.dat"), "200 gzip");
    EXPECT_EQ(IOUtility::LoadString(Config("ka.ck")), *IOUtility::MD5(ChangedKa));
}

TEST_F(ConditionalRefreshTest, ThePlainTreeIsServedOnlyUnderItsPublicPath) {
    Publish("/gc/gc.dat", ServedGa);
    auto plain = Engine::HttpClient::Instance().Get(server->Url("/config/gc/gc.dat"));
    auto hidden = Engine::HttpClient::Instance().Get(server->Url("/config-plain/gc/gc.dat"));
    ASSERT_TRUE(RunUntil([&] { return plain->IsDone() && hidden->IsDone(); }));
    EXPECT_EQ(plain->Body(), ServedGa) << "a client that does not ask for gzip gets the plain file";
    EXPECT_EQ(hidden->Response().status, 404);
}
