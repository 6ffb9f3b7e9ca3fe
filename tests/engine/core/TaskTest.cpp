/*
 * Checks in which frame, and in what order within it, coroutines owned by a component run, wait,
 * fail and are stopped. Small tasks and a probe component write to one shared journal, so a single
 * list comparison fixes the order of updates, task steps and late updates. A test starts tasks on
 * an owner, often clears the journal to drop what ran at the start, advances some frames and
 * compares. Where destruction or frame numbers matter, tasks write through references into locals
 * of the test, which must outlive them.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Engine;

namespace {

using Journal = std::vector<std::string>;

struct Probe : Component {
    Journal* journal = nullptr;
    void Update() override { journal->push_back("update"); }
    void LateUpdate() override { journal->push_back("late"); }
};

// Marks its destruction, to see a suspended frame being destroyed.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

// Writes frames + 1 entries: "a" with 2 gives a0 before the first wait, then a1 and a2. The name
// is taken by value so that the coroutine frame owns it across the waits.
Task<> Steps(Journal& j, std::string name, int frames) {
    j.push_back(name + "0");
    for (int i = 1; i <= frames; ++i) {
        co_await NextFrame();
        j.push_back(name + std::to_string(i));
    }
}

Task<> WaitSeconds(double seconds, bool& done) {
    co_await Seconds(seconds);
    done = true;
}

Task<int> Inner(Journal& j, bool fail) {
    j.push_back("inner start");
    co_await NextFrame();
    // Thrown after the wait, so the error arises while the task is being resumed, not in the call
    // that started it.
    if (fail)
        throw std::runtime_error("inner failed");
    j.push_back("inner end");
    co_return 42;
}

Task<> Outer(Journal& j, bool fail) {
    try {
        int v = co_await Inner(j, fail);
        j.push_back("got " + std::to_string(v));
    } catch (const std::runtime_error& e) {
        j.push_back(std::string("caught ") + e.what());
    }
}

// Two nested frames, each holding a guard: the outer one is suspended on the inner, which waits
// far longer than the test lets it. ranOn turns true only if the wait runs out and the outer body
// goes on.
Task<> GuardedWait(bool& outerGuard, bool& innerGuard, bool& ranOn) {
    Guard g{&outerGuard};
    co_await [](bool& ig) -> Task<> {
        Guard inner{&ig};
        co_await Seconds(10);
    }(innerGuard);
    ranOn = true;
}

class TaskTest : public TestSupport::RuntimeFixture {
protected:
    Probe* MakeOwner() {
        // The journal must be set before the first frame, because Update and LateUpdate use the
        // pointer unchecked.
        auto* p = ActiveScene().CreateNode("owner")->AddComponent<Probe>();
        p->journal = &journal;
        return p;
    }
    Journal journal;
};

} // namespace

TEST_F(TaskTest, TasksRunAtOnceThenResumeBetweenUpdateAndLateUpdateInStartOrder) {
    Probe* owner = MakeOwner();
    owner->StartCoroutine(Steps(journal, "a", 2));
    owner->StartCoroutine(Steps(journal, "b", 1));
    EXPECT_EQ(journal, (Journal{"a0", "b0"}));

    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (Journal{"update", "a1", "b1", "late"}));

    journal.clear();
    Frames(2);
    // Task b ended in the frame before with b1, so only a2 is left; the last frame has no task
    // step at all.
    EXPECT_EQ(journal, (Journal{"update", "a2", "late", "update", "late"}));
    EXPECT_EQ(runtime->Tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, SecondsCountGameTimeAndAWaitShorterThanAFrameLastsOneFrame) {
    Probe* owner = MakeOwner();
    bool zero = false, tiny = false, second = false;
    owner->StartCoroutine(WaitSeconds(0, zero));
    owner->StartCoroutine(WaitSeconds(0.001, tiny));
    owner->StartCoroutine(WaitSeconds(1.0, second));
    EXPECT_FALSE(zero);
    EXPECT_FALSE(tiny);

    Frames(1);
    EXPECT_TRUE(zero);
    EXPECT_TRUE(tiny);
    // 1 + 58 = 59 frames so far; the 60th completes the second.
    Frames(58);
    EXPECT_FALSE(second) << "59 frames are less than a second";
    Frames(1);
    EXPECT_TRUE(second);
}

TEST_F(TaskTest, WaitUntilAndAwaitingAStartedTaskPollEachFrame) {
    Probe* owner = MakeOwner();
    bool flag = false;
    auto waiter = [](bool& f, Journal& j) -> Task<> {
        co_await WaitUntil([&f] { return f; });
        j.push_back("condition met");
    };
    owner->StartCoroutine(waiter(flag, journal));
    TaskHandle longRunning = owner->StartCoroutine(Steps(journal, "s", 3));
    auto follower = [](TaskHandle h, Journal& j) -> Task<> {
        co_await h;
        j.push_back("after s");
    };
    owner->StartCoroutine(follower(longRunning, journal));

    // Takes the long task through s1 and s2, so that s3, its last step, falls in the same frame as
    // the condition set below.
    Frames(2);
    flag = true;
    journal.clear();
    Frames(1);
    // The follower was started after the task it awaits, so it sees it done in the same pass.
    EXPECT_EQ(journal, (Journal{"update", "condition met", "s3", "after s", "late"}));
    EXPECT_TRUE(longRunning.IsDone());
}

TEST_F(TaskTest, NestedTasksReturnValuesAndPassErrorsToTheAwaiter) {
    Probe* owner = MakeOwner();
    owner->StartCoroutine(Outer(journal, false));
    owner->StartCoroutine(Outer(journal, true));
    Frames(1);
    // Both tasks reach their inner wait before any frame runs, hence two starts ahead of the
    // update. Inner's result or error reaches Outer in the same pass, with no extra frame between
    // "inner end" and "got 42".
    EXPECT_EQ(journal, (Journal{"inner start", "inner start", "update", "inner end", "got 42", "caught inner failed", "late"}));
}

TEST_F(TaskTest, AnUncaughtErrorEndsTheTaskWithALoggedError) {
    LogCapture log;
    Probe* owner = MakeOwner();
    owner->StartCoroutine([]() -> Task<> {
        co_await NextFrame();
        throw std::runtime_error("boom");
    }());
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Task] a task ended with an error: boom"));
    EXPECT_EQ(runtime->Tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, DestroyingTheOwnerMidWaitDestroysEveryNestedFrame) {
    Probe* owner = MakeOwner();
    bool outerGuard = false, innerGuard = false, ranOn = false;
    owner->StartCoroutine(GuardedWait(outerGuard, innerGuard, ranOn));
    Frames(3);
    // The owner goes while the ten-second wait is still pending, three frames in.
    Object::Destroy(&owner->GetNode());
    EXPECT_FALSE(innerGuard) << "destruction waits for the end of the frame";
    Frames(1);
    EXPECT_TRUE(innerGuard);
    EXPECT_TRUE(outerGuard);
    // At 60 frames to the second this is over 11 seconds, past the ten-second wait: a task that
    // had survived would have set ranOn by now.
    Frames(700);
    EXPECT_FALSE(ranOn);
    EXPECT_EQ(runtime->Tasks().RunningCount(), 0u);
}

TEST_F(TaskTest, StopAllCoroutinesStopsOnlyThatOwnerAndStopCoroutineOnlyThatTask) {
    Probe* a = MakeOwner();
    Probe* b = MakeOwner();
    a->StartCoroutine(Steps(journal, "a", 5));
    TaskHandle b1 = b->StartCoroutine(Steps(journal, "b", 5));
    b->StartCoroutine(Steps(journal, "c", 5));
    a->StopAllCoroutines();
    b->StopCoroutine(b1);
    // A handle counts as done when its task was stopped, not only when it ran to its end.
    EXPECT_TRUE(b1.IsDone());
    journal.clear();
    Frames(1);
    // Two updates and two late updates because both owners live on; stopping tasks leaves their
    // components running.
    EXPECT_EQ(journal, (Journal{"update", "update", "c1", "late", "late"}));
}

TEST_F(TaskTest, ATaskThatStopsItsOwnersTasksEndsAtItsNextWait) {
    Probe* owner = MakeOwner();
    bool guard = false;
    // The lambda object dies at the end of this statement while its coroutine lives on, so it
    // captures nothing: what the body needs comes in as parameters, which are kept in the
    // coroutine frame.
    owner->StartCoroutine([](Probe* self, Journal& j, bool& g) -> Task<> {
        Guard keep{&g};
        co_await NextFrame();
        // The task is executing here, so its frame cannot be destroyed yet. The next line still
        // runs, and the guard shows that the frame is gone afterwards.
        self->StopAllCoroutines();
        j.push_back("still running until the wait");
        co_await NextFrame();
        j.push_back("never");
    }(owner, journal, guard));
    journal.clear();
    Frames(3);
    EXPECT_EQ(journal, (Journal{"update", "still running until the wait", "late", "update", "late", "update", "late"}));
    EXPECT_TRUE(guard);
}

TEST_F(TaskTest, TasksStartedByATaskWaitForTheNextFrame) {
    Probe* owner = MakeOwner();
    owner->StartCoroutine([](Probe* self, Journal& j) -> Task<> {
        co_await NextFrame();
        // The child is added while tasks are being resumed. Its first step runs at once, but its
        // wait must not be served by the same pass, or child1 would appear one frame early.
        self->StartCoroutine(Steps(j, "child", 1));
    }(owner, journal));
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (Journal{"update", "child0", "late"}));
    journal.clear();
    Frames(1);
    EXPECT_EQ(journal, (Journal{"update", "child1", "late"}));
}

namespace {

// Starts a wait from its Start, from its first Update, or when told to.
struct WaitStarter : Component {
    std::function<void(WaitStarter&)> inStart, inUpdate;
    void Start() override {
        if (inStart)
            inStart(*this);
    }
    void Update() override {
        // Emptying inUpdate before the call makes it run once; otherwise each Update would start
        // another wait and overwrite the span. The local copy keeps the function alive during the
        // call.
        if (auto f = std::exchange(inUpdate, nullptr))
            f(*this);
    }
};

// Frame numbers at which a wait began and ended; 0 means that point was not reached.
struct FrameSpan {
    uint64_t began = 0, resumed = 0;
};

Task<> WaitOnce(FrameSpan& span, bool seconds) {
    span.began = Time::FrameCount();
    if (seconds)
        co_await Seconds(0.001);
    else
        co_await NextFrame();
    span.resumed = Time::FrameCount();
}

} // namespace

// Runs eight cases, four places to begin a wait times two kinds of wait. Wherever in the frame it
// begins, the wait must end exactly one frame later, neither in the same frame nor two on.
TEST_F(TaskTest, AWaitResumesInALaterFrameWhereverItBegan) {
    Screen::Set(1080, 1920);
    EventSystem::Instance();
    Node& canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>()->GetNode();
    enum class Where { Start, Update, Click, Task };
    const struct Case {
        const char* name;
        Where where;
    } cases[] = {{"Start", Where::Start}, {"Update", Where::Update}, {"click", Where::Click}, {"task", Where::Task}};
    for (const Case& c : cases)
        for (bool seconds : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (seconds ? " Seconds" : " NextFrame"));
            FrameSpan span;
            Node* node = canvas.CreateChild(c.name);
            auto& rect = node->ReplaceTransform<RectTransform>();
            // Anchored at the corner with the full screen size, the node covers the point (540,
            // 960) pressed in the click case.
            rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
            rect.sizeDelta = {1080, 1920};
            node->AddComponent<Image>();
            auto* starter = node->AddComponent<WaitStarter>();
            auto begin = [&span, seconds](WaitStarter& s) { s.StartCoroutine(WaitOnce(span, seconds)); };
            switch (c.where) {
            // Setting this after AddComponent is early enough, since Start runs later, within a
            // frame.
            case Where::Start: starter->inStart = begin; break;
            case Where::Update: starter->inUpdate = begin; break;
            case Where::Click:
                node->AddComponent<Button>()->AddListener([starter, begin] { begin(*starter); });
                Frames(1);
                Input::Instance().PointerDown(0, {540, 960});
                // A frame between press and release lets the press be handled on its own before
                // the pointer goes up.
                Frames(1);
                Input::Instance().PointerUp(0, {540, 960});
                break;
            case Where::Task:
                starter->StartCoroutine([](FrameSpan& into, bool inSeconds) -> Task<> {
                    co_await NextFrame();
                    // The measured wait begins while tasks are being resumed, the case where it
                    // could wrongly end in the same pass.
                    co_await WaitOnce(into, inSeconds);
                }(span, seconds));
                break;
            }
            // Enough for the slowest start: the task case begins its wait in the first of these
            // frames and resumes in the second.
            Frames(3);
            ASSERT_NE(span.began, 0u) << "the wait began";
            EXPECT_EQ(span.resumed, span.began + 1);
            Object::Destroy(node);
            // Destruction waits for the end of a frame, so this one removes the full-screen node
            // before the next case adds its own, and before span goes out of scope.
            Frames(1);
        }
}
