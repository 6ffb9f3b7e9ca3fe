#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// A calendar date and time without a zone (proleptic Gregorian, years 1..9999), counted in
// milliseconds from 01/01/0001 00:00:00. Whether it is local or UTC is the holder's business.
class DateTime {
public:
    constexpr DateTime() = default;
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

    static DateTime FromMilliseconds(int64_t ms) {
        DateTime d;
        d.ms = ms;
        return d;
    }
    // Milliseconds since the Unix epoch (1970-01-01 00:00:00).
    static DateTime FromUnixMilliseconds(int64_t unixMs);
    int64_t ToUnixMilliseconds() const;

    int64_t Milliseconds() const { return ms; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int DayOfWeek() const; // 0 Sunday .. 6 Saturday
    int DayOfYear() const;
    DateTime Date() const; // midnight of the same day

    DateTime AddMilliseconds(int64_t value) const { return FromMilliseconds(ms + value); }
    DateTime AddSeconds(double value) const;
    DateTime AddDays(int value) const { return FromMilliseconds(ms + int64_t(value) * 86'400'000); }
    // Whole days from other's date to this date (dates only, times ignored).
    int DaysSince(const DateTime& other) const;
    double SecondsSince(const DateTime& other) const { return double(ms - other.ms) / 1000.0; }

    // "MM/dd/yyyy HH:mm:ss", the form stored records use.
    std::string ToString() const;
    // The exact form above; nothing else is accepted.
    static std::optional<DateTime> Parse(std::string_view text);

    static bool IsValidDate(int year, int month, int day);
    static int DaysInMonth(int year, int month);

    auto operator<=>(const DateTime&) const = default;

private:
    int64_t ms = 0;
};

} // namespace Engine
