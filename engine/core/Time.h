#pragma once

#include "engine/core/DateTime.h"

#include <cstdint>

namespace Engine {

// Timing of the frame being run, read by components and waits. Game time is scaled by
// timeScale; unscaled and real-time values are not.
struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float smoothDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    uint64_t frameCount = 0;
    int targetFrameRate = 0; // frames per second the loop paces a window at; 0: its own default
};

// Static access to the current runtime's frame timing.
class Time {
public:
    static const TimeState& State();
    static float DeltaTime() { return State().deltaTime; }
    static float UnscaledDeltaTime() { return State().unscaledDeltaTime; }
    static float SmoothDeltaTime() { return State().smoothDeltaTime; }
    static float FixedDeltaTime() { return State().fixedDeltaTime; }
    static double Now() { return State().time; }
    static double UnscaledNow() { return State().unscaledTime; }
    static double RealtimeSinceStartup() { return State().realtimeSinceStartup; }
    static uint64_t FrameCount() { return State().frameCount; }
    static float TimeScale() { return State().timeScale; }
    static void SetTimeScale(float scale);
    // The wall clock of the current runtime (the system clock when there is none).
    static DateTime LocalNow();
    static DateTime UtcNow();
};

} // namespace Engine
