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
    inProgLevels.clear();
    finishLevels.clear();
    triggerPause = true;
    GameMgr* game = GameMgr::Instance();
    archiveDir = game->GameProgressDir();
    configDir = game->GameConfigDir();
    LoadAllArchive();
    LoadShippedCatalogue();
    StartCoroutine(LoadRemoteConfig());
}

// A file that exists but cannot be read is kept beside the fresh record as "<name>.bad",
// so a read error never destroys the player's data.
template <class T>
std::optional<T> PlayerMgr::LoadArchive(const std::string& file, bool encryp) {
    const std::string path = IOUtility::Join(archiveDir, file);
    auto record = IOUtility::LoadT<T>(path, encryp);
    if (!record && IOUtility::Exists(path)) {
        Engine::Log::Warning("PlayerMgr", "unreadable archive " + file + " moved aside; starting it afresh");
        Engine::MoveAsideDamaged(path);
    }
    return record;
}

void PlayerMgr::LoadAllArchive() {
    statArchive = LoadArchive<StatArchive>(StatArchiveFile, true);
    if (!statArchive) {
        statArchive = StatArchive{};
        statArchive->flt = Engine::Time::LocalNow();
        SaveStat();
    }
    if (auto progress = LoadArchive<Engine::OrderedMap<std::string, int>>(ProgressArchiveFile, true)) {
        progressArchive = std::move(*progress);
    } else {
        progressArchive.Clear();
        SaveProgress();
    }
    if (auto fav = LoadArchive<std::vector<std::string>>(FavArchiveFile, true)) {
        favArchive = std::move(*fav);
    } else {
        favArchive.clear();
        SaveFav();
    }
    favHash = std::unordered_set<std::string>(favArchive.begin(), favArchive.end());
    if (auto dates = LoadArchive<Engine::OrderedMap<std::string, Engine::DateTime>>(DataArchiveFile, false)) {
        dateArchive = std::move(*dates);
    } else {
        dateArchive.Clear();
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
