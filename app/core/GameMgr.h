#pragma once

#include "app/core/GameTypes.h"
#include "app/core/Singleton.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Brimora::Module {

// App state that survives scene changes: where the user is, saved scroll positions, the
// device class, the user's settings and the directory layout on the device.
class GameMgr final : public Singleton<GameMgr> {
public:
    bool isPad = false;
    int curScene = 0;
    float homeOffset = 0;
    AlbumType curAlbumType = AlbumType::Home;
    int curCategory = 0;
    std::vector<float> cateOffset;
    float dailyOffset = 0;
    WorksType curWorksType = WorksType::InProgress;
    std::vector<float> worksOffset;
    std::string curLevel;
    float curPopOffset = 0;
    std::string curPop;
    std::string curPopName;
    int loadDrawError = 0;
    // The picture's last save failed as the player left it: the library shows the warning,
    // which the colouring scene had no time to.
    bool leaveSaveFailed = false;
    // The warnings the library has shown in this process, by text: each is shown once.
    std::set<std::string> shownWarnings;
    Engine::Ref<Engine::Node> uiTrans;
    Engine::Ref<Engine::Node> galleryTrans;
    bool sound = false;
    bool vibration = false;
    bool fillAnim = false;
    bool patternMode = false;
    int theme = 0;
    bool firstEnterLevel = false;
    bool lowEnd = false;

    // Resets the per-run state, reads the settings and trims the caches. Once per boot.
    void Init();
    // Sizes the saved scroll positions from the category count (after the catalogue loaded).
    // One scroll offset per category of the catalogue (the player data knows how many).
    void InitOffsetData(int categories);
    // True when the screen diagonal exceeds 6.9 inches.
    bool IsAndroidPad() const;
    static bool IsPadScreen(int width, int height, float dpi);
    void OnEnterLevel();

    // Directories under the persistent data directory, computed on every read.
    std::string CacheDir() const { return DataDir() + "/cache/"; }
    std::string ZipCacheDir() const { return DataDir() + "/cache/lvl/"; }
    std::string ThumbnailCacheDir() const { return DataDir() + "/cache/thumb/"; }
    std::string GameSaveDir() const { return DataDir() + "/data/sv/"; }
    std::string GameThumbnailDir() const { return DataDir() + "/data/thumb/"; }
    std::string GameProgressDir() const { return DataDir() + "/data/puro"; }
    std::string GameConfigDir() const { return DataDir() + "/data/kon"; }
    // The player's own pictures: "<id>.pdf" and its thumbnail "<id>.jpg", never trimmed.
    std::string CreatedDir() const { return DataDir() + "/data/mine/"; }
    // Where the package of a picture lives: the player's own, or the download cache.
    std::string PackageDir(const std::string& level) const { return IsCreatedLevel(level) ? CreatedDir() : ZipCacheDir(); }
    // A picture the player made; catalogue ids never start with the prefix.
    static constexpr std::string_view CreatedPrefix = "own-";
    static bool IsCreatedLevel(std::string_view level) { return level.starts_with(CreatedPrefix); }

private:
    static std::string DataDir();
    static void TrimCache(const std::string& dir, int fileLimit, uint64_t byteLimit);
};

} // namespace Brimora::Module
