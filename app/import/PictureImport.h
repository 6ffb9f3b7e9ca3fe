#pragma once

#include "app/core/DefineUtility.h"

#include <atomic>
#include <string>

namespace Brimora::Module {

// The bounds of an import beyond the converter's own (file size, pixels, external references):
// a conversion that runs past this is refused, and the picture is made at this long side.
inline constexpr double MaxImportSeconds = 60;
inline constexpr int ImportPictureSize = 2048;

// Shared between the worker and the screen that shows it.
struct ImportProgress {
    std::atomic<int> steps{0}; // of ImportSteps()
    std::atomic<bool> cancelled{false};
};
int ImportSteps();

// Why a file was refused, as the player is told it; the log has the converter's own words.
enum class ImportRefusal { None, TooLarge, TooManyPixels, NotImage, SvgOutside, Unreadable, TooSlow, NotSaved };

struct ImportResult {
    enum class Outcome { Created, Refused, Cancelled };
    Outcome outcome = Outcome::Refused;
    std::string level;  // Created: the new picture's id
    ImportRefusal refusal = ImportRefusal::None;
    std::string detail; // Refused: what the converter or the file system said
};

// The player's message for a refusal: a text key and the bound it names, if any.
struct RefusalText {
    const char* key;
    long long bound;
};
RefusalText TextOf(ImportRefusal refusal);

// Turns the image at `file` (PNG, JPEG or SVG) into a picture package "<dir>/<id>.pdf", in
// the form the content tool writes, with its line-art thumbnail "<dir>/<id>.jpg". Both are
// made in a folder of their own inside dir and moved in, the thumbnail first: the package in
// place is the picture, and until then nothing of it shows. Runs on a worker; a cancel is
// seen between the conversion's steps and leaves nothing.
// The converter spreads its work over every core; the screen's thread keeps one to itself
// while an import runs. The converter's results do not depend on its thread count.
void LeaveACoreForTheScreen();

ImportResult ImportPicture(const std::string& file, const std::string& dir, const Utility::DeploymentSettings& settings,
                           ImportProgress& progress);

} // namespace Brimora::Module
