#include "app/data/PlayerMgr.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace Brimora::Module {

using Utility::DefineUtility;
using Utility::IOUtility;

namespace {

void Erase(std::vector<std::string>& list, const std::string& id) { std::erase(list, id); }

// An id already present keeps its place, so the lists stay free of duplicates and in order of
// first arrival.
void AppendIfAbsent(std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

} // namespace

Engine::DateTime PlayerMgr::Today() { return Engine::Time::LocalNow().Date(); }

// A null date counts as not today, so the result of a failed lookup can be passed straight in.
bool PlayerMgr::IsToday(const Engine::DateTime* date) { return date && date->Date() == Today(); }

void PlayerMgr::Init() {
    StopAllCoroutines();
    isInited = false;
    isRefreshing = false;
    inProgLevels.clear();
    finishLevels.clear();
    triggerPause = true;
    GameMgr* game = GameMgr::Instance();
    archiveDir = game->GameProgressDir();
    configDir = game->GameConfigDir();
    SweepLeftoverWrites();
    LoadAllArchive(true);
    AdoptCreatedWorks();
    LoadShippedCatalogue();
    StartCoroutine(LoadRemoteConfig());
}

// A damaged file is moved aside ("<name>.bad", then numbered) and its record started afresh.
// One that cannot be read (permission denied, EIO) may be intact: it stays as it is, the run
// goes on with a fresh record in memory, and nothing is written over it at load.
template <class T>
Utility::RecordLoad<T> PlayerMgr::LoadArchive(const std::string& file, bool encryp) {
    const std::string path = IOUtility::Join(archiveDir, file);
    auto load = IOUtility::ReadT<T>(path, encryp);
    if (load.state == Utility::RecordState::Damaged) {
        Engine::Log::Warning("PlayerMgr", "damaged archive " + file + " moved aside; starting it afresh");
        Engine::MoveAsideDamaged(path);
    } else if (load.state == Utility::RecordState::Unreadable) {
        Engine::Log::Warning("PlayerMgr", "cannot read archive " + file + ": " + load.error +
                                              "; left untouched, this run starts without it");
    }
    // The state is still Damaged after the move, which tells LoadAllArchive that the fresh record
    // may be written at once.
    return load;
}

void PlayerMgr::LoadAllArchive(bool deferRebuild) {
    // Only a missing or damaged file is replaced by its fresh record at once.
    auto replaceable = [](const auto& load) { return load.state != Utility::RecordState::Unreadable; };
    auto stat = LoadArchive<StatArchive>(StatArchiveFile, true);
    statArchive = std::move(stat.record);
    if (!statArchive) {
        statArchive = StatArchive{};
        statArchive->flt = Engine::Time::LocalNow();
    }
    pendingRebuild.reset();
    auto progress = LoadArchive<Engine::OrderedMap<std::string, int>>(ProgressArchiveFile, true);
    const bool statLost = stat.state == Utility::RecordState::Damaged;
    const bool statFresh = stat.state == Utility::RecordState::Missing || statLost;
    if (progress.record) {
        progressArchive = std::move(*progress.record);
    } else if (deferRebuild && HasSavedWorks()) {
        // Every picture's own progress file outlives the archive; reading them all opens a
        // package each, which a worker does before the library opens (LoadRemoteConfig).
        progressArchive.Clear();
        pendingRebuild = PendingRebuild{replaceable(progress), statLost};
    } else {
        progressArchive = RebuildProgress();
        if (replaceable(progress))
            SaveProgress();
    }
    if (statLost && !pendingRebuild)
        RebuildStat(*statArchive);
    // A lost record waiting for the works is saved once rebuilt: a kill meanwhile leaves it
    // damaged, to be rebuilt again, rather than saved with no finishes.
    if (statFresh && !(statLost && pendingRebuild))
        SaveStat();
    const std::string favPath = IOUtility::Join(archiveDir, FavArchiveFile);
    const std::string favBytes = Engine::ReadFile(favPath, IOUtility::MaxRecordBytes).bytes;
    auto fav = LoadArchive<std::vector<std::string>>(FavArchiveFile, true);
    favArchive = fav.record ? std::move(*fav.record) : std::vector<std::string>{};
    if (fav.state == Utility::RecordState::Damaged) {
        // The pictures whose ids still read out of the damaged copy come back.
        for (std::string& id : IOUtility::SalvageIds(favBytes, true))
            if (std::find(favArchive.begin(), favArchive.end(), id) == favArchive.end())
                favArchive.push_back(std::move(id));
        Engine::Log::Info("PlayerMgr", "favourites read back from the damaged " + std::string(FavArchiveFile) + ": " +
                                           std::to_string(favArchive.size()));
    }
    if (!fav.record && replaceable(fav))
        SaveFav();
    favHash = std::unordered_set<std::string>(favArchive.begin(), favArchive.end());
    auto dates = LoadArchive<Engine::OrderedMap<std::string, Engine::DateTime>>(DataArchiveFile, false);
    if (dates.record) {
        dateArchive = std::move(*dates.record);
    } else {
        dateArchive.Clear();
        if (replaceable(dates))
            SaveDate();
    }
    SortWorks();
}

bool PlayerMgr::HasSavedWorks() {
    std::error_code ec;
    return !std::filesystem::is_empty(GameMgr::Instance()->GameSaveDir(), ec) && !ec;
}

void PlayerMgr::SortWorks() {
    finishLevels.clear();
    inProgLevels.clear();
    for (const auto& [id, value] : progressArchive)
        (value == 100 ? finishLevels : inProgLevels).push_back(id);
}

Engine::Task<> PlayerMgr::FinishRebuild() {
    if (!pendingRebuild)
        co_return;
    const PendingRebuild pending = *std::exchange(pendingRebuild, std::nullopt);
    auto rebuilt = std::make_shared<Engine::OrderedMap<std::string, int>>();
    auto job = Engine::FileRequest::RunJob([rebuilt, read = savedProgress, dir = GameMgr::Instance()->GameSaveDir()] {
        *rebuilt = RebuildProgress(read, dir);
        return true;
    });
    co_await job;
    // What a session recorded meanwhile is newer than any progress file.
    for (const auto& [id, value] : progressArchive)
        rebuilt->Set(id, value);
    progressArchive = std::move(*rebuilt);
    SortWorks();
    if (pending.save)
        SaveProgress();
    if (pending.stat && statArchive) {
        RebuildStat(*statArchive);
        SaveStat();
    }
}

// A lost statistics record is rebuilt from what outlived it: the finish count from the
// finished works, the first launch from the oldest of the player's files (pictures unlocked
// by day stay unlocked).
void PlayerMgr::RebuildStat(StatArchive& stat) const {
    namespace fs = std::filesystem;
    stat.fc = 0;
    for (const auto& [id, value] : progressArchive)
        stat.fc += value == 100 ? 1 : 0;
    auto oldest = fs::file_time_type::max();
    GameMgr* game = GameMgr::Instance();
    for (const std::string& dir : {archiveDir, game->GameSaveDir(), game->GameThumbnailDir()}) {
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code timeError;
            const auto written = it->last_write_time(timeError);
            if (!timeError && written < oldest)
                oldest = written;
        }
    }
    if (oldest != fs::file_time_type::max()) {
        // By age, so that the app's clock (which tests set) stays the one time is told by.
        const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(fs::file_time_type::clock::now() - oldest);
        const Engine::DateTime now = Engine::Time::LocalNow();
        const Engine::DateTime first = Engine::DateTime::FromUnixMilliseconds(now.ToUnixMilliseconds() - std::max<int64_t>(0, age.count()));
        if (first < stat.flt)
            stat.flt = first;
    }
    Engine::Log::Info("PlayerMgr", "statistics rebuilt: " + std::to_string(stat.fc) + " finishes, first launch " +
                                       stat.flt.ToString());
}

// Without a loaded record this returns false and writes nothing.
bool PlayerMgr::SaveStat() { return statArchive && IOUtility::SaveT(*statArchive, archiveDir, StatArchiveFile, true); }
bool PlayerMgr::SaveProgress() { return IOUtility::SaveT(progressArchive, archiveDir, ProgressArchiveFile, true); }
void PlayerMgr::SaveFav() { IOUtility::SaveT(favArchive, archiveDir, FavArchiveFile, true); }
// Stored as plain JSON, unlike the other three archives; the flag must match the one
// LoadAllArchive reads with, or the file would be taken for damaged.
void PlayerMgr::SaveDate() { IOUtility::SaveT(dateArchive, archiveDir, DataArchiveFile, false); }

// A picture without an entry reads as 0.
int PlayerMgr::GetProgress(const std::string& level) const {
    const int* value = progressArchive.Find(level);
    return value ? *value : 0;
}

void PlayerMgr::UpdateProgress(const std::string& level, int progress) {
    // 100 is turned away because finishing must go through CompleteLevel, which also moves the
    // picture between the lists and counts it. Accepted values stay in memory until the next
    // SaveProgress.
    if (progress <= 0 || progress >= 100)
        return;
    progressArchive.Set(level, progress);
    AppendIfAbsent(inProgLevels, level);
}

void PlayerMgr::AlignProgress(const std::string& level, int percent) {
    const int* recorded = progressArchive.Find(level);
    if (!recorded || *recorded == 100 || *recorded == percent)
        return;
    Engine::Log::Info("PlayerMgr", "works entry of " + level + " set from " + std::to_string(*recorded) + " to its progress file's " +
                                       std::to_string(percent) + "%");
    if (percent <= 0) {
        progressArchive.Remove(level);
        Erase(inProgLevels, level);
    } else {
        progressArchive.Set(level, std::min(percent, 99));
    }
    SaveProgress();
}

void PlayerMgr::CompleteLevel(const std::string& level) {
    progressArchive.Set(level, 100);
    Erase(inProgLevels, level);
    AppendIfAbsent(finishLevels, level);
    // Each call adds one, whatever the picture's earlier state; RepairProgress therefore looks at
    // the map before calling.
    if (statArchive)
        statArchive->fc += 1;
    // A count saved without its entry would count the picture again when its progress file
    // repairs the entry; both stay in memory for the next save point.
    if (SaveProgress())
        SaveStat();
}

void PlayerMgr::RepairProgress(const std::string& level) {
    if (GetProgress(level) != 100) {
        CompleteLevel(level);
        return;
    }
    // The map already says 100, so only the lists are put right: nothing is counted or saved
    // again.
    Erase(inProgLevels, level);
    AppendIfAbsent(finishLevels, level);
}

void PlayerMgr::ReopenLevel(const std::string& level, int progress) {
    if (GetProgress(level) != 100)
        return;
    // The clamp keeps the entry strictly in progress: 100 becomes 99, which would otherwise still
    // read as finished, and 0 becomes 1.
    progressArchive.Set(level, std::clamp(progress, 1, 99));
    Erase(finishLevels, level);
    AppendIfAbsent(inProgLevels, level);
    if (statArchive && statArchive->fc > 0)
        statArchive->fc -= 1;
    // Map first, as in CompleteLevel: if that save fails, the stored map and the stored count both
    // still include the completion.
    if (SaveProgress())
        SaveStat();
}

LevelState PlayerMgr::GetState(const std::string& level) const {
    if (level.empty())
        return LevelState::Normal;
    // The finished list is searched first, so an id present in both lists reads as Finished.
    if (std::find(finishLevels.begin(), finishLevels.end(), level) != finishLevels.end())
        return LevelState::Finished;
    if (std::find(inProgLevels.begin(), inProgLevels.end(), level) != inProgLevels.end())
        return LevelState::InProgress;
    return LevelState::Normal;
}

bool PlayerMgr::IsFav(const std::string& level) const { return favHash.contains(level); }

// Toggles the mark and saves the list at once.
void PlayerMgr::ModifyFav(const std::string& level) {
    if (std::find(favArchive.begin(), favArchive.end(), level) != favArchive.end()) {
        Erase(favArchive, level);
        favHash.erase(level);
    } else if (!favHash.contains(level)) {
        // New favourites go to the front: adding a and then b gives b, a.
        favArchive.insert(favArchive.begin(), level);
        favHash.insert(level);
    }
    SaveFav();
}

void PlayerMgr::DeleteArchive(const std::string& level, bool delCache) {
    if (!IsSafeId(level)) {
        Engine::Log::Warning("PlayerMgr", "DeleteArchive: refused an id that is not a picture id");
        return;
    }
    if (progressArchive.Remove(level))
        SaveProgress();
    Erase(inProgLevels, level);
    Erase(finishLevels, level);
    GameMgr* game = GameMgr::Instance();
    IOUtility::DelFile(IOUtility::Join(game->GameSaveDir(), level + "_p.sv"));
    IOUtility::DelFile(IOUtility::Join(game->GameThumbnailDir(), level + "_t.jpg"));
    if (archiveDeleted)
        archiveDeleted(level); // the library shows the uncoloured thumbnail again
    if (delCache)
        IOUtility::DelFile(game->ZipCacheDir() + level + ".pdf");
    // The player's own picture goes with its package; starting it again keeps the package.
    if (delCache && GameMgr::IsCreatedLevel(level)) {
        IOUtility::DelFile(game->CreatedDir() + level + ".pdf");
        IOUtility::DelFile(game->CreatedDir() + level + ".jpg");
    }
}

void PlayerMgr::AdoptCreated(const std::string& level) {
    if (!GameMgr::IsCreatedLevel(level) || !IsSafeId(level) || progressArchive.Find(level))
        return;
    progressArchive.Set(level, 1);
    AppendIfAbsent(inProgLevels, level);
    // While the works are being rebuilt the archive holds only what came since: saved now, it
    // would stand for the whole list if the rebuild never finished. The rebuild saves it.
    if (!pendingRebuild)
        SaveProgress();
}

void PlayerMgr::DeleteCache() { IOUtility::DelDir(GameMgr::Instance()->CacheDir()); }

void PlayerMgr::DeleteCache(const std::string& level) {
    // An empty id would name the whole zip cache folder and delete it all; IsSafeId rejects it.
    if (IsSafeId(level))
        IOUtility::DelDir(GameMgr::Instance()->ZipCacheDir() + level);
}

void PlayerMgr::OpenCount(int value) {
    if (!statArchive)
        return;
    statArchive->oc = value;
    SaveStat();
}

// A stored rate count above 0 means never asking again. With nothing stored (-1) the answer is yes
// from the second completion on.
bool PlayerMgr::NeedShowRate() {
    auto& prefs = Engine::Platform::Prefs();
    const int r = prefs.GetInt(DefineUtility::RateCountKey, -1);
    const int f = statArchive ? statArchive->fc : 0;
    if (r > 0)
        return false;
    if (r == -1)
        return f > 1;
    const int a = prefs.GetInt(DefineUtility::LatestRateKey, 0);
    // Otherwise at least five completions must have passed since the stored mark: with a mark of
    // 3, 7 completions give false and 8 give true. The mark then moves to 8, so asking again at
    // once gives false and the next yes comes at 13.
    if (f - a > 4) {
        prefs.SetInt(DefineUtility::LatestRateKey, f);
        return true;
    }
    return false;
}

// Accepts 1 to 128 characters. The ranges are spelled out so that the answer does not depend on
// the locale, and dots, slashes and percent signs all fail: "../x" and "a.b" are refused,
// "cat_01-b" passes.
bool IsSafeId(std::string_view id) {
    if (id.empty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool IsLevelListId(std::string_view id) {
    using Utility::DefineUtility;
    return IsSafeId(id) && id != DefineUtility::GameAsset && id != DefineUtility::CategoryAsset &&
           id != DefineUtility::DailyAsset;
}

} // namespace Brimora::Module
