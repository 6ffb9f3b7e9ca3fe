#include "tools/studio/Package.h"

#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/detail/TempDir.h"

#include <algorithm>
#include <filesystem>

namespace Brimora::Studio {

namespace fs = std::filesystem;
using GamePlay::LevelPackage;

Engine::Result<std::string> WritePackage(const std::string& dir, const std::string& id, const PictureFiles& files,
                                         const Utility::DeploymentSettings& settings) {
    detail::TempDir temp;
    if (!temp.Ok())
        return Engine::Error{"cannot create a temporary directory"};
    const std::string folder = id + "/";
    const std::string inner = temp.File(LevelPackage::InnerName(id));
    if (!Engine::Zip::Write(inner,
                            {{folder, {}},
                             {folder + LevelPackage::ColorName(id), files.colour},
                             {folder + LevelPackage::ZoneName(id), files.zoneMap},
                             {folder + LevelPackage::GreyName(id), files.lineArt},
                             {folder + LevelPackage::MarkName(id), files.mark}},
                            settings.InnerPw))
        return Engine::Error{"cannot write the inner package of " + id};
    auto innerBytes = Engine::ReadWholeFile(inner);
    if (!innerBytes)
        return Engine::Error{"cannot read back the inner package of " + id};
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string outer = (fs::path(dir) / LevelPackage::OuterName(id)).string();
    if (!Engine::Zip::Write(outer, {{LevelPackage::InnerName(id), *innerBytes}}, settings.OutterPw))
        return Engine::Error{"cannot write " + outer};
    return outer;
}

OpenedPackage OpenPackage(const std::string& path, const Utility::DeploymentSettings& settings) {
    OpenedPackage out;
    const std::string id = fs::path(path).stem().string();
    if (!fs::is_regular_file(path)) {
        out.error = path + " does not exist";
        return out;
    }
    const auto outerNames = Engine::Zip::EntryNames(path);
    if (outerNames.empty()) {
        out.error = path + " is not a zip archive with entries";
        return out;
    }
    const std::string innerName = LevelPackage::InnerName(id);
    if (std::find(outerNames.begin(), outerNames.end(), innerName) == outerNames.end()) {
        out.error = path + " does not hold " + innerName;
        return out;
    }
    auto inner = Engine::Zip::ReadEntry(path, innerName, settings.OutterPw);
    if (!inner) {
        out.error = path + ": " + innerName + " does not open with the outer password (OutterPw)";
        return out;
    }
    detail::TempDir temp;
    const std::string innerPath = temp.File(innerName);
    if (!temp.Ok() || !Engine::WriteFileAtomic(innerPath, *inner)) {
        out.error = "cannot unpack " + path + " into a temporary directory";
        return out;
    }
    const auto innerNames = Engine::Zip::EntryNames(innerPath);
    if (innerNames.empty()) {
        out.error = path + ": " + innerName + " is not a zip archive with entries";
        return out;
    }
    const std::string folder = id + "/";
    struct Wanted {
        std::string name;
        std::optional<std::string>* slot;
    };
    const Wanted wanted[] = {{LevelPackage::ColorName(id), &out.colour},
                             {LevelPackage::ZoneName(id), &out.zoneMap},
                             {LevelPackage::GreyName(id), &out.lineArt},
                             {LevelPackage::MarkName(id), &out.mark}};
    for (const Wanted& w : wanted) {
        const std::string entry = folder + w.name;
        if (std::find(innerNames.begin(), innerNames.end(), entry) == innerNames.end())
            continue;
        *w.slot = Engine::Zip::ReadEntry(innerPath, entry, settings.InnerPw);
        if (!*w.slot) {
            out.error = path + ": " + entry + " does not open with the inner password (InnerPw)";
            return out;
        }
    }
    return out;
}

} // namespace Brimora::Studio
