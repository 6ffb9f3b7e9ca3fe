/*
 * Drives the boot scene frame by frame on a fake device and checks when the app moves on to the
 * library. A test steps the runtime with a manual clock, while the analytics double holds its
 * initialisation open until the test finishes it, so the order of the calls can be observed. With
 * a network the player data loads and the library follows; without one boot waits, unless an
 * earlier boot in the same process already loaded the data.
 */
#include "support/RuntimeFixture.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/Scenes.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// Boots the real scenes on a fake device.
class BootTest : public ::testing::Test {
protected:
    BootTest() {
        auto fake = std::make_unique<Engine::FakeDeviceInfo>();
        device = fake.get();
        Engine::Platform::SetDevice(std::move(fake));
        auto a = std::make_unique<Engine::FakeAnalytics>();
        analytics = a.get();
        Engine::Platform::SetAnalytics(std::move(a));
        Engine::Platform::SetPaths({"/nonexistent-brimora-data", "/nonexistent"});
        // The platform doubles are in place before the runtime and its scenes exist, so scene code
        // meets them from its first frame.
        runtime = std::make_unique<Engine::Runtime>(clock);
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneIndex::Boot);
    }
    ~BootTest() override {
        // The runtime goes first so that components being destroyed can still reach the platform
        // doubles.
        runtime.reset();
        Engine::Platform::Reset();
    }
    // Each step advances the clock by a sixtieth of a second, so 120 frames stand for two seconds.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(1.0 / 60);
            runtime->Step();
        }
    }
    // Gives -1 when no scene is active, so a comparison fails instead of a null pointer being
    // followed.
    int Scene() const { return runtime->ActiveScene() ? runtime->ActiveScene()->Index() : -1; }

    Engine::ManualClock clock;
    Engine::FakeDeviceInfo* device;
    Engine::FakeAnalytics* analytics;
    std::unique_ptr<Engine::Runtime> runtime;
};

} // namespace

TEST_F(BootTest, WithNetworkTheManagersStartInOrderAndTheLibraryFollows) {
    // The first frame only brings the boot scene up; its Start runs in the second.
    Frames(1);
    EXPECT_EQ(Scene(), SceneIndex::Boot);
    Frames(1); // Start runs the boot sequence
    EXPECT_EQ(analytics->calls, (std::vector<std::string>{"Initialize"}));
    // The activation report must wait for this moment: until now Initialize was the only call
    // recorded.
    analytics->FinishInitialize();
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation");
    EXPECT_EQ(EventMgr::Vocabulary().size(), 14u);
    EXPECT_NO_THROW(EventMgr::Instance()->PostMessage(Msg::ResetScroll)) << "the bus was initialised";
    EXPECT_EQ(GameMgr::Instance()->cateOffset.size(), 50u);
    EXPECT_TRUE(PlayerMgr::Instance()->IsInited);
    EXPECT_EQ(Scene(), SceneIndex::Library) << "the library loads at the end of the frame that saw the data ready";
    EXPECT_FALSE(GameMgr::Instance()->uiTrans) << "the boot canvas went with its scene";
}

TEST_F(BootTest, WithoutNetworkBootStaysAndThePlayerDataIsNotLoaded) {
    device->reachable = false;
    Engine::LogCapture log;
    Frames(120);
    EXPECT_EQ(Scene(), SceneIndex::Boot);
    EXPECT_FALSE(PlayerMgr::Instance()->IsInited);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[IndexSceneCtrl]"));
}

TEST_F(BootTest, ABootAgainWithoutNetworkAfterASuccessfulOneGoesStraightToTheLibrary) {
    Frames(3);
    ASSERT_EQ(Scene(), SceneIndex::Library);
    // The SDK has to count as initialised before the second boot, which then reports the
    // activation without another Initialize.
    analytics->FinishInitialize();
    device->reachable = false;
    // A value other than 0 makes the later check meaningful: only a repeated boot sequence sets it
    // back.
    GameMgr::Instance()->curScene = 1;
    runtime->LoadScene(SceneIndex::Boot);
    Frames(1);
    ASSERT_EQ(Scene(), SceneIndex::Boot);
    Frames(1);
    EXPECT_EQ(analytics->calls.back(), "ReportAppActivation") << "an initialised SDK is only told of the activation";
    EXPECT_EQ(GameMgr::Instance()->curScene, 0) << "the boot sequence ran again";
    Frames(1);
    EXPECT_EQ(Scene(), SceneIndex::Library);
}
