/*
 * Sorts returns to the app into ordinary and absorbed ones, and checks gallery permission before a
 * save. The two functions meet in PlayerMgr: RequestSaveAccess sets triggerCount or clears
 * triggerPause, and later calls of ReturnFromBackground use these up.
 */
#include "app/data/BackgroundReturn.h"

#include "app/data/PlayerMgr.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Gallery.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Platform.h"

namespace Brimora {

bool ReturnFromBackground() {
    Engine::Platform::Notifications().ClearDelivered();
    Engine::Analytics& analytics = Engine::Platform::GetAnalytics();
    // An SDK that is not ready yet reports the activation from its completion callback instead.
    if (analytics.IsInitialized())
        analytics.ReportAppActivation();
    else
        analytics.Initialize([] { Engine::Platform::GetAnalytics().ReportAppActivation(); });
    Module::PlayerMgr* player = Module::PlayerMgr::Instance();
    if (!player)
        return false;
    // Share, save and rating clear triggerPause before they leave the app; the gallery's
    // permission prompt takes the app away and back twice.
    if (!player->triggerPause) {
        // The cleared flag absorbs one return and is set again. Returning here leaves triggerCount
        // untouched.
        player->triggerPause = true;
        return false;
    }
    // After a permission prompt the count goes 2, 1, 0 over two returns, and the third is
    // ordinary.
    if (player->triggerCount > 0) {
        --player->triggerCount;
        return false;
    }
    return true;
}

SaveAccess RequestSaveAccess() {
    Module::PlayerMgr* player = Module::PlayerMgr::Instance();
    Engine::Gallery& gallery = Engine::Platform::GetGallery();
    switch (gallery.PermissionState()) {
    case Engine::GalleryPermission::NotDetermined:
        if (player)
            player->triggerCount = 2;
        // The count is set before this call, so the returns it causes already find it.
        gallery.RequestPermission();
        return SaveAccess::Asked;
    case Engine::GalleryPermission::Granted:
        if (player)
            player->triggerPause = false;
        return SaveAccess::Granted;
    case Engine::GalleryPermission::Denied: break;
    }
    return SaveAccess::Denied;
}

} // namespace Brimora
