// Colouring input: taps and long presses on the picture, colour selection, the bookkeeping
// after every fill, and the hint, fill and zoom tools.

#include "app/colouring/DrawCtrl.h"

#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/device/VibrateUtility.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenMgr.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <variant>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Module::PlayerMgr;
using Utility::DefineUtility;

void DrawCtrl::EnableTouch() { SetTouch(true); }

void DrawCtrl::DisableTouch() { SetTouch(false); }

// The flag and the gesture components switch together. OnTapGesture and OnLongTapGesture test the
// flag themselves, while DrawColor does not, so auto-colouring can keep filling with touch off.
void DrawCtrl::SetTouch(bool on) {
    touchEnabled = on;
    if (drawScene && drawScene->zoomPan)
        drawScene->zoomPan->SetEnabled(on);
    if (finger)
        finger->SetEnabled(on);
    if (longPress)
        longPress->SetEnabled(on);
}

// The event carries a palette id, while the session works with positions in curPalettes, so the id
// is looked up first. An id that is not in the list gives -1, which means no colour is selected.
// Arguments of another type are ignored.
void DrawCtrl::PaletteSelectHandler(const Engine::Object*, const Module::EventArgs& e) {
    const auto* args = dynamic_cast<const Module::OneEventArgs*>(&e);
    if (!args || !std::holds_alternative<int>(args->arg))
        return;
    int v = std::get<int>(args->arg);
    auto it = std::find(curPalettes.begin(), curPalettes.end(), v);
    int i = it == curPalettes.end() ? -1 : int(it - curPalettes.begin());
    if (i == curPaletteIdx)
        return;
    int old = curPaletteIdx;
    curPaletteIdx = i;
    // SetHighlight is handed just the old position, so curPaletteIdx must already hold the new
    // one.
    SetHighlight(old);
}

// The result is fractional and may lie outside the picture; UnfilledZoneAt does the bounds check
// later. In a picture 101 wide, a local x of -10 becomes 40, because 101 / 2 is 50.
Engine::Vec2 DrawCtrl::ScreenToRaster(Engine::Vec2 screen) const {
    if (!mainCamera)
        return {-1, -1};
    Engine::Vec3 world = mainCamera->ScreenToWorldPoint(screen);
    world.z = 0;
    Engine::Vec3 local = GetNode().GetTransform().InverseTransformPoint(world);
    return {local.x + float(texWidth / 2), local.y + float(texHeight / 2)};
}

// The bottom of the screen (palette bar and its margin) never reaches the picture.
bool DrawCtrl::InTouchArea(Engine::Vec2 screen) const { return !drawUI || drawUI->InTouchArea(screen); }

void DrawCtrl::OnTapGesture(Engine::Vec2 screen) {
    if (!touchEnabled || !isInited || !InTouchArea(screen))
        return;
    // The raster point drives the search for a zone; the screen point travels along for the click
    // animation.
    OnTapColor(ScreenToRaster(screen), screen);
}

void DrawCtrl::OnLongTapGesture(Engine::Vec2 screen) {
    if (!touchEnabled || !isInited || !InTouchArea(screen))
        return;
    // A finger held still during a pan or zoom must not change the selected colour.
    if (drawScene && drawScene->zoomPan && drawScene->zoomPan->IsExecuting())
        return;
    OnLongColor(ScreenToRaster(screen), screen);
}

namespace {

// Probes the pixels around (a, b) ring by ring, up to Chebyshev distance 8, in a fixed order
// (below, above, left, right first), until probe returns true.
template <class Probe>
void ProbeSearch(Engine::Vec2 normalPos, Probe&& probe) {
    // Halves go to the even neighbour, whatever rounding mode someone left set.
    const int saved = std::fegetround();
    // nearbyint follows the current rounding mode: to nearest, 2.5 becomes 2 and 3.5 becomes 4.
    std::fesetround(FE_TONEAREST);
    const int a = int(std::nearbyint(normalPos.x));
    const int b = int(std::nearbyint(normalPos.y));
    // Restored before the first probe, since a probe may run a whole fill with all its
    // bookkeeping.
    std::fesetround(saved);
    if (probe(a, b))
        return;
    // Ring r holds the 8r pixels whose larger offset is exactly r. The three steps visit each
    // once: 4 straight ones, 4(r-1) along the rows above and below, and 4r along the sides. For r
    // = 2 that is 4 + 4 + 8 = 16.
    for (int r = 1; r <= 8; ++r) {
        if (probe(a, b - r) || probe(a, b + r) || probe(a - r, b) || probe(a + r, b))
            return;
        for (int j = 1; j < r; ++j)
            if (probe(a - j, b - r) || probe(a - j, b + r) || probe(a + j, b - r) || probe(a + j, b + r))
                return;
        // The vertical offset 1 + k reaches r, so the corners belong to this loop. For r = 1 the
        // loop before it is empty and this one probes just the four corners.
        for (int k = 0; k < r; ++k)
            if (probe(a - r, b - 1 - k) || probe(a - r, b + 1 + k) || probe(a + r, b - 1 - k) || probe(a + r, b + 1 + k))
                return;
    }
}

} // namespace

// The probe itself does the painting. DrawColor returns false before changing anything and true
// after a fill, so one tap fills at most one zone, and a near miss on a thin zone still counts
// within 8 pixels.
void DrawCtrl::OnTapColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) {
    ProbeSearch(normalPos, [&](int x, int y) { return DrawColor(x, y, pressPos); });
}

// Zones of the selected colour do not end this search, so a press near a border can pick the
// neighbour's colour.
void DrawCtrl::OnLongColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) {
    ProbeSearch(normalPos, [&](int x, int y) { return DrawLongColor(x, y, pressPos); });
}

const DrawZone* DrawCtrl::UnfilledZoneAt(int x, int y) const {
    if (!drawEngine || x < 0 || y < 0 || x >= texWidth || y >= texHeight)
        return nullptr;
    // Pixels are numbered row by row: (3, 2) in a picture 100 wide is 203. The check that follows
    // holds the index against the engine's own length as well as the picture's size.
    const int index = x + y * texWidth;
    if (index < 0 || index >= drawEngine->IndexLength())
        return nullptr;
    // DrawColor and DrawLongColor index curPalettes without a check of their own; a non-null zone
    // is their proof that the selection is valid.
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return nullptr;
    // Id 0 stands for a pixel that belongs to no zone.
    const int id = drawEngine->PointToZoneId(x, y);
    if (id == 0 || drawProg.IsFinish(id))
        return nullptr;
    return drawMarkData.GetZone(id);
}

bool DrawCtrl::DrawColor(int x, int y, Engine::Vec2 pressPos) {
    const DrawZone* zone = UnfilledZoneAt(x, y);
    if (!zone || zone->sketchId != curPalettes[size_t(curPaletteIdx)])
        return false;
    // Copied now because the bookkeeping at the end can remove the colour or finish the picture.
    const int p = zone->sketchId, id = zone->uid;
    // The box starts inside out, minimum at the picture's size and maximum at 0, as the start of a
    // running minimum and maximum.
    std::pair<int, int> minPt{texWidth, texHeight}, maxPt{0, 0};
    const bool took = drawEngine->PaintZoneFill(x, y, minPt, maxPt);
    UploadBoardBox(minPt, maxPt);
    if (GameMgr::Instance()->fillAnim) {
        Engine::Color colour = p < 1 ? Engine::Color{1, 1, 1, 1} : PaletteToColor(p);
        if (drawUI)
            drawUI->ClickGif(pressPos, colour);
        if (took)
            DrawTapEffect(minPt, maxPt, x, y);
    }
    // Last, because it may clear or shift curPaletteIdx, which the steps above depend on.
    UpdateDrawResult(id);
    return true;
}

// Paints nothing: it hands the zone's colour to the palette list as a selection. It returns true
// even without a list, which ends the search.
bool DrawCtrl::DrawLongColor(int x, int y, Engine::Vec2) {
    const DrawZone* zone = UnfilledZoneAt(x, y);
    if (!zone || zone->sketchId == curPalettes[size_t(curPaletteIdx)])
        return false;
    if (paletteListView)
        paletteListView->OnPaletteCellDelegate(zone->sketchId, true);
    return true;
}

// Channels go from 0..255 to 0..1, so 51 becomes 0.2, with full opacity. An unknown id gives
// white.
Engine::Color DrawCtrl::PaletteToColor(const DrawMarkData& data, int sketchId) {
    const PaletteMarkData* palette = data.GetPalette(sketchId);
    if (!palette)
        return {1, 1, 1, 1};
    return {float(palette->r) / 255.0f, float(palette->g) / 255.0f, float(palette->b) / 255.0f, 1};
}

// The zone is added before PaletteProgress is asked, so that the new fraction can include it. The
// palette id is kept in p because RecordFill may reset curPaletteIdx.
void DrawCtrl::UpdateDrawResult(int zoneId) {
    drawProg.AddFinish(zoneId);
    const int p = curPalettes[size_t(curPaletteIdx)];
    paletteProgDict[p] = PaletteProgress(p);
    // On completion curPaletteIdx is already -1, and RemoveColor would erase at an invalid
    // position.
    if (RecordFill())
        return;
    // The margin absorbs float rounding in the fraction; a colour with 99 of 100 zones filled
    // stays below it and just updates its progress.
    if (paletteProgDict[p] > 0.9999f)
        RemoveColor(100);
    else if (paletteListView)
        paletteListView->UpdateProgress(curPaletteIdx, paletteProgDict[p]);
    ShowProgress();
    UpdateNums(zoneId);
}

// The counterpart of UpdateDrawResult for a whole colour: its progress is set to 1 directly, and
// completion is tested once after the last zone. Zones that were already filled may be in the
// list; UpdateNums does nothing when their label is gone.
void DrawCtrl::UpdatePaletteResult(const std::vector<int>& zones) {
    for (int id : zones) {
        drawProg.AddFinish(id);
        UpdateNums(id);
    }
    paletteProgDict[curPalettes[size_t(curPaletteIdx)]] = 1;
    if (RecordFill())
        return;
    RemoveColor(200);
    ShowProgress();
}

bool DrawCtrl::RecordFill() {
    isDirty = true;
    saveFlag = true;
    if (!drawProg.IsComplete(&drawMarkData))
        return false;
    // With no colour selected, UnfilledZoneAt, DoHint and DoFill all refuse to act while the
    // finish runs.
    curPaletteIdx = -1;
    FinishDraw();
    return true;
}

// The colour leaves curPalettes at once, but the list view drops its cell through a callback.
// Touch stays off in between, so no tap or selection arrives while the two disagree.
void DrawCtrl::RemoveColor(int vibrateMs) {
    const int n = int(curPalettes.size());
    const int pre = curPaletteIdx;
    DisableTouch();
    if (GameMgr::Instance()->vibration)
        Utility::VibrateUtility::Vibrate(vibrateMs);
    // Removing the last of 5 colours moves the selection from 4 to 3. Removing position 2 leaves
    // the index at 2, which then names the next colour. Removing the sole colour gives -1.
    if (pre + 1 >= n)
        curPaletteIdx = pre - 1;
    PlayColorClip();
    curPalettes.erase(curPalettes.begin() + pre);
    // The callback may run after this component is destroyed, so it goes through a Ref and not
    // through this.
    Engine::Ref<DrawCtrl> self(this);
    auto onComplete = [self, pre, n](bool) {
        DrawCtrl* ctrl = self.Get();
        if (!ctrl)
            return;
        if (ctrl->paletteListView)
            ctrl->paletteListView->DoDelete(pre, ctrl->curPaletteIdx);
        // The old cell is gone, so -1 is passed as the previous highlight.
        if (ctrl->curPaletteIdx >= 0 && ctrl->curPaletteIdx < n)
            ctrl->SetHighlight(-1);
        ctrl->EnableTouch();
    };
    // Without a list view the callback runs immediately; otherwise touch would stay off.
    if (paletteListView)
        paletteListView->RemoveCell(pre, onComplete);
    else
        onComplete(true);
}

int DrawCtrl::Percent() const {
    const int zoneCount = drawMarkData.ZoneCount();
    // Truncation keeps 199 of 200 zones at 99. A picture without zones gives 0 and avoids the
    // division.
    return zoneCount > 0 ? int(std::trunc(double(drawProg.finishZones.size()) * 100.0 / double(zoneCount))) : 0;
}

void DrawCtrl::ShowProgress() {
    const int percent = Percent();
    // The stored value is at least 1 once something is filled: 1 of 300 zones is stored as 1,
    // while the screen shows 0.
    PlayerMgr::Instance()->UpdateProgress(level, std::max(percent, 1));
    if (drawUI)
        drawUI->UpdateProgress(percent);
}

// The entry goes together with its label node. DoHint and auto-colouring skip zones that have no
// entry here.
void DrawCtrl::UpdateNums(int zoneId) {
    auto it = numDict.find(zoneId);
    if (it == numDict.end())
        return;
    if (Engine::Node* label = it->second.Get())
        Engine::Object::Destroy(label);
    numDict.erase(it);
}

// The progress file before the archive, so the archive never claims more than the file
// holds. A failed write leaves the change marked, and the next save point writes it again.
bool DrawCtrl::SaveDrawProgress() {
    if (!isDirty)
        return true;
    // A picture whose finish could not be written repeats the whole finish here, not a plain save,
    // so that it also gets its archive entry.
    if (finishPending)
        return SaveFinish();
    if (!drawProg.Save(level) || !PlayerMgr::Instance()->SaveProgress())
        return false;
    isDirty = false;
    return true;
}

// The finish in the order a kill cannot break: the progress file, the finished thumbnail,
// then the archive entry and the count. Until the file is written the picture is not
// recorded as finished.
bool DrawCtrl::SaveFinish() {
    // Both finishPending and isDirty stay set on this path, which brings the next SaveDrawProgress
    // back here.
    if (!drawProg.Save(level))
        return false;
    // A thumbnail that cannot be written does not hold the finish back: the library makes it
    // again from the cached package.
    SaveFinishedThumbnail();
    PlayerMgr::Instance()->CompleteLevel(level);
    finishPending = false;
    isDirty = false;
    return true;
}

void DrawCtrl::PlayColorClip() {
    if (GameMgr::Instance()->sound && audioSource && colorClip)
        audioSource->PlayOneShot(colorClip);
}

void DrawCtrl::PlayLevelClip() {
    if (GameMgr::Instance()->sound && audioSource && levelClip)
        audioSource->PlayOneShot(levelClip);
}

// Aims at the first unfilled zone of the selected colour that still has a label. When there is
// none it returns before touching the camera or the hint display.
void DrawCtrl::DoHint() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()) || !mainCamera)
        return;
    const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]);
    if (!zones)
        return;
    Engine::Node* label = nullptr;
    for (int uid : *zones) {
        if (drawProg.IsFinish(uid))
            continue;
        auto it = numDict.find(uid);
        if (it != numDict.end() && it->second) {
            label = it->second.Get();
            break;
        }
    }
    if (!label)
        return;
    DisableTouch();
    Engine::Node& cameraNode = mainCamera->GetNode();
    Engine::Vec3 target = label->GetTransform().Position();
    // Keeps the camera at its own depth; the label's z would pull it into the picture.
    target.z = cameraNode.GetTransform().Position().z;
    auto& tweens = Engine::TweenMgr::Get();
    tweens.Move(cameraNode, target, 0.5f);
    if (drawUI)
        drawUI->UpdateHint();
    Engine::Ref<Engine::Camera> camera = mainCamera;
    Engine::Ref<DrawCtrl> self(this);
    // The zoom lasts as long as the move, 0.5 seconds, so its completion can give touch back for
    // both.
    tweens
        .To<float>(camera.Get(), [camera] { return camera ? camera->orthographicSize : 0.0f; },
                   [camera](float v) {
                       if (camera)
                           camera->orthographicSize = v;
                   },
                   DefineUtility::CameraDisNear, 0.5f)
        ->OnComplete([self] {
            if (self)
                self->EnableTouch();
        });
}

void DrawCtrl::DoFill() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return;
    const auto* found = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]);
    if (!found)
        return;
    const std::vector<int> zones = *found; // the bookkeeping below may not outlive a copy
    // Runs before the zones are recorded, so drawProg still tells which of them were filled
    // earlier.
    drawEngine->DrawZoneList(zones, 0, drawProg);
    UploadBoard();
    UpdatePaletteResult(zones);
    if (drawUI)
        drawUI->UpdateFill();
}

namespace {

// Position and size run as separate tweens with their own durations, and onSized follows the size
// alone. The Ref keeps both lambdas harmless if the camera is destroyed midway.
void MoveCamera(Engine::Camera& camera, Engine::Vec3 to, float moveSeconds, float size, float sizeSeconds,
                std::function<void()> onSized = {}) {
    auto& tweens = Engine::TweenMgr::Get();
    tweens.Move(camera.GetNode(), to, moveSeconds);
    Engine::Ref<Engine::Camera> ref(&camera);
    auto t = tweens.To<float>(&camera, [ref] { return ref ? ref->orthographicSize : 0.0f; },
                              [ref](float v) {
                                  if (ref)
                                      ref->orthographicSize = v;
                              },
                              size, sizeSeconds);
    if (onSized)
        t->OnComplete(std::move(onSized));
}

} // namespace

void DrawCtrl::DoZoom() {
    if (mainCamera)
        MoveCamera(*mainCamera, {0, -300, -100}, 0.3f, DefineUtility::CameraDisFar, 0.3f);
}

void DrawCtrl::FinishDraw() {
    Engine::Log::Info("DrawCtrl", "picture " + level + " finished");
    DisableTouch();
    if (drawUI)
        drawUI->FinishStep1();
    // Set before the attempt, since SaveFinish clears it on success. After a failed write it stays
    // set for the next save point.
    finishPending = true;
    SaveFinish();
    // Keeps SaveThumbnail from replacing the finished thumbnail with a work thumbnail when the
    // player leaves.
    saveFlag = false;
    if (drawUI)
        drawUI->ShowLoading(true);
    // Stays true beyond the end of FinishSequence, until OnFinish clears it.
    finishing = true;
    StartCoroutine(FinishSequence());
}

Engine::Task<> DrawCtrl::FinishSequence() {
    co_await Engine::Seconds(1);
    if (drawUI)
        drawUI->ShowLoading(false);
    if (!mainCamera) {
        OnFinish();
        co_return;
    }
    Engine::Ref<DrawCtrl> self(this);
    // The size tween outlasts the move, 1.2 against 1.0 seconds, so OnFinish starts with the
    // camera at rest, about 2.2 seconds after FinishDraw.
    MoveCamera(*mainCamera, {0, -700, -100}, 1.0f, DefineUtility::CameraDisFar, 1.2f, [self] {
        if (self)
            self->OnFinish();
    });
}

} // namespace Brimora::GamePlay
