#include "engine/platform/LocalNotifications.h"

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

TEST(FakeLocalNotificationsTest, RecordsCallOrderAndKeepsWhatIsStillScheduled) {
    FakeLocalNotifications notifications;
    notifications.Schedule("A", "a", DateTime(2024, 3, 3, 20, 0));
    notifications.CancelAll();
    notifications.ClearDelivered();
    notifications.Schedule("B", "b", DateTime(2024, 3, 4, 9, 30));
    EXPECT_EQ(notifications.calls, (std::vector<std::string>{"Schedule", "CancelAll", "ClearDelivered", "Schedule"}));
    ASSERT_EQ(notifications.scheduled.size(), 1u);
    EXPECT_EQ(notifications.scheduled[0].title, "B");
    EXPECT_EQ(notifications.scheduled[0].when, DateTime(2024, 3, 4, 9, 30));
}
