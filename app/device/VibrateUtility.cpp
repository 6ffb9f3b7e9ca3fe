/*
 * Passes each vibration request straight to the vibrator that Engine::Platform supplies and keeps
 * no state of its own, so odd durations, pattern looping and absent hardware are dealt with there.
 */
#include "app/device/VibrateUtility.h"

#include "engine/platform/Platform.h"

namespace Brimora::Utility {

void VibrateUtility::Vibrate(int64_t milliseconds) { Engine::Platform::Vibrator().Vibrate(milliseconds); }

void VibrateUtility::Vibrate(const std::vector<int64_t>& pattern, int repeat) {
    Engine::Platform::Vibrator().VibratePattern(pattern, repeat);
}

void VibrateUtility::Vibrate() { Engine::Platform::Vibrator().VibrateDefault(); }

void VibrateUtility::Cancel() { Engine::Platform::Vibrator().Cancel(); }

bool VibrateUtility::HasVibrator() { return Engine::Platform::Vibrator().HasVibrator(); }

} // namespace Brimora::Utility
