// The end of a session: the end panel and its celebration, the replay, auto-colouring, the
// work thumbnail, leaving, and the zone effect of a tap.

#include "app/colouring/DrawCtrl.h"

#include "app/colouring/DrawEffect.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/images/FinishedThumbnail.h"
#include "app/images/ImageUtility.h"
#include "app/picture/LevelPackage.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/gfx/Renderer.h"

namespace Brimora::GamePlay {

using Module::GameMgr;
using Utility::ImageUtility;

void DrawCtrl::OnFinish() {
    finishing = false;
    if (drawUI)
        drawUI->FinishStep2();
    PlayLevelClip();
    if (auto* ui = Module::ObjectMgr::Instance(); ui && parentTrans)
        for (Engine::Vec3 pos : {Engine::Vec3{0, 400, 0}, Engine::Vec3{400, 0, 0}, Engine::Vec3{-400, -400, 0}})
            ui->ShowCompleteFx(parentTrans.Get(), pos, {200, 200, 200});
    StartCoroutine(ReplaySequence());
}

void DrawCtrl::Replay() {
    StopAllCoroutines();
    autoPainting = false;
    StartCoroutine(ReplaySequence());
}

Engine::Task<> DrawCtrl::ReplaySequence() {
    if (!drawEngine)
        co_return;
    replaying = true;
    drawEngine->DrawAllZoneList(255);
    UploadBoard();
    const std::vector<int> order = drawProg.finishZones;
    const size_t n = order.size();
    const float total = n > 1000 ? 40.0f : n > 500 ? 20.0f : 10.0f;
    const float interval = n > 0 ? total / float(n) : 0;
    for (int id : order) {
        drawEngine->DrawZone(id, 0);
        if (std::pair<int, int> minPt, maxPt; drawEngine->ZoneBox(id, minPt, maxPt))
            UploadBoardBox(minPt, maxPt);
        else
            UploadBoard();
        co_await Engine::Seconds(interval);
    }
    replaying = false;
}

void DrawCtrl::StartAutoPaint() {
    if (autoPainting || !isInited)
        return;
    autoPainting = true;
    StartCoroutine(AutoPaintSequence());
}

Engine::Task<> DrawCtrl::AutoPaintSequence() {
    for (;;) {
        co_await Engine::Seconds(0.3);
        if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
            break;
        const auto* found = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]);
        const std::vector<int> zones = found ? *found : std::vector<int>{};
        for (int uid : zones) {
            auto it = numDict.find(uid);
            if (it == numDict.end() || !it->second)
                continue;
            DisableTouch();
            // Aimed at the zone's own seed pixel: the label's point, shifted by half the size,
            // is one row off the centre for an even height and can miss a thin zone forever.
            auto [x, y] = drawMarkData.GetZonePoint(uid, texHeight);
            Engine::Vec3 world = it->second->GetTransform().Position();
            Engine::Vec2 press = mainCamera ? mainCamera->WorldToScreenPoint(world) : Engine::Vec2{world.x, world.y};
            DrawColor(x, y, press);
            co_await Engine::Seconds(0.1);
        }
    }
    autoPainting = false;
}

void DrawCtrl::SaveThumbnail(bool finish) {
    if (!saveFlag)
        return;
    if (finish) {
        SaveFinishedThumbnail();
        return;
    }
    if (!colorThumb || !drawBoard)
        return;
    RecoverDrawBoard();
    auto drawTex = ImageUtility::ScaleTexture(*drawBoard, thumbSize, thumbSize);
    auto image = ImageUtility::MergeThumbnail(colorThumb, drawTex, thumbSize, thumbSize);
    if (drawTex)
        Engine::Renderer::Current().ReleaseTexture(*drawTex);
    if (!image)
        return;
    image->filter = Engine::FilterMode::Bilinear;
    Utility::IOUtility::SaveImage(image->EncodeToPNG(), GameMgr::Instance()->GameThumbnailDir(),
                                  LevelPackage::ThumbnailName(level));
    Engine::Renderer::Current().ReleaseTexture(*image);
}

bool DrawCtrl::SaveFinishedThumbnail() {
    if (!colorThumb)
        return false;
    colorThumb->filter = Engine::FilterMode::Bilinear;
    return Utility::FinishedThumbnail::Save(*colorThumb, level);
}

void DrawCtrl::OnQuit() {
    DisableTouch();
    SaveThumbnail(false);
    if (!SaveDrawProgress())
        GameMgr::Instance()->leaveSaveFailed = true;
    BeforeExit();
}

// On the desktop, closing the window (or SIGTERM, which arrives as the same quit) is the
// normal way out: without this, everything since the last periodic save was lost.
void DrawCtrl::OnApplicationQuit() {
    if (!released)
        OnQuit();
}

void DrawCtrl::TransPtArrayToMin(std::vector<Point>& nodes, std::pair<int, int> minPt) {
    for (Point& p : nodes) {
        p.x = static_cast<int16_t>(p.x - minPt.first);
        p.y = static_cast<int16_t>(p.y - minPt.second);
    }
}

std::pair<int, int> DrawCtrl::TransPtToMin(std::pair<int, int> point, std::pair<int, int> minPt) {
    return {point.first - minPt.first, point.second - minPt.second};
}

void DrawCtrl::DrawEffect(std::vector<Point>& pointArray, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y,
                          std::function<void(bool)> onComplete) {
    if (pointArray.empty())
        return;
    TransPtArrayToMin(pointArray, minPt);
    const int w = maxPt.first - minPt.first, h = maxPt.second - minPt.second;
    PlayZoneEffect(ImageUtility::GenerateTexutre({0, 0}, {w, h}, pointArray), minPt, maxPt, x, y, std::move(onComplete));
}

// The effect reads the mask's alpha alone: one byte a pixel, a quarter of the upload.
constexpr Engine::TextureFormat TapMaskFormat = Engine::TextureFormat::Alpha8;

// A mask as large as the picture, in fresh memory, took most of a large zone's tap: its pages
// faulted in one by one. So the masks of ended effects give their storage to the next one, and
// the first tap of a session finds a buffer of the picture's size that a worker touched while
// the picture opened.
struct DrawCtrl::MaskStore {
    std::vector<std::shared_ptr<Engine::Texture>> shown;
    std::vector<uint8_t> spare;
    std::shared_ptr<std::vector<uint8_t>> warmed;
    std::shared_ptr<Engine::FileRequest> warming;

    std::vector<uint8_t> TakeSpare() {
        if (warming && warming->IsDone()) {
            warming.reset();
            if (warmed->capacity() > spare.capacity())
                spare = std::move(*warmed);
            warmed.reset();
        }
        for (auto it = shown.begin(); it != shown.end();) {
            if (it->use_count() > 1) {
                ++it;
                continue;
            }
            if (std::vector<uint8_t> pixels = (*it)->TakePixels(); pixels.capacity() > spare.capacity())
                spare = std::move(pixels);
            it = shown.erase(it);
        }
        return std::move(spare);
    }
};

void DrawCtrl::WarmTapMask() {
    masks = std::make_shared<MaskStore>();
    if (!GameMgr::Instance()->fillAnim)
        return;
    masks->warmed = std::make_shared<std::vector<uint8_t>>();
    masks->warming = Engine::FileRequest::RunJob([buffer = masks->warmed, bytes = size_t(texWidth) * size_t(texHeight) * size_t(Engine::BytesPerPixel(TapMaskFormat))] {
        buffer->assign(bytes, 0);
        return true;
    });
}

void DrawCtrl::DrawTapEffect(std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y) {
    // The same mask as DrawEffect's without the fill's list: a zone covering most of a large
    // picture has millions of points. The engine writes it from the zone's runs or its
    // working plane; the list, grown only now, is the way when it cannot.
    if (!drawEngine)
        return;
    if (!masks)
        masks = std::make_shared<MaskStore>();
    auto mask = Engine::Texture::Create(maxPt.first - minPt.first + 1, maxPt.second - minPt.second + 1,
                                        TapMaskFormat, false, false, masks->TakeSpare());
    if (mask && drawEngine->TapFillMask(minPt, maxPt, mask->RawData(), Engine::BytesPerPixel(TapMaskFormat))) {
        mask->Apply();
        mask->wrap = Engine::WrapMode::Clamp;
        mask->filter = Engine::FilterMode::Point;
        masks->shown.push_back(mask);
    } else {
        mask = ImageUtility::ZoneMask(minPt, maxPt, drawEngine->TapFillPoints());
    }
    PlayZoneEffect(std::move(mask), minPt, maxPt, x, y, {});
}

void DrawCtrl::PlayZoneEffect(std::shared_ptr<Engine::Texture> effectTex, std::pair<int, int> minPt, std::pair<int, int> maxPt,
                              int x, int y, std::function<void(bool)> onComplete) {
    if (!effectTex || !drawEffect)
        return;
    const int w = maxPt.first - minPt.first, h = maxPt.second - minPt.second;
    Engine::Vec2 centre{float(w + 1) * 0.5f + float(minPt.first) - float(texWidth) * 0.5f,
                        float(h + 1) * 0.5f + float(minPt.second) - float(texHeight) * 0.5f};
    auto click = TransPtToMin({x, y}, minPt);
    drawEffect->PlayEffect(centre, {float(click.first), float(click.second)}, {float(w + 1), float(h + 1)}, std::move(effectTex),
                           std::move(onComplete));
}

} // namespace Brimora::GamePlay
