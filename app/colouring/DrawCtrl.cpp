// Opening a picture: the loading sequence and its six steps, the number labels and the
// highlight. The package is unpacked into memory on a worker, and the worker that unpacked it
// starts the three images' decodes at once, side by side, so the colour, zone and line-art
// steps mostly take decodes that already ran; each step still checks and fails in its own
// turn.

#include "app/colouring/DrawCtrl.h"

#include "app/colouring/ColouringScene.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/Scenes.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageUtility.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <latch>
#include <utility>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Module::PlayerMgr;
using Utility::DefineUtility;
using Utility::IOUtility;

// What an unpacking worker hands over: the decodes it started and the mark data. Written by
// the worker, read on the main thread once its request is done.
struct Unpacked {
    std::shared_ptr<Engine::FileRequest> colour, zone, lineArt;
    std::string mark;
};

struct DrawCtrl::Prefetch {
    std::shared_ptr<Engine::FileRequest> unpack;
    std::shared_ptr<Unpacked> files;
};

namespace {

// On a worker: only files and the strings it is given. Each image is read out of the package
// on its own worker, which decodes it straight after; the package counts as unpacked once all
// four files have read whole, as when they were written out, while the decodes go on.
// The package is read from the cache, or from the downloaded bytes when given (so that what
// is cached is a package that opened, and a full disk does not keep a download from opening).
bool UnpackInto(Unpacked& out, const std::string& cache, const std::string& id, const std::string& outerPw,
                const std::string& innerPw, std::optional<std::string> downloaded) {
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
    const auto decode = [&](File file, const std::string& name) {
        return Engine::FileRequest::DecodeImage([opened, reads, file] {
            auto bytes = opened->Read(file);
            if (!bytes)
                reads->failed = true;
            reads->done.count_down();
            return bytes;
        }, cache + LevelPackage::OuterName(id) + ":" + id + "/" + name);
    };
    out.colour = decode(File::Colour, LevelPackage::ColorName(id));
    out.zone = decode(File::Zone, LevelPackage::ZoneName(id));
    out.lineArt = decode(File::Grey, LevelPackage::GreyName(id));
    auto mark = opened->Read(File::Mark);
    reads->done.wait();
    if (!mark || reads->failed)
        return false;
    out.mark = std::move(*mark);
    return true;
}

void ReleaseTexture(std::shared_ptr<Engine::Texture>& texture) {
    if (!texture)
        return;
    Engine::Renderer::Current().ReleaseTexture(*texture);
    texture.reset();
}

} // namespace

DrawCtrl::DrawCtrl() : thumbSize(DefineUtility::PngBig) {}

void DrawCtrl::Start() {
    if (auto* bus = Module::EventMgr::Instance()) {
        bus->AddMessageHandler(Module::Msg::PaletteSelect, Module::EventHandler::Of(this, &DrawCtrl::PaletteSelectHandler));
        handlerAdded = true;
    }
    level = GameMgr::Instance()->curLevel;
    int theme = GameMgr::Instance()->theme;
    if (drawImg && theme >= 0 && theme < int(themeMaterials.size()))
        drawImg->material = themeMaterials[size_t(theme)];
    StartCoroutine(LoadSequence());
}

void DrawCtrl::OnDestroy() {
    if (handlerAdded)
        if (auto* bus = Module::EventMgr::Instance())
            bus->RemoveEventHandler(Module::Msg::PaletteSelect, Module::EventHandler::Of(this, &DrawCtrl::PaletteSelectHandler));
    if (!released)
        BeforeExit();
}

bool DrawCtrl::Failed() const { return GameMgr::Instance()->loadDrawError == -1; }

void DrawCtrl::Fail() { GameMgr::Instance()->loadDrawError = -1; }

Engine::Task<> DrawCtrl::LoadSequence() {
    // The flag of an earlier picture's failure would fail this one at its first check.
    GameMgr::Instance()->loadDrawError = 0;
    BeforeInit();
    if (!drawEngine)
        drawEngine = std::make_unique<DrawEngine>();
    // The id names files and folders: one that could leave the cache never reaches a path.
    if (!Module::IsSafeId(level)) {
        Engine::Log::Warning("DrawCtrl", "refusing picture id \"" + level + "\"");
        Fail();
        Error();
        co_return;
    }
    auto lap = [this, last = std::chrono::steady_clock::now()](const char* step) mutable {
        auto now = std::chrono::steady_clock::now();
        loadTimes.emplace_back(step, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    };
    loadTimes.clear();
    // The cached package unpacks on a worker while the thumbnail loads; the steps still take
    // their results in order.
    prefetch = std::make_shared<Prefetch>();
    if (const std::string cache = GameMgr::Instance()->ZipCacheDir(); IOUtility::Exists(cache + LevelPackage::OuterName(level)))
        prefetch->unpack = Unpack(cache);
    co_await ThumbnailStep();
    lap("thumbnail");
    using Step = Engine::Task<> (DrawCtrl::*)();
    const std::pair<const char*, Step> steps[] = {{"data", &DrawCtrl::DataStep},  {"colour", &DrawCtrl::ColorStep},
                                                  {"mark", &DrawCtrl::MarkStep},  {"zone", &DrawCtrl::ZoneStep},
                                                  {"line art", &DrawCtrl::LineArtStep}};
    for (const auto& [name, step] : steps) {
        co_await (this->*step)();
        lap(name);
        if (Failed())
            co_return Error();
    }
    AfterInit();
    lap("ready");
    std::string report;
    double total = 0;
    for (const auto& [step, ms] : loadTimes) {
        report += (report.empty() ? "" : ", ") + std::string(step) + " " + std::to_string(int(std::lround(ms)));
        total += ms;
    }
    Engine::Log::Info("DrawCtrl", "opened " + level + " in " + std::to_string(int(std::lround(total))) + " ms (" + report + ")");
}

void DrawCtrl::BeforeInit() { DisableTouch(); }

Engine::Task<> DrawCtrl::ThumbnailStep() {
    GameMgr* game = GameMgr::Instance();
    auto request = Engine::FileRequest::ReadImage("file://" + game->GameThumbnailDir() + LevelPackage::ThumbnailName(level));
    co_await request;
    if (!request->Succeeded()) {
        request = Engine::FileRequest::ReadImage("file://" + game->ThumbnailCacheDir() + level + ".jpg");
        co_await request;
        if (!request->Succeeded())
            co_return;
    }
    if (!thumbnailImg)
        co_return;
    Engine::DecodedImage& image = request->Image();
    auto texture = Engine::Texture::FromArgb(image.width, image.height, std::move(image.argb));
    texture->filter = Engine::FilterMode::Bilinear;
    thumbnailImg->sprite = std::move(texture);
}

// Unpacking a large picture takes tens of milliseconds: a worker does it while the loading
// overlay keeps moving.
std::shared_ptr<Engine::FileRequest> DrawCtrl::Unpack(const std::string& cache, std::optional<std::string> downloaded) {
    // A fresh hand-over for each unpacking: one of a fresh download keeps nothing of a cached
    // package that failed.
    prefetch->files = std::make_shared<Unpacked>();
    return Engine::FileRequest::RunJob([out = prefetch->files, cache, id = level, outer = DefineUtility::OutterPw(),
                                        inner = DefineUtility::InnerPw(), bytes = std::move(downloaded)]() mutable {
        return UnpackInto(*out, cache, id, outer, inner, std::move(bytes));
    });
}

Engine::Task<> DrawCtrl::DataStep() {
    const std::string cache = GameMgr::Instance()->ZipCacheDir();
    bool complete = false;
    auto unpacked = std::exchange(prefetch->unpack, nullptr);
    if (unpacked) {
        co_await Engine::UnlessDone{unpacked};
        complete = unpacked->Succeeded();
        if (!complete) {
            // Left there it would be tried first on every later open.
            Engine::Log::Warning("DrawCtrl", "dropped the cached package of " + level + ": it does not open");
            IOUtility::DelFile(cache + LevelPackage::OuterName(level));
        }
    }
    const std::string sources[] = {Engine::Platform::GetPaths().assetsDir + LevelPackage::ShippedPath(level),
                                   IOUtility::PdfDataUrl(level)};
    for (const std::string& url : sources) {
        if (complete)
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
        if (complete && !IOUtility::SaveFile(request->Body(), cache, LevelPackage::OuterName(level)))
            IOUtility::ReportDiskFailure();
    }
    if (!complete) {
        Engine::Log::Warning("DrawCtrl", "picture " + level + " could not be had");
        co_return Fail();
    }
}

Engine::Task<> DrawCtrl::ColorStep() {
    auto request = prefetch->files->colour;
    co_await Engine::UnlessDone{request};
    if (!request->Succeeded())
        co_return Fail();
    Engine::DecodedImage& image = request->Image();
    auto texture = Engine::Texture::FromArgb(image.width, image.height, std::move(image.argb));
    texture->filter = Engine::FilterMode::Bilinear;
    texture->name = "Color";
    colorThumb = Utility::ImageUtility::ScaleTexture(*texture, thumbSize, thumbSize);
    if (colorImg)
        colorImg->sprite = std::move(texture);
    prefetch->files->colour.reset();
}

Engine::Task<> DrawCtrl::MarkStep() {
    auto parsed = DrawMarkData::Parse(std::exchange(prefetch->files->mark, {}));
    // Mark data without zones or palettes would count as complete and be recorded as a
    // finished picture below; it is a broken package, so it only fails and records nothing.
    if (!parsed || parsed->zones.empty() || parsed->sketches.empty())
        co_return Fail();
    drawMarkData = std::move(*parsed);
    drawProg = DrawProgress::Load(level);
    paletteProgDict.clear();
    curPalettes.clear();
    for (const PaletteMarkData& palette : drawMarkData.sketches) {
        float p = PaletteProgress(palette.id);
        paletteProgDict[palette.id] = p;
        if (p < 1)
            curPalettes.push_back(palette.id);
    }
    // The progress file is the truth about a picture; the archive entry, written after it,
    // may be missing or, from an older version's kill, claim a finish the file never got.
    PlayerMgr* player = PlayerMgr::Instance();
    if (curPalettes.empty()) {
        if (!IOUtility::Exists(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(level)))
            SaveFinishedThumbnail();
        player->RepairProgress(level);
        co_return Fail();
    }
    if (player->GetProgress(level) == 100) {
        Engine::Log::Warning("DrawCtrl", "picture " + level + " was recorded finished, but its progress file holds " +
                                             std::to_string(drawProg.finishZones.size()) + " of " +
                                             std::to_string(drawMarkData.ZoneCount()) + " zones; it is in progress again");
        player->ReopenLevel(level, Percent());
        saveFlag = true; // its finished thumbnail no longer fits; leaving writes the picture as it is
    } else {
        player->AlignProgress(level, drawProg.finishZones.empty() ? 0 : std::max(Percent(), 1));
    }
    curPaletteIdx = 0;
}

Engine::Task<> DrawCtrl::ZoneStep() {
    auto request = prefetch->files->zone;
    co_await Engine::UnlessDone{request};
    if (!request->Succeeded())
        co_return Fail();
    Engine::DecodedImage& image = request->Image();
    texWidth = image.width;
    texHeight = image.height;
    if (auto outside = drawMarkData.CentreOutside(texWidth, texHeight)) {
        Engine::Log::Warning("DrawCtrl", "picture " + level + " refused: " + *outside);
        co_return Fail();
    }
    drawEngine->Init(&drawMarkData, level, texWidth, texHeight);
    drawEngine->DecodeZoneMap(std::move(image.argb));
    prefetch->files->zone.reset();
    FitPicture();
}

void DrawCtrl::FitPicture() {
    const Engine::Vec2 size{float(texWidth), float(texHeight)};
    for (Engine::Image* image : {colorImg.Get(), drawImg.Get(), thumbnailImg.Get()})
        if (image && image->Rect())
            image->Rect()->sizeDelta = size;
    if (auto* rect = Engine::RectTransform::Of(GetNode()))
        rect->sizeDelta = size;
    // Panning stops at the picture's edges; below it there is room for the screen's bottom
    // controls, as in the whole-picture view that sits the picture in the upper part.
    if (drawScene && drawScene->zoomPan)
        drawScene->zoomPan->bounds = Engine::Rect{-size.x / 2, -size.y / 2 - 700, size.x, size.y + 700};
}

Engine::Task<> DrawCtrl::LineArtStep() {
    auto request = prefetch->files->lineArt;
    co_await Engine::UnlessDone{request};
    if (!request->Succeeded())
        co_return Fail();
    Engine::DecodedImage& image = request->Image();
    if (image.width != texWidth || image.height != texHeight) {
        Engine::Log::Warning("DrawCtrl", "line art of " + level + " does not match its zone map");
        co_return Fail();
    }
    drawEngine->DecodeDrawBuffer(drawProg, std::move(image.argb));
    prefetch.reset();
    if (drawEngine->rawDrawBuffer.size() != size_t(texWidth) * size_t(texHeight) * 4 || texWidth <= 0 || texHeight <= 0)
        co_return Fail();
    drawBoard = Engine::Texture::FromArgb(texWidth, texHeight, std::vector<uint8_t>(drawEngine->rawDrawBuffer));
    drawBoard->name = "DrawTex";
    drawBoard->filter = Engine::FilterMode::Point;
    if (drawImg) {
        drawImg->sprite = drawBoard;
        drawImg->GetNode().SetActive(true);
    }
    if (thumbnailImg)
        thumbnailImg->GetNode().SetActive(false);
}

void DrawCtrl::AfterInit() {
    if (colorImg)
        colorImg->GetNode().SetActive(true);
    InitNums();
    if (paletteListView)
        paletteListView->Init(curPalettes, drawMarkData, drawProg);
    SetHighlight(-1);
    if (drawUI)
        drawUI->Init(drawMarkData.ZoneCount());
    EnableTouch();
    RemoveCache();
    isInited = true;
    // After the opening's own work, which its page faults would slow down.
    WarmTapMask();
    GameMgr* game = GameMgr::Instance();
    if (game->firstEnterLevel)
        game->OnEnterLevel();
    if (std::exchange(Launch().autopaint, false)) {
        if (drawUI)
            drawUI->AutoPaint();
        else
            StartAutoPaint();
    }
}

void DrawCtrl::InitNums() {
    if (!numTmpl)
        return;
    const Engine::Node& tmpl = numTmpl->GetNode();
    for (const DrawZone& zone : drawMarkData.zones) {
        if (drawProg.IsFinish(zone.uid))
            continue;
        Engine::Node* parent = zone.diameter > 70 ? numCntr1.Get() : zone.diameter > 20 ? numCntr2.Get() : numCntr3.Get();
        if (!parent)
            continue;
        auto clone = tmpl.Clone();
        if (!clone)
            return;
        clone->SetName(std::to_string(zone.uid));
        Engine::Node* label = parent->AddChild(std::move(clone));
        label->GetComponent<Engine::Text>()->SetText(std::to_string(zone.sketchId));
        auto& t = label->GetTransform();
        float scale = float(zone.diameter) / NumLabelDiameter;
        t.localScale = {scale, scale, 1};
        t.SetLocalPosition({float(int64_t(zone.centerX) - texWidth / 2), float(texHeight / 2 - int64_t(zone.centerY)), 1});
        label->SetActive(true);
        numDict[zone.uid] = label;
    }
}

void DrawCtrl::UpdateLabelVisibility() {
    if (!mainCamera)
        return;
    float s = mainCamera->orthographicSize;
    if (drawUI)
        drawUI->ShowZoomBtn(s < DefineUtility::CameraDisFar);
    auto show = [](const Engine::Ref<Engine::Node>& n, bool on) {
        if (n && n->ActiveSelf() != on)
            n->SetActive(on);
    };
    show(numCntr1, s < DefineUtility::CameraDis1);
    show(numCntr2, s < DefineUtility::CameraDis2);
    show(numCntr3, s < DefineUtility::CameraDis3);
}

void DrawCtrl::Update() {
    if (!isInited)
        return;
    UpdateLabelVisibility();
    if (timer < 0) {
        timer = DefineUtility::SaveInterval;
        SaveDrawProgress();
    } else {
        timer -= Engine::Time::DeltaTime();
    }
}

void DrawCtrl::SetHighlight(int prePaletteIndex) {
    const int n = int(curPalettes.size());
    if (prePaletteIndex >= 0 && prePaletteIndex < n)
        if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(prePaletteIndex)]))
            drawEngine->DrawZoneList(*zones, 255, drawProg);
    if (curPaletteIdx < 0 || curPaletteIdx >= n)
        return;
    if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]))
        drawEngine->DrawZoneList(*zones, 100, drawProg);
    if (paletteListView)
        paletteListView->SetCurIndex(curPaletteIdx);
    UploadBoard();
}

void DrawCtrl::RecoverDrawBoard() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return;
    if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]))
        drawEngine->DrawZoneList(*zones, 255, drawProg);
    UploadBoard();
}

// Only the box goes to the board, and on to the GPU; the rest is already in place.
void DrawCtrl::UploadBoardBox(std::pair<int, int> minPt, std::pair<int, int> maxPt) {
    if (!drawBoard || !drawEngine || minPt.second > maxPt.second || minPt.first > maxPt.first)
        return;
    auto pixels = drawBoard->RawData();
    const auto& buffer = drawEngine->rawDrawBuffer;
    if (pixels.size() != buffer.size())
        return;
    const size_t rowBytes = size_t(texWidth) * 4, boxBytes = size_t(maxPt.first - minPt.first + 1) * 4;
    for (int row = minPt.second; row <= maxPt.second; ++row) {
        const size_t at = size_t(row) * rowBytes + size_t(minPt.first) * 4;
        std::copy_n(buffer.data() + at, boxBytes, pixels.data() + at);
    }
    drawBoard->ApplyRect(minPt.first, minPt.second, maxPt.first - minPt.first + 1, maxPt.second - minPt.second + 1);
}

void DrawCtrl::UploadBoard() {
    if (!drawBoard || !drawEngine)
        return;
    auto pixels = drawBoard->RawData();
    const auto& buffer = drawEngine->rawDrawBuffer;
    if (pixels.size() != buffer.size())
        return;
    std::memcpy(pixels.data(), buffer.data(), buffer.size());
    drawBoard->Apply();
}

float DrawCtrl::PaletteProgress(int paletteId) const {
    const PaletteMarkData* palette = drawMarkData.GetPalette(paletteId);
    if (!palette)
        return 0;
    if (palette->zones.empty())
        return 1;
    size_t found = 0;
    for (int uid : palette->zones)
        found += drawProg.IsFinish(uid) ? 1 : 0;
    if (found == palette->zones.size())
        return 1;
    return float(found) / float(palette->zones.size());
}

void DrawCtrl::Error() {
    RemoveCache();
    if (drawUI) {
        drawUI->QuitError();
        return;
    }
    OnQuit();
    Engine::Runtime::Get().LoadScene(SceneIndex::Library);
}

void DrawCtrl::RemoveCache() {
    const std::string cache = GameMgr::Instance()->ZipCacheDir();
    IOUtility::DelDir(cache + level);
    IOUtility::DelFile(cache + LevelPackage::InnerName(level));
}

void DrawCtrl::BeforeExit() {
    released = true;
    StopAllCoroutines();
    prefetch.reset();
    masks.reset();
    drawProg.Clear();
    drawMarkData.Clear();
    if (drawEngine)
        drawEngine->Clear();
    ReleaseTexture(colorThumb);
    for (Engine::Image* image : {drawImg.Get(), colorImg.Get(), thumbnailImg.Get()})
        if (image && image->sprite) {
            if (image->sprite != drawBoard)
                Engine::Renderer::Current().ReleaseTexture(*image->sprite);
            image->sprite.reset();
        }
    ReleaseTexture(drawBoard);
}

} // namespace Brimora::GamePlay
