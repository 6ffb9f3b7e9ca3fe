/*
 * Reads the system's steady clock for frame timing and its wall clock for dates, converting both
 * to the engine's own types.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <ctime>

namespace Engine {

double SystemClock::MonotonicSeconds() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

DateTime SystemClock::UtcNow() const {
    using namespace std::chrono;
    return DateTime::FromUnixMilliseconds(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

DateTime SystemClock::LocalNow() const {
    using namespace std::chrono;
    // Seconds and milliseconds come from this one reading; two readings could straddle a second
    // and pair the old second with the new milliseconds.
    auto now = system_clock::now();
    auto unixMs = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(unixMs / 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                    static_cast<int>(unixMs % 1000));
}

} // namespace Engine
