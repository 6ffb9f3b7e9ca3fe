#pragma once

#include "engine/core/DateTime.h"

namespace Engine {

// The source of every time the engine and the app read: frame timing and the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds from an arbitrary start; never goes back.
    virtual double MonotonicSeconds() const = 0;
    virtual DateTime UtcNow() const = 0;
    virtual DateTime LocalNow() const = 0;
};

class SystemClock final : public Clock {
public:
    double MonotonicSeconds() const override;
    DateTime UtcNow() const override;
    DateTime LocalNow() const override;
};

// A clock that moves only when told to: tests and the headless mode run on it.
class ManualClock final : public Clock {
public:
    // Starts at the given local time with the given offset of local time from UTC.
    explicit ManualClock(DateTime localStart = DateTime(2024, 1, 1, 12, 0, 0), int utcOffsetMinutes = 0)
        : local(localStart), offsetMinutes(utcOffsetMinutes) {}

    double MonotonicSeconds() const override { return monotonic; }
    DateTime UtcNow() const override { return local.AddMilliseconds(-int64_t(offsetMinutes) * 60'000); }
    DateTime LocalNow() const override { return local; }

    void Advance(double seconds) {
        monotonic += seconds;
        local = local.AddSeconds(seconds);
    }
    // Moves the wall clock only (a device clock change, or a jump to a chosen date).
    void SetLocalNow(DateTime value) { local = value; }
    void SetUtcOffsetMinutes(int minutes) { offsetMinutes = minutes; }

private:
    double monotonic = 0;
    DateTime local;
    int offsetMinutes;
};

} // namespace Engine
