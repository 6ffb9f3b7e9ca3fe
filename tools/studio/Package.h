#pragma once

#include "app/core/DefineUtility.h"
#include "engine/core/Result.h"
#include "tools/studio/PictureFiles.h"

#include <optional>
#include <string>

namespace Brimora::Studio {

// Writes "<dir>/<id>.pdf": the outer zip (password OutterPw) holding "<id>.dat", the inner
// zip (password InnerPw) holding the folder "<id>/" with the four files.
Engine::Result<std::string> WritePackage(const std::string& dir, const std::string& id, const PictureFiles& files,
                                         const Utility::DeploymentSettings& settings);

// Writes "<dir>/<id>.pdf" and the server thumbnail "<dir>/<id>.jpg" (the line art): both
// are made in a temporary folder inside dir and moved into place, so a failure never leaves
// a partial package. Same picture and settings, same bytes.
Engine::Result<std::string> WritePackageAndThumbnail(const std::string& dir, const std::string& id, const Picture& picture,
                                                     const Utility::DeploymentSettings& settings);

// What could be read of a package. A step that fails leaves `error` saying why and the
// files it did not reach empty.
struct OpenedPackage {
    std::string error;
    std::optional<std::string> colour, zoneMap, lineArt, mark;
};

// The picture id is the package's file name without ".pdf".
OpenedPackage OpenPackage(const std::string& path, const Utility::DeploymentSettings& settings);

} // namespace Brimora::Studio
