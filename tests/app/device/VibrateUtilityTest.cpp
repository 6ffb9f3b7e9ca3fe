#include "app/device/VibrateUtility.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Brimora::Utility::VibrateUtility;

namespace {

class VibrateUtilityTest : public ::testing::Test {
protected:
    // The vibrator belongs to the process, so without the reset one test's choice would carry over
    // to the next.
    void TearDown() override { Engine::Platform::Reset(); }
};

} // namespace

TEST_F(VibrateUtilityTest, CallsReachThePlatformVibratorAsGiven) {
    auto fake = std::make_unique<Engine::FakeVibrator>();
    // Taken before ownership moves to the platform, and usable only while the platform keeps the
    // fake.
    auto* vibrator = fake.get();
    // The calls must arrive even so: the wrapper neither checks for a vibrator first nor adds a
    // query of its own to the list.
    vibrator->hasVibrator = false;
    Engine::Platform::SetVibrator(std::move(fake));

    VibrateUtility::Vibrate(100);
    VibrateUtility::Vibrate({0, 100, 50, 250}, 2);
    VibrateUtility::Vibrate({40}, -1);
    VibrateUtility::Vibrate();
    EXPECT_FALSE(VibrateUtility::HasVibrator());
    VibrateUtility::Cancel();
    EXPECT_EQ(vibrator->calls, (std::vector<std::string>{"Vibrate(100)", "VibratePattern([0,100,50,250],2)",
                                                         "VibratePattern([40],-1)", "VibrateDefault()", "HasVibrator()",
                                                         "Cancel()"}));
}

TEST_F(VibrateUtilityTest, UntilTheHostInstallsOneARecordingFakeStandsInAndTheDesktopOnlyLogs) {
    VibrateUtility::Vibrate(30);
    auto* standIn = dynamic_cast<Engine::FakeVibrator*>(&Engine::Platform::Vibrator());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->calls, (std::vector<std::string>{"Vibrate(30)"}));

    Engine::Platform::SetVibrator(Engine::CreateDeviceVibrator());
    Engine::LogCapture log;
    VibrateUtility::Vibrate(100);
    VibrateUtility::Vibrate({0, 100}, 0);
    VibrateUtility::Cancel();
    EXPECT_FALSE(VibrateUtility::HasVibrator());
    // Four calls give three lines, because HasVibrator answers without logging.
    ASSERT_EQ(log.Lines().size(), 3u);
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.level, Engine::LogLevel::Info);
        EXPECT_EQ(line.text.rfind("[Vibrator] ", 0), 0u) << line.text;
    }
    EXPECT_TRUE(log.Contains("100 ms"));
}
