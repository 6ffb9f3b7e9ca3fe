/*
 * Checks that a date-time survives the trip through its fixed month/day/year text form, that near
 * misses of that form are refused, and that day counts go by the calendar date.
 */
#include "engine/core/DateTime.h"

#include <gtest/gtest.h>

using Engine::DateTime;

TEST(DateTimeTest, FieldsRoundTripThroughTheStoredForm) {
    DateTime d(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(d.ToString(), "03/05/2024 14:07:09");
    auto parsed = DateTime::Parse("03/05/2024 14:07:09");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, d);
    EXPECT_EQ(d.Year(), 2024);
    EXPECT_EQ(d.Month(), 3);
    EXPECT_EQ(d.Day(), 5);
    EXPECT_EQ(d.Hour(), 14);
    EXPECT_EQ(d.DayOfWeek(), 2); // a Tuesday
    EXPECT_EQ(DateTime().ToString(), "01/01/0001 00:00:00");
    // 31 days of January plus 29 make 60, so the count starts at 1.
    EXPECT_EQ(DateTime(2024, 2, 29).DayOfYear(), 60);
    EXPECT_EQ(DateTime::FromUnixMilliseconds(0), DateTime(1970, 1, 1));
}

TEST(DateTimeTest, ParseAcceptsOnlyTheExactForm) {
    for (const char* bad : {"3/5/2024 14:07:09", "03/05/2024 14:07", "02/30/2024 00:00:00", "13/01/2024 00:00:00",
                            "03/05/2024 24:00:00", "03-05-2024 14:07:09", "03/05/2024T14:07:09", ""})
        EXPECT_FALSE(DateTime::Parse(bad)) << bad;
    EXPECT_TRUE(DateTime::Parse("02/29/2024 23:59:59"));
}

TEST(DateTimeTest, DayArithmeticIgnoresTheTimeOfDay) {
    DateTime lateEvening(2024, 2, 28, 23, 59, 0);
    DateTime nextMorning(2024, 3, 1, 0, 1, 0);
    // In a leap year these dates are two apart, although only 24 hours and 2 minutes pass between
    // them.
    EXPECT_EQ(nextMorning.DaysSince(lateEvening), 2);
    EXPECT_EQ(lateEvening.AddDays(2).Date(), nextMorning.Date());
    EXPECT_DOUBLE_EQ(nextMorning.SecondsSince(lateEvening), 86400 + 120);
}
