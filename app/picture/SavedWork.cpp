/*
 * Works out how far a saved picture has got by setting its filled zones against the zone count in
 * its package. SavedPercent reads the progress file and asks LocalZoneCount, which unpacks a
 * package into a scratch folder, takes the mark data and deletes the folder again.
 */
#include "app/picture/SavedWork.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace Brimora::GamePlay {

using Utility::DefineUtility;
using Utility::IOUtility;

std::optional<int> LocalZoneCount(const std::string& level) {
    Module::GameMgr* game = Module::GameMgr::Instance();
    // A folder of its own: the session's unpacked pictures live in the package cache.
    const std::string scratch = game->CacheDir() + "zones/";
    // The cached package is tried before the shipped one; a failure at any step moves on to the
    // next.
    const std::string sources[] = {game->ZipCacheDir() + LevelPackage::OuterName(level),
                                   Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(level)};
    for (const std::string& package : sources) {
        if (!IOUtility::Exists(package))
            continue;
        IOUtility::DeZip(package, scratch, DefineUtility::OutterPw());
        if (const std::string inner = scratch + LevelPackage::InnerName(level); IOUtility::Exists(inner))
            IOUtility::DeZip(inner, scratch, DefineUtility::InnerPw());
        Engine::FileRead mark = Engine::ReadFile(scratch + level + "/" + LevelPackage::MarkName(level), DrawMarkData::MaxBytes);
        // The mark data is in memory by now, and clearing the folder keeps one package's files
        // from being taken for the next one's.
        IOUtility::DelDir(scratch);
        if (mark.outcome != Engine::ReadOutcome::Read)
            continue;
        // An empty zone list counts as a failure, so SavedPercent never divides by 0.
        if (auto parsed = DrawMarkData::Parse(mark.bytes); parsed && !parsed->zones.empty())
            return parsed->ZoneCount();
    }
    return std::nullopt;
}

std::optional<int> SavedPercent(const std::string& level, const std::string& file) {
    auto progress = IOUtility::LoadT<DrawProgress>(file, true);
    if (!progress || progress->finishZones.empty())
        return std::nullopt;
    const auto zoneCount = LocalZoneCount(level);
    if (!zoneCount)
        return 1;
    const auto filled = static_cast<double>(progress->finishZones.size());
    if (filled >= *zoneCount)
        return 100;
    // Unfinished work stays within 1 to 99: 1 of 300 zones truncates to 0 and becomes 1, while 299
    // of 300 gives 99.
    return std::clamp(static_cast<int>(std::trunc(filled * 100.0 / *zoneCount)), 1, 99);
}

} // namespace Brimora::GamePlay
