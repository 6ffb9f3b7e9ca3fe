#pragma once

#include <cstdint>
#include <vector>

namespace Brimora::Utility {

// The app's vibration calls, forwarded to the platform's vibrator.
class VibrateUtility {
public:
    static void Vibrate(int64_t milliseconds);
    // Alternating off and on durations in milliseconds, starting with a pause; repeat is the
    // index to loop back to, or -1 to play the pattern once.
    static void Vibrate(const std::vector<int64_t>& pattern, int repeat);
    static void Vibrate();
    static void Cancel();
    static bool HasVibrator();
};

} // namespace Brimora::Utility
