#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Runtime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// Frame times of a run: the time each Step took (not the sleep after it), its percentiles and
// the longest frames with the phases their time went to, so a window run can be judged
// without outside tools.
class FrameStats {
public:
    void Add(uint64_t frame, float milliseconds, const Runtime::StepTimes& times);
    // "frames N: p50 ..., p90 ..., p99 ..., max ...; over 16.7 ms: ..., over 33.3 ms: ..." then one
    // line per longest frame; none before a frame was added.
    std::vector<std::string> Report(size_t longest = 5) const;
    size_t Count() const { return times.size(); }

private:
    struct Longest {
        uint64_t frame;
        float milliseconds;
        Runtime::StepTimes phases;
    };
    static constexpr size_t Kept = 16;
    std::vector<float> times;
    std::vector<Longest> longest; // the Kept longest so far, longest first
};

struct FrameLoopOptions {
    int maxFrames = 0;                 // 0: until quit
    ManualClock* manualClock = nullptr; // headless: advanced one frame per step, no sleeping
    double framesPerSecond = 60;
    FrameStats* stats = nullptr;       // collects every frame's time when set
};

// Runs frames until the runtime is asked to quit or maxFrames were run; returns the count.
int RunFrameLoop(Runtime& runtime, const FrameLoopOptions& options);

} // namespace Engine
