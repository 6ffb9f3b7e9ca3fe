// How PlayerMgr heals the player's files at boot: the temporary files a killed write left
// behind, and the works list rebuilt from the progress files when its archive is lost.

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRules.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <filesystem>

namespace Brimora::Module {

namespace fs = std::filesystem;
using Utility::DefineUtility;
using Utility::IOUtility;

namespace {

constexpr std::string_view ProgressSuffix = "_p.sv";
constexpr std::string_view ThumbnailSuffix = "_t.jpg";
// A work thumbnail is 400 x 400; anything near this is not one.
constexpr size_t MaxThumbnailBytes = size_t{8} << 20;

// The id of "<id><suffix>", or none.
std::optional<std::string> IdOf(const std::string& name, std::string_view suffix) {
    // "abc_p.sv" with the progress suffix gives "abc". The id is checked because callers build
    // file paths from it.
    if (!name.ends_with(suffix))
        return std::nullopt;
    std::string id = name.substr(0, name.size() - suffix.size());
    return IsSafeId(id) ? std::optional(std::move(id)) : std::nullopt;
}

// Tells the sweep whether a leftover file holds a complete record, by loading it as the type that
// belongs to the name. A new archive file needs a branch here, or its leftovers count as
// worthless.
bool IsArchiveRecord(const std::string& path, const std::string& name) {
    if (name == PlayerMgr::StatArchiveFile)
        return IOUtility::LoadT<StatArchive>(path, true).has_value();
    if (name == PlayerMgr::ProgressArchiveFile)
        return IOUtility::LoadT<Engine::OrderedMap<std::string, int>>(path, true).has_value();
    if (name == PlayerMgr::FavArchiveFile)
        return IOUtility::LoadT<std::vector<std::string>>(path, true).has_value();
    if (name == PlayerMgr::DataArchiveFile)
        return IOUtility::LoadT<Engine::OrderedMap<std::string, Engine::DateTime>>(path, false).has_value();
    return false;
}

bool IsCatalogueFile(const std::string& path, const std::string& name) {
    if (name.ends_with(".ck")) {
        const std::string check = IOUtility::LoadString(path);
        // The form of the MD5 text stored beside each data file: exactly 32 lower-case hex digits,
        // so a write cut off at 31 fails.
        return check.size() == 32 &&
               std::all_of(check.begin(), check.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }
    const auto stem = IdOf(name, ".dat");
    if (!stem)
        return false;
    if (*stem == DefineUtility::GameAsset)
        return LoadCatalogue<GameConfig>(path).has_value();
    if (*stem == DefineUtility::CategoryAsset)
        return LoadCatalogue<CategoryConfig>(path).has_value();
    if (*stem == DefineUtility::DailyAsset)
        return LoadCatalogue<DailyConfig>(path).has_value();
    // The three fixed records are ruled out above, so any other stem is taken for a level list.
    // Its cid is not compared with the name here; LocalLevelList does that on reading.
    return LoadCatalogue<LevelConfig>(path).has_value();
}

// Decodes the picture instead of looking at its header, since a file cut short can still begin
// correctly.
bool IsWholeImage(const std::string& path) {
    Engine::FileRead file = Engine::ReadFile(path, MaxThumbnailBytes);
    return file.outcome == Engine::ReadOutcome::Read && Engine::DecodeImage(file.bytes).Ok();
}

} // namespace

// Gives each directory its own test of whether a leftover is complete. The test must match what is
// stored there, because it decides if the player's data in an interrupted write can be kept.
void PlayerMgr::SweepLeftoverWrites() {
    GameMgr* game = GameMgr::Instance();
    Engine::SweepTemporaryFiles(archiveDir, IsArchiveRecord);
    Engine::SweepTemporaryFiles(configDir, IsCatalogueFile);
    Engine::SweepTemporaryFiles(game->GameSaveDir(), [this](const std::string& path, const std::string& name) {
        auto level = IdOf(name, ProgressSuffix);
        // Only the presence of a value counts, so progress of 0 percent is still a good file.
        // Without a savedProgress reader no leftover passes.
        return level && savedProgress && savedProgress(*level, path).has_value();
    });
    Engine::SweepTemporaryFiles(game->GameThumbnailDir(), [](const std::string& path, const std::string& name) {
        return IdOf(name, ThumbnailSuffix) && IsWholeImage(path);
    });
    // Cached files are fetched again when wanted: an interrupted write there is only removed.
    for (const std::string& cache : {game->ZipCacheDir(), game->ThumbnailCacheDir()})
        Engine::SweepTemporaryFiles(cache, [](const std::string&, const std::string&) { return false; });
}

Engine::OrderedMap<std::string, int> PlayerMgr::RebuildProgress() const {
    return RebuildProgress(savedProgress, GameMgr::Instance()->GameSaveDir());
}

// Works in two passes: it collects ids and write times, then reads the files oldest first, so the
// works are entered in the order they were last saved. It uses just the reader and directory
// given, and returns an empty map without a reader.
Engine::OrderedMap<std::string, int> PlayerMgr::RebuildProgress(const SavedProgressReader& savedProgress, const std::string& dir) {
    Engine::OrderedMap<std::string, int> rebuilt;
    if (!savedProgress)
        return rebuilt;
    struct Saved {
        std::string level;
        fs::file_time_type written;
    };
    std::vector<Saved> saved;
    std::error_code ec;
    // The error_code forms keep a missing or unreadable directory from throwing; the walk then
    // ends with whatever was found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        auto level = IdOf(it->path().filename().string(), ProgressSuffix);
        if (!level)
            continue;
        // The limit applies before sorting, so which files are left out depends on the directory's
        // order and not on their age.
        if (saved.size() == MaxRebuiltWorks) {
            Engine::Log::Warning("PlayerMgr", "more than " + std::to_string(MaxRebuiltWorks) + " progress files; the rest are not read");
            break;
        }
        // Kept apart from ec so that one file without a readable time does not end the walk. Such
        // a file gets the minimum time and sorts first.
        std::error_code timeError;
        saved.push_back({std::move(*level), it->last_write_time(timeError)});
    }
    // Directory order is unspecified; the id breaks ties between equal times, so the same files
    // give the same order on every run.
    std::sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) {
        return a.written != b.written ? a.written < b.written : a.level < b.level;
    });
    // A file the reader cannot make sense of is skipped, so the log below may count more files
    // than pictures. Values outside the range are clamped, 130 becoming 100.
    for (const Saved& s : saved)
        if (auto percent = savedProgress(s.level, IOUtility::Join(dir, s.level + std::string(ProgressSuffix))))
            rebuilt.Set(s.level, std::clamp(*percent, 0, 100)); // 0: not known without the package
    if (!saved.empty())
        Engine::Log::Info("PlayerMgr", "works list rebuilt from " + std::to_string(saved.size()) + " progress files: " +
                                           std::to_string(rebuilt.size()) + " pictures");
    return rebuilt;
}

// Sorts the created directory into finished packages and remains of broken imports, clears the
// remains, then adopts the packages. A .pdf whose name is not a valid created id is neither
// adopted nor deleted.
void PlayerMgr::AdoptCreatedWorks() {
    const std::string dir = GameMgr::Instance()->CreatedDir();
    std::vector<std::string> packages;
    std::vector<fs::path> leftovers;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string stem = it->path().stem().string();
        const std::string ext = it->path().extension().string();
        // Tested before the extension, so that an unfinished ".x.pdf" is not taken for a package.
        if (name.starts_with(".")) {
            leftovers.push_back(it->path()); // an import that did not finish
        } else if (ext == ".pdf" && GameMgr::IsCreatedLevel(stem) && IsSafeId(stem)) {
            packages.push_back(stem);
        } else if (ext == ".jpg" && !fs::exists(it->path().parent_path() / (stem + ".pdf"))) {
            leftovers.push_back(it->path()); // the thumbnail goes in first, the package last
        }
    }
    // Removal waits until the walk is over, because it is unspecified whether a directory iterator
    // notices changes made meanwhile. remove_all also handles an entry that is a directory, and a
    // failure is ignored so the others are still cleared.
    for (const fs::path& path : leftovers) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    if (!leftovers.empty())
        Engine::Log::Info("PlayerMgr", "cleared " + std::to_string(leftovers.size()) + " leftovers of unfinished imports");
    // Sorted so that the order of adoption does not depend on how the file system lists the
    // directory.
    std::sort(packages.begin(), packages.end());
    for (const std::string& level : packages)
        AdoptCreated(level);
}

} // namespace Brimora::Module
