#pragma once

#include "app/core/DefineUtility.h"
#include "app/data/CatalogueRecords.h"
#include "engine/core/DateTime.h"
#include "engine/core/Result.h"
#include "tools/studio/Manifest.h"

#include <string>
#include <vector>

namespace Brimora::Studio {

// One picture of the shipped catalogue: a drawing of the manifest, or a mandala the studio
// draws (no source).
struct CatalogueEntry {
    ManifestEntry drawing; // id, category, and for a drawing its source and credits
    int releaseDay = 0;    // LevelData.u
    bool shipped = false;  // also copied into the shipped assets
    bool Drawn() const { return drawing.path.empty(); }
};

// The manifest's drawings in the order of the categories, then each category's mandalas;
// release days spread so that a new picture arrives every day for months. Fails naming the
// entry whose category is unknown.
inline constexpr int DefaultMandalas = 24;
Engine::Result<std::vector<CatalogueEntry>> CatalogueEntries(const std::vector<ManifestEntry>& manifest, int mandalas = DefaultMandalas);

// The records of the catalogue; they do not depend on the day of the build.
struct CatalogueRecords {
    Module::GameConfig game;
    Module::CategoryConfig categories;
    std::vector<Module::LevelConfig> levelLists; // one per category, then "latest"
    Module::DailyConfig daily;
    Module::PromoteConfig promotions;
    Module::TopConfig topBar;
};
CatalogueRecords BuildRecords(const std::vector<CatalogueEntry>& entries);

// "dd/MM/yyyy", the daily list's date form.
std::string DayMonthYear(const Engine::DateTime& date);
std::optional<Engine::DateTime> ParseDayMonthYear(std::string_view text);

// What a picture's conversion depends on besides its source: a picture made with other
// options or by another studio is made again.
struct PictureOptions {
    int size = 1024;
    std::string studioVersion; // a digest of the studio that makes the pictures
    Utility::DeploymentSettings settings;
};

// A share of the entries: entry e belongs to shard `index` of `count` by a stable hash of
// its id, so adding pictures moves none of the others.
struct Shard {
    int index = 0;
    int count = 1;
};
bool InShard(const CatalogueEntry& entry, const Shard& shard);

// Converts the shard's pictures into `dir`, one folder per picture id holding its package,
// thumbnail, coloured preview and the key of what it was made from; a folder whose key
// matches is kept as it is. A package that breaks a rule the app relies on is refused. A drawing is read from sourceDir and checked against its
// checksum. Fails naming the first entry that is missing, differs or does not convert.
struct ShardRequest {
    std::string dir;
    std::string sourceDir;
    Shard shard;
    int jobs = 0; // 0: one per hardware thread
};
struct ShardResult {
    int converted = 0;
    int kept = 0;
};
Engine::Result<ShardResult> ConvertShard(const std::vector<CatalogueEntry>& entries, const PictureOptions& options,
                                         const ShardRequest& request);

// Lays out, below outDir, from the pictures found in `pictureDirs` (each entry in exactly one
// of them, made with `options`, its package sound):
//   assets/kon.assetbundle       the shipped catalogue archive (plain JSON text assets)
//   assets/Level/<id>.pdf        the packages shipped with the app
//   assets/legal/credits.html    every drawing's source file, title and author, and beside
//                                it the source package's copyright file when one is given
//   art/                         the carousel banners and promotion tiles, made from the
//                                categories' coloured pictures, for the UI archive
//   content/levels/<id>/         <id>.pdf and the thumbnail <id>.jpg of every picture
//   content/config/              gc/gc.dat, cc/cc.ck + cc.dat, lc/<c>.ck + <c>.dat, data gzipped
//   content/config-plain/        the same with plain data files
// Check files hold the MD5 of the uncompressed JSON text. Earlier output is replaced.
struct MergeRequest {
    std::vector<std::string> pictureDirs;
    std::string outDir;
    std::string copyrightFile; // the drawings' licence, copied beside the credits
    int jobs = 0;
    bool checkPackages = true; // off only for folders ConvertShard just filled: it checks what it makes
};
Engine::Result<int> MergeCatalogue(const std::vector<CatalogueEntry>& entries, const PictureOptions& options,
                                   const MergeRequest& request);

// The one-process build: every picture converted into cacheDir (kept where nothing changed),
// then merged into outDir. Returns the number of pictures.
struct CatalogueRequest {
    std::string outDir;
    std::string cacheDir;
    std::string manifestPath; // empty: the mandalas alone
    std::string sourceDir;
    std::string copyrightFile;
    int mandalas = DefaultMandalas;
    int jobs = 0;
    PictureOptions options;
};
Engine::Result<int> BuildCatalogue(const CatalogueRequest& request);

} // namespace Brimora::Studio
