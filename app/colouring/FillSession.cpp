// The fill session: taps and long presses on the picture, colour selection, the bookkeeping
// after every fill, the save points, the labels and the highlight, the hint, fill and zoom
// tools, and the zone effect of a tap.

#include "app/colouring/FillSession.h"

#include "app/colouring/ColouringShaders.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawEffect.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/device/VibrateUtility.h"
#include "app/images/FinishedThumbnail.h"
#include "app/images/ImageUtility.h"
#include "app/picture/PaintGeometry.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/tween/TweenMgr.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Module::PlayerMgr;
using Utility::DefineUtility;
using Utility::ImageUtility;

FillSession::FillSession(DrawCtrl& owner) : thumbSize(DefineUtility::PngBig), ctrl(owner) {}

FillSession::~FillSession() = default;

// Switches the gesture components and touchEnabled together. The flag is also tested by the tap
// handlers, Undo and Redo, so while RemoveColor or DoHint runs its animation none of them can
// change the session; both turn touch on again in their completion callback.
void FillSession::SetTouch(bool on) {
    touchEnabled = on;
    if (ctrl.drawScene && ctrl.drawScene->zoomPan)
        ctrl.drawScene->zoomPan->SetEnabled(on);
    if (ctrl.finger)
        ctrl.finger->SetEnabled(on);
    if (ctrl.longPress)
        ctrl.longPress->SetEnabled(on);
}

// Takes a palette id, while curPaletteIdx is a position in curPalettes, the list of colours still
// to be filled. Choosing the current colour again returns early and saves a redraw; otherwise
// SetHighlight gets the old position to restore that colour's zones.
void FillSession::SelectPalette(int v) {
    auto it = std::find(curPalettes.begin(), curPalettes.end(), v);
    int i = it == curPalettes.end() ? -1 : int(it - curPalettes.begin());
    if (i == curPaletteIdx)
        return;
    int old = curPaletteIdx;
    curPaletteIdx = i;
    SetHighlight(old);
}

// Converts to picture pixels: the inverse transform gives a position measured from the picture's
// centre, and adding half the size moves the origin to the lower left. In a picture 1000 wide,
// local x -500 becomes 0 and 250 becomes 750.
Engine::Vec2 FillSession::ScreenToRaster(Engine::Vec2 screen) const {
    if (!ctrl.mainCamera)
        return {-1, -1};
    Engine::Vec3 world = ctrl.mainCamera->ScreenToWorldPoint(screen);
    world.z = 0;
    Engine::Vec3 local = ctrl.GetNode().GetTransform().InverseTransformPoint(world);
    return {local.x + float(texWidth / 2), local.y + float(texHeight / 2)};
}

// The bottom of the screen (palette bar and its margin) never reaches the picture.
bool FillSession::InTouchArea(Engine::Vec2 screen) const { return !ctrl.drawUI || ctrl.drawUI->InTouchArea(screen); }

void FillSession::OnTapGesture(Engine::Vec2 screen) {
    if (!touchEnabled || !ctrl.isInited || !InTouchArea(screen))
        return;
    OnTapColor(ScreenToRaster(screen), screen);
}

void FillSession::OnLongTapGesture(Engine::Vec2 screen) {
    if (!touchEnabled || !ctrl.isInited || !InTouchArea(screen))
        return;
    // A long press can be reported while a pinch or pan is still under way; it must not change the
    // colour then.
    if (ctrl.drawScene && ctrl.drawScene->zoomPan && ctrl.drawScene->zoomPan->IsExecuting())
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
    // To the nearest, 2.5 gives 2 and 3.5 gives 4. The mode is state of the whole thread, so it is
    // put back straight after the two conversions, before any probe runs.
    std::fesetround(FE_TONEAREST);
    const int a = int(std::nearbyint(normalPos.x));
    const int b = int(std::nearbyint(normalPos.y));
    std::fesetround(saved);
    if (probe(a, b))
        return;
    // Ring r has 8r pixels: the four on the axes, then the rest of the lower and upper edges
    // without corners, then the left and right edges with them. For r = 2 that is 4 + 4 + 8 = 16.
    // With the centre, a search that finds nothing makes 289 probes.
    for (int r = 1; r <= 8; ++r) {
        if (probe(a, b - r) || probe(a, b + r) || probe(a - r, b) || probe(a + r, b))
            return;
        for (int j = 1; j < r; ++j)
            if (probe(a - j, b - r) || probe(a - j, b + r) || probe(a + j, b - r) || probe(a + j, b + r))
                return;
        for (int k = 0; k < r; ++k)
            if (probe(a - r, b - 1 - k) || probe(a - r, b + 1 + k) || probe(a + r, b - 1 - k) || probe(a + r, b + 1 + k))
                return;
    }
}

} // namespace

// The first pixel whose zone takes the selected colour ends the search, so a tap slightly beside a
// thin zone still fills it. Only when none of the probed pixels could be filled does the
// wrong-colour sign come up.
void FillSession::OnTapColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) {
    bool filled = false;
    ProbeSearch(normalPos, [&](int x, int y) { return filled = DrawColor(x, y, pressPos); });
    if (!filled)
        WrongColourSign(normalPos);
}

void FillSession::WrongColourSign(Engine::Vec2 normalPos) {
    int hit = 0;
    // Searches again in the same order, now for an unfilled zone of whatever colour. As the fill
    // has just failed around this point, a zone found here has another colour than the selected
    // one. With no zone near, or no colour selected, hit stays 0 and nothing is shown.
    ProbeSearch(normalPos, [&](int x, int y) {
        const DrawZone* zone = UnfilledZoneAt(x, y);
        if (zone)
            hit = zone->uid;
        return zone != nullptr;
    });
    if (hit == 0)
        return;
    if (ctrl.paletteListView)
        ctrl.paletteListView->Nudge();
    FlashLabel(hit);
}

// The number swells to a readable size whatever the zoom, in the accent colour, and back.
void FillSession::FlashLabel(int zoneId) {
    auto it = numDict.find(zoneId);
    const DrawZone* zone = drawMarkData.GetZone(zoneId);
    Engine::Node* label = it == numDict.end() ? nullptr : it->second.Get();
    if (!label || !zone || !ctrl.mainCamera)
        return;
    auto& tweens = Engine::TweenMgr::Get();
    // A second flash on top of the first would store the accent colour as the one to go back to,
    // and the number would keep it.
    if (tweens.IsTweening(FlashId(zoneId)))
        return;
    const float base = float(zone->diameter) / NumLabelDiameter;
    const float pixelsPerUnit = float(std::max(Engine::Screen::Height(), 1)) / (2 * ctrl.mainCamera->orthographicSize);
    // The larger of two sizes wins: 1.6 times the normal one, or the scale at which the label
    // measures one and a half times ReadableZonePixels on screen. On a screen 2000 pixels high
    // with orthographicSize 500, one unit is 2 pixels.
    const float big = std::max(base * 1.6f, 1.5f * ReadableZonePixels / (NumLabelDiameter * pixelsPerUnit));
    auto* text = label->GetComponent<Engine::Text>();
    const Engine::Color colour = text ? text->color : Engine::Color{};
    if (text)
        text->color = {0.93f, 0.25f, 0.42f, 1};
    // While the zone is listed here, UpdateLabelVisibility keeps its label shown even when the
    // zone is too small to read at this zoom.
    flashing.push_back(zoneId);
    label->SetActive(true);
    label->GetTransform().localScale = {base, base, 1};
    Engine::Ref<DrawCtrl> owner(&ctrl);
    Engine::Ref<Engine::Node> ref(label);
    // Two yoyo loops are one swell and one return, so the label ends at the base scale it was
    // given above.
    tweens.Scale(*label, {big, big, 1}, 0.16f)
        ->SetLoops(2, Engine::LoopType::Yoyo)
        .SetEase(Engine::Ease::OutQuad)
        .SetId(FlashId(zoneId))
        .OnComplete([owner, ref, zoneId, colour] {
            if (ref)
                if (auto* t = ref->GetComponent<Engine::Text>())
                    t->color = colour;
            if (!owner)
                return;
            FillSession& self = owner->session;
            std::erase(self.flashing, zoneId);
            // No zoom equals -1, so the next UpdateLabelVisibility goes through the labels again
            // and hides this one if its zone is too small.
            self.labelsSizedFor = -1;
        });
}

void FillSession::OnLongColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) {
    ProbeSearch(normalPos, [&](int x, int y) { return DrawLongColor(x, y, pressPos); });
}

// The one test for whether a pixel can be acted on: it gives null outside the picture, with no
// colour selected, where the zone id is 0, and for finished zones. Callers may therefore index
// curPalettes with curPaletteIdx once they have a zone.
const DrawZone* FillSession::UnfilledZoneAt(int x, int y) const {
    // The coordinates are tested before the index, because a bad x can still give a valid index:
    // (-1, 1) would become texWidth - 1, the last pixel of row 0.
    if (!drawEngine || x < 0 || y < 0 || x >= texWidth || y >= texHeight)
        return nullptr;
    const int index = x + y * texWidth;
    if (index < 0 || index >= drawEngine->IndexLength())
        return nullptr;
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return nullptr;
    const int id = drawEngine->PointToZoneId(x, y);
    if (id == 0 || drawProg.IsFinish(id))
        return nullptr;
    return drawMarkData.GetZone(id);
}

// Fills the zone at this pixel if it has the selected colour, then does the bookkeeping. False
// means nothing was changed, which lets ProbeSearch go on to the next pixel.
bool FillSession::DrawColor(int x, int y, Engine::Vec2 pressPos) {
    const DrawZone* zone = UnfilledZoneAt(x, y);
    if (!zone || zone->sketchId != curPalettes[size_t(curPaletteIdx)])
        return false;
    const int p = zone->sketchId, id = zone->uid;
    // The box starts inside out, so if the engine leaves it untouched the minimum is above the
    // maximum and UploadBoardBox sends nothing.
    std::pair<int, int> minPt{texWidth, texHeight}, maxPt{0, 0};
    const bool took = drawEngine->PaintZoneFill(x, y, minPt, maxPt);
    UploadBoardBox(minPt, maxPt);
    if (GameMgr::Instance()->fillAnim) {
        Engine::Color colour = p < 1 ? Engine::Color{1, 1, 1, 1} : PaletteToColor(drawMarkData, p);
        if (ctrl.drawUI)
            ctrl.drawUI->ClickGif(pressPos, colour);
        if (took)
            DrawTapEffect(minPt, maxPt, x, y);
    }
    // The step is recorded before UpdateDrawResult, which may finish the picture or take the
    // colour off the list. During a redo this call does nothing, as Redo records its zones itself.
    PushUndo({id});
    UpdateDrawResult(id);
    return true;
}

// A long press picks the colour of the zone under the finger instead of filling it. Pixels of the
// colour already selected return false, so the search continues past them to a neighbour of
// another colour within its reach.
bool FillSession::DrawLongColor(int x, int y, Engine::Vec2) {
    const DrawZone* zone = UnfilledZoneAt(x, y);
    if (!zone || zone->sketchId == curPalettes[size_t(curPaletteIdx)])
        return false;
    if (ctrl.paletteListView)
        ctrl.paletteListView->OnPaletteCellDelegate(zone->sketchId, true);
    return true;
}

Engine::Color FillSession::PaletteToColor(const DrawMarkData& data, int sketchId) {
    const PaletteMarkData* palette = data.GetPalette(sketchId);
    if (!palette)
        return {1, 1, 1, 1};
    return {float(palette->r) / 255.0f, float(palette->g) / 255.0f, float(palette->b) / 255.0f, 1};
}

// Follows a single fill. The zone must be marked finished first, since the colour's progress, the
// completion test and the pulses all count from drawProg.
void FillSession::UpdateDrawResult(int zoneId) {
    drawProg.AddFinish(zoneId);
    // Before the finish can take over: the last zone's number and ring go too.
    UpdateNums(zoneId);
    const int p = curPalettes[size_t(curPaletteIdx)];
    paletteProgDict[p] = PaletteProgress(p);
    // When this was the last zone, RecordFill has already cleared the selection and started the
    // finish. UpdatePulses then finds no colour selected and removes the remaining rings, and the
    // colour list is left alone.
    if (RecordFill()) {
        UpdatePulses();
        return;
    }
    if (paletteProgDict[p] > 0.9999f)
        RemoveColor(100);
    else if (ctrl.paletteListView)
        ctrl.paletteListView->UpdateProgress(curPaletteIdx, paletteProgDict[p], ZonesLeft(p));
    ShowProgress();
    UpdatePulses();
}

// The counterpart of UpdateDrawResult for a whole colour at once. All zones are marked before the
// completion test, so the finish can start at most once. The pulses follow later, from the
// SetHighlight in RemoveColor's callback.
void FillSession::UpdatePaletteResult(const std::vector<int>& zones) {
    for (int id : zones) {
        drawProg.AddFinish(id);
        UpdateNums(id);
    }
    paletteProgDict[curPalettes[size_t(curPaletteIdx)]] = 1;
    if (RecordFill()) {
        UpdatePulses();
        return;
    }
    RemoveColor(200);
    ShowProgress();
}

bool FillSession::RecordFill() {
    isDirty = true;
    saveFlag = true;
    if (!drawProg.IsComplete(&drawMarkData))
        return false;
    // Cleared before the finish starts, so that UnfilledZoneAt, DoHint and DoFill see no selected
    // colour and do nothing from here on.
    curPaletteIdx = -1;
    ctrl.finish.FinishDraw();
    return true;
}

// Takes the completed colour off the list and selects a neighbour. The data changes at once but
// the list view animates, so touch stays off until RemoveCell reports back and the new colour is
// highlighted.
void FillSession::RemoveColor(int vibrateMs) {
    const int n = int(curPalettes.size());
    const int pre = curPaletteIdx;
    SetTouch(false);
    if (GameMgr::Instance()->vibration)
        Utility::VibrateUtility::Vibrate(vibrateMs);
    // Erasing moves the next colour into the same position, so the index only changes for the last
    // one. With five colours, removing position 2 keeps 2, now the former 3, while removing 4
    // selects 3. Removing the only colour gives -1.
    if (pre + 1 >= n)
        curPaletteIdx = pre - 1;
    PlayColorClip();
    curPalettes.erase(curPalettes.begin() + pre);
    Engine::Ref<DrawCtrl> owner(&ctrl);
    auto onComplete = [owner, pre, n](bool) {
        if (!owner)
            return;
        FillSession& self = owner->session;
        if (owner->paletteListView)
            owner->paletteListView->DoDelete(pre, self.curPaletteIdx);
        // No old position is passed: the finished colour has left curPalettes, and pre now names
        // another colour or none. Here n is still the count from before the erase.
        if (self.curPaletteIdx >= 0 && self.curPaletteIdx < n)
            self.SetHighlight(-1);
        self.SetTouch(true);
    };
    if (ctrl.paletteListView)
        ctrl.paletteListView->RemoveCell(pre, onComplete);
    else
        onComplete(true);
}

int FillSession::ZonesLeft(int paletteId) const {
    const auto* zones = drawMarkData.GetPaletteZones(paletteId);
    if (!zones)
        return 0;
    return int(std::count_if(zones->begin(), zones->end(), [&](int uid) { return !drawProg.IsFinish(uid); }));
}

// Compares the labels' world positions, so a zone without a live label is passed over. Squared
// distances are enough for the order: offsets (3, 4) and (0, 6) compare as 25 and 36. On a tie the
// earlier zone stays, and 0 means none was found.
int FillSession::NearestUnfilledZone(int paletteId, Engine::Vec2 world) const {
    const auto* zones = drawMarkData.GetPaletteZones(paletteId);
    if (!zones)
        return 0;
    int best = 0;
    float bestDistance = 0;
    for (int uid : *zones) {
        if (drawProg.IsFinish(uid))
            continue;
        auto it = numDict.find(uid);
        if (it == numDict.end() || !it->second)
            continue;
        const Engine::Vec3 at = it->second->GetTransform().Position();
        const float dx = at.x - world.x, dy = at.y - world.y, distance = dx * dx + dy * dy;
        if (best == 0 || distance < bestDistance)
            best = uid, bestDistance = distance;
    }
    return best;
}

namespace {

// Three beats, then a rest in which nothing changes on screen and no frame is drawn; again
// until the mark goes.
void Pulse(Engine::Ref<Engine::Node> mark) {
    if (!mark)
        return;
    Engine::TweenMgr::Get()
        .Scale(*mark, {1.35f, 1.35f, 1}, 0.6f)
        ->SetLoops(6, Engine::LoopType::Yoyo)
        .SetEase(Engine::Ease::InOutSine)
        .OnComplete([mark] {
            // Checked here and again at the top of Pulse, since the mark may be destroyed during
            // the beats or during the rest. Either check ends the chain.
            if (mark)
                Engine::TweenMgr::Get().Delay(4, [mark] { Pulse(mark); })->SetTarget(mark.Get());
        });
}

} // namespace

// Rings the unfilled zones of the selected colour once no more than PulseAtMost are left. With
// more, or with no colour selected, the wanted list is empty and existing rings are removed.
void FillSession::UpdatePulses() {
    std::vector<int> wanted;
    if (curPaletteIdx >= 0 && curPaletteIdx < int(curPalettes.size()) && ZonesLeft(curPalettes[size_t(curPaletteIdx)]) <= PulseAtMost)
        if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]))
            for (int uid : *zones)
                if (!drawProg.IsFinish(uid))
                    wanted.push_back(uid);
    // An unchanged list keeps its marks. Building them anew on each call would start their beat
    // over.
    if (wanted == pulseZones)
        return;
    pulseZones = std::move(wanted);
    for (auto& mark : pulseMarks)
        if (mark)
            Engine::Object::Destroy(mark.Get());
    pulseMarks.clear();
    // Forces SizePulses to size the new marks on the next Update, even though the zoom has not
    // changed.
    pulsesSizedFor = -1;
    if (pulseZones.empty())
        return;
    if (!pulseLayer) {
        Engine::Node* layer = ctrl.GetNode().CreateChild("Pulses");
        auto& rect = layer->ReplaceTransform<Engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
        rect.sizeDelta = {0, 0};
        pulseLayer = layer;
    }
    auto* ui = Module::ObjectMgr::Instance();
    std::shared_ptr<Engine::Texture> ring = ui ? ui->GetTexture("ring") : nullptr;
    for (int uid : pulseZones) {
        const DrawZone* zone = drawMarkData.GetZone(uid);
        if (!zone)
            continue;
        Engine::Node* mark = pulseLayer->CreateChild("Pulse" + std::to_string(uid));
        auto& rect = mark->ReplaceTransform<Engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
        // Zone centres count from the top left, the layer from the picture's centre with y
        // upwards, so y is turned over. At 1000 by 1000, a centre of (250, 100) goes to (-250,
        // 400). The 64-bit signed cast lets the difference go below zero.
        rect.SetLocalPosition({float(int64_t(zone->centerX) - texWidth / 2), float(texHeight / 2 - int64_t(zone->centerY)), 1});
        auto* image = mark->AddComponent<Engine::Image>();
        image->sprite = ring;
        image->color = {0.93f, 0.25f, 0.42f, 0.9f};
        // The ring is only a sign and must not catch pointer events meant for what lies under it.
        image->raycastTarget = false;
        Pulse(mark);
        pulseMarks.emplace_back(mark);
    }
}

// The marks keep one size on screen, or the zone's when that is larger.
void FillSession::SizePulses(float orthographicSize) {
    if (orthographicSize == pulsesSizedFor || pulseMarks.empty())
        return;
    pulsesSizedFor = orthographicSize;
    const float unitsPerPixel = 2 * orthographicSize / float(std::max(Engine::Screen::Height(), 1));
    for (size_t i = 0; i < pulseMarks.size() && i < pulseZones.size(); ++i) {
        const DrawZone* zone = drawMarkData.GetZone(pulseZones[i]);
        Engine::RectTransform* rect = pulseMarks[i] ? Engine::RectTransform::Of(*pulseMarks[i]) : nullptr;
        if (!zone || !rect)
            continue;
        // On a screen 2000 pixels high with orthographicSize 500, a pixel is 0.5 units, so the
        // least side is 42. A zone of diameter 20 would give 28 and gets 42; one of diameter 50
        // gets 70.
        const float side = std::max(float(zone->diameter) * 1.4f, 84 * unitsPerPixel);
        rect->sizeDelta = {side, side};
    }
}

bool FillSession::LabelReadable(const DrawZone& zone) const {
    if (!ctrl.mainCamera || ctrl.mainCamera->orthographicSize <= 0)
        return false;
    const float pixelsPerUnit = float(std::max(Engine::Screen::Height(), 1)) / (2 * ctrl.mainCamera->orthographicSize);
    return float(zone.diameter) * pixelsPerUnit >= ReadableZonePixels;
}

int FillSession::Percent() const {
    const int zoneCount = drawMarkData.ZoneCount();
    // Cut off, not rounded: 199 of 200 zones is 99.5 and gives 99, so 100 appears only when as
    // many zones are finished as the picture has. A picture without zones gives 0.
    return zoneCount > 0 ? int(std::trunc(double(drawProg.finishZones.size()) * 100.0 / double(zoneCount))) : 0;
}

void FillSession::ShowProgress() {
    const int percent = Percent();
    // A started picture is passed on with at least 1, while the screen shows the true figure: one
    // zone of 300 is 1 here and 0 there.
    PlayerMgr::Instance()->UpdateProgress(level, std::max(percent, 1));
    if (ctrl.drawUI)
        ctrl.drawUI->UpdateProgress(percent);
}

void FillSession::UpdateNums(int zoneId) {
    auto it = numDict.find(zoneId);
    if (it == numDict.end())
        return;
    if (Engine::Node* label = it->second.Get())
        Engine::Object::Destroy(label);
    numDict.erase(it);
}

// The progress file before the archive, so the archive never claims more than the file
// holds. A failed write leaves the change marked, and the next save point writes it again.
bool FillSession::SaveDrawProgress() {
    if (!isDirty)
        return true;
    // A finish whose file could not be written is tried again in full, including the thumbnail and
    // the archive entry.
    if (finishPending)
        return SaveFinish();
    // After an undo the order turns round. With 10 zones in the file and 9 now, the archive goes
    // first with its lower figure; the file first would leave an archive claiming more than the
    // file if the second write failed.
    const bool fewer = drawProg.finishZones.size() < savedZones;
    if (fewer && !PlayerMgr::Instance()->SaveProgress())
        return false;
    if (!drawProg.Save(level))
        return false;
    // Set as soon as the file is written, even if the archive then fails, because the next attempt
    // must compare with what the file really holds.
    savedZones = drawProg.finishZones.size();
    if (!fewer && !PlayerMgr::Instance()->SaveProgress())
        return false;
    isDirty = false;
    return true;
}

// A new fill makes what was taken back unreachable; a redo's fill does not.
void FillSession::PushUndo(std::vector<int> zones) {
    if (zones.empty() || redoing)
        return;
    redoSteps.clear();
    KeepStep(std::move(zones));
}

void FillSession::KeepStep(std::vector<int> zones) {
    undoSteps.push_back(std::move(zones));
    // Past UndoDepth the oldest step is dropped, and its fills can no longer be taken back.
    if (undoSteps.size() > UndoDepth)
        undoSteps.erase(undoSteps.begin());
    if (ctrl.drawUI)
        ctrl.drawUI->UpdateUndo();
}

// Whether steps may be taken back or redone: the picture is open, being coloured by hand or
// automatically, and neither complete nor waiting for its finish to be written.
bool FillSession::Steady() const {
    const SessionPhase phase = ctrl.Phase();
    return ctrl.isInited && (phase == SessionPhase::Colouring || phase == SessionPhase::AutoPainting) && !finishPending && drawEngine &&
           !drawProg.IsComplete(&drawMarkData);
}

// The touch test stands here and not in TakeBack, which therefore also works while touch is off.
bool FillSession::Undo() { return touchEnabled && TakeBack(); }

bool FillSession::TakeBack() {
    if (!Steady() || undoSteps.empty())
        return false;
    std::vector<int> step = std::move(undoSteps.back());
    undoSteps.pop_back();
    const int selected = curPaletteIdx >= 0 && curPaletteIdx < int(curPalettes.size()) ? curPalettes[size_t(curPaletteIdx)] : -1;
    bool paletteBack = false;
    for (int id : step) {
        const DrawZone* zone = drawMarkData.GetZone(id);
        if (!zone || !drawProg.RemoveFinish(id))
            continue;
        // A colour missing from curPalettes had been completed and removed. Taking back one of its
        // zones means it must return to the list, so the list is rebuilt after the loop.
        paletteBack |= std::find(curPalettes.begin(), curPalettes.end(), zone->sketchId) == curPalettes.end();
        // The values match SetHighlight's: 100 for zones of the selected colour and 255 for the
        // others, so the zone looks like its unfilled neighbours again.
        drawEngine->DrawZone(id, zone->sketchId == selected ? 100 : 255);
        std::pair<int, int> minPt, maxPt;
        if (drawEngine->ZoneBox(id, minPt, maxPt))
            UploadBoardBox(minPt, maxPt);
        else
            UploadBoard();
        paletteProgDict[zone->sketchId] = PaletteProgress(zone->sketchId);
        AddNum(*zone);
    }
    if (paletteBack)
        RestorePalettes();
    else if (ctrl.paletteListView)
        for (size_t i = 0; i < curPalettes.size(); ++i)
            ctrl.paletteListView->UpdateProgress(int(i), paletteProgDict[curPalettes[i]], ZonesLeft(curPalettes[i]));
    redoSteps.push_back(std::move(step));
    UpdatePulses();
    isDirty = true;
    saveFlag = true;
    // Must come before the save at the end, which writes the archive: the lowered percentage has
    // to be in it by then.
    ShowProgress();
    Engine::Log::Info("DrawCtrl", "took back " + std::to_string(redoSteps.back().size()) + " zone(s) of " + level);
    if (ctrl.drawUI)
        ctrl.drawUI->UpdateUndo();
    // Taken back is saved at once: a kill never brings back a fill the player removed.
    SaveDrawProgress();
    return true;
}

bool FillSession::Redo() {
    if (!touchEnabled || !Steady() || redoSteps.empty())
        return false;
    std::vector<int> step = std::move(redoSteps.back());
    redoSteps.pop_back();
    const DrawZone* first = step.empty() ? nullptr : drawMarkData.GetZone(step.front());
    if (!first)
        return false;
    // DrawColor refuses zones of any colour but the selected one. A step holds zones of a single
    // colour, from one tap or one DoFill, so the first zone decides for all.
    SelectPalette(first->sketchId);
    // While this is set, PushUndo neither clears the remaining redo steps nor makes a separate
    // undo step for each zone. The zones really filled are kept as one step after the loop.
    redoing = true;
    std::vector<int> done;
    for (int id : step) {
        // Tested for every zone, because a fill inside this loop can complete the picture.
        if (drawProg.IsFinish(id) || !Steady())
            continue;
        auto [x, y] = drawMarkData.GetZonePoint(id, texHeight);
        Engine::Vec2 press{-1, -1};
        // The effect starts from the number's place on screen. It has to be read before DrawColor,
        // which removes the label.
        if (auto it = numDict.find(id); it != numDict.end() && it->second && ctrl.mainCamera)
            press = ctrl.mainCamera->WorldToScreenPoint(it->second->GetTransform().Position());
        if (DrawColor(x, y, press))
            done.push_back(id);
    }
    redoing = false;
    if (!done.empty())
        KeepStep(std::move(done));
    return true;
}

// Rebuilds the list in the picture's own colour order, so a returning colour gets its old place.
// The selection is kept by id because positions shift: with 5 selected in {2, 5}, the return of 3
// gives {2, 3, 5} and the index goes from 1 to 2.
void FillSession::RestorePalettes() {
    const int selected = curPaletteIdx >= 0 && curPaletteIdx < int(curPalettes.size()) ? curPalettes[size_t(curPaletteIdx)] : -1;
    curPalettes.clear();
    for (const PaletteMarkData& palette : drawMarkData.sketches)
        if (PaletteProgress(palette.id) < 1)
            curPalettes.push_back(palette.id);
    auto it = std::find(curPalettes.begin(), curPalettes.end(), selected);
    curPaletteIdx = it == curPalettes.end() ? 0 : int(it - curPalettes.begin());
    if (ctrl.paletteListView) {
        ctrl.paletteListView->Init(curPalettes, drawMarkData, drawProg);
        ctrl.paletteListView->SetCurIndex(curPaletteIdx);
    }
}

bool FillSession::RecordFinish() {
    // Set before the first attempt. If the file cannot be written, both this and isDirty remain
    // set, and the next SaveDrawProgress comes back to SaveFinish.
    finishPending = true;
    return SaveFinish();
}

// The finish in the order a kill cannot break: the progress file, the finished thumbnail,
// then the archive entry and the count. Until the file is written the picture is not
// recorded as finished.
bool FillSession::SaveFinish() {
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

void FillSession::PlayColorClip() {
    if (GameMgr::Instance()->sound && ctrl.audioSource && ctrl.colorClip)
        ctrl.audioSource->PlayOneShot(ctrl.colorClip);
}

void FillSession::DoHint() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()) || !ctrl.mainCamera)
        return;
    Engine::Node& cameraNode = ctrl.mainCamera->GetNode();
    const Engine::Vec3 from = cameraNode.GetTransform().Position();
    const int nearest = NearestUnfilledZone(curPalettes[size_t(curPaletteIdx)], {from.x, from.y});
    // The lookup cannot fail: NearestUnfilledZone returns only ids it has found in numDict with a
    // live label.
    Engine::Node* label = nearest ? numDict.at(nearest).Get() : nullptr;
    if (!label)
        return;
    SetTouch(false);
    Engine::Vec3 target = label->GetTransform().Position();
    // Keeps the camera's own depth, so it only slides across the picture; the zoom comes from
    // orthographicSize.
    target.z = cameraNode.GetTransform().Position().z;
    auto& tweens = Engine::TweenMgr::Get();
    tweens.Move(cameraNode, target, 0.5f);
    if (ctrl.drawUI)
        ctrl.drawUI->UpdateHint();
    Engine::Ref<Engine::Camera> camera = ctrl.mainCamera;
    Engine::Ref<DrawCtrl> owner(&ctrl);
    tweens
        .To<float>(camera.Get(), [camera] { return camera ? camera->orthographicSize : 0.0f; },
                   [camera](float v) {
                       if (camera)
                           camera->orthographicSize = v;
                   },
                   DefineUtility::CameraDisNear, 0.5f)
        ->OnComplete([owner] {
            if (owner)
                owner->session.SetTouch(true);
        });
}

void FillSession::DoFill() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return;
    const auto* found = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]);
    if (!found)
        return;
    const std::vector<int> zones = *found; // the bookkeeping below may not outlive a copy
    std::vector<int> step;
    // Collected before UpdatePaletteResult marks everything finished. Only the zones filled now
    // belong to the step, so an undo leaves earlier fills of this colour in place.
    for (int id : zones)
        if (!drawProg.IsFinish(id))
            step.push_back(id);
    drawEngine->DrawZoneList(zones, 0, drawProg);
    UploadBoard();
    PushUndo(std::move(step));
    UpdatePaletteResult(zones);
    if (ctrl.drawUI)
        ctrl.drawUI->UpdateFill();
}

// onSized belongs to the size tween, not the move: with a move of 0.5 seconds and a size change of
// 0.3 it runs at 0.3. Without a camera it runs at once, so a caller waiting for it still goes on.
void FillSession::MoveCamera(Engine::Vec3 to, float moveSeconds, float size, float sizeSeconds, std::function<void()> onSized) {
    if (!ctrl.mainCamera) {
        if (onSized)
            onSized();
        return;
    }
    Engine::Camera& camera = *ctrl.mainCamera;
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

void FillSession::DoZoom() {
    ctrl.ShowWholePicture(0.3f);
}


void FillSession::InitNums() {
    // The progress at opening is the base SaveDrawProgress compares with to tell whether zones
    // were taken back since the last write.
    savedZones = drawProg.finishZones.size();
    for (const DrawZone& zone : drawMarkData.zones)
        if (!drawProg.IsFinish(zone.uid))
            AddNum(zone);
}

// Puts a zone's number on the picture, at opening and again when a fill is taken back. A zone that
// already has an entry in numDict is left alone.
void FillSession::AddNum(const DrawZone& zone) {
    if (!ctrl.numTmpl || numDict.contains(zone.uid))
        return;
    const Engine::Node& tmpl = ctrl.numTmpl->GetNode();
    // Both limits are exclusive: diameter 71 goes to the first container, 70 to the second and 20
    // to the third.
    Engine::Node* parent = zone.diameter > 70   ? ctrl.numCntr1.Get()
                           : zone.diameter > 20 ? ctrl.numCntr2.Get()
                                                : ctrl.numCntr3.Get();
    if (!parent)
        return;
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
    labelsSizedFor = -1;
}

void FillSession::UpdateLabelVisibility() {
    if (!ctrl.mainCamera)
        return;
    float s = ctrl.mainCamera->orthographicSize;
    // The button needs a zoom clearly closer than the whole picture: with a far size of 1000 it
    // shows below 980, so tiny differences near the far size do not bring it up.
    if (ctrl.drawUI)
        ctrl.drawUI->ShowZoomBtn(s < ctrl.FarSize() * 0.98f);
    auto show = [](const Engine::Ref<Engine::Node>& n, bool on) {
        if (n && n->ActiveSelf() != on)
            n->SetActive(on);
    };
    // The containers stay shown; each label follows its own zone's size on screen.
    show(ctrl.numCntr1, true);
    show(ctrl.numCntr2, true);
    show(ctrl.numCntr3, true);
    SizePulses(s);
    // The walk over all labels is made only when the zoom has changed or labelsSizedFor was set to
    // -1. The rest of this method runs on every Update.
    if (s == labelsSizedFor)
        return;
    labelsSizedFor = s;
    for (auto& [uid, ref] : numDict) {
        Engine::Node* label = ref.Get();
        const DrawZone* zone = label ? drawMarkData.GetZone(uid) : nullptr;
        if (!zone)
            continue;
        const bool on = LabelReadable(*zone) || std::ranges::count(flashing, uid) > 0;
        if (label->ActiveSelf() != on)
            label->SetActive(on);
    }
}

void FillSession::Update() {
    UpdateLabelVisibility();
    // Counts down and saves when the time is below zero. A save that fails leaves isDirty set, so
    // it is tried again after another interval.
    if (timer < 0) {
        timer = DefineUtility::SaveInterval;
        SaveDrawProgress();
    } else {
        timer -= Engine::Time::DeltaTime();
    }
}

// Draws the old colour's zones with 255 and the selected one's with 100, then uploads the board
// once for both. The old position must be valid for curPalettes as it is now; -1 means there is
// nothing to restore.
void FillSession::SetHighlight(int prePaletteIndex) {
    const int n = int(curPalettes.size());
    if (prePaletteIndex >= 0 && prePaletteIndex < n)
        if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(prePaletteIndex)]))
            drawEngine->DrawZoneList(*zones, 255, drawProg);
    if (curPaletteIdx < 0 || curPaletteIdx >= n)
        return;
    if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]))
        drawEngine->DrawZoneList(*zones, 100, drawProg);
    if (ctrl.paletteListView)
        ctrl.paletteListView->SetCurIndex(curPaletteIdx);
    UploadBoard();
    UpdatePulses();
}

// Takes the highlight off the board without changing the selection.
void FillSession::RecoverDrawBoard() {
    if (curPaletteIdx < 0 || curPaletteIdx >= int(curPalettes.size()))
        return;
    if (const auto* zones = drawMarkData.GetPaletteZones(curPalettes[size_t(curPaletteIdx)]))
        drawEngine->DrawZoneList(*zones, 255, drawProg);
    UploadBoard();
}

// Only the box goes on to the GPU; the rest is already there.
void FillSession::UploadBoardBox(std::pair<int, int> minPt, std::pair<int, int> maxPt) {
    // An inside-out box means that nothing was painted. A board that does not share the engine's
    // pixels is left alone.
    if (!BoardShowsBuffer() || minPt.second > maxPt.second || minPt.first > maxPt.first)
        return;
    // A fill also sets the outline pixels around the zone (see DrawEngine).
    const int x0 = std::max(minPt.first - 1, 0), y0 = std::max(minPt.second - 1, 0);
    const int x1 = std::min(maxPt.first + 1, texWidth - 1), y1 = std::min(maxPt.second + 1, texHeight - 1);
    // Both corners belong to the box, hence the + 1. A fill from (0, 10) to (4, 12) widens to (0,
    // 9) and (5, 13), 6 by 5 pixels, with x held at the picture's edge.
    drawBoard->ApplyRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void FillSession::UploadBoard() {
    if (BoardShowsBuffer())
        drawBoard->Apply();
}

// The board uses the engine's fillPlane as its own pixel storage, so an upload needs no copy
// first. The test for empty matters because two empty buffers may both have a null address and
// would compare equal.
bool FillSession::BoardShowsBuffer() const {
    return drawBoard && drawEngine && !drawEngine->fillPlane.empty() &&
           drawBoard->RawData().data() == drawEngine->fillPlane.data();
}

// The share of a colour's zones that are filled: 3 of 4 gives 0.75. An unknown colour gives 0. One
// without zones gives 1, which keeps it out of the list RestorePalettes builds.
float FillSession::PaletteProgress(int paletteId) const {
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

bool FillSession::SaveFinishedThumbnail() {
    if (!colorThumb)
        return false;
    colorThumb->filter = Engine::FilterMode::Bilinear;
    return Utility::FinishedThumbnail::Save(*colorThumb, level);
}

// Changes the points in place to count from the box's corner: with a corner at (100, 40), (120,
// 45) becomes (20, 5).
void FillSession::TransPtArrayToMin(std::vector<Point>& nodes, std::pair<int, int> minPt) {
    for (Point& p : nodes) {
        p.x = static_cast<int16_t>(p.x - minPt.first);
        p.y = static_cast<int16_t>(p.y - minPt.second);
    }
}

std::pair<int, int> FillSession::TransPtToMin(std::pair<int, int> point, std::pair<int, int> minPt) {
    return {point.first - minPt.first, point.second - minPt.second};
}

void FillSession::DrawEffect(std::vector<Point>& pointArray, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x,
                             int y, std::function<void(bool)> onComplete) {
    if (pointArray.empty())
        return;
    TransPtArrayToMin(pointArray, minPt);
    // These are the distances between the first and last pixel, one less than the pixel counts;
    // PlayZoneEffect adds the one back.
    const int w = maxPt.first - minPt.first, h = maxPt.second - minPt.second;
    PlayZoneEffect(ImageUtility::GenerateTexutre({0, 0}, {w, h}, pointArray), minPt, maxPt, x, y, std::move(onComplete));
}

// The effect reads the mask's alpha alone: one byte a pixel, a quarter of the upload.
constexpr Engine::TextureFormat TapMaskFormat = Engine::TextureFormat::Alpha8;

// A mask as large as the picture, in fresh memory, took most of a large zone's tap: its pages
// faulted in one by one. So the masks of ended effects give their storage to the next one, and
// the first tap of a session finds a buffer of the picture's size that a worker touched while
// the picture opened.
struct FillSession::MaskStore {
    std::vector<std::shared_ptr<Engine::Texture>> shown;
    std::vector<uint8_t> spare;
    std::shared_ptr<std::vector<uint8_t>> warmed;
    std::shared_ptr<Engine::FileRequest> warming;

    // Hands out the largest buffer at hand, or an empty one. The warmed buffer is taken only if
    // its job is done; a tap never waits for it.
    std::vector<uint8_t> TakeSpare() {
        if (warming && warming->IsDone()) {
            warming.reset();
            if (warmed->capacity() > spare.capacity())
                spare = std::move(*warmed);
            warmed.reset();
        }
        for (auto it = shown.begin(); it != shown.end();) {
            // A count above one means the effect still holds the texture. At one only this list
            // does, so its pixels can be taken for the next mask.
            if (it->use_count() > 1) {
                ++it;
                continue;
            }
            if (std::vector<uint8_t> pixels = (*it)->TakePixels(); pixels.capacity() > spare.capacity())
                spare = std::move(pixels);
            it = shown.erase(it);
        }
        // The buffer now belongs to the caller. It comes back through shown once the effect that
        // uses it has let go.
        return std::move(spare);
    }
};

void FillSession::WarmTapMask() {
    masks = std::make_shared<MaskStore>();
    // DrawColor plays the tap effect only with fillAnim on, so without it no buffer is prepared.
    if (!GameMgr::Instance()->fillAnim)
        return;
    masks->warmed = std::make_shared<std::vector<uint8_t>>();
    // The job holds its own reference to the buffer and a size worked out beforehand, so it can
    // finish even if Release drops the store meanwhile. A picture of 2048 by 2048 at one byte a
    // pixel takes 4,194,304 bytes.
    masks->warming = Engine::FileRequest::RunJob([buffer = masks->warmed, bytes = size_t(texWidth) * size_t(texHeight) * size_t(Engine::BytesPerPixel(TapMaskFormat))] {
        buffer->assign(bytes, 0);
        return true;
    });
}

void FillSession::DrawTapEffect(std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y) {
    // The same mask as DrawEffect's without the fill's list: a zone covering most of a large
    // picture has millions of points. The engine writes it from the zone's runs or its
    // working plane; the list, grown only now, is the way when it cannot.
    if (!drawEngine)
        return;
    if (!masks)
        masks = std::make_shared<MaskStore>();
    // The box includes both ends, so columns 100 to 149 make a mask 50 wide.
    auto mask = Engine::Texture::Create(maxPt.first - minPt.first + 1, maxPt.second - minPt.second + 1,
                                        TapMaskFormat, false, false, masks->TakeSpare());
    if (mask && drawEngine->TapFillMask(minPt, maxPt, mask->RawData(), Engine::BytesPerPixel(TapMaskFormat))) {
        mask->Apply();
        mask->wrap = Engine::WrapMode::Clamp;
        mask->filter = Engine::FilterMode::Point;
        // Kept so that TakeSpare can recover the pixels after the effect. The mask from the list
        // below is not kept, and its memory goes with it.
        masks->shown.push_back(mask);
    } else {
        mask = ImageUtility::ZoneMask(minPt, maxPt, drawEngine->TapFillPoints());
    }
    PlayZoneEffect(std::move(mask), minPt, maxPt, x, y, {});
}

void FillSession::PlayZoneEffect(std::shared_ptr<Engine::Texture> effectTex, std::pair<int, int> minPt, std::pair<int, int> maxPt,
                                 int x, int y, std::function<void(bool)> onComplete) {
    if (!effectTex || !ctrl.drawEffect)
        return;
    const int w = maxPt.first - minPt.first, h = maxPt.second - minPt.second;
    // The box's centre measured from the picture's centre: for columns 100 to 149 in a picture
    // 1000 wide, 25 + 100 - 500 = -375.
    Engine::Vec2 centre{float(w + 1) * 0.5f + float(minPt.first) - float(texWidth) * 0.5f,
                        float(h + 1) * 0.5f + float(minPt.second) - float(texHeight) * 0.5f};
    // The effect wants the tapped pixel relative to the box's corner, as it knows only the mask.
    auto click = TransPtToMin({x, y}, minPt);
    ctrl.drawEffect->PlayEffect(centre, {float(click.first), float(click.second)}, {float(w + 1), float(h + 1)},
                                std::move(effectTex), std::move(onComplete));
}


void FillSession::Release() {
    masks.reset();
    pulseZones.clear();
    pulseMarks.clear();
    drawProg.Clear();
    drawMarkData.Clear();
    // The boards' bytes are the engine's, which go now.
    if (drawBoard)
        drawBoard->TakePixels();
    if (lineArtBoard)
        lineArtBoard->TakePixels();
    SetLineArt(ctrl.themeMaterials, nullptr);
    if (drawEngine)
        drawEngine->Clear();
    if (colorThumb) {
        // The renderer lets go of its side of the texture while the object still exists; only then
        // is the reference dropped.
        Engine::Renderer::Current().ReleaseTexture(*colorThumb);
        colorThumb.reset();
    }
}

} // namespace Brimora::GamePlay
