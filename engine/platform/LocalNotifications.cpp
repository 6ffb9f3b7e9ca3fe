#include "engine/platform/LocalNotifications.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

void DesktopLocalNotifications::ClearDelivered() {
    const DateTime now = Time::LocalNow();
    const auto removed = std::erase_if(scheduled, [&](const ScheduledNotification& n) { return n.when <= now; });
    Log::Info("DesktopLocalNotifications", "cleared " + std::to_string(removed) + " delivered");
}

void DesktopLocalNotifications::Schedule(const std::string& title, const std::string& body, DateTime when) {
    scheduled.push_back({title, body, when});
    Log::Info("DesktopLocalNotifications", "scheduled \"" + title + "\" (\"" + body + "\") at " + when.ToString());
}

void DesktopLocalNotifications::CancelAll() {
    Log::Info("DesktopLocalNotifications", "cancelled " + std::to_string(scheduled.size()) + " scheduled");
    scheduled.clear();
}

} // namespace Engine
