/*
 * Checks how a coroutine waits on a request through UnlessDone: a finished or null request lets it
 * run on at once, while an unfinished one holds it until a frame finds it done. Each test starts
 * TwoSteps on a component, moves time on with Frames where needed and reads the journal to see
 * which steps have passed.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Component.h"
#include "engine/core/Node.h"

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

using Journal = std::vector<std::string>;

struct Owner : Component {};

struct Request {
    bool done = false;
    bool IsDone() const { return done; }
};

// Two steps, each taking a request in turn, as a loading sequence does.
Task<> TwoSteps(std::shared_ptr<Request> first, std::shared_ptr<Request> second, Journal& j) {
    // Both requests are taken by value, so the suspended coroutine shares their ownership; the
    // journal is a reference and must outlive it.
    co_await UnlessDone{first};
    j.push_back("first");
    co_await UnlessDone{second};
    j.push_back("second");
}

class TaskUnlessDoneTest : public TestSupport::RuntimeFixture {
protected:
    Owner* MakeOwner() { return ActiveScene().CreateNode("owner")->AddComponent<Owner>(); }
    Journal journal;
};

} // namespace

TEST_F(TaskUnlessDoneTest, RequestsAlreadyDoneGoOnInTheSameFrameAndInOrder) {
    auto first = std::make_shared<Request>(), second = std::make_shared<Request>();
    first->done = second->done = true;
    MakeOwner()->StartCoroutine(TwoSteps(first, second, journal));
    EXPECT_EQ(journal, (Journal{"first", "second"}));
}

TEST_F(TaskUnlessDoneTest, ARequestNotDoneWaitsForTheFrameThatSeesItDone) {
    auto first = std::make_shared<Request>(), second = std::make_shared<Request>();
    second->done = true;
    MakeOwner()->StartCoroutine(TwoSteps(first, second, journal));
    EXPECT_TRUE(journal.empty());
    Frames(3);
    EXPECT_TRUE(journal.empty());
    first->done = true;
    EXPECT_TRUE(journal.empty()) << "nothing runs between frames";
    Frames(1);
    EXPECT_EQ(journal, (Journal{"first", "second"})) << "the second, already done, did not cost a frame";
}

TEST_F(TaskUnlessDoneTest, AnEmptyRequestCountsAsDone) {
    MakeOwner()->StartCoroutine(TwoSteps(nullptr, nullptr, journal));
    EXPECT_EQ(journal, (Journal{"first", "second"}));
}

TEST_F(TaskUnlessDoneTest, AWaitingStepEndsWithItsOwner) {
    auto first = std::make_shared<Request>();
    Owner* owner = MakeOwner();
    owner->StartCoroutine(TwoSteps(first, nullptr, journal));
    // The node goes before the request is done, so a wait that outlived it would write to the
    // journal in the last two frames.
    Object::Destroy(&owner->GetNode());
    Frames(1);
    first->done = true;
    Frames(2);
    EXPECT_TRUE(journal.empty());
    // The one reference left is the test's own; a leaked coroutine would still hold its parameter.
    EXPECT_EQ(first.use_count(), 1) << "the destroyed wait let go of the request";
}
