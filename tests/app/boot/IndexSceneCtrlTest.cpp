/*
 * Runs the boot scene frame by frame and checks which scene is active, which managers have started
 * and what the analytics fake was told. The fixture constructor installs the fake, registers the
 * scenes and loads the boot scene, and each test then sets the network or server conditions before
 * it runs any frames. The cases cover a normal start, a server that stalls, a device without
 * network, and a second boot after a good one.
 */
#include "support/AppFixture.h"
#include "support/StalledServer.h"

#include "app/boot/SceneBuilders.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// Boots the real scenes on a fake device, with no servers: every request fails.
class BootTest : public TestSupport::AppFixture {
protected:
    // The raw pointer is taken before the move, because ownership passes to Platform and the tests
    // still have to read the recorded calls. The fake goes in before the boot scene is loaded, so
    // the boot sequence finds it.
    BootTest() {
        auto a = std::make_unique<Engine::FakeAnalytics>();
        analytics = a.get();
        Engine::Platform::SetAnalytics(std::move(a));
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneIndex::Boot);
    }
    int Scene() const { return runtime->ActiveScene() ? runtime->ActiveScene()->Index() : -1; }
    bool ReachesLibrary() {
        return RunUntil([&] { return Scene() == SceneIndex::Library; });
    }

    Engine::FakeAnalytics* analytics;
};

} // namespace

TEST_F(BootTest, WithNetworkTheManagersStartInOrderAndTheLibraryOpensOnTheStoredCatalogue) {
    Frames(2);
    EXPECT_EQ(analytics->calls, (std::vector<std::string>{"Initialize"}));
    // No frame runs between this call and the scene check below, so the activation is reported
    // from within the completion itself.
    analytics->FinishInitialize();
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation");
    EXPECT_NO_THROW(EventMgr::Instance()->PostMessage(Msg::ResetScroll)) << "the bus was initialised";
    EXPECT_TRUE(LocaleMgr::Instance()->isInited);
    EXPECT_TRUE(PlayerMgr::Instance()->IsInited());
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing()) << "the library does not wait for the server's answers";
    EXPECT_EQ(Scene(), SceneIndex::Library);
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 50u) << "no category list anywhere";
    EXPECT_FALSE(GameMgr::Instance()->uiTrans) << "the boot canvas went with its scene";
    EXPECT_TRUE(RunUntil([] { return !PlayerMgr::Instance()->IsRefreshing(); }));
}

TEST_F(BootTest, AStalledConfigurationServerDoesNotKeepThePlayerFromTheLibrary) {
    TestSupport::StalledServer stalled;
    ASSERT_GT(stalled.Port(), 0);
    Brimora::Utility::DefineUtility::SetSettings(Settings(stalled.Url("")));
    // Far longer than the test runs, so no request ends by timeout: the refresh is still open and
    // the requests still in flight when they are checked.
    Engine::HttpClient::Instance().SetTimeoutSeconds(600);
    Frames(3);
    EXPECT_EQ(Scene(), SceneIndex::Library);
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing());
    EXPECT_GE(Engine::HttpClient::Instance().InFlight(), 3u);
}

TEST_F(BootTest, WithoutNetworkBootStaysAndThePlayerDataIsNotLoaded) {
    device->reachable = false;
    Engine::LogCapture log;
    // Many times the two or three frames a boot with network gets in the tests above, so still
    // being in the boot scene means it is held there and not just slow.
    Frames(120);
    EXPECT_EQ(Scene(), SceneIndex::Boot);
    EXPECT_EQ(GameMgr::Instance()->uiTrans->Name(), "Canvas");
    EXPECT_FALSE(PlayerMgr::Instance()->IsInited());
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[IndexSceneCtrl]"));
}

TEST_F(BootTest, ABootAgainWithoutNetworkAfterASuccessfulOneGoesStraightToTheLibrary) {
    // The library is reached before FinishInitialize is called, so boot does not wait for the
    // analytics SDK.
    ASSERT_TRUE(ReachesLibrary());
    analytics->FinishInitialize();
    device->reachable = false;
    // A marker value: only a boot sequence that runs again puts it back to 0, which is checked
    // below.
    GameMgr::Instance()->curScene = 1;
    runtime->LoadScene(SceneIndex::Boot);
    // One frame makes the boot scene active and the next carries it through to the library, so
    // both states can be checked.
    Frames(1);
    ASSERT_EQ(Scene(), SceneIndex::Boot);
    Frames(1);
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation") << "an initialised SDK is only told of the activation";
    EXPECT_EQ(GameMgr::Instance()->curScene, 0) << "the boot sequence ran again";
    EXPECT_EQ(Scene(), SceneIndex::Library) << "the data of the earlier boot is still there";
}
