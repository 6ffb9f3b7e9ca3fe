/*
 * Keeps started coroutines in one list and drives each through a cycle. Start runs a task at once;
 * when it reaches a wait, Suspend stores the innermost waiting frame and the condition in the
 * task's root, and Tick later resumes that frame once Ready agrees. BeginFrame has to precede
 * Tick, since deadlines and readiness are both measured against the numbers it stores. Finished or
 * cancelled entries stay in the list until Compact, which is held back while a task is running so
 * that indexes stay valid.
 */
#include "engine/core/TaskScheduler.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>

namespace Engine {

namespace detail {

void Suspend(TaskRoot* root, std::coroutine_handle<> leaf, Wait wait) {
    assert(root && "a task waited without having been started on an owner");
    TaskScheduler& s = *root->scheduler;
    wait.afterFrame = s.frame;
    // Turns the duration into a deadline on the matching clock: a game-time wait of 0.5 begun at
    // 2.0 is due at 2.5.
    if (wait.kind == Wait::Kind::GameTime)
        wait.until += s.gameTime;
    else if (wait.kind == Wait::Kind::RealTime)
        wait.until += s.realTime;
    root->leaf = leaf;
    root->wait = std::move(wait);
}

} // namespace detail

TaskScheduler::~TaskScheduler() { StopEverything(); }

TaskHandle TaskScheduler::Start(const Object& owner, Task<> task) {
    auto handle = task.Release();
    if (!handle)
        return {};
    auto root = std::make_shared<detail::TaskRoot>();
    root->scheduler = this;
    root->owner = owner.Liveness();
    root->ownerId = owner.GetInstanceID();
    root->frame = handle;
    root->promise = &handle.promise();
    // Must be set before the first resume, because a wait finds its root through the promise and
    // awaited tasks copy the pointer from their parent.
    handle.promise().root = root.get();
    roots.push_back(root);
    Resume(*root, handle);
    return TaskHandle(root);
}

// Nests when a running task starts another, hence a counter for ticking rather than a flag. The
// caller must hold a shared pointer to the root, as AfterRun may drop the list's own.
void TaskScheduler::Resume(detail::TaskRoot& root, std::coroutine_handle<> frameToResume) {
    root.running = true;
    root.wait = {};
    ++ticking;
    frameToResume.resume();
    --ticking;
    root.running = false;
    AfterRun(root);
}

void TaskScheduler::AfterRun(detail::TaskRoot& root) {
    if (root.finished && root.promise->error) {
        try {
            std::rethrow_exception(root.promise->error);
        } catch (const std::exception& e) {
            Log::Error("Task", std::string("a task ended with an error: ") + e.what());
        } catch (...) {
            Log::Error("Task", "a task ended with an unknown error");
        }
        root.promise->error = nullptr;
    }
    // A task cancelled during its own run still has its frame here, since Cancel leaves a running
    // frame alone.
    if (root.finished || root.cancelled) {
        if (root.frame) {
            auto f = std::exchange(root.frame, {});
            f.destroy();
        }
        if (ticking == 0)
            Compact();
    }
}

bool TaskScheduler::Ready(const detail::TaskRoot& root) const {
    const auto& w = root.wait;
    if (frame <= w.afterFrame)
        return false;
    switch (w.kind) {
    case detail::Wait::Kind::None: return false;
    case detail::Wait::Kind::Frame: return true;
    // The small tolerance keeps rounding in the summed clock from delaying a due wait by a frame.
    case detail::Wait::Kind::GameTime: return gameTime + 1e-9 >= w.until;
    case detail::Wait::Kind::RealTime: return realTime + 1e-9 >= w.until;
    case detail::Wait::Kind::Condition: return !w.condition || w.condition();
    }
    return false;
}

void TaskScheduler::BeginFrame(uint64_t frameNumber, double game, double real) {
    frame = frameNumber;
    gameTime = game;
    realTime = real;
}

void TaskScheduler::Tick() {
    ++ticking;
    // Tasks started during this pass are appended; they cannot be due before the next frame.
    const size_t count = roots.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, not a reference: a resumed task may start others and reallocate the list.
        auto root = roots[i];
        if (root->finished || root->cancelled || root->running)
            continue;
        if (!root->owner || !root->owner->object) {
            Cancel(*root);
            continue;
        }
        if (Ready(*root))
            Resume(*root, root->leaf);
    }
    --ticking;
    Compact();
}

void TaskScheduler::Cancel(detail::TaskRoot& root) {
    root.cancelled = true;
    if (!root.running && root.frame) {
        // Destroying the root frame destroys the frames of the tasks it awaits.
        auto f = std::exchange(root.frame, {});
        f.destroy();
    }
}

void TaskScheduler::Stop(const TaskHandle& handle) {
    if (auto root = handle.Lock()) {
        Cancel(*root);
        if (ticking == 0)
            Compact();
    }
}

void TaskScheduler::StopAll(InstanceId owner) {
    // The size is read again each turn, as destroying a frame runs destructors that may append
    // tasks.
    for (size_t i = 0; i < roots.size(); ++i) {
        auto root = roots[i];
        if (root->ownerId == owner && !root->finished)
            Cancel(*root);
    }
    if (ticking == 0)
        Compact();
}

void TaskScheduler::StopEverything() {
    for (size_t i = 0; i < roots.size(); ++i)
        Cancel(*roots[i]);
    if (ticking == 0)
        Compact();
}

void TaskScheduler::Compact() {
    std::erase_if(roots, [](const auto& r) { return (r->finished || r->cancelled) && !r->running && !r->frame; });
}

size_t TaskScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(roots.begin(), roots.end(), [](const auto& r) { return !r->finished && !r->cancelled; }));
}

} // namespace Engine
