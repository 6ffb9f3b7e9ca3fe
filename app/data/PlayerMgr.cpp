#include "app/data/PlayerMgr.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

#include <algorithm>

namespace Brimora::Module {

using Utility::DefineUtility;
using Utility::IOUtility;

namespace {

void Erase(std::vector<std::string>& list, const std::string& id) { std::erase(list, id); }

void AppendIfAbsent(std::vector<std::string>& list, const std::string& id) {
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

} // namespace

Engine::DateTime PlayerMgr::Today() { return Engine::Time::LocalNow().Date(); }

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
    LoadAllArchive();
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
    return load;
}

void PlayerMgr::LoadAllArchive() {
    // Only a missing or damaged file is replaced by its fresh record at once.
    auto replaceable = [](const auto& load) { return load.state != Utility::RecordState::Unreadable; };
    auto stat = LoadArchive<StatArchive>(StatArchiveFile, true);
    statArchive = std::move(stat.record);
    if (!statArchive) {
        statArchive = StatArchive{};
        statArchive->flt = Engine::Time::LocalNow();
        if (replaceable(stat))
            SaveStat();
    }
    auto progress = LoadArchive<Engine::OrderedMap<std::string, int>>(ProgressArchiveFile, true);
    if (progress.record) {
        progressArchive = std::move(*progress.record);
    } else {
        // Every picture's own progress file outlives the archive.
        progressArchive = RebuildProgress();
        if (replaceable(progress))
            SaveProgress();
    }
    auto fav = LoadArchive<std::vector<std::string>>(FavArchiveFile, true);
    favArchive = fav.record ? std::move(*fav.record) : std::vector<std::string>{};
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
    finishLevels.clear();
    inProgLevels.clear();
    for (const auto& [id, value] : progressArchive)
        (value == 100 ? finishLevels : inProgLevels).push_back(id);
}

bool PlayerMgr::SaveStat() { return statArchive && IOUtility::SaveT(*statArchive, archiveDir, StatArchiveFile, true); }
bool PlayerMgr::SaveProgress() { return IOUtility::SaveT(progressArchive, archiveDir, ProgressArchiveFile, true); }
void PlayerMgr::SaveFav() { IOUtility::SaveT(favArchive, archiveDir, FavArchiveFile, true); }
void PlayerMgr::SaveDate() { IOUtility::SaveT(dateArchive, archiveDir, DataArchiveFile, false); }

int PlayerMgr::GetProgress(const std::string& level) const {
    const int* value = progressArchive.Find(level);
    return value ? *value : 0;
}

void PlayerMgr::UpdateProgress(const std::string& level, int progress) {
    if (progress <= 0 || progress >= 100)
        return;
    progressArchive.Set(level, progress);
    AppendIfAbsent(inProgLevels, level);
}

void PlayerMgr::CompleteLevel(const std::string& level) {
    progressArchive.Set(level, 100);
    Erase(inProgLevels, level);
    AppendIfAbsent(finishLevels, level);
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
    Erase(inProgLevels, level);
    AppendIfAbsent(finishLevels, level);
}

void PlayerMgr::ReopenLevel(const std::string& level, int progress) {
    if (GetProgress(level) != 100)
        return;
    progressArchive.Set(level, std::clamp(progress, 1, 99));
    Erase(finishLevels, level);
    AppendIfAbsent(inProgLevels, level);
    if (statArchive && statArchive->fc > 0)
        statArchive->fc -= 1;
    if (SaveProgress())
        SaveStat();
}

LevelState PlayerMgr::GetState(const std::string& level) const {
    if (level.empty())
        return LevelState::Normal;
    if (std::find(finishLevels.begin(), finishLevels.end(), level) != finishLevels.end())
        return LevelState::Finished;
    if (std::find(inProgLevels.begin(), inProgLevels.end(), level) != inProgLevels.end())
        return LevelState::InProgress;
    return LevelState::Normal;
}

bool PlayerMgr::IsFav(const std::string& level) const { return favHash.contains(level); }

void PlayerMgr::ModifyFav(const std::string& level) {
    if (std::find(favArchive.begin(), favArchive.end(), level) != favArchive.end()) {
        Erase(favArchive, level);
        favHash.erase(level);
    } else if (!favHash.contains(level)) {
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
    SaveProgress();
}

void PlayerMgr::DeleteCache() { IOUtility::DelDir(GameMgr::Instance()->CacheDir()); }

void PlayerMgr::DeleteCache(const std::string& level) {
    if (IsSafeId(level))
        IOUtility::DelDir(GameMgr::Instance()->ZipCacheDir() + level);
}

void PlayerMgr::OpenCount(int value) {
    if (!statArchive)
        return;
    statArchive->oc = value;
    SaveStat();
}

bool PlayerMgr::NeedShowRate() {
    auto& prefs = Engine::Platform::Prefs();
    const int r = prefs.GetInt(DefineUtility::RateCountKey, -1);
    const int f = statArchive ? statArchive->fc : 0;
    if (r > 0)
        return false;
    if (r == -1)
        return f > 1;
    const int a = prefs.GetInt(DefineUtility::LatestRateKey, 0);
    if (f - a > 4) {
        prefs.SetInt(DefineUtility::LatestRateKey, f);
        return true;
    }
    return false;
}

bool IsSafeId(std::string_view id) {
    if (id.empty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

} // namespace Brimora::Module
