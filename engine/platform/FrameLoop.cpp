/*
 * Steps the runtime frame by frame, paced by the steady clock or driven by a manual one, and turns
 * the measured step times into a text report. RunFrameLoop hands each step's duration and phase
 * times to FrameStats::Add, which keeps every duration but the phases of the longest frames alone.
 * Report works on a sorted copy, so it can be called in the middle of a run.
 */
#include "engine/platform/FrameLoop.h"

#include "engine/platform/QuitSignals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace Engine {

void FrameStats::Add(uint64_t frame, float milliseconds, const Runtime::StepTimes& phases) {
    times.push_back(milliseconds);
    // Once the list is full, a frame no longer than its shortest entry cannot enter; on a tie the
    // earlier frame stays.
    if (longest.size() == Kept && milliseconds <= longest.back().milliseconds)
        return;
    if (longest.size() == Kept)
        longest.pop_back();
    // Inserting before the first strictly shorter entry keeps the list longest first, with equal
    // times in order of arrival.
    auto at = std::find_if(longest.begin(), longest.end(), [&](const Longest& l) { return l.milliseconds < milliseconds; });
    longest.insert(at, {frame, milliseconds, phases});
}

namespace {

std::string Ms(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    return text;
}

std::string Phases(const Runtime::StepTimes& p) {
    const std::pair<const char*, float> parts[] = {{"early", p.early},     {"fixed", p.fixed},     {"update", p.update},
                                                   {"tasks", p.tasks},     {"systems", p.systems}, {"late", p.late},
                                                   {"render", p.render},   {"cleanup", p.cleanup}, {"scene load", p.sceneLoad}};
    std::string out;
    // Phases under 0.05 ms are left out, so the listed ones may add up to less than the frame.
    for (const auto& [name, ms] : parts)
        if (ms >= 0.05f)
            out += (out.empty() ? "" : ", ") + std::string(name) + " " + Ms(ms);
    if (p.loadedScene >= 0)
        out += (out.empty() ? "" : ", ") + std::string("scene ") + std::to_string(p.loadedScene) + " built";
    return out;
}

} // namespace

std::vector<std::string> FrameStats::Report(size_t count) const {
    if (times.empty())
        return {};
    std::vector<float> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // Picks by rank: with 10 frames p50 reads index 5 and p99 index 9 (9.9 cut down). The min
    // keeps the index inside the list.
    auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))]; };
    // Counts the frames strictly longer than ms; upper_bound passes over the equal ones.
    const auto over = [&](float ms) { return sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), ms); };
    std::vector<std::string> lines;
    lines.push_back("frames " + std::to_string(sorted.size()) + ": p50 " + Ms(at(0.5)) + " ms, p90 " + Ms(at(0.9)) +
                    ", p99 " + Ms(at(0.99)) + ", max " + Ms(sorted.back()) + "; over 16.7 ms: " +
                    std::to_string(over(1000.0f / 60)) + ", over 33.3 ms: " + std::to_string(over(1000.0f / 30)));
    for (size_t i = 0; i < std::min(count, longest.size()); ++i)
        lines.push_back("frame " + std::to_string(longest[i].frame) + ": " + Ms(longest[i].milliseconds) + " ms (" +
                        Phases(longest[i].phases) + ")");
    return lines;
}

int RunFrameLoop(Runtime& runtime, const FrameLoopOptions& options) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    int frames = 0;
    runtime.SetStepTiming(options.stats != nullptr);
    for (;;) {
        // A caught signal becomes the runtime's own quit request ahead of the check that ends the
        // loop.
        if (QuitSignalled())
            runtime.Quit();
        if (runtime.QuitRequested() || (options.maxFrames > 0 && frames >= options.maxFrames))
            break;
        if (options.manualClock)
            options.manualClock->Advance(1.0 / options.framesPerSecond);
        const auto started = clock::now();
        runtime.Step();
        ++frames;
        if (options.stats)
            options.stats->Add(runtime.GetTime().frameCount,
                               std::chrono::duration<float, std::milli>(clock::now() - started).count(),
                               runtime.LastStepTimes());
        if (!options.manualClock) {
            // Vsync may be off (Xvfb, some drivers): never run faster than the frame rate.
            const int target = runtime.GetTime().targetFrameRate;
            const auto frameTime = std::chrono::duration<double>(1.0 / (target > 0 ? target : options.framesPerSecond));
            // The deadline moves on from the previous deadline, not from now, so small oversleeps
            // do not add up.
            next += std::chrono::duration_cast<clock::duration>(frameTime);
            // A frame that missed its deadline restarts the schedule at now; otherwise the
            // following frames would run without sleep to catch up.
            auto now = clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;
        }
    }
    runtime.SetStepTiming(false);
    return frames;
}

} // namespace Engine
