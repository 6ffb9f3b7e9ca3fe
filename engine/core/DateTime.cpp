/*
 * Turns calendar dates into a single count of milliseconds since 0001-01-01 and back. The
 * constructor folds its parts into that count, and the getters split it again on demand: a floored
 * division by the day length gives the day number, and the remainder gives the time of day.
 * Nothing is cached, so comparing and adding stay plain integer work. Text passes a strict fixed
 * layout and a range check before a value is built from it.
 */
#include "engine/core/DateTime.h"

#include <cmath>
#include <cstdio>

namespace Engine {

namespace {

constexpr int64_t MsPerDay = 86'400'000;

// Days from 0001-01-01 to y-m-d (Howard Hinnant's days-from-civil, shifted to year 1).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day falls at the very end.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year, from 0: March 1 gives 0, and January 1 gives (153 * 10 + 2)
    // / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Checks out for 0001-01-01: era 0 and doe 306, and 306 - 719468 + 719162 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468 + 719162; // 719162 = days 0001-01-01..1970-01-01
}

struct Civil {
    int year;
    unsigned month, day;
};

Civil CivilFromDays(int64_t daysSinceYear1) {
    // Undoes the shift of DaysFromCivil, so day 0 becomes 306, counted from March 1 of year 0.
    int64_t z = daysSinceYear1 - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), m, d};
}

// Rounds toward minus infinity where plain division rounds toward zero. One millisecond before the
// start is day -1 at 23:59:59.999, not day 0 with a negative time.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // No range check: hour 24 simply lands on the next midnight. Parse validates before it calls
    // this.
    ms = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * MsPerDay +
         ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
}

DateTime DateTime::FromUnixMilliseconds(int64_t unixMs) { return FromMilliseconds(unixMs + 719162 * MsPerDay); }
int64_t DateTime::ToUnixMilliseconds() const { return ms - 719162 * MsPerDay; }

int DateTime::Year() const { return CivilFromDays(FloorDiv(ms, MsPerDay)).year; }
int DateTime::Month() const { return static_cast<int>(CivilFromDays(FloorDiv(ms, MsPerDay)).month); }
int DateTime::Day() const { return static_cast<int>(CivilFromDays(FloorDiv(ms, MsPerDay)).day); }
int DateTime::Hour() const { return static_cast<int>((ms - FloorDiv(ms, MsPerDay) * MsPerDay) / 3'600'000); }
int DateTime::Minute() const { return static_cast<int>((ms - FloorDiv(ms, MsPerDay) * MsPerDay) / 60'000 % 60); }
int DateTime::Second() const { return static_cast<int>((ms - FloorDiv(ms, MsPerDay) * MsPerDay) / 1000 % 60); }
int DateTime::Millisecond() const { return static_cast<int>((ms - FloorDiv(ms, MsPerDay) * MsPerDay) % 1000); }

int DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    int64_t days = FloorDiv(ms, MsPerDay);
    // Day 0 gives 1, Monday. Adding 7 before the second modulo keeps negative days within 0..6.
    return static_cast<int>(((days + 1) % 7 + 7) % 7);
}

int DateTime::DayOfYear() const {
    int64_t days = FloorDiv(ms, MsPerDay);
    return static_cast<int>(days - DaysFromCivil(CivilFromDays(days).year, 1, 1)) + 1;
}

DateTime DateTime::Date() const { return FromMilliseconds(FloorDiv(ms, MsPerDay) * MsPerDay); }

DateTime DateTime::AddSeconds(double value) const {
    return FromMilliseconds(ms + static_cast<int64_t>(std::llround(value * 1000.0)));
}

int DateTime::DaysSince(const DateTime& other) const {
    // Counts midnights crossed, so 23:59 to 00:01 the next day is 1; negative when other is on a
    // later date.
    return static_cast<int>(FloorDiv(ms, MsPerDay) - FloorDiv(other.ms, MsPerDay));
}

std::string DateTime::ToString() const {
    char buf[32];
    // Milliseconds are dropped, so a value read back through Parse is cut to the whole second.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", Month(), Day(), Year(), Hour(), Minute(), Second());
    return buf;
}

bool DateTime::IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<DateTime> DateTime::Parse(std::string_view t) {
    // MM/dd/yyyy HH:mm:ss
    if (t.size() != 19 || t[2] != '/' || t[5] != '/' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    // Takes digits only, so signs and spaces fail and the range check below needs no lower bounds
    // for the time.
    auto num = [&](size_t at, size_t len, int& out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int mo, d, y, h, mi, s;
    if (!num(0, 2, mo) || !num(3, 2, d) || !num(6, 4, y) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s))
        return std::nullopt;
    if (!IsValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return DateTime(y, mo, d, h, mi, s);
}

} // namespace Engine
