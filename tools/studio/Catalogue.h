#pragma once

#include "app/core/DefineUtility.h"
#include "app/data/CatalogueRecords.h"
#include "engine/core/DateTime.h"
#include "engine/core/Result.h"
#include "tools/studio/Style.h"

#include <string>
#include <vector>

namespace Brimora::Studio {

// One picture of the sample content.
struct CatalogueEntry {
    std::string id;
    std::string category;
    Style style;
    int releaseDay = 0;   // LevelData.u
    int sizeQuarters = 4; // the picture's side in quarters of the requested size
    bool shipped = false; // also copied into the shipped assets
    std::string svg;      // when set, the picture is converted from this instead of drawn in `style`
};

// The sample content: sixteen pictures in each of the categories the shipped texts name, then
// the converted pictures (ConvertedCategory.h).
std::vector<CatalogueEntry> SampleEntries();

// The records of the sample catalogue; they do not depend on the day of the build.
struct CatalogueRecords {
    Module::GameConfig game;
    Module::CategoryConfig categories;
    std::vector<Module::LevelConfig> levelLists; // one per category, then "latest"
    Module::DailyConfig daily;
    Module::PromoteConfig promotions;
    Module::TopConfig topBar;
};
CatalogueRecords SampleRecords(const std::vector<CatalogueEntry>& entries);

// "dd/MM/yyyy", the daily list's date form.
std::string DayMonthYear(const Engine::DateTime& date);
std::optional<Engine::DateTime> ParseDayMonthYear(std::string_view text);

struct CatalogueRequest {
    std::string outDir;
    int size = 1024;
    int jobs = 0; // 0: one per hardware thread
    Utility::DeploymentSettings settings;
};

// Lays out, below outDir:
//   assets/kon.assetbundle       the shipped catalogue archive (plain JSON text assets)
//   assets/Level/<id>.pdf        the packages shipped with the app, one per category
//   content/levels/<id>/         <id>.pdf and the thumbnail <id>.jpg of every picture
//   content/config/              gc/gc.dat, cc/cc.ck + cc.dat, lc/<c>.ck + <c>.dat, data gzipped
//   content/config-plain/        the same with plain data files
// Check files hold the MD5 of the uncompressed JSON text. Earlier output is replaced.
// Returns the number of pictures.
Engine::Result<int> BuildCatalogue(const CatalogueRequest& request);

} // namespace Brimora::Studio
