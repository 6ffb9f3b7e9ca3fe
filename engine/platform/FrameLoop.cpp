#include "engine/platform/FrameLoop.h"

#include "engine/platform/QuitSignals.h"

#include <chrono>
#include <thread>

namespace Engine {

int RunFrameLoop(Runtime& runtime, const FrameLoopOptions& options) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    int frames = 0;
    for (;;) {
        if (QuitSignalled())
            runtime.Quit();
        if (runtime.QuitRequested() || (options.maxFrames > 0 && frames >= options.maxFrames))
            break;
        if (options.manualClock)
            options.manualClock->Advance(1.0 / options.framesPerSecond);
        runtime.Step();
        ++frames;
        if (!options.manualClock) {
            // Vsync may be off (Xvfb, some drivers): never run faster than the frame rate.
            const int target = runtime.GetTime().targetFrameRate;
            const auto frameTime = std::chrono::duration<double>(1.0 / (target > 0 ? target : options.framesPerSecond));
            next += std::chrono::duration_cast<clock::duration>(frameTime);
            auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;
        }
    }
    return frames;
}

} // namespace Engine
