/*
 * Exports a picture's painting to an image file and passes that file on, either to the device's
 * gallery or to its share sheet. Both coroutines wait for the export, take an empty path as its
 * failure, and log and toast what went wrong before returning false.
 */
#include "app/ui/PaintingShare.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/images/PaintingExport.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace Brimora::UI {

namespace {

constexpr float ToastSeconds = 3;

} // namespace

void ShowToast(const std::string& text) {
    if (auto* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::FloatMessage, nullptr, Module::TwoEventArgs(text, ToastSeconds));
}

Engine::Task<bool> SavePainting(std::string id) {
    const std::string path = co_await Utility::ExportPainting(id, Module::GameMgr::Instance()->ThumbnailCacheDir());
    const std::string album = Engine::Platform::Device().ProductName();
    Engine::Gallery& gallery = Engine::Platform::GetGallery();
    // The empty path is tested first, so a failed export never reaches the gallery. The id "cat"
    // is saved as "cat.jpg".
    if (path.empty() || !gallery.SaveImage(path, album, id + ".jpg")) {
        Engine::Log::Warning("PaintingShare", "the painting of " + id + " was not saved");
        ShowToast(Module::StringExtension::ToLocale("SAVE_FAILED"));
        co_return false;
    }
    ShowToast(Module::StringExtension::ToLocale("SAVED_TO", {gallery.Where(album)}));
    co_return true;
}

Engine::Task<bool> SharePainting(std::string id) {
    const std::string path = co_await Utility::ExportPainting(id, Module::GameMgr::Instance()->ThumbnailCacheDir());
    if (path.empty() || !Engine::Platform::Share().ShareImage(path, "", "")) {
        Engine::Log::Warning("PaintingShare", "the painting of " + id + " could not be shared");
        ShowToast(Module::StringExtension::ToLocale("SHARE_FAILED"));
        co_return false;
    }
    // No toast here: unlike a save, a share is announced only when it fails.
    co_return true;
}

} // namespace Brimora::UI
