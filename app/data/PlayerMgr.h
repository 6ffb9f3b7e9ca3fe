#pragma once

#include "app/core/Singleton.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/StatArchive.h"
#include "engine/core/DateTime.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Task.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine {
class AssetArchive;
}

namespace Brimora::Utility {
template <class T>
struct RecordLoad;
}

namespace Brimora::Module {

// Everything the app knows about the player and the picture catalogue, for the whole run:
// the player archive, the catalogue records and their refresh, the level lists and the
// daily rows. Changes reach the files at defined save points.
class PlayerMgr final : public Singleton<PlayerMgr> {
public:
    static constexpr int DefaultCategoryCount = 50;
    static constexpr const char* StatArchiveFile = "sa.dat";
    static constexpr const char* DataArchiveFile = "ua.dat";
    static constexpr const char* ProgressArchiveFile = "pa.dat";
    static constexpr const char* FavArchiveFile = "fa.dat";
    // Progress files read when the works list is rebuilt, at most.
    static constexpr size_t MaxRebuiltWorks = 20000;
    static constexpr const char* GameConfigRemote = "gc.dat";
    static constexpr const char* GameConfigCheckRemote = "gc.ck";
    static constexpr const char* CategoryConfigRemote = "cc.dat";
    static constexpr const char* CategoryConfigCheckRemote = "cc.ck";
    static constexpr const char* DailyConfigRemote = "dc.dat";
    static constexpr const char* DailyConfigCheckRemote = "dc.ck";

    std::optional<GameConfig> gameConfig;
    std::optional<CategoryConfig> categoryConfig;
    std::optional<DailyConfig> dailyConfig;
    std::optional<TopConfig> topConfig;
    std::optional<PromoteConfig> promoteConfig;
    std::vector<DailyLevelData> dailyLevels;
    std::unordered_map<std::string, Engine::DateTime> levelBuildDates;
    std::unordered_map<std::string, std::vector<LevelData>> levelDataDict;
    std::unordered_map<std::string, bool> levelLoadMarks;
    std::optional<StatArchive> statArchive;
    Engine::OrderedMap<std::string, Engine::DateTime> dateArchive;
    Engine::OrderedMap<std::string, int> progressArchive;
    std::vector<std::string> favArchive;
    std::unordered_set<std::string> favHash;
    std::vector<std::string> inProgLevels;
    std::vector<std::string> finishLevels;
    bool triggerPause = false;
    int triggerCount = 0;
    int pastDays = 0;
    bool isInited = false;
    bool isRefreshing = false;
    std::string archiveDir;
    std::string configDir;

    // Player archive.
    void Init();
    // True once the stored catalogue is loaded: the library may open.
    bool IsInited() const { return isInited; }
    // True while the boot refresh still waits for the configuration server, or for the network.
    bool IsRefreshing() const { return isRefreshing; }
    static constexpr double NetworkPollSeconds = 1;
    // For screens that wait for the refresh: true once it has ended, or the manager is gone.
    static bool RefreshEnded() {
        PlayerMgr* player = Instance();
        return !player || !player->isRefreshing;
    }
    // With deferRebuild (a boot), a lost works list is rebuilt by FinishRebuild on a worker
    // rather than here on the main thread.
    void LoadAllArchive(bool deferRebuild = false);
    Engine::Task<> FinishRebuild();
    bool SaveStat();
    bool SaveProgress();
    void SaveFav();
    void SaveDate();
    int GetProgress(const std::string& level) const;
    void UpdateProgress(const std::string& level, int progress);
    // Records the completion and saves the map, then the count: called once the picture's
    // progress file and finished thumbnail are written, so a kill between never leaves a
    // finished entry without them.
    void CompleteLevel(const std::string& level);
    // A picture whose progress file holds every zone: finished, counted unless it already was.
    void RepairProgress(const std::string& level);
    // An unfinished work's entry made to say what its progress file says as the picture opens:
    // a restarted (lost) file takes the work out of the list, a rebuilt entry of unknown
    // percent gets its percent. A finished entry is left to ReopenLevel.
    void AlignProgress(const std::string& level, int percent);
    // A picture recorded finished whose progress file does not hold it (an older version's
    // kill, a damaged file): the file wins, so it is in progress at `progress` percent again,
    // and the completion that was not kept is taken back from the count.
    void ReopenLevel(const std::string& level, int progress);
    LevelState GetState(const std::string& level) const;
    bool IsFav(const std::string& level) const;
    void ModifyFav(const std::string& level);
    const std::vector<std::string>& GetFav() const { return favArchive; }
    int FavLevelCount() const { return static_cast<int>(favArchive.size()); }
    const std::vector<std::string>& GetInProgress() const { return inProgLevels; }
    int GetInProgressCount() const { return static_cast<int>(inProgLevels.size()); }
    const std::vector<std::string>& GetFinished() const { return finishLevels; }
    int GetFinishedCount() const { return static_cast<int>(finishLevels.size()); }
    void DeleteArchive(const std::string& level, bool delCache);
    // A picture the player made is in their works from the moment its package is in place:
    // in progress until it is finished. Run by Init for every package of CreatedDir, which also
    // clears what a killed import left there; the import calls it for the new one.
    void AdoptCreated(const std::string& level);
    void AdoptCreatedWorks();
    // Told of every DeleteArchive; the thumbnail loader, a layer above, drops the picture's texture.
    std::function<void(const std::string&)> archiveDeleted;
    // The percent of regions (0: not known, to 100) that a picture's progress file at file
    // records, or none when it is missing, damaged or records nothing. The picture layer above answers; the
    // works list is rebuilt from these when the progress archive is lost.
    using SavedProgressReader = std::function<std::optional<int>(const std::string& level, const std::string& file)>;
    SavedProgressReader savedProgress;
    // The colour picture's bytes of a package, the cached file at outerPath or the downloaded
    // bytes when given, opened with the bounds a session opens it with; none when it does not
    // open. The picture layer answers, on a worker thread.
    std::function<std::optional<std::string>(const std::string& outerPath, std::optional<std::string> downloaded,
                                             const std::string& level)>
        packageColour;
    // Run by Init before the archive is read: temporary files that a killed write left in the
    // player's folders are deleted, except one that is the only, valid copy of its record,
    // which is renamed into place.
    void SweepLeftoverWrites();
    // The progress map as the progress files tell it, in the order they were last written.
    Engine::OrderedMap<std::string, int> RebuildProgress() const;
    // The same from any thread: the files in dir read through savedProgress.
    static Engine::OrderedMap<std::string, int> RebuildProgress(const SavedProgressReader& savedProgress, const std::string& dir);
    // The finish count and first launch of a damaged statistics record, from the works and
    // the player's file dates.
    void RebuildStat(StatArchive& stat) const;
    void DeleteCache();
    void DeleteCache(const std::string& level);
    int OpenCount() const { return statArchive ? statArchive->oc : 0; }
    void OpenCount(int value);
    bool NeedShowRate();

    // Catalogue.
    void LoadShippedCatalogue();
    Engine::Task<> LoadRemoteConfig();
    void MarkLevelDate(const std::string& uk);
    int CategoryCount() const;
    // Delivers the path of a copy of the picture's coloured image, or "" when there is none.
    void LoadColorCoroutine(const std::string& level, std::function<void(const std::string&)> callback);
    static std::string GameRemoteUrl(bool ver);
    static std::string CategoryRemoteUrl(bool ver);
    static std::string LevelListRemoteUrl(const std::string& cate, bool ver);
    static std::string DailyRemoteUrl(bool ver);

    // Level lists.
    std::vector<LevelData> GetLevelListByCategory(const std::string& cate);
    void GenerateAvailableLevels(const LevelConfig& lc);
    bool NeedLevelGenerate(const std::string& cate) const;
    bool CheckLevelListUpdateDate(const std::string& cate) const;
    bool IsRemoteLoading(const std::string& cate) const;
    void MarkLevel(const std::string& cate, bool loading);
    bool IsLevelTagNew(int day, const std::string& level) const;
    // Whether the catalogue on the device lists the picture, or the player has it: none when
    // some category's list is not on the device yet, so the answer is not known.
    std::optional<bool> IsListedLevel(const std::string& level);

    // Daily pictures and reminders.
    std::vector<DailyLevelData> GetDailyAvailableLevels();
    void GenerateDailyAvailableLevels();
    std::optional<LevelData> GetDailyLevelDataAt(int index) const;
    bool CheckDailyDate() const;
    void UpdateDailyTime();
    const std::vector<NotifyContent>* GetNotify() const;

private:
    struct PendingRebuild {
        bool save = false; // the lost archive may be written
        bool stat = false; // the statistics were lost too and follow the works
    };
    std::optional<PendingRebuild> pendingRebuild;
    void SortWorks();
    static bool HasSavedWorks();
    Engine::Task<> LoadLevelCoroutine(std::string cate);
    Engine::Task<> UpdateLevelCoroutine(std::string cate);
    Engine::Task<> DownloadLevelList(std::string cate);
    Engine::Task<> ColorCoroutine(std::string level, std::function<void(const std::string&)> callback);
    void RebuildFromLocalFile(const std::string& cate);
    bool SeedLevelList(const Engine::AssetArchive& archive, const std::string& cate);
    std::string ConfigPath(const std::string& name) const;
    template <class T>
    Utility::RecordLoad<T> LoadArchive(const std::string& file, bool encryp);
    template <class T>
    Utility::RecordLoad<T> ReadLocalCatalogue(const std::string& name);
    template <class T>
    bool SeedNeeded(const std::string& name);
    std::optional<LevelConfig> LocalLevelList(const std::string& cate);
    static Engine::DateTime Today();
    static bool IsToday(const Engine::DateTime* date);
};

} // namespace Brimora::Module
