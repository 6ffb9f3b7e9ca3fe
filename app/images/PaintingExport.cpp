/*
 * Rebuilds a player's painting from a picture package and the stored progress, and saves it as a
 * JPEG. ExportPainting gathers paths and progress first, then hands the slow part to a worker job,
 * which unpacks the package, lets PaintingOf blend the layers and encodes the result. The job and
 * the coroutine share one string: the job fills it, and the coroutine reads it once the job has
 * been awaited. An empty string means failure at whichever step.
 */
#include "app/images/PaintingExport.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawEngine.h"
#include "app/picture/DrawMarkData.h"
#include "engine/core/Log.h"
#include "engine/assets/FileRequest.h"
#include "engine/platform/Platform.h"

namespace Brimora::Utility {

using GamePlay::LevelPackage;

std::optional<Engine::DecodedImage> PaintingOf(const LevelPackage::Files& files, const std::string& id,
                                               const GamePlay::DrawProgress& progress) {
    auto colour = Engine::DecodeImage(files.colour);
    auto zone = Engine::DecodeImage(files.zone);
    auto lineArt = Engine::DecodeImage(files.grey);
    auto mark = GamePlay::DrawMarkData::Parse(files.mark);
    if (!colour || !zone || !lineArt || !mark)
        return std::nullopt;
    const int w = zone->width, h = zone->height;
    // The three images are combined pixel by pixel with one index, so they must have identical
    // sizes.
    if (w <= 0 || h <= 0 || colour->width != w || colour->height != h || lineArt->width != w || lineArt->height != h)
        return std::nullopt;
    // The fill engine paints the line art the way the board shows it: a filled zone is clear,
    // so the colour picture below it shows.
    GamePlay::DrawEngine engine;
    engine.Init(nullptr, id, w, h);
    engine.DecodeZoneMap(std::move(zone->argb));
    engine.Init(&*mark, id, w, h);
    engine.DecodeDrawBuffer(progress, std::move(lineArt->argb));
    const std::vector<uint8_t>& plane = engine.fillPlane;
    const std::vector<uint8_t>& art = engine.lineArt;
    // The blend writes over the decoded colour picture itself, which is then returned, so no
    // further image buffer is needed.
    std::vector<uint8_t>& out = colour->argb;
    // The plane has one byte per pixel and the images four. Checking this here keeps the loop
    // below inside all three buffers.
    if (art.size() != out.size() || plane.size() * 4 != out.size())
        return std::nullopt;
    for (size_t i = 0; i < out.size(); i += 4) {
        // The plane value is the weight of the line art: 255 keeps the art, 0 shows the colour.
        // Adding 127 rounds the division: weight 128 with art 200 and colour 100 is (25600 + 12700
        // + 127) / 255 = 150. Byte 0 is alpha, set opaque, so only bytes 1 to 3 are blended.
        const unsigned a = plane[i / 4];
        out[i] = 255;
        for (size_t c = 1; c < 4; ++c)
            out[i + c] = uint8_t((art[i + c] * a + out[i + c] * (255 - a) + 127) / 255);
    }
    return std::move(*colour);
}

namespace {

std::string WritePainting(const std::string& package, const std::string& id, const GamePlay::DrawProgress& progress,
                          const std::string& dir) {
    auto files = LevelPackage::Unpack(package, id, DefineUtility::OutterPw(), DefineUtility::InnerPw(),
                                      DefineUtility::PackageUnpackedLimit);
    // A package that cannot be unpacked and images that do not fit together both end up as an
    // empty painting, and share the warning below.
    auto painting = files ? PaintingOf(*files, id, progress) : std::nullopt;
    if (!painting) {
        Engine::Log::Warning("PaintingExport", "no painting of " + id + ": its package is missing or unreadable");
        return {};
    }
    const std::string jpeg = Engine::EncodeJpeg(painting->argb.data(), painting->width, painting->height, Engine::PixelLayout::ARGB,
                                                Engine::RowOrder::BottomUp);
    const std::string path = IOUtility::Join(dir, id + "_painting.jpg");
    if (!jpeg.empty())
        IOUtility::SaveFile(jpeg, dir, id + "_painting.jpg");
    if (jpeg.empty() || !IOUtility::Exists(path)) {
        Engine::Log::Warning("PaintingExport", "cannot write the painting of " + id + " into " + dir);
        return {};
    }
    return path;
}

} // namespace

Engine::Task<std::string> ExportPainting(std::string id, std::string dir) {
    // The id becomes part of folder and file names, so it is checked before any path is built from
    // it.
    if (!Module::IsSafeId(id))
        co_return std::string();
    // The cached package, or the player's own picture's.
    const std::string cached = IOUtility::Join(Module::GameMgr::Instance()->PackageDir(id), LevelPackage::OuterName(id));
    const std::string package =
        IOUtility::Exists(cached) ? cached : Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(id);
    // The string is held by shared pointer so that the job's lambda and this coroutine each keep
    // it alive.
    auto written = std::make_shared<std::string>();
    // A 2048-pixel picture takes a few hundred milliseconds to unpack, decode and paint.
    auto job = Engine::FileRequest::RunJob([written, package, id, progress = GamePlay::DrawProgress::Load(id), dir] {
        *written = WritePainting(package, id, progress, dir);
        return !written->empty();
    });
    co_await job;
    co_return *written;
}

} // namespace Brimora::Utility
