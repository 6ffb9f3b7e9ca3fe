/*
 * Runs tweens frame by frame and checks values, callbacks and the bookkeeping of ids. Sixty frames
 * make one second of tween time, so frame counts in the tests translate directly into positions on
 * a timeline. Tweens come from the shared TweenMgr and act on nodes of the active scene. Callbacks
 * capture locals by reference, so those locals must outlive the frames being run.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Node.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

class TweenTest : public TestSupport::RuntimeFixture {
protected:
    Node* MakeNode() { return ActiveScene().CreateNode("target"); }
    TweenMgr& Tweens() { return TweenMgr::Get(); }
};

} // namespace

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndBendAsNamed) {
    // The expected values follow from the formulas: OutCubic at 0.5 is 1 - 0.5^3 = 0.875, and
    // InOutCubic at 0.25 is 4 x 0.25^3 = 0.0625.
    struct Case {
        Ease ease;
        float at, expected;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutCubic, 0.5f, 0.5f},   {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.at), c.expected, 1e-5f) << int(c.ease);
        // The ends are compared exactly, because a rounding error here would leave a finished
        // tween just short of its target.
        EXPECT_EQ(EaseValue(c.ease, 0), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1), 1.0f);
    }
}

TEST_F(TweenTest, MovesOverItsDurationAndCompletesOnce) {
    Node* n = MakeNode();
    int completed = 0;
    Tweens().MoveLocal(*n, {100, 0, 0}, 1.0f)->OnComplete([&] { ++completed; });
    Frames(30);
    // No ease is set, and half the time gives half the way, so the default is linear.
    EXPECT_NEAR(n->GetTransform().LocalPosition().x, 50, 0.5);
    Frames(30);
    EXPECT_FLOAT_EQ(n->GetTransform().LocalPosition().x, 100);
    EXPECT_EQ(completed, 1);
    // Extra frames after the end show that completion is not reported again.
    Frames(10);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens().PlayingCount(), 0u);
}

TEST_F(TweenTest, KillByIdStopsWhereItIsOrJumpsToTheEndWhenCompleting) {
    Node* a = MakeNode();
    Node* b = MakeNode();
    std::vector<std::string> done;
    // The instance id makes the names differ per node, so killing one leaves the other running.
    std::string idA = "Show" + std::to_string(a->GetInstanceID());
    std::string idB = "Show" + std::to_string(b->GetInstanceID());
    Tweens().Scale(*a, {2, 2, 1}, 1.0f)->SetId(idA).OnComplete([&] { done.push_back("a"); });
    Tweens().Scale(*b, {2, 2, 1}, 1.0f)->SetId(idB).OnComplete([&] { done.push_back("b"); });
    Frames(30);

    // Kill returns how many tweens it ended. Without the flag the value stays where it is and
    // OnComplete does not run; with it the value jumps to the end and OnComplete runs.
    EXPECT_EQ(Tweens().Kill(idA), 1);
    EXPECT_EQ(Tweens().Kill(idB, true), 1);
    float stoppedAt = a->GetTransform().localScale.x;
    EXPECT_GT(stoppedAt, 1.0f);
    EXPECT_LT(stoppedAt, 2.0f);
    EXPECT_FLOAT_EQ(b->GetTransform().localScale.x, 2.0f);
    EXPECT_EQ(done, (std::vector<std::string>{"b"}));

    Frames(60);
    EXPECT_FLOAT_EQ(a->GetTransform().localScale.x, stoppedAt);
    // Zero, as a killed tween gives up its id.
    EXPECT_EQ(Tweens().Kill(idA), 0);
    EXPECT_FALSE(Tweens().IsTweening(idB));
}

TEST_F(TweenTest, ATweenWhoseTargetDiesEndsQuietly) {
    Node* n = MakeNode();
    bool completed = false;
    Tweens().MoveLocal(*n, {10, 0, 0}, 1.0f)->SetId("Hide1").OnComplete([&] { completed = true; });
    Frames(10);
    // Destroyed at frame 10 of 60. The frames that follow would reach the target's end value, so a
    // tween still holding the node would show up here.
    Object::Destroy(n);
    Frames(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Tweens().PlayingCount(), 0u);
    // Even a completing kill finds nothing, so the callback cannot be triggered late.
    EXPECT_EQ(Tweens().Kill("Hide1", true), 0);
}

TEST_F(TweenTest, SequencesPlaceTweensAndCallbacksOnOneTimeline) {
    Node* n = MakeNode();
    std::vector<std::string> events;
    auto seq = Tweens().NewSequence();
    // The timeline is: move from 0 to 1 s, scale joined at 0 and done at 0.5, callback at 1,
    // interval until 1.5, second move until 2. Join starts with the previous tween and adds no
    // length here.
    seq->Append(Tweens().MoveLocal(*n, {60, 0, 0}, 1.0f));
    seq->Join(Tweens().Scale(*n, {3, 3, 1}, 0.5f));
    seq->AppendCallback([&] { events.push_back("moved"); });
    seq->AppendInterval(0.5f);
    seq->Append(Tweens().MoveLocal(*n, {60, 60, 0}, 0.5f));
    seq->OnComplete([&] { events.push_back("done"); });
    EXPECT_FLOAT_EQ(seq->Duration(), 2.0f);

    Frames(30);
    EXPECT_NEAR(n->GetTransform().LocalPosition().x, 30, 0.5);
    EXPECT_FLOAT_EQ(n->GetTransform().localScale.x, 3);
    EXPECT_TRUE(events.empty());
    Frames(30);
    EXPECT_EQ(events, (std::vector<std::string>{"moved"}));
    // Frame 90 is 1.5 s, the very end of the interval, so the second move has not yet shifted y.
    Frames(30);
    EXPECT_NEAR(n->GetTransform().LocalPosition().y, 0, 0.01) << "the interval holds the next tween back";
    Frames(30);
    EXPECT_FLOAT_EQ(n->GetTransform().LocalPosition().y, 60);
    EXPECT_EQ(events, (std::vector<std::string>{"moved", "done"}));
}

TEST_F(TweenTest, DelayAndFloatPropertiesAndYoyoLoops) {
    float value = 0;
    // The delay fills frames 1 to 30, the way up 31 to 60 and the way back 61 to 90. The delay
    // applies once, not before each loop.
    Tweens().To<float>(nullptr, [&] { return value; }, [&](float v) { value = v; }, 10.0f, 0.5f)->SetDelay(0.5f).SetLoops(2, LoopType::Yoyo);
    Frames(29);
    EXPECT_EQ(value, 0.0f);
    Frames(31);
    EXPECT_NEAR(value, 10.0f, 0.01f);
    Frames(15);
    // One frame moves the value by 10 / 30, about 0.33, so the tolerance allows for roughly one
    // frame.
    EXPECT_NEAR(value, 5.0f, 0.4f);
    Frames(15);
    EXPECT_FLOAT_EQ(value, 0.0f);
}

TEST_F(TweenTest, NodeTweensFollowATransformReplacedMidWay) {
    using Start = std::function<void(TweenMgr&, Node&)>;
    using Read = std::function<float(const Node&)>;
    // Each row pairs a way to start a tween with a way to read the same property back, and all are
    // aimed at 100.
    struct Case {
        const char* what;
        Start start;
        Read read;
    } cases[] = {
        {"local position", [](TweenMgr& t, Node& n) { t.MoveLocal(n, {100, 0, 0}, 1.0f); },
         [](const Node& n) { return n.GetTransform().LocalPosition().x; }},
        {"world position", [](TweenMgr& t, Node& n) { t.Move(n, {100, 0, 0}, 1.0f); },
         [](const Node& n) { return n.GetTransform().Position().x; }},
        {"scale", [](TweenMgr& t, Node& n) { t.Scale(n, {100, 1, 1}, 1.0f); }, [](const Node& n) { return n.GetTransform().localScale.x; }},
        {"rotation", [](TweenMgr& t, Node& n) { t.Rotate(n, 100, 1.0f); }, [](const Node& n) { return n.GetTransform().localRotation; }},
    };
    for (const Case& c : cases) {
        Node* n = MakeNode();
        c.start(Tweens(), *n);
        Frames(30);
        n->ReplaceTransform<RectTransform>(); // frees the transform the tween began on
        // One frame more than the remaining half second, so rounding in the frame time cannot
        // leave the tween unfinished.
        Frames(31);
        EXPECT_NEAR(c.read(*n), 100, 0.01f) << c.what << " is driven on the node's current transform";
    }
}
