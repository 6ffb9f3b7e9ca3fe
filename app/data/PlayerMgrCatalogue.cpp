// The catalogue side of PlayerMgr: the shipped archive that seeds the local files, the boot
// refresh from the configuration server and the fetch of a picture's coloured image.

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRules.h"
#include "app/data/CatalogueFetch.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

namespace Brimora::Module {

using Utility::DefineUtility;
using Utility::IOUtility;

// Fills the local catalogue files from the shipped archive, refreshes them from the server and
// unpacks the coloured image of a single picture. A stored catalogue is a pair in configDir: a
// ".dat" with the record as JSON and a ".ck" with the MD5 of the text it was parsed from.
// LoadShippedCatalogue seeds such pairs, and LoadRemoteConfig loads them into memory and replaces
// them with newer ones. The stamps in dateArchive decide whether the server is asked again on the
// same day. The colour coroutine uses none of this state and works in GameMgr's cache folders.
std::string PlayerMgr::ConfigPath(const std::string& name) const { return IOUtility::Join(configDir, name); }

// ver picks the check file instead of the data. Where a check is fetched, its text is compared
// with the local ".ck".
std::string PlayerMgr::GameRemoteUrl(bool ver) {
    return DefineUtility::CfgUrl() + "/gc/" + (ver ? GameConfigCheckRemote : GameConfigRemote);
}
std::string PlayerMgr::CategoryRemoteUrl(bool ver) {
    return DefineUtility::CfgUrl() + "/cc/" + (ver ? CategoryConfigCheckRemote : CategoryConfigRemote);
}
// cate goes into the address as it stands, so it must have passed IsSafeId first, as it has in
// GetLevelListByCategory.
std::string PlayerMgr::LevelListRemoteUrl(const std::string& cate, bool ver) {
    return DefineUtility::CfgUrl() + "/lc/" + cate + (ver ? ".ck" : ".dat");
}
std::string PlayerMgr::DailyRemoteUrl(bool ver) {
    return DefineUtility::CfgUrl() + "/dc/" + (ver ? DailyConfigCheckRemote : DailyConfigRemote);
}

// The fallback covers both a list that is not loaded and one that is loaded but empty, so
// InitOffsetData gets a count even when every load and fetch has failed.
int PlayerMgr::CategoryCount() const {
    return categoryConfig && !categoryConfig->data.empty() ? static_cast<int>(categoryConfig->data.size())
                                                            : DefaultCategoryCount;
}

// uk is a level-list id or the asset name of a boot record; both kinds share dateArchive. Saving
// at once lets a restart on the same day see the refresh as done.
void PlayerMgr::MarkLevelDate(const std::string& uk) {
    dateArchive.Set(uk, Engine::Time::LocalNow());
    SaveDate();
}

bool PlayerMgr::SeedLevelList(const Engine::AssetArchive& archive, const std::string& cate) {
    if (!IsLevelListId(cate))
        return false;
    auto text = archive.ReadText(cate);
    if (!text)
        return false;
    auto lc = ParseCatalogue<LevelConfig>(*text);
    if (!lc)
        return false;
    IOUtility::SaveString(configDir, cate + ".ck", IOUtility::MD5(*text).value_or(""));
    IOUtility::SaveJson(*lc, configDir, cate + ".dat");
    return true;
}

// A local catalogue file. A damaged one is moved aside, so that what is seeded only when
// missing is seeded again instead of staying broken for good; one that cannot be read (an
// I/O error) may be intact and is left alone.
template <class T>
Utility::RecordLoad<T> PlayerMgr::ReadLocalCatalogue(const std::string& name) {
    const std::string path = ConfigPath(name + ".dat");
    auto load = ReadCatalogue<T>(path);
    if (load.state == Utility::RecordState::Unreadable) {
        Engine::Log::Warning("PlayerMgr", "cannot read catalogue file " + name + ".dat: " + load.error + "; left untouched");
    } else if (load.state == Utility::RecordState::Damaged) {
        Engine::Log::Warning("PlayerMgr", "damaged catalogue file " + name + ".dat moved aside");
        Engine::MoveAsideDamaged(path);
    }
    // The state still says Damaged although the file has been moved, which is how callers learn
    // that a new seed is needed.
    return load;
}

// Has the side effect of ReadLocalCatalogue: a damaged file has already been moved aside when this
// returns true. Unreadable gives false, so the shipped copy does not overwrite a file that may be
// intact.
template <class T>
bool PlayerMgr::SeedNeeded(const std::string& name) {
    const Utility::RecordState state = ReadLocalCatalogue<T>(name).state;
    return state == Utility::RecordState::Missing || state == Utility::RecordState::Damaged;
}

std::optional<LevelConfig> PlayerMgr::LocalLevelList(const std::string& cate) {
    auto load = ReadLocalCatalogue<LevelConfig>(cate);
    if (load.record && load.record->cid != cate) {
        Engine::Log::Warning("PlayerMgr", "level list " + cate + ".dat names category " + load.record->cid + "; moved aside");
        Engine::MoveAsideDamaged(ConfigPath(cate + ".dat"));
        load.state = Utility::RecordState::Damaged;
    }
    if (load.state != Utility::RecordState::Damaged)
        return std::move(load.record);
    auto opened = Engine::AssetArchive::Open(Engine::Platform::GetPaths().assetsDir + DefineUtility::ConfigBundle);
    if (!opened || !SeedLevelList(**opened, cate))
        return std::nullopt;
    Engine::Log::Info("PlayerMgr", "level list " + cate + " seeded again from the shipped archive");
    return LoadCatalogue<LevelConfig>(ConfigPath(cate + ".dat"));
}

void PlayerMgr::LoadShippedCatalogue() {
    auto opened = Engine::AssetArchive::Open(Engine::Platform::GetPaths().assetsDir + DefineUtility::ConfigBundle);
    if (!opened) {
        Engine::Log::Error("PlayerMgr", opened.ErrorMessage());
        return;
    }
    const Engine::AssetArchive& archive = **opened;
    // A damaged level list is seeded again where it is read (LocalLevelList), which spares
    // every boot a decipher per list.
    auto seedIfMissing = [&](const std::string& cate) {
        if (IsLevelListId(cate) && !IOUtility::Exists(ConfigPath(cate + ".dat")))
            SeedLevelList(archive, cate);
    };
    // Writes "<name>.ck" and "<name>.dat" from a shipped text asset when the data file is
    // missing or damaged (moved aside): with the server out of reach a damaged category list
    // would otherwise leave the gallery empty on every start.
    auto seedRecord = [&]<class T>(const std::string& name, T*) {
        const bool present = IOUtility::Exists(ConfigPath(name + ".dat"));
        if (!SeedNeeded<T>(name))
            return;
        if (present) {
            Engine::Log::Info("PlayerMgr", "catalogue file " + name + ".dat seeded again from the shipped archive");
            // The shipped copy is older than what the server last gave: ask again today.
            dateArchive.Remove(name);
            SaveDate();
        }
        auto text = archive.ReadText(name);
        if (!text)
            return;
        if (auto record = ParseCatalogue<T>(*text)) {
            if constexpr (std::is_same_v<T, CategoryConfig>)
                for (const auto& entity : record->data)
                    seedIfMissing(entity.n);
            IOUtility::SaveString(configDir, name + ".ck", IOUtility::MD5(*text).value_or(""));
            IOUtility::SaveJson(*record, configDir, name + ".dat");
        }
    };

    seedRecord(DefineUtility::CategoryAsset, static_cast<CategoryConfig*>(nullptr));

    if (auto text = archive.ReadText(DefineUtility::TopbarAsset))
        if (auto top = ParseCatalogue<TopConfig>(*text)) {
            topConfig = std::move(top);
            for (const auto& entity : topConfig->data)
                if (entity.t == 2)
                    seedIfMissing(entity.p);
        }
    if (auto text = archive.ReadText(DefineUtility::PromoteAsset))
        if (auto promote = ParseCatalogue<PromoteConfig>(*text)) {
            promoteConfig = std::move(promote);
            for (const auto& entity : promoteConfig->data)
                seedIfMissing(entity.n);
        }

    seedRecord(DefineUtility::GameAsset, static_cast<GameConfig*>(nullptr));
    seedRecord(DefineUtility::DailyAsset, static_cast<DailyConfig*>(nullptr));
    seedIfMissing(DefineUtility::LatestLevelKey);
}

// The library opens on the stored catalogue at once and the server's answers are taken in as
// they arrive: a slow or stalled configuration server never holds the player at the boot
// screen. The three files do not depend on each other, so they are asked for together.
Engine::Task<> PlayerMgr::LoadRemoteConfig() {
    const std::string ga = DefineUtility::GameAsset;
    const std::string ka = DefineUtility::CategoryAsset;

    // Each record at most once a day, or whenever its local file cannot be read.
    bool unreadable = false;
    if (IOUtility::Exists(ConfigPath(ga + ".dat"))) {
        gameConfig = LoadCatalogue<GameConfig>(ConfigPath(ga + ".dat"));
        unreadable = !gameConfig;
    }
    const bool refreshGame = unreadable || !gameConfig || !IsToday(dateArchive.Find(ga));
    unreadable = false;
    if (IOUtility::Exists(ConfigPath(ka + ".dat"))) {
        categoryConfig = LoadCatalogue<CategoryConfig>(ConfigPath(ka + ".dat"));
        unreadable = !categoryConfig;
    }
    const bool refreshCategories = unreadable || !categoryConfig || !IsToday(dateArchive.Find(ka));
    const std::string daily = ConfigPath(std::string(DefineUtility::DailyAsset) + ".dat");
    if (IOUtility::Exists(daily))
        dailyConfig = LoadCatalogue<DailyConfig>(daily);

    isRefreshing = refreshGame || refreshCategories;
    const int categories = CategoryCount();
    GameMgr::Instance()->InitOffsetData(categories);
    // The boot screen stays (and keeps moving) while a lost works list is rebuilt.
    if (pendingRebuild)
        co_await FinishRebuild();
    GenerateDailyAvailableLevels();
    isInited = true;

    // Without network the library runs on the stored catalogue; the refresh stays due (screens
    // waiting for it keep waiting) and runs once the network is back.
    if (isRefreshing && !Engine::Platform::Device().IsNetworkReachable()) {
        Engine::Log::Info("PlayerMgr", "no network: the catalogue refresh waits for it");
        while (!Engine::Platform::Device().IsNetworkReachable())
            co_await Engine::Seconds{NetworkPollSeconds};
    }
    // A record held intact is asked for conditionally: unchanged, it costs a 304.
    auto validators = [this](const std::string& name, bool held) -> std::optional<CatalogueValidators> {
        if (!held)
            return std::nullopt;
        return LoadValidators(configDir, name, IOUtility::LoadString(ConfigPath(name + ".ck")));
    };
    std::shared_ptr<Engine::HttpRequest> gameRequest, checkRequest, categoryRequest;
    if (refreshGame)
        gameRequest = RequestCatalogueFile(GameRemoteUrl(false), CatalogueFile::Data, validators(ga, gameConfig.has_value()));
    if (refreshCategories) {
        checkRequest = RequestCatalogueFile(CategoryRemoteUrl(true), CatalogueFile::Check);
        categoryRequest = RequestCatalogueFile(CategoryRemoteUrl(false), CatalogueFile::Data, validators(ka, categoryConfig.has_value()));
    }

    // A data file that parses replaces the record and its local files and marks the day; a
    // 304 leaves them as they are and marks the day. The data file goes first and the check
    // file after it, so that a check never names what is not stored; the validators last.
    auto takeIn = [this]<class T>(const Engine::HttpRequest& request, const std::string& name, std::optional<T>& record) {
        if (request.NotModified() && record) {
            MarkLevelDate(name);
            return;
        }
        auto text = CatalogueText(request, CatalogueFile::Data);
        auto parsed = text ? ParseCatalogue<T>(*text) : std::nullopt;
        if (!parsed)
            return;
        record = std::move(parsed);
        const std::string check = IOUtility::MD5(*text).value_or("");
        IOUtility::SaveJson(*record, configDir, name + ".dat");
        IOUtility::SaveString(configDir, name + ".ck", check);
        SaveValidators(configDir, name, check, request.Response());
        MarkLevelDate(name);
    };
    if (gameRequest) {
        co_await Engine::UnlessDone{gameRequest};
        takeIn(*gameRequest, ga, gameConfig);
    }
    // A matching check marks the day even if the data request fails. It is compared before
    // the data file is taken in, which rewrites the local check file.
    if (checkRequest) {
        co_await Engine::UnlessDone{checkRequest};
        auto check = CatalogueText(*checkRequest, CatalogueFile::Check);
        if (check && *check == IOUtility::LoadString(ConfigPath(ka + ".ck")))
            MarkLevelDate(ka);
    }
    if (categoryRequest) {
        co_await Engine::UnlessDone{categoryRequest};
        takeIn(*categoryRequest, ka, categoryConfig);
    }
    // Screens shown meanwhile take the new records in when IsRefreshing turns false; the
    // saved scroll positions are sized by the category count.
    if (CategoryCount() != categories)
        GameMgr::Instance()->InitOffsetData(CategoryCount());
    isRefreshing = false;
}

// level becomes part of an address and of several paths, so it is checked before the coroutine
// starts. A refused id still gets its callback, with an empty path.
void PlayerMgr::LoadColorCoroutine(const std::string& level, std::function<void(const std::string&)> callback) {
    if (!IsSafeId(level)) {
        Engine::Log::Warning("PlayerMgr", "LoadColorCoroutine: refused an id that is not a picture id");
        if (callback)
            callback("");
        return;
    }
    StartCoroutine(ColorCoroutine(level, std::move(callback)));
}

// Read in memory, as a session opens a package: only the colour picture is written, to the
// file the callback is given; a download is cached once it opened.
Engine::Task<> PlayerMgr::ColorCoroutine(std::string level, std::function<void(const std::string&)> callback) {
    auto deliver = [&](const std::string& path) {
        if (callback)
            callback(path);
    };
    GameMgr* game = GameMgr::Instance();
    const std::string z = game->ZipCacheDir();
    const std::string outer = IOUtility::Join(game->PackageDir(level), level + ".pdf");
    if (!packageColour) {
        Engine::Log::Error("PlayerMgr", "no package reader for the coloured image of " + level);
        deliver("");
        co_return;
    }
    std::optional<std::string> body;
    if (!IOUtility::Exists(outer)) {
        // The player's own picture is never downloaded. (A co_await inside ?: is miscompiled by
        // gcc: its temporary is destroyed twice.)
        if (!GameMgr::IsCreatedLevel(level))
            body = co_await FetchCatalogueBody(IOUtility::PdfDataUrl(level));
        if (!body) {
            deliver("");
            co_return;
        }
    }
    auto colour = std::make_shared<std::optional<std::string>>();
    auto read = Engine::FileRequest::RunJob([colour, reader = packageColour, outer, downloaded = body, level]() mutable {
        *colour = reader(outer, std::move(downloaded), level);
        return colour->has_value();
    });
    co_await read;
    if (!read->Succeeded()) {
        // A cached package that does not open is dropped; the player's own picture never is.
        if (!body && !GameMgr::IsCreatedLevel(level)) {
            Engine::Log::Warning("PlayerMgr", "dropped the cached package of " + level + ": it does not open");
            IOUtility::DelFile(outer);
        }
        deliver("");
        co_return;
    }
    if (body)
        IOUtility::SaveFile(*body, z, level + ".pdf");
    if (!IOUtility::SaveImage(**colour, game->ThumbnailCacheDir(), "tmp.jpg")) {
        deliver("");
        co_return;
    }
    deliver(IOUtility::Join(game->ThumbnailCacheDir(), "tmp.jpg"));
}

} // namespace Brimora::Module
