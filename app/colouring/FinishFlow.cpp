// The end of a session: completion, the end panel and its celebration, the replay,
// auto-colouring, the work thumbnail, and leaving.

#include "app/colouring/FinishFlow.h"

#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/FillSession.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/images/ImageUtility.h"
#include "app/picture/LevelPackage.h"
#include "app/ui/BackKey.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/gfx/Renderer.h"
#include "engine/input/Input.h"

#include <algorithm>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Utility::DefineUtility;
using Utility::ImageUtility;

FinishFlow::FinishFlow(DrawCtrl& owner, FillSession& fill) : ctrl(owner), session(fill) {}

void FinishFlow::Begin() { phase = SessionPhase::Colouring; }

// The short way to the end panel: no wait, no celebration, and a camera move of 0 seconds. The
// phase becomes EndPanel before the replay starts, so it is already right if ReplaySequence finds
// no engine and returns at once.
void FinishFlow::ShowFinished() {
    session.SetTouch(false);
    session.saveFlag = false; // nothing changes: leaving keeps the finished thumbnail and progress
    if (ctrl.drawUI) {
        ctrl.drawUI->FinishStep1();
        ctrl.drawUI->FinishStep2();
    }
    ctrl.ShowWholePicture(0);
    phase = SessionPhase::EndPanel;
    ctrl.StartCoroutine(ReplaySequence());
}

// Moving the phase to Finishing also ends a running auto-colouring: it looks at the phase after
// its DrawColor call and stops there, without going through StopAutoPaint, which would switch
// touch back on during the finish.
void FinishFlow::FinishDraw() {
    Engine::Log::Info("DrawCtrl", "picture " + session.level + " finished");
    session.SetTouch(false);
    if (ctrl.drawUI)
        ctrl.drawUI->FinishStep1();
    session.RecordFinish();
    // From here on SaveThumbnail returns at its first test, so leaving during the finish or the
    // replay writes no work thumbnail of the board.
    session.saveFlag = false;
    if (ctrl.drawUI)
        ctrl.drawUI->ShowLoading(true);
    phase = SessionPhase::Finishing;
    ctrl.StartCoroutine(FinishSequence());
}

Engine::Task<> FinishFlow::FinishSequence() {
    co_await Engine::Seconds(1);
    if (ctrl.drawUI)
        ctrl.drawUI->ShowLoading(false);
    if (!ctrl.mainCamera) {
        OnFinish();
        co_return;
    }
    // The camera callback can outlive this coroutine, so it holds a reference to the DrawCtrl that
    // it can test, not a bare this.
    Engine::Ref<DrawCtrl> owner(&ctrl);
    // The end panel opens first, so the picture settles above its sheet.
    if (ctrl.drawUI)
        ctrl.drawUI->FinishStep2();
    ctrl.ShowWholePicture(1.2f, [owner] {
        if (owner)
            owner->finish.OnFinish();
    });
}

void FinishFlow::OnFinish() {
    // A camera callback that lands after BeforeExit stops here; otherwise it would start a replay
    // on a picture already released.
    if (phase == SessionPhase::Left)
        return;
    phase = SessionPhase::EndPanel;
    if (ctrl.drawUI)
        ctrl.drawUI->FinishStep2();
    PlayLevelClip();
    if (auto* ui = Module::ObjectMgr::Instance(); ui && ctrl.parentTrans)
        for (Engine::Vec3 pos : {Engine::Vec3{0, 400, 0}, Engine::Vec3{400, 0, 0}, Engine::Vec3{-400, -400, 0}})
            ui->ShowCompleteFx(ctrl.parentTrans.Get(), pos, {200, 200, 200});
    ctrl.StartCoroutine(ReplaySequence());
}

void FinishFlow::Replay() {
    if (phase == SessionPhase::Left)
        return;
    // A replay still running must stop first, or two sequences would draw on the same fill plane.
    // This stops the other coroutines of the DrawCtrl as well.
    ctrl.StopAllCoroutines();
    phase = SessionPhase::EndPanel;
    ctrl.StartCoroutine(ReplaySequence());
}

// Resets the plane, then draws the finished zones again in the order the player filled them,
// pausing after each one. The phase is Replaying meanwhile and returns to EndPanel after the last
// zone.
Engine::Task<> FinishFlow::ReplaySequence() {
    if (!session.drawEngine)
        co_return;
    phase = SessionPhase::Replaying;
    session.drawEngine->DrawAllZoneList(255);
    session.UploadBoard();
    // A copy, because the loop below gives up control between zones and must not depend on the
    // session's list staying unchanged.
    const std::vector<int> order = session.drawProg.finishZones;
    const size_t n = order.size();
    // The replay's length goes by steps, not by zone: 200 zones take 10 s at 0.05 s each, 800 take
    // 20 s at 0.025 s each, and more than 1000 share 40 s. The test for n below keeps an empty
    // list from dividing by zero.
    const float total = n > 1000 ? 40.0f : n > 500 ? 20.0f : 10.0f;
    const float interval = n > 0 ? total / float(n) : 0;
    for (int id : order) {
        session.drawEngine->DrawZone(id, 0);
        // Uploading just the zone's box keeps a step cheap; a zone without a box costs an upload
        // of the whole board.
        if (std::pair<int, int> minPt, maxPt; session.drawEngine->ZoneBox(id, minPt, maxPt))
            session.UploadBoardBox(minPt, maxPt);
        else
            session.UploadBoard();
        co_await Engine::Seconds(interval);
    }
    phase = SessionPhase::EndPanel;
}

void FinishFlow::StartAutoPaint() {
    if (phase != SessionPhase::Colouring)
        return;
    phase = SessionPhase::AutoPainting;
    ctrl.StartCoroutine(AutoPaintSequence());
}

// Adds up frame times instead of sleeping once, so it can look for touches in every frame. The
// touch test comes before the dialog test: a touch that begins while a dialog is open also ends
// the auto-colouring, though the clock stands still.
Engine::Task<bool> FinishFlow::AutoPaintWait(float seconds) {
    for (float waited = 0; waited < seconds;) {
        co_await Engine::NextFrame();
        const auto& touches = Engine::Input::Instance().Touches();
        if (std::any_of(touches.begin(), touches.end(), [](const Engine::Touch& t) { return t.phase == Engine::TouchPhase::Began; }))
            co_return false;
        if (!UI::BackKey::WindowOpen() && !(ctrl.drawUI && ctrl.drawUI->PanelShown()))
            waited += Engine::Time::DeltaTime();
    }
    co_return true;
}

// Works through the selected colour's zones, then reads the selection again for the next round. A
// touch, a missing selection or the finish of the picture ends it; in the first two cases
// StopAutoPaint hands control back to the player.
Engine::Task<> FinishFlow::AutoPaintSequence() {
    int fills = 0;
    bool going = true;
    while (going) {
        going = co_await AutoPaintWait(0.3f);
        if (!going || session.curPaletteIdx < 0 || session.curPaletteIdx >= int(session.curPalettes.size()))
            break;
        const auto* found = session.drawMarkData.GetPaletteZones(session.curPalettes[size_t(session.curPaletteIdx)]);
        // Copied because the loop waits between fills, and the mark data need not stay as it is
        // meanwhile.
        const std::vector<int> zones = found ? *found : std::vector<int>{};
        for (int uid : zones) {
            auto it = session.numDict.find(uid);
            if (it == session.numDict.end() || !it->second)
                continue;
            session.SetTouch(false);
            // Aimed at the zone's own seed pixel: the label's point, shifted by half the size,
            // is one row off the centre for an even height and can miss a thin zone forever.
            auto [x, y] = session.drawMarkData.GetZonePoint(uid, session.texHeight);
            Engine::Vec3 world = it->second->GetTransform().Position();
            Engine::Vec2 press = ctrl.mainCamera ? ctrl.mainCamera->WorldToScreenPoint(world) : Engine::Vec2{world.x, world.y};
            const bool filled = session.DrawColor(x, y, press);
            going = phase == SessionPhase::AutoPainting;
            if (going)
                going = co_await AutoPaintWait(0.1f);
            if (!going)
                break;
            // Not the fill that completed a colour: its cell is leaving the bar.
            const DrawZone* zone = session.drawMarkData.GetZone(uid);
            // With undoEvery at 3, fills 3, 6 and 9 are taken back. The count goes up before the
            // colour's progress is tested, so a third fill that completes its colour is counted
            // but stays. A zone taken back can be tried again only in a later round of the outer
            // loop.
            if (filled && undoEvery > 0 && ++fills % undoEvery == 0 && zone && session.PaletteProgress(zone->sketchId) < 1) {
                // TakeBack and not Undo, which does nothing while touch is off, as it is here.
                session.TakeBack();
                going = co_await AutoPaintWait(0.1f);
                if (!going)
                    break;
            }
        }
    }
    // The last fill began the finish, which has the phase now.
    if (phase == SessionPhase::AutoPainting)
        StopAutoPaint();
}

void FinishFlow::StopAutoPaint() {
    // Without this test a late call would switch touch on during the finish or the replay.
    if (phase != SessionPhase::AutoPainting)
        return;
    phase = SessionPhase::Colouring;
    session.SetTouch(true);
    if (ctrl.drawUI)
        ctrl.drawUI->AutoPaintEnded();
}

// Writes nothing when saveFlag is off, or when the board or the colour thumbnail is missing; a
// thumbnail file from an earlier visit then stays as it is.
void FinishFlow::SaveThumbnail(bool finish) {
    if (!session.saveFlag)
        return;
    if (finish) {
        session.SaveFinishedThumbnail();
        return;
    }
    if (!session.colorThumb || !session.drawBoard)
        return;
    session.RecoverDrawBoard();
    // The board as one raster, scaled on the CPU as the colour thumbnail was: nothing goes to
    // the GPU for a picture being left.
    auto board = session.drawEngine
                     ? Engine::Texture::FromArgb(session.texWidth, session.texHeight, session.drawEngine->ComposeBoard())
                     : nullptr;
    if (!board)
        return;
    board->filter = Engine::FilterMode::Point;
    Engine::NullRenderer cpu;
    auto drawTex = ImageUtility::ScaleTexture(*board, session.thumbSize, session.thumbSize, cpu);
    auto image = ImageUtility::MergeThumbnail(session.colorThumb, drawTex, session.thumbSize, session.thumbSize);
    if (!image)
        return;
    image->filter = Engine::FilterMode::Bilinear;
    Utility::IOUtility::SaveImage(image->EncodeToPNG(), GameMgr::Instance()->GameThumbnailDir(),
                                  LevelPackage::ThumbnailName(session.level));
    Engine::Renderer::Current().ReleaseTexture(*image);
}

// Both saves read the session's picture, so they must come before BeforeExit drops it. A failed
// save does not hold up leaving; the flag on GameMgr carries the news past the end of the session.
void FinishFlow::OnQuit() {
    session.SetTouch(false);
    SaveThumbnail(false);
    if (!session.SaveDrawProgress())
        GameMgr::Instance()->leaveSaveFailed = true;
    BeforeExit();
}

void FinishFlow::PlayLevelClip() {
    if (GameMgr::Instance()->sound && ctrl.audioSource && ctrl.levelClip)
        ctrl.audioSource->PlayOneShot(ctrl.levelClip);
}

void FinishFlow::BeforeExit() {
    if (phase == SessionPhase::Left)
        return;
    phase = SessionPhase::Left;
    // The coroutines stop before anything is released, because the replay and the auto-colouring
    // use the engine and the mark data again after each wait.
    ctrl.StopAllCoroutines();
    ctrl.loader.Release();
    session.Release();
    for (Engine::Image* image : {ctrl.drawImg.Get(), ctrl.colorImg.Get(), ctrl.thumbnailImg.Get()})
        if (image && image->sprite) {
            // A sprite that is still the session's board is only unhooked here; the loop below
            // releases it, so it is not released twice.
            if (image->sprite != session.drawBoard)
                Engine::Renderer::Current().ReleaseTexture(*image->sprite);
            image->sprite.reset();
        }
    for (auto* board : {&session.drawBoard, &session.lineArtBoard})
        if (*board) {
            Engine::Renderer::Current().ReleaseTexture(**board);
            board->reset();
        }
}

} // namespace Brimora::GamePlay
