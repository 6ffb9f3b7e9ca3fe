/*
 * Covers scheduling, clearing and cancelling reminders, on the desktop version and on the fake
 * that logs its calls. The desktop tests use dates far from today, so the real clock cannot change
 * which reminders count as passed. Clearing drops a passed one-off reminder but moves a daily one
 * to its next occurrence.
 */
#include "engine/platform/LocalNotifications.h"

#include "engine/core/Time.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(DesktopLocalNotificationsTest, ClearDeliveredDropsPassedRemindersAndCancelAllDropsTheRest) {
    DesktopLocalNotifications notifications;
    notifications.Schedule("Past", "gone", DateTime(2001, 1, 1, 9, 0));
    notifications.Schedule("Future", "kept", DateTime(9000, 1, 1, 9, 0));
    notifications.ClearDelivered();
    ASSERT_EQ(notifications.Scheduled().size(), 1u);
    EXPECT_EQ(notifications.Scheduled()[0].title, "Future");
    EXPECT_EQ(notifications.Scheduled()[0].body, "kept");
    notifications.CancelAll();
    EXPECT_TRUE(notifications.Scheduled().empty());
}

TEST(DesktopLocalNotificationsTest, ADailyReminderThatFiredWaitsForItsNextDay) {
    DesktopLocalNotifications notifications;
    // Long past: whole days are skipped, the time of day stays.
    notifications.Schedule("Daily", "again", DateTime(2001, 1, 1, 9, 30), NotificationRepeat::Daily);
    notifications.ClearDelivered();
    ASSERT_EQ(notifications.Scheduled().size(), 1u);
    const DateTime next = notifications.Scheduled()[0].when;
    // At 08:00 the next reminder is today at 09:30, at 14:00 it is tomorrow's; either way it lies
    // within one day of now.
    EXPECT_GT(next, Time::LocalNow());
    EXPECT_LE(next, Time::LocalNow().AddDays(1));
    EXPECT_EQ(next.Hour(), 9);
    EXPECT_EQ(next.Minute(), 30);
    EXPECT_EQ(notifications.Scheduled()[0].repeat, NotificationRepeat::Daily);
}

TEST(FakeLocalNotificationsTest, RecordsCallOrderAndKeepsWhatIsStillScheduled) {
    FakeLocalNotifications notifications;
    notifications.Schedule("A", "a", DateTime(2024, 3, 3, 20, 0));
    notifications.CancelAll();
    notifications.ClearDelivered();
    notifications.Schedule("B", "b", DateTime(2024, 3, 4, 9, 30));
    EXPECT_EQ(notifications.calls, (std::vector<std::string>{"Schedule", "CancelAll", "ClearDelivered", "Schedule"}));
    // "B" remains although its date is past, because both clearing calls came before it was
    // scheduled.
    ASSERT_EQ(notifications.scheduled.size(), 1u);
    EXPECT_EQ(notifications.scheduled[0].title, "B");
    EXPECT_EQ(notifications.scheduled[0].when, DateTime(2024, 3, 4, 9, 30));
}
