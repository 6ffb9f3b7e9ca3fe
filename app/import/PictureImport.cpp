/*
 * Converts an image file into a picture package with its thumbnail, and turns each failure into a
 * refusal with a text key for the player. ImportPicture runs its stages in order: size check,
 * read, decode, convert, take a number, write into a stage folder, move into place. Progress and
 * cancellation pass through the atomics in ImportProgress, which the caller's thread can read and
 * set meanwhile. Concurrent imports are kept apart by a mutex and by their own stage folders.
 */
#include "app/import/PictureImport.h"

#include "app/core/GameMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Convert.h"
#include "tools/studio/Package.h"
#include "tools/studio/PictureFiles.h"
#include "tools/studio/SourceImage.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Brimora::Module {

namespace fs = std::filesystem;
using GamePlay::LevelPackage;

// The two extra steps are the decode and the final move, each counted in ImportPicture; a stage
// that counts a step of its own must be added here too.
int ImportSteps() { return Studio::ConvertSteps + 2; }

RefusalText TextOf(ImportRefusal refusal) {
    switch (refusal) {
    // The shift by 20 turns bytes into whole MiB: 67108864 bytes would be named as 64.
    case ImportRefusal::TooLarge: return {"IMPORT_TOO_LARGE", Studio::MaxSourceBytes >> 20};
    case ImportRefusal::TooManyPixels: return {"IMPORT_TOO_MANY_PIXELS", Studio::MaxSourceSide};
    case ImportRefusal::NotImage: return {"IMPORT_NOT_IMAGE", 0};
    case ImportRefusal::SvgOutside: return {"IMPORT_SVG_OUTSIDE", 0};
    case ImportRefusal::TooSlow: return {"IMPORT_TOO_SLOW", (long long)MaxImportSeconds};
    case ImportRefusal::NotSaved: return {"IMPORT_NOT_SAVED", 0};
    case ImportRefusal::Unreadable:
    case ImportRefusal::None: break;
    }
    return {"IMPORT_UNREADABLE", 0};
}

namespace {

// Two imports may finish together: each takes its number under this lock, and the folder it
// writes in holds the number until the package is in place.
std::mutex numbering;

std::string Staging(const std::string& id) { return "." + id; }

// The lowest number that names neither a package nor an import in progress.
std::string TakeId(const std::string& dir) {
    // The lock covers the search and the create_directory together. With number 1 packaged and
    // number 2 still staged, the loop returns 3, and the new folder holds that number once the
    // lock is released.
    std::lock_guard lock(numbering);
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (int n = 1;; ++n) {
        const std::string id = std::string(GameMgr::CreatedPrefix) + std::to_string(n);
        const fs::path base(dir);
        if (fs::exists(base / LevelPackage::OuterName(id), ec) || fs::exists(base / Staging(id), ec))
            continue;
        // False without an error means the name already exists, so the loop goes on to the next
        // number. False with an error, such as a dir that cannot be written, ends the search with
        // an empty id.
        if (fs::create_directory(base / Staging(id), ec))
            return id;
        if (ec)
            return {};
    }
}

ImportResult Refused(ImportRefusal refusal, std::string detail) {
    return {ImportResult::Outcome::Refused, {}, refusal, std::move(detail)};
}

// What a failed decode was: the format is sniffed from the bytes as the converter does.
ImportRefusal DecodeRefusal(std::string_view bytes, const std::string& error) {
    // The refusal is picked from the wording of the error, so these searches depend on the
    // converter's messages staying as they are. A recognised format fails either on its pixels or
    // as unreadable.
    const Engine::ImageFormat format = Engine::SniffImageFormat(bytes);
    if (format != Engine::ImageFormat::Unknown)
        return error.find("pixels per side") != std::string::npos ? ImportRefusal::TooManyPixels : ImportRefusal::Unreadable;
    if (error.starts_with("not a PNG"))
        return ImportRefusal::NotImage;
    if (!Studio::ExternalReference(bytes).empty())
        return ImportRefusal::SvgOutside;
    return error.find("larger than") != std::string::npos ? ImportRefusal::TooLarge : ImportRefusal::Unreadable;
}

} // namespace

// hardware_concurrency may return 0 when the count is unknown; the max then keeps one thread. With
// 8 cores the converter gets 7.
void LeaveACoreForTheScreen() { cv::setNumThreads(std::max(1, int(std::thread::hardware_concurrency()) - 1)); }

ImportResult ImportPicture(const std::string& file, const std::string& dir, const Utility::DeploymentSettings& settings,
                           ImportProgress& progress) {
    const auto started = std::chrono::steady_clock::now();
    auto overTime = [&] { return std::chrono::steady_clock::now() - started > std::chrono::duration<double>(MaxImportSeconds); };
    const ImportResult cancelled{ImportResult::Outcome::Cancelled, {}, ImportRefusal::None, {}};

    std::error_code sizeError;
    // A size that cannot be read is passed over here, so that ReadSource reports the failure in
    // its own words.
    if (const auto size = fs::file_size(file, sizeError); !sizeError && (long long)size > Studio::MaxSourceBytes)
        return Refused(ImportRefusal::TooLarge, file + " is " + std::to_string(size) + " bytes");
    auto bytes = Studio::ReadSource(file);
    if (!bytes)
        return Refused(ImportRefusal::Unreadable, bytes.ErrorMessage());
    auto source = Studio::DecodeSource(*bytes, ImportPictureSize);
    if (!source)
        return Refused(DecodeRefusal(*bytes, source.ErrorMessage()), source.ErrorMessage());
    bytes->clear();
    ++progress.steps;
    if (progress.cancelled)
        return cancelled;

    Studio::ConvertRequest request;
    request.size = ImportPictureSize;
    auto conversion = Studio::ConvertImage(*source, request, [&] { ++progress.steps; });
    if (!conversion)
        return Refused(ImportRefusal::Unreadable, conversion.ErrorMessage());
    if (overTime())
        return Refused(ImportRefusal::TooSlow, "the conversion ran past " + std::to_string(int(MaxImportSeconds)) + " s");
    if (progress.cancelled)
        return cancelled;

    const std::string id = TakeId(dir);
    if (id.empty())
        return Refused(ImportRefusal::NotSaved, "cannot write into " + dir);
    const fs::path stage = fs::path(dir) / Staging(id);
    // Removes the stage folder on every return below, whether refused, cancelled or created; on
    // success the two files have already been moved out.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } cleanup{stage};

    const Studio::Picture& picture = conversion->picture;
    auto written = Studio::WritePackage(stage.string(), id, Studio::EncodePicture(picture), settings);
    if (!written)
        return Refused(ImportRefusal::NotSaved, written.ErrorMessage());
    std::string error;
    const std::string thumbnail = id + ".jpg";
    if (!Engine::WriteFileAtomic((stage / thumbnail).string(), Studio::EncodeThumbnail(Studio::ToRgb(picture.lineArt)), &error))
        return Refused(ImportRefusal::NotSaved, error);
    if (progress.cancelled)
        return cancelled;
    std::error_code ec;
    // The package is moved only if the thumbnail was. When either move fails, the thumbnail is
    // taken back so that no lone image stays in dir.
    fs::rename(stage / thumbnail, fs::path(dir) / thumbnail, ec);
    if (!ec)
        fs::rename(*written, fs::path(dir) / LevelPackage::OuterName(id), ec);
    if (ec) {
        fs::remove(fs::path(dir) / thumbnail, ec);
        return Refused(ImportRefusal::NotSaved, "cannot move the picture into " + dir);
    }
    ++progress.steps;
    return {ImportResult::Outcome::Created, id, ImportRefusal::None, {}};
}

} // namespace Brimora::Module
