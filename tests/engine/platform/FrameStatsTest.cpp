/*
 * Feeds FrameStats known frame times and compares the lines of its report, one summary followed by
 * the longest frames.
 */
#include "engine/platform/FrameLoop.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(FrameStatsTest, ReportsPercentilesBudgetMissesAndTheLongestFramesWithTheirPhases) {
    FrameStats stats;
    EXPECT_TRUE(stats.Report().empty());
    // Ten frames each of 1.0 to 1.9 ms. With the two slow ones below that makes 102, and the 99th
    // percentile falls on the 101st in order, 18.25 ms.
    for (int i = 0; i < 100; ++i)
        stats.Add(uint64_t(i + 1), 1.0f + float(i % 10) * 0.1f, {});
    Runtime::StepTimes open;
    open.tasks = 40;
    open.render = 2.5f;
    open.loadedScene = 2;
    stats.Add(500, 42.5f, open);
    Runtime::StepTimes tap;
    tap.render = 18;
    stats.Add(600, 18.25f, tap);

    const auto lines = stats.Report(2);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "frames 102: p50 1.50 ms, p90 1.90, p99 18.25, max 42.50; over 16.7 ms: 2, over 33.3 ms: 1");
    EXPECT_EQ(lines[1], "frame 500: 42.50 ms (tasks 40.00, render 2.50, scene 2 built)");
    EXPECT_EQ(lines[2], "frame 600: 18.25 ms (render 18.00)");
}

TEST(FrameStatsTest, KeepsOnlyTheLongestFrames) {
    FrameStats stats;
    // The times run from 0 to 96 again and again, and 96 comes up ten times in 1000 frames, so all
    // three places must show it.
    for (int i = 0; i < 1000; ++i)
        stats.Add(uint64_t(i), float(i % 97), {});
    const auto lines = stats.Report(3);
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(": 96.00 ms"), std::string::npos) << lines[i];
}
