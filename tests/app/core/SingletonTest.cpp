/*
 * Checks the life of a Singleton manager: created at the first Instance() call on a node in the
 * persistent scene, kept across scene loads, and gone for good once destroyed or once the runtime
 * shuts down. Two small manager types stand in for real ones. The last tests place components in a
 * scene by hand before the first call, so that Instance() has to adopt one instead of creating it.
 */
#include "support/RuntimeFixture.h"

#include "app/core/Singleton.h"
#include "engine/core/Log.h"

using namespace Engine;

namespace Brimora::Module {
// The namespace matters, since the qualified type name becomes part of the node's name. The value
// shows that the same object, with its state, survives a scene change.
class CounterMgr final : public Singleton<CounterMgr> {
public:
    int value = 0;
};
// Asked for only during shutdown, so it covers a type that has no instance to lose.
class OtherMgr final : public Singleton<OtherMgr> {};
} // namespace Brimora::Module

using Brimora::Module::CounterMgr;

namespace {
using SingletonTest = TestSupport::RuntimeFixture;
}

TEST_F(SingletonTest, CreatedOnFirstUseOnAPersistentNodeAndKeptAcrossScenes) {
    CounterMgr* first = CounterMgr::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNode().Name(), "Singleton_Brimora::Module::CounterMgr");
    EXPECT_EQ(first->GetNode().GetScene(), &runtime->PersistentScene());
    first->value = 7;
    runtime->LoadScene(1);
    Frames(1);
    EXPECT_EQ(CounterMgr::Instance(), first);
    EXPECT_EQ(CounterMgr::Instance()->value, 7);
}

TEST_F(SingletonTest, NoneOnceQuittingOrDestroyed) {
    ASSERT_NE(CounterMgr::Instance(), nullptr);
    Object::Destroy(&CounterMgr::Instance()->GetNode());
    // Destruction is carried out by the frame, so one is stepped before asking again.
    Frames(1);
    EXPECT_EQ(CounterMgr::Instance(), nullptr);
    Frames(1);
    EXPECT_EQ(CounterMgr::Instance(), nullptr) << "a destroyed manager is not created again";
}

TEST_F(SingletonTest, NoneDuringShutdownEvenForATypeNeverAskedFor) {
    // Asks for the managers from inside the teardown. The answer goes through a pointer to a local
    // of the test, because the component itself does not outlive the shutdown.
    struct AsksOnDestroy : Component {
        bool* sawNone = nullptr;
        void OnDestroy() override {
            *sawNone = CounterMgr::Instance() == nullptr && Brimora::Module::OtherMgr::Instance() == nullptr;
        }
    };
    ASSERT_NE(CounterMgr::Instance(), nullptr);
    bool sawNone = false;
    ActiveScene().CreateNode("asker")->AddComponent<AsksOnDestroy>()->sawNone = &sawNone;
    runtime->Shutdown();
    EXPECT_TRUE(sawNone);
}

TEST_F(SingletonTest, OnePlacedComponentIsTakenWithAnErrorLogged) {
    LogCapture log;
    // Placed before the first Instance() call, so the lookup finds this component and creates no
    // node of its own.
    auto* placed = ActiveScene().CreateNode("Placed")->AddComponent<CounterMgr>();
    EXPECT_EQ(CounterMgr::Instance(), placed);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Singleton] Using instance already created: Placed"));
}

TEST_F(SingletonTest, OfTwoPlacedComponentsTheFirstIsTakenAndNothingIsLogged) {
    auto* first = ActiveScene().CreateNode("First")->AddComponent<CounterMgr>();
    ActiveScene().CreateNode("Second")->AddComponent<CounterMgr>();
    // Capturing starts only after both are placed, so the empty log speaks for the Instance() call
    // alone.
    LogCapture log;
    EXPECT_EQ(CounterMgr::Instance(), first);
    EXPECT_TRUE(log.Lines().empty());
}
