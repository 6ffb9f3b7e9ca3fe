#pragma once

#include "engine/platform/Analytics.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Gallery.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/ShareSheet.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/Vibrator.h"

#include <memory>
#include <string>

namespace Engine {

struct Paths {
    std::string persistentDataDir; // no trailing separator
    std::string assetsDir;         // read-only shipped assets, no trailing separator
};

// The device services the app reaches. The desktop host or a test installs them; until then
// in-memory fakes stand in, so no caller ever meets a missing service. The gallery, the share
// sheet and the notifications are the exception: without an installed one, the desktop
// implementation is made on first use (a test that must not touch the pictures folder
// installs FakeGallery).
class Platform {
public:
    static DeviceInfo& Device();
    static PreferenceStore& Prefs();
    static Analytics& GetAnalytics();
    static Engine::Vibrator& Vibrator();
    static UrlOpener& Urls();
    static Gallery& GetGallery();
    static ShareSheet& Share();
    static LocalNotifications& Notifications();
    static const Paths& GetPaths();

    static void SetDevice(std::unique_ptr<DeviceInfo> device);
    static void SetPrefs(std::unique_ptr<PreferenceStore> prefs);
    static void SetAnalytics(std::unique_ptr<Analytics> analytics);
    static void SetVibrator(std::unique_ptr<Engine::Vibrator> vibrator);
    static void SetUrls(std::unique_ptr<UrlOpener> urls);
    static void SetGallery(std::unique_ptr<Gallery> gallery);
    static void SetShare(std::unique_ptr<ShareSheet> share);
    static void SetNotifications(std::unique_ptr<LocalNotifications> notifications);
    static void SetPaths(Paths paths);
    // Back to the in-memory fakes (and the desktop gallery, share sheet and notifications).
    static void Reset();
};

} // namespace Engine
