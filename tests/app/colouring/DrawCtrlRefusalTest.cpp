// Pictures whose package is too large, inconsistent or hostile are refused before their
// pixels are allocated, through the normal load failure, with a log line naming the reason.

#include "support/AppFixture.h"
#include "support/HttpTestServer.h"
#include "support/PictureFixture.h"

#include "app/colouring/ColouringScene.h"
#include "app/colouring/DrawCtrl.h"
#include "app/core/GameMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Module::GameMgr;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;
namespace fs = std::filesystem;

namespace {

// The same name is spelled out in the server paths of the download test and in the first case's
// log text, so change them together.
constexpr const char* Id = "pic";

// Calls differ only in size, which lets a case mix the parts of two pictures that are each
// consistent in themselves.
GeneratedPicture Picture(int w, int h) { return ZoneMapBuilder(w, h).Voronoi(3, 2, 5).Outline().Build(2); }

class DrawCtrlRefusalTest : public TestSupport::AppFixture {
public:
    DrawCtrlRefusalTest() {
        LoadPlayer();
        GameMgr::Instance()->curLevel = Id;
    }
    std::string Cache() const { return GameMgr::Instance()->ZipCacheDir(); }
    // ASSERT_TRUE needs a function returning void and leaves only this helper: after a failed
    // write the test is marked failed but its caller carries on.
    void WritePackage(const Studio::PictureFiles& files, const std::string& dir) {
        fs::create_directories(dir);
        ASSERT_TRUE(Studio::WritePackage(dir, Id, files, AppFixture::Settings("")));
    }
    // Opens the picture; true when the session gave up the normal way: the flag set and the
    // library loaded.
    bool RefusedOnOpening() {
        Engine::Ref<DrawCtrl> ctrl = BuildPictureBoard(ActiveScene());
        // Three outcomes end the wait: the controller is gone, the picture opened after all, or
        // the error flag is set. Watching isInited lets a wrongly accepted picture fail the test
        // without waiting any longer.
        EXPECT_TRUE(RunUntil([&] { return !ctrl || ctrl->isInited || GameMgr::Instance()->loadDrawError == -1; }));
        Frames(2);
        return GameMgr::Instance()->loadDrawError == -1 && runtime->ActiveScene()->Index() == 1;
    }
};

} // namespace

TEST_F(DrawCtrlRefusalTest, OversizedOrInconsistentPackagesFailToOpenWithTheReasonLogged) {
    // The lambdas capture nothing, so prepare is handed the fixture. The logged text is matched as
    // a part of the log, not as a whole line.
    struct Case {
        const char* name;
        std::function<void(DrawCtrlRefusalTest&)> prepare;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"a colour picture of another size",
         [](DrawCtrlRefusalTest& t) {
             auto files = TestSupport::EncodeFiles(Picture(30, 20));
             // Only the colour picture is swapped; the zone map and the rest still describe 30 x
             // 20.
             files.colour = TestSupport::EncodeFiles(Picture(30, 21)).colour;
             t.WritePackage(files, t.Cache());
         },
         "[LevelPackage] refusing picture pic: the colour picture is 30 x 21 pixels, the zone map 30 x 20"},
        {"pictures wider than 4096 pixels",
         [](DrawCtrlRefusalTest& t) { t.WritePackage(TestSupport::EncodeFiles(Picture(4097, 6)), t.Cache()); },
         "more than 4096 a side"},
        {"mark data listing more zones than a zone map carries",
         [](DrawCtrlRefusalTest& t) {
             GeneratedPicture pic = Picture(30, 20);
             const DrawZone copy = pic.mark.zones.front();
             // One zone past the limit, all copies of a valid one, so the count is what is wrong.
             // The expected text holds the limit as a literal and must follow MaxZoneCount.
             pic.mark.zones.resize(DrawMarkData::MaxZoneCount + 1, copy);
             t.WritePackage(TestSupport::EncodeFiles(pic), t.Cache());
         },
         "[DrawMarkData] refusing mark data: it lists more than 5592 zones"},
        {"a zone centre at the most negative int",
         [](DrawCtrlRefusalTest& t) {
             GeneratedPicture pic = Picture(30, 20);
             // INT_MIN has no positive counterpart, so a bounds check that negates it or takes its
             // absolute value would overflow.
             pic.mark.zones.front().centerY = INT_MIN;
             t.WritePackage(TestSupport::EncodeFiles(pic), t.Cache());
         },
         "lies outside any picture"},
        {"a zone centre outside this picture",
         [](DrawCtrlRefusalTest& t) {
             GeneratedPicture pic = Picture(30, 20);
             // Columns run from 0 to 29, so 30 is the first one outside.
             pic.mark.zones.back().centerX = 30;
             t.WritePackage(TestSupport::EncodeFiles(pic), t.Cache());
         },
         "lies outside the 30 x 20 picture"},
        {"entries declaring more than a package may unpack to",
         [](DrawCtrlRefusalTest& t) {
             t.WritePackage(TestSupport::EncodeFiles(Picture(30, 20)), t.Cache());
             const std::string outer = t.Cache() + LevelPackage::OuterName(Id);
             const auto settings = AppFixture::Settings("");
             std::string inner = Engine::Zip::ReadEntry(outer, LevelPackage::InnerName(Id), settings.OutterPw).value();
             // Each central directory header of the inner zip begins with this signature and holds
             // the entry's uncompressed size at offset 24, four bytes, lowest first. 48 << 20 is
             // 50331648, written as 0, 0, 0, 3. One such entry stays below 67108864, but two
             // declare 100663296, so it is the sum that breaks the limit. The real data stays
             // small.
             for (size_t at = inner.find("PK\x01\x02"); at != std::string::npos; at = inner.find("PK\x01\x02", at + 4))
                 for (int i = 0; i < 4; ++i)
                     inner[at + 24 + size_t(i)] = char((uint32_t{48} << 20) >> (8 * i));
             ASSERT_TRUE(Engine::Zip::Write(outer, {{LevelPackage::InnerName(Id), inner}}, settings.OutterPw));
         },
         "more than the limit of 67108864"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Cache());
        // Left at -1 by the case before, the flag would end the next wait at once; likewise the
        // scene goes back to 0 because a refusal ends in scene 1.
        GameMgr::Instance()->loadDrawError = 0;
        runtime->LoadScene(0);
        Frames(1);
        c.prepare(*this);
        // Capturing starts after prepare, so only lines logged while opening count.
        Engine::LogCapture log;
        EXPECT_TRUE(RefusedOnOpening());
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back().text);
        EXPECT_FALSE(fs::exists(Cache() + Id));
        EXPECT_FALSE(fs::exists(Cache() + LevelPackage::InnerName(Id)));
    }
}

TEST_F(DrawCtrlRefusalTest, APackageDownloadThatNeverEndsFailsAndNothingIsCached) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    // The port is known only once the server runs, so the settings follow its start and precede
    // the opening.
    Utility::DefineUtility::SetSettings(AppFixture::Settings("http://127.0.0.1:" + std::to_string(server->Port())));
    Write(ServerDir() + "/levels/pic/pic.pdf", "a package");
    Write(ServerDir() + "/levels/pic/pic.pdf.how", "endless");
    Engine::LogCapture log;
    EXPECT_TRUE(RefusedOnOpening());
    EXPECT_TRUE(log.Contains("limit of " + std::to_string(Utility::DefineUtility::PackageByteLimit) + " bytes"));
    // Here the outer package itself must be absent; in the cases above prepare had put it in the
    // cache.
    EXPECT_FALSE(fs::exists(Cache() + LevelPackage::OuterName(Id)));
}
