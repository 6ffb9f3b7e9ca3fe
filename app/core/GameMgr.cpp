/*
 * Sets up the app's per-run state at boot, reads the player's settings from the preferences and
 * empties cache folders that have outgrown their limits. Init does all of this in one pass, while
 * InitOffsetData waits for a category count from its caller. OnEnterLevel later writes back the
 * one preference changed here.
 */
#include "app/core/GameMgr.h"

#include "app/core/DefineUtility.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <cmath>
#include <filesystem>

namespace Brimora::Module {

using Utility::DefineUtility;

std::string GameMgr::DataDir() { return Engine::Platform::GetPaths().persistentDataDir; }

void GameMgr::Init() {
    curScene = 0;
    homeOffset = 0;
    curWorksType = WorksType::InProgress;
    dailyOffset = 0;
    curAlbumType = AlbumType::Gallery;
    curCategory = 0;
    curLevel.clear();

    isPad = IsAndroidPad();
    // Must be known before the settings are read, since it decides the default of the fill
    // animation: off below 2048 MB, on from 2048 up. A stored choice wins over it.
    lowEnd = Engine::Platform::Device().SystemMemoryMB() < 2048;

    const auto& prefs = Engine::Platform::Prefs();
    sound = prefs.GetInt(DefineUtility::SoundSettingKey, 1) > 0;
    vibration = prefs.GetInt(DefineUtility::VibrateSettingKey, 1) > 0;
    fillAnim = prefs.GetInt(DefineUtility::FillAnimationSettingKey, lowEnd ? 0 : 1) > 0;
    patternMode = prefs.GetInt(DefineUtility::PatternModeSettingKey, 0) > 0;
    theme = prefs.GetInt(DefineUtility::ThemeSettingKey, 0);
    firstEnterLevel = prefs.GetInt(DefineUtility::FirstEnterLevelKey, 1) > 0;

    TrimCache(ZipCacheDir(), DefineUtility::PdfCacheLimit, DefineUtility::PdfCacheByteLimit);
    TrimCache(ThumbnailCacheDir(), DefineUtility::ThumbCacheLimit, DefineUtility::ThumbCacheByteLimit);
}

// All or nothing: passing either limit removes the whole folder, not just the oldest files. With a
// limit of 200, 200 files stay and 201 are all deleted.
void GameMgr::TrimCache(const std::string& dir, int fileLimit, uint64_t byteLimit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return;
    int files = 0;
    uint64_t bytes = 0;
    // Counts only regular files directly in the folder, though the removal below takes subfolders
    // too.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        ++files;
        // A file whose size cannot be read still counts as a file but adds no bytes. Its separate
        // error code keeps it from ending the loop.
        const auto size = it->file_size(entryError);
        if (!entryError)
            bytes += size;
    }
    if (files <= fileLimit && bytes <= byteLimit)
        return;
    Engine::Log::Info("GameMgr", "emptied " + dir + ": " + std::to_string(files) + " files of " + std::to_string(bytes >> 20) +
                                     " MiB, over its limit of " + std::to_string(fileLimit) + " files or " +
                                     std::to_string(byteLimit >> 20) + " MiB");
    // The player data's file helpers sit above this folder; this is all of them it needs.
    fs::remove_all(dir, ec);
    if (ec)
        Engine::Log::Warning("GameMgr", "cannot empty " + dir + ": " + ec.message());
}

void GameMgr::InitOffsetData(int categories) {
    cateOffset.assign(static_cast<size_t>(categories), 0.0f);
    // One offset for each WorksType value.
    worksOffset.assign(3, 0.0f);
}

bool GameMgr::IsPadScreen(int width, int height, float dpi) {
    // 1200 x 1920 at 320 dpi gives about 2264 / 320 = 7.1 inches, a pad; 1080 x 1920 at 420 dpi
    // gives about 5.2, not one.
    float diagonal = std::sqrt(static_cast<float>(width * width + height * height)) / dpi;
    return diagonal > 6.9f;
}

bool GameMgr::IsAndroidPad() const {
    auto screen = Engine::Platform::Device().Screen();
    return IsPadScreen(screen.width, screen.height, screen.dpi);
}

void GameMgr::OnEnterLevel() {
    if (!firstEnterLevel)
        return;
    firstEnterLevel = false;
    Engine::Platform::Prefs().SetInt(DefineUtility::FirstEnterLevelKey, 0);
}

} // namespace Brimora::Module
