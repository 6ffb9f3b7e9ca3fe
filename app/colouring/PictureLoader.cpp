// Opening a picture. The package is unpacked into memory on a worker, and the worker that
// unpacked it starts the three images' decodes at once, side by side, so the colour, zone and
// line-art steps mostly take decodes that already ran; each step still checks and fails in
// its own turn.

#include "app/colouring/PictureLoader.h"

#include "app/colouring/ColouringShaders.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/FillSession.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageUtility.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <utility>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Module::PlayerMgr;
using Utility::DefineUtility;
using Utility::IOUtility;

// What an unpacking worker hands over: the decodes it started and the mark data. Written by
// the worker, read on the main thread once its request is done.
// What the zone and line-art workers make beside their decodes, so that the main thread only
// takes it: the fill engine with the zone map indexed, and the line art (the draw board
// shows the engine's buffer itself, so it needs no copy). Apart from the requests that fill
// it, which may end their owner's last hold on it.
struct Rasters {
    std::unique_ptr<DrawEngine> engine;
    Engine::DecodedImage lineArt;
    std::vector<uint8_t> plane; // the fill plane the line art starts
    std::vector<uint8_t> grey;  // the line art's grey level when it has no other colour; else empty
    std::shared_ptr<Engine::Texture> colour, colourThumb;
};

struct Unpacked {
    std::shared_ptr<Engine::FileRequest> colour, zone, lineArt;
    std::string mark;
    std::shared_ptr<Rasters> rasters = std::make_shared<Rasters>();
};

struct PictureLoader::Prefetch {
    std::shared_ptr<Engine::FileRequest> unpack;
    std::shared_ptr<Unpacked> files;
};

namespace {

// A line art of greys is kept and sent to the GPU as one byte a pixel: a quarter of the
// memory and of the upload.
std::vector<uint8_t> GreyOf(const std::vector<uint8_t>& argb) {
    std::vector<uint8_t> grey(argb.size() / 4);
    uint8_t off = 0;
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t* p = &argb[i * 4];
        off |= uint8_t((p[1] ^ p[2]) | (p[2] ^ p[3]));
        grey[i] = p[1];
    }
    return off == 0 ? grey : std::vector<uint8_t>{};
}

// On a worker: only files, the strings it is given and what it hands over. Each image is read
// out of the package on its own worker, which decodes it straight after; the package counts as
// unpacked once all four files have read whole, as when they were written out, while the
// decodes go on. The package is read from the cache, or from the downloaded bytes when given
// (so that what is cached is a package that opened, and a full disk does not keep a download
// from opening).
bool UnpackInto(const std::shared_ptr<Unpacked>& out, const std::string& cache, const std::string& id,
                const std::string& outerPw, const std::string& innerPw, int thumbSize,
                std::optional<std::string> downloaded) {
    using File = LevelPackage::Opened::File;
    const std::string path = cache + LevelPackage::OuterName(id);
    const auto opened =
        downloaded ? LevelPackage::OpenBytes(std::move(*downloaded), path, id, outerPw, innerPw, DefineUtility::PackageUnpackedLimit)
                   : LevelPackage::Open(path, id, outerPw, innerPw, DefineUtility::PackageUnpackedLimit);
    if (!opened)
        return false;
    struct Reads {
        std::latch done{3};
        std::atomic<bool> failed{false};
    };
    auto reads = std::make_shared<Reads>();
    const auto read = [opened, reads](File file) {
        auto bytes = opened->Read(file);
        if (!bytes)
            reads->failed = true;
        reads->done.count_down();
        return bytes;
    };
    const auto label = [&](const std::string& name) { return cache + LevelPackage::OuterName(id) + ":" + id + "/" + name; };
    // Decodes and then does what the image is for, on the same worker.
    const auto decodeThen = [&](File file, const std::string& name, std::function<void(Engine::DecodedImage&&)> take) {
        return Engine::FileRequest::RunJob([read, file, where = label(name), take = std::move(take)] {
            auto bytes = read(file);
            if (!bytes)
                return false;
            auto decoded = Engine::DecodeImage(*bytes);
            if (!decoded) {
                Engine::Log::Warning("DrawCtrl", "cannot decode " + where + ": " + decoded.ErrorMessage());
                return false;
            }
            if (decoded->width <= 0 || decoded->height <= 0)
                return false;
            take(std::move(*decoded));
            return true;
        });
    };
    // The colour picture and its thumbnail are made here too: scaling the whole picture down
    // is a whole-raster pass.
    out->colour = decodeThen(File::Colour, LevelPackage::ColorName(id), [to = out->rasters, thumbSize](Engine::DecodedImage&& image) {
        auto texture = Engine::Texture::FromArgb(image.width, image.height, std::move(image.argb));
        if (!texture)
            return;
        texture->filter = Engine::FilterMode::Bilinear;
        texture->name = "Color";
        Engine::NullRenderer cpu;
        to->colourThumb = Utility::ImageUtility::ScaleTexture(*texture, thumbSize, thumbSize, cpu);
        to->colour = std::move(texture);
    });
    // Indexing the zone map is the opening's largest piece of work after the decodes.
    out->zone = decodeThen(File::Zone, LevelPackage::ZoneName(id), [to = out->rasters, id](Engine::DecodedImage&& image) {
        auto engine = std::make_unique<DrawEngine>();
        engine->Init(nullptr, id, image.width, image.height);
        engine->DecodeZoneMap(std::move(image.argb));
        to->engine = std::move(engine);
    });
    out->lineArt = decodeThen(File::Grey, LevelPackage::GreyName(id), [to = out->rasters](Engine::DecodedImage&& image) {
        // The A,R,G,B bytes go as soon as the grey says it all, before an opaque line art's
        // plane is made: the opening's peak holds one plane fewer.
        bool opaque = true;
        for (size_t i = 0; i < image.argb.size() && opaque; i += 4)
            opaque = image.argb[i] == 255;
        to->grey = GreyOf(image.argb);
        const size_t pixels = image.argb.size() / 4;
        if (to->grey.empty() || !opaque)
            to->plane = DrawEngine::PlaneOf(image.argb);
        if (!to->grey.empty())
            std::vector<uint8_t>().swap(image.argb);
        if (opaque && to->plane.empty())
            to->plane.assign(pixels, 255);
        to->lineArt = std::move(image);
    });
    auto mark = opened->Read(File::Mark);
    reads->done.wait();
    if (!mark || reads->failed)
        return false;
    out->mark = std::move(*mark);
    return true;
}

} // namespace

const char* Describe(LoadOutcome outcome) {
    switch (outcome) {
    case LoadOutcome::Opened:
        return "opened";
    case LoadOutcome::RefusedId:
        return "its id is refused";
    case LoadOutcome::NoPackage:
        return "no complete package";
    case LoadOutcome::NoColour:
        return "the colour picture is unreadable";
    case LoadOutcome::NoMark:
        return "the mark data is unreadable";
    case LoadOutcome::NoZoneMap:
        return "the zone map is unreadable or does not fit the mark data";
    case LoadOutcome::NoLineArt:
        return "the line art is unreadable or does not fit the zone map";
    }
    return "unknown";
}

PictureLoader::PictureLoader(DrawCtrl& owner, FillSession& fill) : ctrl(owner), session(fill) {}

PictureLoader::~PictureLoader() = default;

void PictureLoader::Release() {
    thumbnail.reset();
    prefetch.reset();
    uploads.clear();
}

// A slice a frame of a quarter of a 2048-pixel picture: on a software GL a whole one took
// 20 to 30 ms to send, a frame and a half.
constexpr size_t UploadBytesPerFrame = size_t(4) << 20;

void PictureLoader::PumpUploads() {
    ShowThumbnail();
    // The colour picture goes up as soon as its worker made it, while the opening still waits
    // for the package or the other decodes.
    if (!colourQueued && prefetch && prefetch->files && prefetch->files->colour && prefetch->files->colour->IsDone() &&
        prefetch->files->colour->Succeeded() && prefetch->files->rasters->colour) {
        colourQueued = true;
        uploads.push_back(prefetch->files->rasters->colour);
    }
    if (uploads.empty())
        return;
    if (std::exchange(pumpedFrame, Engine::Time::FrameCount()) != Engine::Time::FrameCount())
        budgetLeft = UploadBytesPerFrame;
    Engine::Renderer& renderer = Engine::Renderer::Current();
    std::erase_if(uploads, [&](const std::shared_ptr<Engine::Texture>& t) { return renderer.Preload(*t, budgetLeft); });
}

Engine::Task<LoadOutcome> PictureLoader::Load() {
    if (!session.drawEngine)
        session.drawEngine = std::make_unique<DrawEngine>();
    const std::string& level = session.level;
    // The id names files and folders: one that could leave the cache never reaches a path.
    if (!Module::IsSafeId(level)) {
        Engine::Log::Warning("DrawCtrl", "refusing picture id \"" + level + "\"");
        co_return LoadOutcome::RefusedId;
    }
    auto lap = [this, last = std::chrono::steady_clock::now()](const char* step) mutable {
        auto now = std::chrono::steady_clock::now();
        loadTimes.emplace_back(step, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    loadTimes.clear();
    openedFinished = false;
    // The cached package unpacks on a worker while the thumbnail loads; the steps still take
    // their results in order.
    prefetch = std::make_shared<Prefetch>();
    colourQueued = false;
    if (const std::string cache = GameMgr::Instance()->PackageDir(level); IOUtility::Exists(cache + LevelPackage::OuterName(level)))
        prefetch->unpack = Unpack(cache);
    ThumbnailStep();
    lap("thumbnail");
    using Step = Engine::Task<LoadOutcome> (PictureLoader::*)();
    const std::pair<const char*, Step> steps[] = {{"data", &PictureLoader::DataStep},  {"colour", &PictureLoader::ColorStep},
                                                  {"mark", &PictureLoader::MarkStep},  {"zone", &PictureLoader::ZoneStep},
                                                  {"line art", &PictureLoader::LineArtStep}};
    for (const auto& [name, step] : steps) {
        const LoadOutcome outcome = co_await (this->*step)();
        lap(name);
        ShowThumbnail();
        if (outcome != LoadOutcome::Opened)
            co_return outcome;
    }
    co_return LoadOutcome::Opened;
}

std::string PictureLoader::Report() const {
    std::string report;
    double total = 0;
    for (const auto& [step, ms] : loadTimes) {
        report += (report.empty() ? "" : ", ") + std::string(step) + " " + std::to_string(int(std::lround(ms)));
        total += ms;
    }
    return std::to_string(int(std::lround(total))) + " ms (" + report + ")";
}

// The thumbnail is read on a worker while the package unpacks; waiting for it before the
// data step cost every opening a frame or two.
void PictureLoader::ThumbnailStep() {
    GameMgr* game = GameMgr::Instance();
    const std::string& level = session.level;
    const std::string own = game->GameThumbnailDir() + LevelPackage::ThumbnailName(level);
    thumbnail = Engine::FileRequest::ReadImage("file://" + (IOUtility::Exists(own) ? own : game->ThumbnailCacheDir() + level + ".jpg"));
}

void PictureLoader::ShowThumbnail() {
    if (!thumbnail || !thumbnail->IsDone())
        return;
    auto request = std::exchange(thumbnail, nullptr);
    if (!request->Succeeded() || !ctrl.thumbnailImg)
        return;
    Engine::DecodedImage& image = request->Image();
    auto texture = Engine::Texture::FromArgb(image.width, image.height, std::move(image.argb));
    texture->filter = Engine::FilterMode::Bilinear;
    ctrl.thumbnailImg->sprite = std::move(texture);
}

// Unpacking a large picture takes tens of milliseconds: a worker does it while the loading
// overlay keeps moving.
std::shared_ptr<Engine::FileRequest> PictureLoader::Unpack(const std::string& cache, std::optional<std::string> downloaded) {
    // A fresh hand-over for each unpacking: one of a fresh download keeps nothing of a cached
    // package that failed.
    prefetch->files = std::make_shared<Unpacked>();
    return Engine::FileRequest::RunJob([out = prefetch->files, cache, id = session.level, outer = DefineUtility::OutterPw(),
                                        inner = DefineUtility::InnerPw(), thumbSize = session.thumbSize,
                                        bytes = std::move(downloaded)]() mutable {
        return UnpackInto(out, cache, id, outer, inner, thumbSize, std::move(bytes));
    });
}

Engine::Task<LoadOutcome> PictureLoader::DataStep() {
    const std::string cache = GameMgr::Instance()->ZipCacheDir();
    bool complete = false;
    // The player's own picture exists only where it was made: nothing to download.
    const bool created = GameMgr::IsCreatedLevel(session.level);
    auto unpacked = std::exchange(prefetch->unpack, nullptr);
    if (unpacked) {
        co_await Engine::UnlessDone{unpacked};
        complete = unpacked->Succeeded();
        if (!complete) {
            // Left there it would be tried first on every later open.
            Engine::Log::Warning("DrawCtrl", "dropped the cached package of " + session.level + ": it does not open");
            IOUtility::DelFile(cache + LevelPackage::OuterName(session.level));
        }
    }
    const std::string sources[] = {Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(session.level),
                                   IOUtility::PdfDataUrl(session.level)};
    for (const std::string& url : sources) {
        if (complete || created)
            break;
        auto request = Engine::HttpClient::Instance().Get(url, {}, DefineUtility::PackageByteLimit);
        co_await request;
        if (!request->Succeeded())
            continue;
        auto fetched = Unpack(cache, request->Body());
        co_await fetched;
        complete = fetched->Succeeded();
        // Cached only once it opened; a cache the disk has no room for costs the next open a
        // download, and the player hears of the full disk now.
        if (complete && !IOUtility::SaveFile(request->Body(), cache, LevelPackage::OuterName(session.level)))
            IOUtility::ReportDiskFailure();
    }
    if (!complete) {
        Engine::Log::Warning("DrawCtrl", "picture " + session.level + " could not be had");
        co_return LoadOutcome::NoPackage;
    }
    co_return LoadOutcome::Opened;
}

Engine::Task<LoadOutcome> PictureLoader::ColorStep() {
    auto request = prefetch->files->colour;
    co_await Engine::UnlessDone{request};
    Rasters& rasters = *prefetch->files->rasters;
    if (!request->Succeeded() || !rasters.colour)
        co_return LoadOutcome::NoColour;
    auto texture = std::move(rasters.colour);
    session.colorThumb = std::move(rasters.colourThumb);
    uploads.push_back(texture); // at once whole when it went up early
    if (ctrl.colorImg)
        ctrl.colorImg->sprite = std::move(texture);
    prefetch->files->colour.reset();
    co_return LoadOutcome::Opened;
}

Engine::Task<LoadOutcome> PictureLoader::MarkStep() {
    auto parsed = DrawMarkData::Parse(std::exchange(prefetch->files->mark, {}));
    // Mark data without zones or palettes would count as complete and be recorded as a
    // finished picture below; it is a broken package, so it only fails and records nothing.
    if (!parsed || parsed->zones.empty() || parsed->sketches.empty())
        co_return LoadOutcome::NoMark;
    session.drawMarkData = std::move(*parsed);
    session.drawProg = DrawProgress::Load(session.level);
    session.paletteProgDict.clear();
    session.curPalettes.clear();
    for (const PaletteMarkData& palette : session.drawMarkData.sketches) {
        float p = session.PaletteProgress(palette.id);
        session.paletteProgDict[palette.id] = p;
        if (p < 1)
            session.curPalettes.push_back(palette.id);
    }
    // The progress file is the truth about a picture; the archive entry, written after it,
    // may be missing or, from an older version's kill, claim a finish the file never got.
    PlayerMgr* player = PlayerMgr::Instance();
    if (session.curPalettes.empty()) {
        if (!IOUtility::Exists(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(session.level)))
            session.SaveFinishedThumbnail();
        player->RepairProgress(session.level);
        openedFinished = true;
        session.curPaletteIdx = -1;
        co_return LoadOutcome::Opened;
    }
    if (player->GetProgress(session.level) == 100) {
        Engine::Log::Warning("DrawCtrl", "picture " + session.level + " was recorded finished, but its progress file holds " +
                                             std::to_string(session.drawProg.finishZones.size()) + " of " +
                                             std::to_string(session.drawMarkData.ZoneCount()) +
                                             " zones; it is in progress again");
        player->ReopenLevel(session.level, session.Percent());
        session.saveFlag = true; // its finished thumbnail no longer fits; leaving writes the picture as it is
    } else {
        player->AlignProgress(session.level, session.drawProg.finishZones.empty() ? 0 : std::max(session.Percent(), 1));
    }
    session.curPaletteIdx = 0;
    co_return LoadOutcome::Opened;
}

Engine::Task<LoadOutcome> PictureLoader::ZoneStep() {
    auto request = prefetch->files->zone;
    co_await Engine::UnlessDone{request};
    std::unique_ptr<DrawEngine>& built = prefetch->files->rasters->engine;
    if (!request->Succeeded() || !built)
        co_return LoadOutcome::NoZoneMap;
    session.texWidth = built->width;
    session.texHeight = built->height;
    if (auto outside = session.drawMarkData.CentreOutside(session.texWidth, session.texHeight)) {
        Engine::Log::Warning("DrawCtrl", "picture " + session.level + " refused: " + *outside);
        co_return LoadOutcome::NoZoneMap;
    }
    // The same size keeps the index the worker built.
    built->Init(&session.drawMarkData, session.level, session.texWidth, session.texHeight);
    session.drawEngine = std::move(built);
    prefetch->files->zone.reset();
    FitPicture();
    co_return LoadOutcome::Opened;
}

void PictureLoader::FitPicture() {
    const Engine::Vec2 size{float(session.texWidth), float(session.texHeight)};
    for (Engine::Image* image : {ctrl.colorImg.Get(), ctrl.drawImg.Get(), ctrl.thumbnailImg.Get()})
        if (image && image->Rect())
            image->Rect()->sizeDelta = size;
    if (auto* rect = Engine::RectTransform::Of(ctrl.GetNode()))
        rect->sizeDelta = size;
    // Panning stops at the picture's edges; below it there is room for the screen's bottom
    // controls, as in the whole-picture view that sits the picture in the upper part.
    if (ctrl.drawScene && ctrl.drawScene->zoomPan)
        ctrl.drawScene->zoomPan->bounds = Engine::Rect{-size.x / 2, -size.y / 2 - 700, size.x, size.y + 700};
}

Engine::Task<LoadOutcome> PictureLoader::LineArtStep() {
    auto request = prefetch->files->lineArt;
    co_await Engine::UnlessDone{request};
    if (!request->Succeeded())
        co_return LoadOutcome::NoLineArt;
    Engine::DecodedImage& image = prefetch->files->rasters->lineArt;
    if (image.width != session.texWidth || image.height != session.texHeight) {
        Engine::Log::Warning("DrawCtrl", "line art of " + session.level + " does not match its zone map");
        co_return LoadOutcome::NoLineArt;
    }
    Rasters& rasters = *prefetch->files->rasters;
    DrawEngine& engine = *session.drawEngine;
    if (rasters.grey.empty())
        engine.DecodeDrawBuffer(session.drawProg, std::move(image.argb), std::move(rasters.plane));
    else
        engine.DecodeGreyLineArt(session.drawProg, std::move(rasters.grey), std::move(rasters.plane));
    prefetch.reset();
    const int w = session.texWidth, h = session.texHeight;
    const size_t pixels = size_t(w) * size_t(h);
    if (w <= 0 || h <= 0 || engine.fillPlane.size() != pixels ||
        (engine.lineArt.size() != pixels * 4 && engine.lineArtGrey.size() != pixels))
        co_return LoadOutcome::NoLineArt;
    // The board shows the engine's own bytes: a fill is applied where it landed, no copy.
    session.drawBoard = Engine::Texture::Borrowing(w, h, Engine::TextureFormat::Alpha8, engine.fillPlane);
    session.drawBoard->name = "DrawTex";
    session.drawBoard->filter = Engine::FilterMode::Point;
    session.lineArtBoard = engine.lineArt.empty()
                               ? Engine::Texture::Borrowing(w, h, Engine::TextureFormat::Alpha8, engine.lineArtGrey)
                               : Engine::Texture::Borrowing(w, h, Engine::TextureFormat::ARGB32, engine.lineArt);
    session.lineArtBoard->name = "LineArt";
    session.lineArtBoard->filter = Engine::FilterMode::Bilinear;
    session.lineArtBoard->wrap = Engine::WrapMode::Clamp; // a filtered edge would take the opposite one's pixels
    SetLineArt(ctrl.themeMaterials, session.lineArtBoard);
    if (ctrl.drawImg) {
        ctrl.drawImg->sprite = session.drawBoard;
        ctrl.drawImg->GetNode().SetActive(true);
    }
    if (ctrl.thumbnailImg)
        ctrl.thumbnailImg->GetNode().SetActive(false);
    thumbnail.reset(); // read too late to be of use
    co_return LoadOutcome::Opened;
}

} // namespace Brimora::GamePlay
