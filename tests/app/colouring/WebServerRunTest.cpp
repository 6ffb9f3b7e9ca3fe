// The real app, headless, against nginx serving the content this build produced: the
// catalogue refresh takes a data file that nginx gzips on the way and one it sends plain, the
// library fetches its thumbnails, and a picture that was never shipped is downloaded, opened
// and coloured to the end.

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "support/NginxServer.h"
#include "support/RefusingPort.h"
#include "support/RuntimeFixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

// Not among the pictures shipped with the app: it can only come from the server.
constexpr const char* ServedPicture = "an02";

class WebServerRunTest : public TestSupport::RuntimeFixture {
protected:
    fs::path build = fs::path(BRIMORA_EXE).parent_path();
    fs::path content = build / "content";
    fs::path dir = fs::temp_directory_path() / ("brimora-webserver-" + std::to_string(::getpid()));
    std::unique_ptr<TestSupport::NginxServer> server;

    void SetUp() override {
        if (TestSupport::NginxServer::Executable().empty())
            GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it); the download path was not tested";
        fs::remove_all(dir);
        fs::create_directories(dir / "assets");
        // The plain tree, gzip-encoded by nginx where the client accepts it, except cc.dat,
        // which goes out plain although the client accepts gzip.
        const std::string locations = "        location /levels/ { alias " + (content / "levels").string() + "/; }\n" +
                                      "        location /config/ { alias " + (content / "config-plain").string() +
                                      "/; gzip on; gzip_types application/json; gzip_min_length 1; }\n" +
                                      "        location /config/cc/ { alias " + (content / "config-plain/cc").string() + "/; }\n" +
                                      "        location /down/ { return 503; }\n";
        std::string error;
        server = TestSupport::NginxServer::Start(dir / "nginx", locations, error);
        ASSERT_TRUE(server) << error;
        ShipAssetsServedBy(*server);
    }
    void TearDown() override {
        server.reset();
        RuntimeFixture::TearDown();
        fs::remove_all(dir);
    }

    // The build's shipped assets, with deployment settings that point both servers at nginx.
    void ShipAssetsServedBy(const TestSupport::NginxServer& nginx) {
        for (const auto& entry : fs::directory_iterator(build / "assets"))
            if (entry.path().filename() != "settings.json")
                fs::create_symlink(entry.path(), dir / "assets" / entry.path().filename());
        auto settings = Engine::ReadWholeFile((build / "assets/settings.json").string());
        ASSERT_TRUE(settings);
        std::string text = *settings;
        const std::string local = "file://" + content.string();
        for (size_t at = text.find(local); at != std::string::npos; at = text.find(local, at))
            text.replace(at, local.size(), nginx.Url(""));
        ASSERT_NE(text.find(nginx.Url("/levels/")), std::string::npos) << text;
        ASSERT_NE(text.find(nginx.Url("/config")), std::string::npos) << text;
        ASSERT_TRUE(Engine::WriteFileAtomic((dir / "assets/settings.json").string(), text));
    }

    // Each server's first base finds nobody (a refused connection, a 503); the one after it
    // is nginx.
    void ServeBehindFailingBases(const TestSupport::RefusingPort& refusing) {
        auto text = Engine::ReadWholeFile((dir / "assets/settings.json").string());
        ASSERT_TRUE(text);
        auto settings = nlohmann::json::parse(*text);
        settings["PDFFallbackUrls"] = {settings["PDFUrl"]};
        settings["CfgFallbackUrls"] = {settings["CfgUrl"]};
        settings["PDFUrl"] = refusing.Url("/levels/");
        settings["CfgUrl"] = server->Url("/down/config");
        ASSERT_TRUE(Engine::WriteFileAtomic((dir / "assets/settings.json").string(), settings.dump()));
    }

    // The app's exit status; what it logged goes to `log`.
    int RunApp(const std::string& arguments, std::string* log = nullptr) {
        const fs::path logFile = dir / "app.log";
        const std::string cmd = "SDL_AUDIODRIVER=dummy '" + std::string(BRIMORA_EXE) + "' --headless --log-level warning --data-dir '" +
                                (dir / "data").string() + "' --assets-dir '" + (dir / "assets").string() + "' " + arguments +
                                " > '" + logFile.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        if (log)
            *log = Engine::ReadWholeFile(logFile.string()).value_or("");
        return status;
    }

    // The served line of a path: "<path> <status> <encoding or -> <bytes>".
    std::vector<std::string> Served(const std::string& path) const {
        std::vector<std::string> hits;
        for (const auto& line : server->AccessLog())
            if (line.starts_with(path + " "))
                hits.push_back(line);
        return hits;
    }
    bool ServedAs(const std::string& path, const std::string& statusAndEncoding) const {
        auto hits = Served(path);
        return std::any_of(hits.begin(), hits.end(), [&](const std::string& line) {
            return line.starts_with(path + " " + statusAndEncoding + " ");
        });
    }

    Module::PlayerMgr& LoadPlayer() {
        auto settings = Utility::DefineUtility::LoadSettings((dir / "assets").string());
        EXPECT_TRUE(settings) << settings.ErrorMessage();
        if (settings)
            Utility::DefineUtility::SetSettings(*settings);
        Engine::Platform::SetPaths({(dir / "data").string(), (dir / "assets").string()});
        Module::PlayerMgr& player = *Module::PlayerMgr::Instance();
        player.archiveDir = Module::GameMgr::Instance()->GameProgressDir();
        player.LoadAllArchive();
        return player;
    }
};

} // namespace

TEST_F(WebServerRunTest, TheCatalogueThumbnailsAndAPackageComeOverHttpAndThePictureIsColoured) {
    // Boot and the library: the refresh and Home's thumbnails. Frames are not paced in a
    // headless run; these leave nginx seconds of wall time to answer a few small files.
    ASSERT_EQ(RunApp("--frames 3000"), 0);
    EXPECT_TRUE(ServedAs("/config/gc/gc.dat", "200 gzip")) << server->ErrorLog();
    EXPECT_TRUE(ServedAs("/config/cc/cc.dat", "200 -"));
    EXPECT_TRUE(ServedAs("/config/cc/cc.ck", "200 -"));
    {
        Module::PlayerMgr& player = LoadPlayer();
        EXPECT_TRUE(player.dateArchive.Contains("ga")) << "the gzip-encoded game configuration was read";
        EXPECT_TRUE(player.dateArchive.Contains("ka")) << "the plain category list was read";
    }
    int thumbnails = 0;
    for (const auto& line : server->AccessLog())
        if (line.starts_with("/levels/") && line.find(".jpg 200 -") != std::string::npos)
            ++thumbnails;
    EXPECT_GT(thumbnails, 0) << "Home asked for no thumbnail";
    int cached = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data/cache/thumb"))
        cached += entry.path().extension() == ".jpg";
    EXPECT_EQ(cached, thumbnails) << "every thumbnail served was cached";

    // A picture only the server has: downloaded, opened and coloured by itself.
    const std::string id = ServedPicture;
    ASSERT_FALSE(fs::exists(build / "assets/Level" / (id + ".pdf")));
    ASSERT_EQ(RunApp("--level " + id + " --autopaint --frames 7200"), 0);
    EXPECT_TRUE(ServedAs("/levels/" + id + "/" + id + ".pdf", "200 -"));
    EXPECT_EQ(Served("/levels/" + id + "/" + id + ".pdf").size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "data/cache/lvl" / (id + ".pdf"))) << "the package was cached";

    Module::PlayerMgr& player = LoadPlayer();
    EXPECT_EQ(player.GetState(id), Module::LevelState::Finished);
    EXPECT_TRUE(fs::exists(Module::GameMgr::Instance()->GameSaveDir() + GamePlay::DrawProgress::FileName(id)));
    auto thumb = Engine::ReadWholeFile(Module::GameMgr::Instance()->GameThumbnailDir() + GamePlay::LevelPackage::ThumbnailName(id));
    ASSERT_TRUE(thumb);
    auto image = Engine::DecodeImage(*thumb);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, Utility::DefineUtility::PngBig);
}

TEST_F(WebServerRunTest, BehindBasesThatFindNoServerTheNextOneServesAndTheFailingOnesAreLeftOut) {
    TestSupport::RefusingPort refusing;
    ASSERT_GT(refusing.Port(), 0);
    ServeBehindFailingBases(refusing);
    std::string log;
    ASSERT_EQ(RunApp("--frames 3000", &log), 0);
    EXPECT_TRUE(ServedAs("/config/gc/gc.dat", "200 gzip")) << log;
    EXPECT_TRUE(ServedAs("/config/cc/cc.dat", "200 -"));
    EXPECT_NE(log.find(refusing.Url("/levels/") + " failed 2 times in a row; left out for the rest of the run"), std::string::npos) << log;
    EXPECT_NE(log.find(server->Url("/down/config") + " failed 2 times in a row"), std::string::npos) << log;
    // Requests already under way when the base was left out still went there, so only this
    // holds whatever the timing: each of them was asked again under the next base.
    for (const auto& line : server->AccessLog())
        if (line.starts_with("/down/config/")) {
            const std::string path = line.substr(std::string("/down").size(), line.find(' ') - std::string("/down").size());
            EXPECT_FALSE(Served(path).empty()) << path;
        }

    // What came through the next base was checked as ever: thumbnails decoded before they
    // were cached, the package unpacked and coloured.
    int thumbnails = 0;
    for (const auto& line : server->AccessLog())
        thumbnails += line.starts_with("/levels/") && line.find(".jpg 200 -") != std::string::npos;
    EXPECT_GT(thumbnails, 0);
    int cached = 0;
    for (const auto& entry : fs::directory_iterator(dir / "data/cache/thumb"))
        cached += entry.path().extension() == ".jpg";
    EXPECT_EQ(cached, thumbnails);
    const std::string id = ServedPicture;
    ASSERT_EQ(RunApp("--level " + id + " --autopaint --frames 7200"), 0);
    EXPECT_TRUE(ServedAs("/levels/" + id + "/" + id + ".pdf", "200 -"));
    EXPECT_EQ(LoadPlayer().GetState(id), Module::LevelState::Finished);
}
