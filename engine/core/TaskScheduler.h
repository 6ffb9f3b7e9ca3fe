#pragma once

#include "engine/core/Task.h"

#include <memory>
#include <vector>

namespace Engine {

// Holds every started task and resumes those whose wait is over, in the order they were started.
class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task up to its first wait. The task ends when the owner is destroyed.
    TaskHandle Start(const Object& owner, Task<> task);
    void Stop(const TaskHandle& handle);
    void StopAll(InstanceId owner);
    void StopEverything();

    // Told first thing in a frame, before anything can start or wait: a wait begun anywhere
    // in the frame records this frame's number and clocks, so it cannot end in this frame.
    void BeginFrame(uint64_t frame, double gameTime, double realTime);
    // The frame loop's resume point: resumes the tasks whose wait is over.
    void Tick();

    uint64_t Frame() const { return frame; }
    double GameTime() const { return gameTime; }
    double RealTime() const { return realTime; }
    size_t RunningCount() const;

private:
    friend void detail::Suspend(detail::TaskRoot*, std::coroutine_handle<>, detail::Wait);

    bool Ready(const detail::TaskRoot& root) const;
    void Resume(detail::TaskRoot& root, std::coroutine_handle<> frameToResume);
    void AfterRun(detail::TaskRoot& root);
    void Cancel(detail::TaskRoot& root);
    void Compact();

    std::vector<std::shared_ptr<detail::TaskRoot>> roots;
    uint64_t frame = 0;
    double gameTime = 0;
    double realTime = 0;
    int ticking = 0;
};

} // namespace Engine
