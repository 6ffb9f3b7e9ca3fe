// The level lists of PlayerMgr (release days, unfinished first, kept in step with the
// server once a day) and the rows of the daily panel.

#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueFetch.h"
#include "app/data/CatalogueRules.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Brimora::Module {

using Utility::DefineUtility;
using Utility::IOUtility;

namespace {

// Without an EventMgr instance the message is dropped, so a list must already be stored in
// levelDataDict before this is called.
void PostReloadLevel(const std::string& cate) {
    if (EventMgr* bus = EventMgr::Instance())
        bus->PostMessage(Msg::ReloadLevel, nullptr, OneEventArgs(cate));
}

// "dd/MM/yyyy", nothing else.
std::optional<Engine::DateTime> ParseDayMonthYear(const std::string& text) {
    // The fixed length and slash positions make the zero padding compulsory: "05/03/2024" passes
    // and "5/3/2024" is refused.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6}, lengths[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p)
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            char c = text[size_t(i)];
            if (c < '0' || c > '9')
                return std::nullopt;
            parts[p] = parts[p] * 10 + (c - '0');
        }
    // The text gives day, month, year and DateTime takes the reverse, hence parts[2], parts[1],
    // parts[0]: "05/03/2024" fills {5, 3, 2024}. A day such as 31/02 has to be refused here,
    // before the DateTime is built.
    if (!Engine::DateTime::IsValidDate(parts[2], parts[1], parts[0]))
        return std::nullopt;
    return Engine::DateTime(parts[2], parts[1], parts[0]);
}

} // namespace

// Answers at once with a copy of what is in memory or on disk. With neither, the result is empty
// and a download starts; its ReloadLevel message tells the screens to ask again.
std::vector<LevelData> PlayerMgr::GetLevelListByCategory(const std::string& cate) {
    if (!IsLevelListId(cate)) {
        Engine::Log::Warning("PlayerMgr", "GetLevelListByCategory: refused a category id that is not a level list id");
        return {};
    }
    if (!levelDataDict.contains(cate)) {
        auto lc = LocalLevelList(cate);
        if (!lc) {
            StartCoroutine(LoadLevelCoroutine(cate));
            return {};
        }
        GenerateAvailableLevels(*lc);
    }
    // Started on every successful call; the coroutine itself decides from the stored dates whether
    // there is anything to do today.
    StartCoroutine(UpdateLevelCoroutine(cate));
    auto it = levelDataDict.find(cate);
    return it != levelDataDict.end() ? it->second : std::vector<LevelData>{};
}

// Splits the released entries into unfinished and finished, keeping the catalogue order inside
// each group. It also sets pastDays, which IsLevelTagNew reads. With flt on 1 March and today 4
// March, pastDays is 3: an entry with u = 3 is listed and one with u = 4 waits until tomorrow.
void PlayerMgr::GenerateAvailableLevels(const LevelConfig& lc) {
    // Indexing creates the entry even if nothing gets listed, so GetLevelListByCategory then
    // treats the category as loaded.
    auto& list = levelDataDict[lc.cid];
    list.clear();
    if (lc.data.empty())
        return;
    const Engine::DateTime first = statArchive ? statArchive->flt : Engine::Time::LocalNow();
    pastDays = Today().DaysSince(first.Date());
    std::vector<LevelData> open, finished;
    // The test for u <= 0 is not redundant: if the clock is set back before flt, pastDays turns
    // negative and these entries must still be listed.
    for (const auto& entry : lc.data)
        if (entry.u <= 0 || entry.u <= pastDays)
            (GetProgress(entry.n) >= 100 ? finished : open).push_back(entry);
    // Returning here leaves the build date unstamped, so NeedLevelGenerate does not count an empty
    // list as today's.
    if (open.empty() && finished.empty())
        return;
    list = std::move(open);
    list.insert(list.end(), finished.begin(), finished.end());
    levelBuildDates[lc.cid] = Engine::Time::LocalNow();
}

// A list goes stale when the day changes, even with an unchanged catalogue, because more entries
// may have reached their release day. The daily panel uses the same map under DailyLevelKey.
bool PlayerMgr::NeedLevelGenerate(const std::string& cate) const {
    auto it = levelBuildDates.find(cate);
    return it == levelBuildDates.end() || it->second.Date() != Today();
}

bool PlayerMgr::CheckLevelListUpdateDate(const std::string& cate) const { return !IsToday(dateArchive.Find(cate)); }

bool PlayerMgr::IsRemoteLoading(const std::string& cate) const {
    auto it = levelLoadMarks.find(cate);
    return it != levelLoadMarks.end() && it->second;
}

void PlayerMgr::MarkLevel(const std::string& cate, bool loading) { levelLoadMarks[cate] = loading; }

// When no local list can be read, the list in memory stays as it was and no message goes out.
void PlayerMgr::RebuildFromLocalFile(const std::string& cate) {
    if (auto lc = LocalLevelList(cate)) {
        GenerateAvailableLevels(*lc);
        PostReloadLevel(cate);
    }
}

// True and false are certain answers; nullopt means it cannot be known. The checks in memory come
// first because the loop reads a file for each category, and LocalLevelList may move a damaged one
// aside and seed it again.
std::optional<bool> PlayerMgr::IsListedLevel(const std::string& level) {
    auto lists = [&](const std::vector<LevelData>& data) {
        return std::any_of(data.begin(), data.end(), [&](const LevelData& d) { return d.n == level; });
    };
    if (GetState(level) != LevelState::Normal || IsFav(level) || (dailyConfig && lists(dailyConfig->data)))
        return true;
    if (!categoryConfig)
        return std::nullopt;
    // A missing list does not end the search, since a later one may still hold the level. With the
    // second of three lists missing, a hit in the third gives true, and no hit gives nullopt
    // rather than false.
    bool complete = true;
    for (const CategoryConfigEntity& category : categoryConfig->data) {
        auto lc = LocalLevelList(category.n);
        if (!lc)
            complete = false;
        else if (lists(lc->data))
            return true;
    }
    return complete ? std::optional<bool>(false) : std::nullopt;
}

// Takes the id by value because the coroutine outlives the caller's string. The mark is set before
// the first wait, so a second call during the download returns at once.
Engine::Task<> PlayerMgr::LoadLevelCoroutine(std::string cate) {
    if (IsRemoteLoading(cate))
        co_return;
    MarkLevel(cate, true);
    co_await DownloadLevelList(cate);
}

// A failed request leaves the category marked as loading: no further request until the next boot.
Engine::Task<> PlayerMgr::DownloadLevelList(std::string cate) {
    auto text = co_await FetchCatalogueText(LevelListRemoteUrl(cate, false), CatalogueFile::Data);
    if (!text)
        co_return;
    auto lc = ParseCatalogue<LevelConfig>(*text);
    if (lc && lc->cid != cate) {
        // Saved under its own id it would replace another file (the category list, say).
        Engine::Log::Warning("PlayerMgr", "refused the level list asked for as " + cate + ": it names category " + lc->cid);
        lc.reset();
    }
    if (lc) {
        IOUtility::SaveString(configDir, cate + ".ck", IOUtility::MD5(*text).value_or(""));
        IOUtility::SaveJson(*lc, configDir, cate + ".dat");
        GenerateAvailableLevels(*lc);
        MarkLevelDate(cate);
        MarkLevel(cate, false);
        // Posted last: a listener that asks for the list again finds it built and the day marked,
        // so it causes no second request.
        PostReloadLevel(cate);
    } else {
        // An answer that does not parse or was refused also uses up the day for
        // UpdateLevelCoroutine. LoadLevelCoroutine ignores the date, so a category without any
        // list can still be asked for again.
        MarkLevelDate(cate);
        MarkLevel(cate, false);
    }
}

// Compares the small check file first and downloads the list only if it differs or could not be
// fetched. Once the day is marked, the most it does is rebuild from the local file.
Engine::Task<> PlayerMgr::UpdateLevelCoroutine(std::string cate) {
    if (!CheckLevelListUpdateDate(cate)) {
        if (NeedLevelGenerate(cate))
            RebuildFromLocalFile(cate);
        co_return;
    }
    if (IsRemoteLoading(cate))
        co_return;
    MarkLevel(cate, true);
    auto check = co_await FetchCatalogueText(LevelListRemoteUrl(cate, true), CatalogueFile::Check);
    if (check && *check == IOUtility::LoadString(ConfigPath(cate + ".ck"))) {
        MarkLevel(cate, false);
        MarkLevelDate(cate);
        // The catalogue is unchanged, but a list built yesterday may lack entries released today.
        if (NeedLevelGenerate(cate))
            RebuildFromLocalFile(cate);
        co_return;
    }
    co_await DownloadLevelList(cate);
}

bool PlayerMgr::IsLevelTagNew(int day, const std::string& level) const {
    if (day == 0 || level.empty())
        return false;
    LevelState state = GetState(level);
    if (state == LevelState::InProgress || state == LevelState::Finished)
        return false;
    // Both ends count: with pastDays at 10, days 3 to 10 are new, day 2 is too old and day 11 is
    // not out yet. pastDays dates from the last GenerateAvailableLevels.
    return pastDays - day >= 0 && pastDays - day <= 7;
}

std::vector<DailyLevelData> PlayerMgr::GetDailyAvailableLevels() {
    if (NeedLevelGenerate(DefineUtility::DailyLevelKey) || dailyLevels.empty())
        GenerateDailyAvailableLevels();
    return dailyLevels;
}

// Builds the panel rows: today's picture, a month heading, then the earlier days, newest first.
// Without a config or a valid start date the rows stay empty and unstamped, so the next
// GetDailyAvailableLevels tries again.
void PlayerMgr::GenerateDailyAvailableLevels() {
    dailyLevels.clear();
    if (!dailyConfig || dailyConfig->data.empty())
        return;
    auto start = ParseDayMonthYear(dailyConfig->sd);
    if (!start)
        return;
    const Engine::DateTime today = Today();
    const int n = static_cast<int>(dailyConfig->data.size());
    // The index of today's entry, held within the data: 10 days after the start gives 10, a date
    // before the start gives 0, and past the end the last entry stays.
    const int count = std::max(0, std::min(today.DaysSince(*start), n - 1));
    const bool pad = GameMgr::Instance() && GameMgr::Instance()->isPad;

    auto heading = [&](const Engine::DateTime& day) {
        DailyLevelData row;
        // The heading names the month of the day before the one passed in, which is the first day
        // listed below it. Passing 1 March gives 10002, for February.
        row.l = 10000 + day.AddDays(-1).Month();
        dailyLevels.push_back(row);
    };
    DailyLevelData first;
    first.l = count;
    dailyLevels.push_back(first);
    heading(today);

    const int perRow = pad ? 3 : 2;
    int off = 1;
    // Example with today 3 March, count 10 and three per row: 2 March (index 9) and 1 March (index
    // 8) close a short row, the February heading follows, and off moves on to 3.
    while (off <= count) {
        // Up to perRow days, newest first; a row ends after the 1st of a month, and a
        // heading for the earlier month follows when more days remain.
        DailyLevelData row;
        int taken = 0;
        while (taken < perRow) {
            const int o = off + taken;
            const Engine::DateTime day = today.AddDays(-o);
            // The last row may run past the oldest entry and get a negative index, for which
            // GetDailyLevelDataAt returns nothing.
            const int index = count - o;
            // The last place in a full row is r, so with two per row m is skipped.
            int* slot = taken == 0 ? &row.l : (taken == perRow - 1 ? &row.r : &row.m);
            int* dayField = taken == 0 ? &row.ld : (taken == perRow - 1 ? &row.rd : &row.md);
            *slot = index;
            *dayField = day.Day();
            ++taken;
            if (day.Day() == 1) {
                dailyLevels.push_back(row);
                if (o + 1 <= count)
                    heading(day);
                break;
            }
            if (taken == perRow)
                dailyLevels.push_back(row);
        }
        off += taken;
    }
    levelBuildDates[DefineUtility::DailyLevelKey] = Engine::Time::LocalNow();
}

std::optional<LevelData> PlayerMgr::GetDailyLevelDataAt(int index) const {
    if (!dailyConfig || index < 0 || index >= static_cast<int>(dailyConfig->data.size()))
        return std::nullopt;
    const LevelData& entry = dailyConfig->data[size_t(index)];
    if (entry.n.empty()) // a day whose picture was refused: it shows nothing
        return std::nullopt;
    return entry;
}

// Without a stat archive this stays true, as UpdateDailyTime then has nowhere to store the day.
bool PlayerMgr::CheckDailyDate() const { return !statArchive || statArchive->ldt.Date() != Today(); }

void PlayerMgr::UpdateDailyTime() {
    if (!statArchive || statArchive->ldt.Date() == Today())
        return;
    statArchive->ldt = Today();
    SaveStat();
}

// The pointer leads into gameConfig, which LoadRemoteConfig replaces when a new file arrives, so
// it must not be kept across a refresh.
const std::vector<NotifyContent>* PlayerMgr::GetNotify() const { return gameConfig ? &gameConfig->nc : nullptr; }

} // namespace Brimora::Module
