/*
 * Turns a finished picture into an animated WebP that shows its zones being filled in order.
 * OfPackage reads the images, marks and filling order from the first usable package, and Encode
 * plays that order back on a DrawEngine that starts with nothing filled. For each video frame some
 * zones are cleared in the engine's plane, FrameComposer redraws the output pixels they touch, and
 * the whole frame goes to the WebP encoder. The composer holds references to the engine's buffers,
 * so a zone must be drawn in the engine before its box is composed.
 */
#include "app/images/Timelapse.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawEngine.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Brimora::Utility {

using GamePlay::DrawEngine;
using GamePlay::LevelPackage;

namespace {

// The frame is rebuilt only over the output pixels a zone's box reaches: a zone of a few
// hundred pixels then costs a few output pixels, not a pass over the whole picture.
class FrameComposer {
public:
    // The colour image and the engine must outlive this object, as it keeps references to their
    // buffers and not copies. The engine's plane must be filled already, since the constructor
    // composes the whole picture once.
    FrameComposer(const Engine::DecodedImage& colour, const DrawEngine& engine, int side)
        : colour(colour.argb), plane(engine.fillPlane), lineArt(engine.lineArt), width(colour.width), height(colour.height),
          side(side) {
        // The smaller ratio makes both sides fit: 2048 x 1024 in a side of 720 becomes 720 x 360,
        // with left 0 and top 180. The clamp to 1 matters for very narrow pictures: 2 x 3000 would
        // otherwise round to a width of 0.
        const double scale = std::min(double(side) / width, double(side) / height);
        fitWidth = std::clamp(int(std::lround(width * scale)), 1, side);
        fitHeight = std::clamp(int(std::lround(height * scale)), 1, side);
        left = (side - fitWidth) / 2;
        top = (side - fitHeight) / 2;
        rgba.assign(size_t(side) * size_t(side) * 4, 255); // white around the picture
        Compose(0, 0, width - 1, height - 1);
    }

    // The box [minX, maxX] x [minY, maxY] of the raster (bottom row first) changed.
    void Compose(int minX, int minY, int maxX, int maxY) {
        // The raster counts rows from the bottom and the output from the top, so the ends swap:
        // with a height of 1000, rows 100 to 199 become 800 to 899 from the top.
        const int topMin = height - 1 - std::min(maxY, height - 1), topMax = height - 1 - std::max(minY, 0);
        // The extra pixel on each side makes up for rounding down. With 10 source pixels over 3
        // output pixels, source pixel 3 belongs to output pixel 1, but OutputOf gives 3 * 3 / 10 =
        // 0. Without the margin that output pixel would keep its old colour.
        const int c0 = std::max(0, OutputOf(std::max(minX, 0), width, fitWidth) - 1);
        const int c1 = std::min(fitWidth - 1, OutputOf(std::min(maxX, width - 1), width, fitWidth) + 1);
        const int r0 = std::max(0, OutputOf(topMin, height, fitHeight) - 1);
        const int r1 = std::min(fitHeight - 1, OutputOf(topMax, height, fitHeight) + 1);
        for (int r = r0; r <= r1; ++r) {
            const auto [y0, y1] = Span(r, height, fitHeight);
            for (int c = c0; c <= c1; ++c) {
                const auto [x0, x1] = Span(c, width, fitWidth);
                uint32_t sum[3] = {0, 0, 0};
                for (int yt = y0; yt < y1; ++yt) {
                    const size_t row = size_t(height - 1 - yt) * size_t(width);
                    for (int x = x0; x < x1; ++x) {
                        const size_t p = (row + size_t(x)) * 4;
                        // As the screen and the thumbnails compose them: the line art where the
                        // plane is not cleared, the colour picture where a fill cleared it.
                        const uint8_t* px = plane[p / 4] > 0 ? &lineArt[p] : &colour[p];
                        sum[0] += px[1];
                        sum[1] += px[2];
                        sum[2] += px[3];
                    }
                }
                // Each output pixel is the average of its source pixels, and adding n / 2 rounds
                // to nearest: a sum of 7 over 2 pixels gives 4. n is at least 1 because neither
                // span is empty.
                const uint32_t n = uint32_t(y1 - y0) * uint32_t(x1 - x0);
                uint8_t* out = &rgba[(size_t(top + r) * size_t(side) + size_t(left + c)) * 4];
                // Source pixels have alpha first and output pixels have it last. The output alpha
                // is not written here and stays at the 255 set in the constructor.
                for (int k = 0; k < 3; ++k)
                    out[k] = uint8_t((sum[k] + n / 2) / n);
            }
        }
    }

    const std::vector<uint8_t>& Rgba() const { return rgba; }

private:
    // The source pixels [first, last) behind output pixel i of `fit` over `full`; never empty.
    static std::pair<int, int> Span(int i, int full, int fit) {
        // 10 source pixels over 3 output pixels split into [0, 3), [3, 6) and [6, 10), with no
        // gaps. When the picture is enlarged the two bounds can coincide, and first + 1 then
        // repeats a source pixel instead of leaving an empty span.
        const int first = int(int64_t(i) * full / fit);
        const int last = std::max(first + 1, int(int64_t(i + 1) * full / fit));
        return {first, std::min(last, full)};
    }
    static int OutputOf(int source, int full, int fit) { return int(int64_t(source) * fit / full); }

    const std::vector<uint8_t>& colour;
    const std::vector<uint8_t>& plane;
    const std::vector<uint8_t>& lineArt;
    int width, height, side;
    int fitWidth = 0, fitHeight = 0, left = 0, top = 0;
    std::vector<uint8_t> rgba; // top row first
};

struct AnimEncoderDelete {
    void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

} // namespace

int Timelapse::ColouringFrames(size_t zones, const TimelapseSettings& s) {
    // Longer for more zones, within the bounds: 3,000 zones and more reach the longest.
    const double share = std::min(1.0, double(zones) / 3000.0);
    // The hold is taken out of the total here and added back at the end of Encode. With the
    // default settings 1,500 zones give 6 + 4 * 0.5 - 1 = 7 seconds, or 210 frames, of which 209
    // are colouring frames.
    const double seconds = s.minSeconds + (s.maxSeconds - s.minSeconds) * share - s.holdSeconds;
    return std::max(1, int(std::lround(seconds * s.framesPerSecond)) - 1); // the blank first frame is the other one
}

std::optional<std::string> Timelapse::Encode(TimelapseInputs in, const TimelapseSettings& s,
                                             const std::function<bool(float)>& progress) {
    const int w = in.colour.width, h = in.colour.height;
    if (w <= 0 || h <= 0 || in.lineArt.width != w || in.lineArt.height != h || in.zoneMap.width != w ||
        in.zoneMap.height != h || in.order.empty() || s.side <= 0 || s.framesPerSecond <= 0) {
        Engine::Log::Warning("Timelapse", "the picture's images do not fit together, or nothing was filled: no video");
        return std::nullopt;
    }
    DrawEngine engine;
    engine.Init(&in.marks, "timelapse", w, h);
    engine.DecodeZoneMap(std::move(in.zoneMap.argb));
    // An empty progress is passed on purpose: the film begins with no zone filled, although the
    // picture itself is finished.
    engine.DecodeDrawBuffer(GamePlay::DrawProgress{}, std::move(in.lineArt.argb));
    engine.DrawAllZoneList(255);
    // The composer indexes the plane by pixel without checks of its own, so the size has to be
    // right before it is built.
    if (engine.fillPlane.size() != size_t(w) * size_t(h))
        return std::nullopt;
    FrameComposer composer(in.colour, engine, s.side);

    WebPAnimEncoderOptions options;
    WebPConfig config;
    // The preset writes the whole config, so the individual settings below must come after it.
    // They are validated together once set.
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigPreset(&config, WEBP_PRESET_DRAWING, s.quality))
        return std::nullopt;
    // In WebP a loop count of 0 means the animation repeats without end.
    options.anim_params.loop_count = 0;
    config.method = 2;       // frames differ little from each other: the fastest methods lose little
    config.thread_level = 1; // analysis and coding overlap on a second core
    config.use_sharp_yuv = 1; // flat saturated fills otherwise drift by 20 to 40 levels
    std::unique_ptr<WebPAnimEncoder, AnimEncoderDelete> encoder(WebPAnimEncoderNew(s.side, s.side, &options));
    if (!encoder || !WebPValidateConfig(&config))
        return std::nullopt;

    const int frames = ColouringFrames(in.order.size(), s);
    const double frameMs = 1000.0 / s.framesPerSecond;
    // Each start time is computed from the frame index instead of adding up rounded steps, so
    // errors do not pile up: at 30 frames a second the times are 0, 33, 67 and 100 ms. The picture
    // is freed whether or not the frame was accepted.
    auto add = [&](int index) {
        WebPPicture picture;
        if (!WebPPictureInit(&picture))
            return false;
        picture.width = s.side;
        picture.height = s.side;
        bool added = WebPPictureImportRGBA(&picture, composer.Rgba().data(), s.side * 4) &&
                     WebPAnimEncoderAdd(encoder.get(), &picture, int(std::lround(index * frameMs)), &config);
        WebPPictureFree(&picture);
        return added;
    };
    if (!add(0))
        return std::nullopt;
    size_t shown = 0;
    for (int f = 1; f <= frames; ++f) {
        // Rounding up spreads the zones evenly and makes the last frame reach the full count: 10
        // zones over 4 frames stand at 3, 5, 8 and 10. With fewer zones than frames, some frames
        // add nothing and repeat the picture.
        const size_t upTo = (in.order.size() * size_t(f) + size_t(frames) - 1) / size_t(frames);
        for (; shown < upTo; ++shown) {
            const int uid = in.order[shown];
            engine.DrawZone(uid, 0);
            // Without a box there is no telling which pixels changed, so the whole picture is
            // composed again.
            if (std::pair<int, int> minPt, maxPt; engine.ZoneBox(uid, minPt, maxPt))
                composer.Compose(minPt.first, minPt.second, maxPt.first, maxPt.second);
            else
                composer.Compose(0, 0, w - 1, h - 1);
        }
        if (!add(f)) {
            Engine::Log::Warning("Timelapse", std::string("cannot encode a frame: ") +
                                                  WebPAnimEncoderGetError(encoder.get()));
            return std::nullopt;
        }
        // A false answer is a cancellation, not an error, so it is not logged. The encoder is
        // released by its unique_ptr.
        if (progress && !progress(float(f) / float(frames)))
            return std::nullopt;
    }
    // The last colouring frame has index frames, so its normal time ends at frames + 1. With the
    // defaults and 3,000 zones that is 270 frames, 9000 ms, plus a hold of 1000 ms: the 10 seconds
    // of maxSeconds.
    const int endMs = int(std::lround((frames + 1) * frameMs + s.holdSeconds * 1000.0));
    WebPData data;
    WebPDataInit(&data);
    // A null frame adds no image; it tells the encoder when the last one ends, and has to come
    // before assembling.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, endMs, nullptr) || !WebPAnimEncoderAssemble(encoder.get(), &data)) {
        Engine::Log::Warning("Timelapse", std::string("cannot assemble the video: ") + WebPAnimEncoderGetError(encoder.get()));
        WebPDataClear(&data);
        return std::nullopt;
    }
    // The bytes are copied out first because clearing the WebP data frees them.
    std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    return bytes;
}

std::vector<std::string> Timelapse::PackagesOf(const std::string& level) {
    return {IOUtility::Join(Module::GameMgr::Instance()->PackageDir(level), LevelPackage::OuterName(level)),
            Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(level)};
}

std::optional<TimelapseInputs> Timelapse::OfFinishedPicture(const std::string& level) {
    return OfPackage(PackagesOf(level), level, GamePlay::DrawProgress::Load(level));
}

std::optional<TimelapseInputs> Timelapse::OfPackage(const std::vector<std::string>& packages, const std::string& level,
                                                    const GamePlay::DrawProgress& progress) {
    for (const std::string& package : packages) {
        if (!IOUtility::Exists(package))
            continue;
        auto files = LevelPackage::Unpack(package, level, DefineUtility::OutterPw(), DefineUtility::InnerPw(),
                                          DefineUtility::PackageUnpackedLimit);
        if (!files)
            continue;
        auto colour = Engine::DecodeImage(files->colour);
        auto lineArt = Engine::DecodeImage(files->grey);
        auto zoneMap = Engine::DecodeImage(files->zone);
        auto marks = GamePlay::DrawMarkData::Parse(files->mark);
        if (!colour || !lineArt || !zoneMap || !marks)
            continue;
        // A missing or unreadable package lets the loop try the next path, but an unfinished
        // picture ends the search at once.
        if (!progress.IsComplete(&*marks)) {
            Engine::Log::Warning("Timelapse", "picture " + level + " is not finished: no video");
            return std::nullopt;
        }
        return TimelapseInputs{std::move(*colour), std::move(*lineArt), std::move(*zoneMap), std::move(*marks),
                               progress.finishZones};
    }
    Engine::Log::Warning("Timelapse", "picture " + level + " is not on the device: no video");
    return std::nullopt;
}

} // namespace Brimora::Utility
