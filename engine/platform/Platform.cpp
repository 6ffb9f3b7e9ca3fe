/*
 * Holds the single set of device services behind Platform's static methods. Getters and setters
 * work on one Services object, reached through S(). The getters return references to what the
 * slots own, so a reference must not be kept across a setter call for that service or a Reset,
 * which destroy the old object.
 */
#include "engine/platform/Platform.h"

namespace Engine {

namespace {

struct Services {
    std::unique_ptr<DeviceInfo> device = std::make_unique<FakeDeviceInfo>();
    std::unique_ptr<PreferenceStore> prefs = std::make_unique<MemoryPreferenceStore>();
    std::unique_ptr<Analytics> analytics = std::make_unique<FakeAnalytics>();
    std::unique_ptr<Vibrator> vibrator = std::make_unique<FakeVibrator>();
    std::unique_ptr<UrlOpener> urls = std::make_unique<FakeUrlOpener>();
    // Made on first use: see Platform.h.
    std::unique_ptr<Gallery> gallery;
    std::unique_ptr<ShareSheet> share;
    std::unique_ptr<LocalNotifications> notifications;
    Paths paths;
};

// Built on the first call, so other static objects may use Platform during their own construction,
// whatever the order.
Services& S() {
    static Services services;
    return services;
}

// Service is deduced from the slot; the caller names Desktop. Null means not installed, so setting
// a null pointer brings the desktop version back at the next use.
template <class Desktop, class Service>
Service& OrDesktop(std::unique_ptr<Service>& slot) {
    if (!slot)
        slot = std::make_unique<Desktop>();
    return *slot;
}

} // namespace

// This getter and the next four dereference their slot unchecked, so their setters need a non-null
// service.
DeviceInfo& Platform::Device() { return *S().device; }
PreferenceStore& Platform::Prefs() { return *S().prefs; }
Analytics& Platform::GetAnalytics() { return *S().analytics; }
Vibrator& Platform::Vibrator() { return *S().vibrator; }
UrlOpener& Platform::Urls() { return *S().urls; }
Gallery& Platform::GetGallery() { return OrDesktop<DesktopGallery>(S().gallery); }
ShareSheet& Platform::Share() { return OrDesktop<DesktopShareSheet>(S().share); }
LocalNotifications& Platform::Notifications() { return OrDesktop<DesktopLocalNotifications>(S().notifications); }
const Paths& Platform::GetPaths() { return S().paths; }

void Platform::SetDevice(std::unique_ptr<DeviceInfo> device) { S().device = std::move(device); }
void Platform::SetPrefs(std::unique_ptr<PreferenceStore> prefs) { S().prefs = std::move(prefs); }
void Platform::SetAnalytics(std::unique_ptr<Analytics> analytics) { S().analytics = std::move(analytics); }
// Inside Platform the name Vibrator means the method, so the type needs its namespace.
void Platform::SetVibrator(std::unique_ptr<Engine::Vibrator> vibrator) { S().vibrator = std::move(vibrator); }
void Platform::SetUrls(std::unique_ptr<UrlOpener> urls) { S().urls = std::move(urls); }
void Platform::SetGallery(std::unique_ptr<Gallery> gallery) { S().gallery = std::move(gallery); }
void Platform::SetShare(std::unique_ptr<ShareSheet> share) { S().share = std::move(share); }
void Platform::SetNotifications(std::unique_ptr<LocalNotifications> notifications) {
    S().notifications = std::move(notifications);
}
void Platform::SetPaths(Paths paths) { S().paths = std::move(paths); }

// Paths become empty again too, so a host has to set them anew.
void Platform::Reset() { S() = Services{}; }

} // namespace Engine
