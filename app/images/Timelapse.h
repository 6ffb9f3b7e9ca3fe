#pragma once

#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "engine/gfx/ImageCodec.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Brimora::Utility {

// A finished picture's colouring as a short video to share: the line art, then each zone in
// the order the player filled it, then the finished picture held for a moment, drawn into a
// square frame and written as an animated WebP. The video lasts about the same whatever the
// zone count, so a picture of 3,000 zones does not make a minute-long film.
struct TimelapseSettings {
    int side = 720; // the frame's width and height; the picture is fitted inside on white
    int framesPerSecond = 30;
    double minSeconds = 6;
    double maxSeconds = 10;
    double holdSeconds = 1; // the finished picture at the end, within the total
    float quality = 80;     // lossy WebP quality, 0..100
};

struct TimelapseInputs {
    Engine::DecodedImage colour;  // the finished colours
    Engine::DecodedImage lineArt; // the board as the player first sees it
    Engine::DecodedImage zoneMap;
    GamePlay::DrawMarkData marks;
    std::vector<int> order; // zone uids in filling order
};

class Timelapse {
public:
    // The video's bytes, or none (logged) when the inputs do not fit together. progress is told
    // the share done, 0..1, after each frame; when it returns false the encoding stops and
    // nothing is returned.
    static std::optional<std::string> Encode(TimelapseInputs inputs, const TimelapseSettings& settings,
                                             const std::function<bool(float)>& progress = {});
    // The number of colouring frames for a zone count (the hold comes after them).
    static int ColouringFrames(size_t zones, const TimelapseSettings& settings);

    // The inputs of a finished picture from its package on the device (cached, the player's own
    // or shipped) and its saved progress; none (logged) when there is no package or the picture
    // is not finished. Needs the app's paths and settings.
    static std::optional<TimelapseInputs> OfFinishedPicture(const std::string& level);
    // The same from the packages at these paths (the first that reads) and a progress read
    // before; touches no app state, so a worker may call it.
    static std::optional<TimelapseInputs> OfPackage(const std::vector<std::string>& packages, const std::string& level,
                                                    const GamePlay::DrawProgress& progress);
    // The packages OfFinishedPicture reads, in its order.
    static std::vector<std::string> PackagesOf(const std::string& level);
};

} // namespace Brimora::Utility
