#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Runtime.h"

namespace Engine {

struct FrameLoopOptions {
    int maxFrames = 0;                 // 0: until quit
    ManualClock* manualClock = nullptr; // headless: advanced one frame per step, no sleeping
    double framesPerSecond = 60;
};

// Runs frames until the runtime is asked to quit or maxFrames were run; returns the count.
int RunFrameLoop(Runtime& runtime, const FrameLoopOptions& options);

} // namespace Engine
