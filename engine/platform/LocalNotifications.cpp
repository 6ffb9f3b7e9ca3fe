/*
 * Keeps reminders in a list, logs each operation, and uses the engine's local time to decide which
 * ones count as delivered.
 */
#include "engine/platform/LocalNotifications.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

void DesktopLocalNotifications::ClearDelivered() {
    const DateTime now = Time::LocalNow();
    // Daily reminders must move on before the erase below, which would drop them otherwise. One
    // set for day 1 at 09:00 and cleared on day 3 at 10:00 is two whole days late; the added 1
    // puts it on day 4, past now.
    for (ScheduledNotification& n : scheduled)
        if (n.repeat == NotificationRepeat::Daily && n.when <= now)
            n.when = n.when.AddDays(int(now.SecondsSince(n.when) / 86'400) + 1);
    const auto removed = std::erase_if(scheduled, [&](const ScheduledNotification& n) { return n.when <= now; });
    Log::Info("DesktopLocalNotifications", "cleared " + std::to_string(removed) + " delivered");
}

void DesktopLocalNotifications::Schedule(const std::string& title, const std::string& body, DateTime when,
                                         NotificationRepeat repeat) {
    scheduled.push_back({title, body, when, repeat});
    Log::Info("DesktopLocalNotifications", "scheduled \"" + title + "\" (\"" + body + "\") at " + when.ToString() +
                                               (repeat == NotificationRepeat::Daily ? ", daily" : ""));
}

void DesktopLocalNotifications::CancelAll() {
    Log::Info("DesktopLocalNotifications", "cancelled " + std::to_string(scheduled.size()) + " scheduled");
    scheduled.clear();
}

} // namespace Engine
