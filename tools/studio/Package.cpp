/*
 * Writes a picture as a zip inside a zip and reads it back. The inner archive holds four files in
 * a folder named by the id and uses one password; the outer holds just the inner one and uses
 * another. WritePackageAndThumbnail stages its output in a temporary directory and then renames it
 * into place. OpenPackage peels the layers in reverse and derives every expected name from the
 * file name, so a package renamed by hand no longer matches its contents.
 */
#include "tools/studio/Package.h"

#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/detail/ReproducibleZip.h"
#include "tools/studio/detail/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace Brimora::Studio {

namespace fs = std::filesystem;
using GamePlay::LevelPackage;

Engine::Result<std::string> WritePackage(const std::string& dir, const std::string& id, const PictureFiles& files,
                                         const Utility::DeploymentSettings& settings) {
    // OpenPackage looks entries up by this same prefix and the same LevelPackage names, so the two
    // functions must change together.
    const std::string folder = id + "/";
    const auto inner = detail::ReproducibleZip({{folder, {}},
                                                {folder + LevelPackage::ColorName(id), files.colour},
                                                {folder + LevelPackage::ZoneName(id), files.zoneMap},
                                                {folder + LevelPackage::GreyName(id), files.lineArt},
                                                {folder + LevelPackage::MarkName(id), files.mark}},
                                               settings.InnerPw);
    if (!inner)
        return Engine::Error{"cannot write the inner package of " + id};
    const auto outer = detail::ReproducibleZip({{LevelPackage::InnerName(id), *inner}}, settings.OutterPw);
    if (!outer)
        return Engine::Error{"cannot write the package of " + id};
    std::error_code ec;
    // The result is not tested here; a directory that could not be made shows up as a failed write
    // below.
    fs::create_directories(dir, ec);
    const std::string path = (fs::path(dir) / LevelPackage::OuterName(id)).string();
    std::string error;
    if (!Engine::WriteFileAtomic(path, *outer, &error))
        return Engine::Error{"cannot write " + path + ": " + error};
    return path;
}

Engine::Result<std::string> WritePackageAndThumbnail(const std::string& dir, const std::string& id, const Picture& picture,
                                                     const Utility::DeploymentSettings& settings) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Beside the targets, so the moves into place are renames on one file system.
    const fs::path temp = fs::path(dir) / (".partial-" + id + "-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id and process number may have left behind.
    fs::remove_all(temp, ec);
    // Removes the staging directory on every return below, early or not. Errors are ignored
    // because a destructor has no way to return them.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{temp};
    // Package and thumbnail are both complete in the staging directory before either is moved, so
    // a failed encode or write leaves the existing files in dir untouched.
    auto written = WritePackage(temp.string(), id, EncodePicture(picture), settings);
    if (!written)
        return written;
    std::string error;
    const std::string thumbnail = id + ".jpg";
    if (!Engine::WriteFileAtomic((temp / thumbnail).string(), EncodeThumbnail(ToRgb(picture.lineArt)), &error))
        return Engine::Error{error};
    const fs::path package = fs::path(dir) / LevelPackage::OuterName(id);
    fs::rename(*written, package, ec);
    // The thumbnail moves only after the package has, so a failed first rename leaves the old pair
    // together. ec holds the error of whichever rename failed.
    if (!ec)
        fs::rename(temp / thumbnail, fs::path(dir) / thumbnail, ec);
    if (ec)
        return Engine::Error{"cannot move the package into " + dir + ": " + ec.message()};
    return package.string();
}

// Stops at the first problem and describes it in `error`. Files read before that point stay in the
// result, so callers must look at `error` first.
OpenedPackage OpenPackage(const std::string& path, const Utility::DeploymentSettings& settings) {
    OpenedPackage out;
    // The file name without directory and extension is the id, from which the inner archive,
    // folder and entry names follow.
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
    // The zip reader works on a path, so the inner archive has to be written out first. `temp`
    // must live until the last ReadEntry below.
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
    // Ties an entry name to the field that receives its bytes, so that one loop handles all four
    // files.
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
        // An absent entry is no error here: its field stays empty and LintFiles reports it as a
        // missing file, while the remaining entries are still read.
        if (std::find(innerNames.begin(), innerNames.end(), entry) == innerNames.end())
            continue;
        *w.slot = Engine::Zip::ReadEntry(innerPath, entry, settings.InnerPw);
        // The entry is known to exist, so a failed read is put down to the password and ends the
        // whole opening.
        if (!*w.slot) {
            out.error = path + ": " + entry + " does not open with the inner password (InnerPw)";
            return out;
        }
    }
    return out;
}

} // namespace Brimora::Studio
