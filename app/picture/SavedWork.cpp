#include "app/picture/SavedWork.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Brimora::GamePlay {

using Utility::DefineUtility;
using Utility::IOUtility;

std::array<std::string, 2> LocalPackages(const std::string& level) {
    return {Module::GameMgr::Instance()->ZipCacheDir() + LevelPackage::OuterName(level),
            Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(level)};
}

bool PackageOnDevice(const std::string& level) {
    const auto packages = LocalPackages(level);
    return std::any_of(packages.begin(), packages.end(), [](const std::string& p) { return IOUtility::Exists(p); });
}

std::optional<int> LocalZoneCount(const std::string& level) {
    for (const std::string& package : LocalPackages(level)) {
        if (!IOUtility::Exists(package))
            continue;
        // Only the mark data is read, in memory: a rebuild of many works must not unpack
        // every picture to disk during boot.
        const auto opened = LevelPackage::Open(package, level, DefineUtility::OutterPw(), DefineUtility::InnerPw(),
                                               DefineUtility::PackageUnpackedLimit);
        if (!opened)
            continue;
        if (auto mark = opened->Read(LevelPackage::Opened::File::Mark))
            if (auto parsed = DrawMarkData::Parse(*mark); parsed && !parsed->zones.empty())
                return parsed->ZoneCount();
    }
    return std::nullopt;
}

std::optional<int> SavedPercent(const std::string& level, const std::string& file) {
    auto progress = IOUtility::LoadT<DrawProgress>(file, true);
    if (!progress || progress->finishZones.empty())
        return std::nullopt;
    // Without the package the zone count is unknown, and so is the percent: 0, never a guess
    // that would put a finished work among the unfinished at 1 %.
    const auto zoneCount = LocalZoneCount(level);
    if (!zoneCount)
        return 0;
    const auto filled = static_cast<double>(progress->finishZones.size());
    if (filled >= *zoneCount)
        return 100;
    return std::clamp(static_cast<int>(std::trunc(filled * 100.0 / *zoneCount)), 1, 99);
}

} // namespace Brimora::GamePlay
