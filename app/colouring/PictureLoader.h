#pragma once

#include "engine/core/Task.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {
class FileRequest;
class Texture;
} // namespace Engine

namespace Brimora::GamePlay {

class DrawCtrl;
class FillSession;

// How an opening ended: Opened, or the step that stopped it.
enum class LoadOutcome { Opened, RefusedId, NoPackage, NoColour, NoMark, NoZoneMap, NoLineArt };
// For the log: "opened", or what stopped the opening.
const char* Describe(LoadOutcome outcome);

// Opens a picture into a fill session: the package from the cache, the shipped copy or the
// server, the colour picture, the mark data and the saved progress, the zone map and the line
// art, each a step that yields its outcome. The package is unpacked into memory on a worker,
// and that worker starts the three images' decodes at once, so the image steps mostly take
// decodes that already ran; each step still checks and fails in its own turn. The loader
// writes no flag of the app: its caller does, once, from the outcome.
class PictureLoader {
public:
    PictureLoader(DrawCtrl& owner, FillSession& session);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // The steps in order; the first that fails ends the opening with its outcome.
    Engine::Task<LoadOutcome> Load();
    // Drops what the workers handed over and has not been taken.
    void Release();
    // Sends a slice of the colour picture to the GPU once its worker made it, within what is
    // left of this frame's share, so the opening's frames do not carry it whole.
    void PumpUploads();
    // The opening's step times, for the log line of a finished opening.
    std::string Report() const;

    // Wall milliseconds of each loading step of the last opening, in order: where opening
    // time goes, on a device as in the benchmarks.
    std::vector<std::pair<const char*, double>> loadTimes;
    // Every colour was complete when the picture opened: it opens to be looked at, not coloured.
    bool openedFinished = false;

private:
    // Starts reading the picture's thumbnail; ShowThumbnail shows it once it is read, every
    // frame of the opening, so the opening waits no frame for it.
    void ThumbnailStep();
    void ShowThumbnail();
    Engine::Task<LoadOutcome> DataStep();
    Engine::Task<LoadOutcome> ColorStep();
    Engine::Task<LoadOutcome> MarkStep();
    Engine::Task<LoadOutcome> ZoneStep();
    Engine::Task<LoadOutcome> LineArtStep();
    std::shared_ptr<Engine::FileRequest> Unpack(const std::string& cache, std::optional<std::string> downloaded = std::nullopt);
    void FitPicture();

    DrawCtrl& ctrl;
    FillSession& session;
    // The package unpacked into memory and its images decoded off the main thread while
    // earlier steps run (see Unpack).
    struct Prefetch;
    std::shared_ptr<Prefetch> prefetch;
    std::shared_ptr<Engine::FileRequest> thumbnail; // being read
    std::vector<std::shared_ptr<Engine::Texture>> uploads; // not yet whole on the GPU
    uint64_t pumpedFrame = UINT64_MAX;
    size_t budgetLeft = 0; // of pumpedFrame's share
    bool colourQueued = false;
};

} // namespace Brimora::GamePlay
