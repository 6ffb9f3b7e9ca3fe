#pragma once

#include "engine/core/DateTime.h"

#include <string>
#include <vector>

namespace Engine {

enum class NotificationRepeat { None, Daily };

// Reminders the system shows while the app is not running.
class LocalNotifications {
public:
    virtual ~LocalNotifications() = default;
    // Some systems set the service up asynchronously; nothing may be scheduled before.
    virtual bool IsInitialized() const { return true; }
    // Removes the app's notifications already shown in the system's tray.
    virtual void ClearDelivered() = 0;
    // when is local wall time; a daily reminder fires again at the same time every day.
    virtual void Schedule(const std::string& title, const std::string& body, DateTime when,
                          NotificationRepeat repeat = NotificationRepeat::None) = 0;
    // Drops every reminder not yet shown.
    virtual void CancelAll() = 0;
};

struct ScheduledNotification {
    std::string title;
    std::string body;
    DateTime when;
    NotificationRepeat repeat = NotificationRepeat::None;
};

// The desktop shows nothing: reminders are kept in memory and logged. A reminder whose time
// has passed (by the engine's clock) counts as delivered; a daily one then waits for its
// next day.
class DesktopLocalNotifications final : public LocalNotifications {
public:
    void ClearDelivered() override;
    void Schedule(const std::string& title, const std::string& body, DateTime when,
                  NotificationRepeat repeat = NotificationRepeat::None) override;
    void CancelAll() override;

    const std::vector<ScheduledNotification>& Scheduled() const { return scheduled; }

private:
    std::vector<ScheduledNotification> scheduled;
};

class FakeLocalNotifications final : public LocalNotifications {
public:
    // "ClearDelivered", "Schedule" and "CancelAll", in the order called.
    std::vector<std::string> calls;
    // The reminders scheduled since the last CancelAll.
    std::vector<ScheduledNotification> scheduled;

    void ClearDelivered() override { calls.emplace_back("ClearDelivered"); }
    void Schedule(const std::string& title, const std::string& body, DateTime when,
                  NotificationRepeat repeat = NotificationRepeat::None) override {
        calls.emplace_back("Schedule");
        scheduled.push_back({title, body, when, repeat});
    }
    void CancelAll() override {
        calls.emplace_back("CancelAll");
        scheduled.clear();
    }
};

} // namespace Engine
