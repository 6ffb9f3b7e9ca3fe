/*
 * Follows the start of the app from the boot scene to the library or to a requested picture, by
 * running frames and watching the active scene, the managers and the recorded analytics calls. The
 * fixture's constructor asks for the boot scene but runs no frame itself, so a test can still
 * change the network state or the server settings before the boot sequence begins. Reachability is
 * read again while the app runs, which lets a test bring the network back halfway. Scenes change
 * over frames, so the tests wait on a condition or count frames after each load.
 */
#include "support/AppFixture.h"
#include "support/StalledServer.h"

#include "app/boot/AppHost.h"
#include "app/boot/SceneBuilders.h"
#include "app/colouring/DrawCtrl.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/MessageDialogs.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"

#include <filesystem>

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// Boots the real scenes and windows on a fake device, with no servers: every request fails.
class BootTest : public TestSupport::AppFixture {
protected:
    BootTest() {
        for (const char* archive : {"/pure.assetbundle", "/roke.assetbundle"})
            std::filesystem::copy_file(FindAssetsDir("") + archive, AssetsDir() + archive);
        // Ownership moves to the platform, so a raw pointer is taken first to read the calls and
        // to finish the initialisation later.
        auto a = std::make_unique<Engine::FakeAnalytics>();
        analytics = a.get();
        Engine::Platform::SetAnalytics(std::move(a));
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneIndex::Boot);
    }
    // Gives -1 while no scene is active, so a wait on a scene index goes on instead of following a
    // null pointer.
    int Scene() const { return runtime->ActiveScene() ? runtime->ActiveScene()->Index() : -1; }
    bool ReachesLibrary() {
        return RunUntil([&] { return Scene() == SceneIndex::Library; });
    }
    // The first warning found, or null when none is open; tests use the null to show that no
    // warning appeared.
    UI::UIWarningDialogCtrl* Warning() {
        auto found = runtime->FindObjectsOfType<UI::UIWarningDialogCtrl>();
        return found.empty() ? nullptr : found.front();
    }

    Engine::FakeAnalytics* analytics;
};

} // namespace

TEST_F(BootTest, WithNetworkTheManagersStartInOrderAndTheLibraryOpensOnTheStoredCatalogue) {
    Frames(2);
    EXPECT_EQ(analytics->calls, (std::vector<std::string>{"Initialize"}));
    // Initialisation ends when the test says so. The activation is reported from within this call,
    // as no frame runs before the next check.
    analytics->FinishInitialize();
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation");
    EXPECT_NO_THROW(EventMgr::Instance()->PostMessage(Msg::ResetScroll)) << "the bus was initialised";
    EXPECT_TRUE(LocaleMgr::Instance()->isInited);
    EXPECT_TRUE(PlayerMgr::Instance()->IsInited());
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing()) << "the library does not wait for the server's answers";
    EXPECT_EQ(Scene(), SceneIndex::Library);
    // The list has 50 entries even though no server or file supplied any categories.
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 50u) << "no category list anywhere";
    EXPECT_FALSE(GameMgr::Instance()->uiTrans) << "the boot canvas went with its scene";
    // The requests fail, and that too must end the refresh; a refresh that waited for a success
    // would run into the limit of RunUntil.
    EXPECT_TRUE(RunUntil([] { return !PlayerMgr::Instance()->IsRefreshing(); }));
}

TEST_F(BootTest, AStalledConfigurationServerDoesNotKeepThePlayerFromTheLibrary) {
    TestSupport::StalledServer stalled;
    ASSERT_GT(stalled.Port(), 0);
    Brimora::Utility::DefineUtility::SetSettings(Settings(stalled.Url("")));
    // With a limit of 600 seconds no request can time out within the three frames below. Reaching
    // the library therefore shows that the boot does not wait for an answer, and the requests are
    // still in flight afterwards.
    Engine::HttpClient::Instance().SetTimeoutSeconds(600);
    Frames(3);
    EXPECT_EQ(Scene(), SceneIndex::Library);
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing());
    EXPECT_GE(Engine::HttpClient::Instance().InFlight(), 3u);
}

TEST_F(BootTest, WithoutNetworkTheDeviceDataIsLoadedTheWarningOffersRetryAndTheRefreshWaitsForTheNetwork) {
    // Set before the first frame, so the boot sequence sees no network from its beginning.
    device->reachable = false;
    Engine::LogCapture log;
    Frames(30);
    EXPECT_EQ(Scene(), SceneIndex::Boot) << "the warning is answered first";
    EXPECT_EQ(GameMgr::Instance()->uiTrans->Name(), "Canvas");
    EXPECT_TRUE(PlayerMgr::Instance()->IsInited()) << "what the device holds is loaded all the same";
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing());
    EXPECT_EQ(Engine::HttpClient::Instance().InFlight(), 0u) << "nothing is asked of a network that is not there";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[IndexSceneCtrl]"));

    UI::UIWarningDialogCtrl* warning = Warning();
    ASSERT_TRUE(warning && warning->retryBtn && warning->okBtn);
    // Retry while still offline keeps the same dialog open and changes its text, so the pointer
    // found above stays usable for the OK click.
    warning->retryBtn->Click();
    Frames(30);
    EXPECT_EQ(Scene(), SceneIndex::Boot);
    EXPECT_EQ(warning->descText->GetText(), StringExtension::ToLocale("NETWORK_STILL_OFFLINE"));
    warning->okBtn->Click();
    ASSERT_TRUE(ReachesLibrary());
    // Long enough to show that the refresh neither gives up nor ends by itself while the device is
    // offline.
    Frames(120);
    EXPECT_TRUE(PlayerMgr::Instance()->IsRefreshing()) << "still waiting";
    device->reachable = true;
    EXPECT_TRUE(RunUntil([] { return !PlayerMgr::Instance()->IsRefreshing(); })) << "the refresh ran once the network came back";
}

TEST_F(BootTest, TheNetworkComingBackWhileTheWarningShowsGoesOnByItself) {
    device->reachable = false;
    // The warning has to be up before the network returns, or this would be an ordinary online
    // start. No button is clicked afterwards.
    Frames(10);
    ASSERT_NE(Warning(), nullptr);
    device->reachable = true;
    EXPECT_TRUE(ReachesLibrary());
}

// A picture asked for on the command line opens when it can, without the network warning;
// otherwise the library opens and says why.
TEST_F(BootTest, APictureAskedForAtStartOpensOrTheLibrarySaysWhyNot) {
    std::filesystem::copy_file(FindAssetsDir("") + "/kon.assetbundle", AssetsDir() + "/kon.assetbundle");
    std::filesystem::create_directories(AssetsDir() + "/Level");
    // Puts an01 on the device, which is why it opens offline. an02 is not copied, so offline it
    // ends in the library with the NEED_NETWORK text, filled in with an02.
    std::filesystem::copy_file(FindAssetsDir("") + "/Level/an01.pdf", AssetsDir() + "/Level/an01.pdf");
    struct Case {
        const char* level;
        bool reachable;
        int scene;
        const char* notice;
    };
    const Case cases[] = {
        {"an01", false, SceneIndex::Colouring, nullptr}, // shipped
        {"an02", false, SceneIndex::Library, "NEED_NETWORK"},
        {"an02", true, SceneIndex::Colouring, nullptr},
        {"zz99", true, SceneIndex::Library, "NO_SUCH_PICTURE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + (c.reachable ? " online" : " offline"));
        GameMgr::Instance()->loadDrawError = 0; // each case is a start of its own
        device->reachable = c.reachable;
        Launch().level = c.level;
        runtime->LoadScene(SceneIndex::Boot);
        ASSERT_TRUE(RunUntil([&] { return Scene() == SceneIndex::Boot; })); // not the scene the case before left
        ASSERT_TRUE(RunUntil([&] { return Scene() == c.scene; }));
        Frames(2);
        std::vector<std::string> toasts;
        for (auto* toast : runtime->FindObjectsOfType<UI::UIPopBannerCtrl>())
            toasts.push_back(toast->text->GetText());
        EXPECT_EQ(Warning(), nullptr);
        if (c.notice)
            EXPECT_EQ(toasts, std::vector<std::string>{StringExtension::ToLocale(c.notice, {c.level})});
        else
            EXPECT_TRUE(toasts.empty());
        // The notice is used up when the library shows it; left in place, it would turn up again
        // at the next start.
        EXPECT_EQ(Launch().notice, "");
        // The opening ends, one way or the other, before the next start: an02 is on no server
        // here, so online it fails a few frames after the colouring scene shows.
        if (c.scene == SceneIndex::Colouring) {
            // Three things end the wait: the scene was left, as for an02; the controller is gone;
            // or the picture finished opening, as for an01.
            EXPECT_TRUE(RunUntil([&] {
                auto ctrls = runtime->FindObjectsOfType<GamePlay::DrawCtrl>();
                return Scene() != SceneIndex::Colouring || ctrls.empty() || ctrls.front()->isInited;
            }));
        }
    }
}

TEST_F(BootTest, ABootAgainWithoutNetworkRunsTheWholeSequenceAndWarnsAgain) {
    ASSERT_TRUE(ReachesLibrary());
    analytics->FinishInitialize();
    device->reachable = false;
    // A value the boot sequence must overwrite. Finding 0 again below shows that the sequence ran,
    // not just that the scene was loaded.
    GameMgr::Instance()->curScene = 1;
    runtime->LoadScene(SceneIndex::Boot);
    // One frame makes the boot scene active and a second lets its sequence run, so the two are
    // checked apart.
    Frames(1);
    ASSERT_EQ(Scene(), SceneIndex::Boot);
    Frames(1);
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation") << "an initialised SDK is only told of the activation";
    EXPECT_EQ(GameMgr::Instance()->curScene, 0) << "the boot sequence ran again";
    Engine::Input::Instance().Back(); // the warning's Continue
    EXPECT_TRUE(ReachesLibrary());
}
