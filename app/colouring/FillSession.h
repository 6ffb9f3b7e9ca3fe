#pragma once

#include "app/picture/DrawEngine.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/gfx/Texture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Brimora::GamePlay {

class DrawCtrl;

// The picture being coloured and what the player does to it: taps and long presses, fills,
// the per-colour and overall progress, the number labels, the highlight, the hint, fill and
// zoom tools, and the save points. The loader fills its state in; DrawCtrl shows it under
// its own names. Main thread only.
class FillSession {
public:
    explicit FillSession(DrawCtrl& owner);
    ~FillSession();
    FillSession(const FillSession&) = delete;
    FillSession& operator=(const FillSession&) = delete;

    std::string level;
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    // The fill plane and the line art as the board draws them; both show the engine's bytes.
    std::shared_ptr<Engine::Texture> drawBoard;
    std::shared_ptr<Engine::Texture> lineArtBoard;
    std::unique_ptr<DrawEngine> drawEngine;
    DrawMarkData drawMarkData;
    std::map<int, float> paletteProgDict;
    std::vector<int> curPalettes;
    DrawProgress drawProg;
    int32_t curPaletteIdx = -1;
    std::unordered_map<int, Engine::Ref<Engine::Node>> numDict;
    bool saveFlag = false;
    bool isDirty = false;
    std::shared_ptr<Engine::Texture> colorThumb;
    int32_t thumbSize;
    float timer = 0;

    // Touch.
    void SetTouch(bool on);
    bool TouchEnabled() const { return touchEnabled; }

    // Selection, labels, highlight.
    void SelectPalette(int paletteId);
    void InitNums();
    void SetHighlight(int prePaletteIndex);
    void RecoverDrawBoard();
    float PaletteProgress(int paletteId) const;
    // Label visibility and the periodic save, once the picture is open.
    void Update();

    // Taps and long presses.
    void OnTapGesture(Engine::Vec2 screen);
    void OnLongTapGesture(Engine::Vec2 screen);
    void OnTapColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos);
    void OnLongColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos);
    bool DrawColor(int x, int y, Engine::Vec2 pressPos);
    bool DrawLongColor(int x, int y, Engine::Vec2 pressPos);
    static Engine::Color PaletteToColor(const DrawMarkData& data, int sketchId);
    Engine::Vec2 ScreenToRaster(Engine::Vec2 screen) const;
    bool InTouchArea(Engine::Vec2 screen) const;

    // Bookkeeping after fills.
    void UpdateDrawResult(int zoneId);
    void UpdatePaletteResult(const std::vector<int>& zones);
    void UpdateNums(int zoneId);
    void PlayColorClip();
    // Whole percent of the zones filled, truncated.
    int Percent() const;

    // Save points. False when the progress could not be written; it stays due for the next.
    bool SaveDrawProgress();
    // The finish, due from now until its progress file is written (see SaveFinish).
    bool RecordFinish();
    // The colour thumbnail as the work thumbnail of a finished picture.
    bool SaveFinishedThumbnail();

    // Taking fills back and doing them again, a step (one tap, or one use of the fill tool)
    // at a time. Nothing while touch is off (an animation runs) or once the picture is
    // complete: the finish stands. True when a step was taken back / done again.
    bool Undo();
    bool Redo();
    // Undo without waiting for touch: for the auto-colouring, which holds touch off.
    bool TakeBack();
    bool CanUndo() const { return !undoSteps.empty(); }
    bool CanRedo() const { return !redoSteps.empty(); }
    static constexpr size_t UndoDepth = 50;

    // Zones of the colour not yet filled.
    int ZonesLeft(int paletteId) const;
    // The unfilled zone of the colour whose label is nearest to the world point (x, y); 0 when
    // none is left.
    int NearestUnfilledZone(int paletteId, Engine::Vec2 world) const;
    // The selected colour's zones that pulse: all it has left, when that is at most PulseAtMost.
    const std::vector<int>& PulsingZones() const { return pulseZones; }
    static constexpr int PulseAtMost = 5;
    // A label is shown once its zone spans this many screen pixels: its number is then about
    // 14 pixels high.
    static constexpr float ReadableZonePixels = 32;
    // Whether the zone's label is readable at the camera's current zoom.
    bool LabelReadable(const DrawZone& zone) const;
    // The tween that flashes a zone's number after a tap of the wrong colour.
    static std::string FlashId(int zoneId) { return "zone_flash" + std::to_string(zoneId); }

    // Hint (flies to the unfilled zone of the colour nearest the view's centre), fill, zoom.
    void DoHint();
    void DoFill();
    void DoZoom();
    void MoveCamera(Engine::Vec3 to, float moveSeconds, float size, float sizeSeconds, std::function<void()> onSized = {});

    // The board shows the fill plane: what changed, whole or the box [minPt, maxPt]
    // (inclusive) and the outline pixels around it, goes to the GPU.
    void UploadBoard();
    void UploadBoardBox(std::pair<int, int> minPt, std::pair<int, int> maxPt);
    bool BoardShowsBuffer() const;

    // Tap effects.
    void DrawEffect(std::vector<Point>& pointArray, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y,
                    std::function<void(bool)> onComplete);
    static void TransPtArrayToMin(std::vector<Point>& nodes, std::pair<int, int> minPt);
    static std::pair<int, int> TransPtToMin(std::pair<int, int> point, std::pair<int, int> minPt);
    void WarmTapMask();

    // Drops the picture: its data, the engine's rasters, the thumbnail and the board.
    void Release();

private:
    // After every fill: the progress changed and a thumbnail is due. True when that fill
    // completed the picture (the finish has begun).
    bool RecordFill();
    void RemoveColor(int vibrateMs);
    void ShowProgress();
    bool SaveFinish();
    void UpdateLabelVisibility();
    void AddNum(const DrawZone& zone);
    void UpdatePulses();
    void SizePulses(float orthographicSize);
    // A tap that found no zone of the selected colour: the sign when it hit another colour's.
    void WrongColourSign(Engine::Vec2 normalPos);
    void FlashLabel(int zoneId);
    void PushUndo(std::vector<int> zones);
    void KeepStep(std::vector<int> zones);
    // The colours still to fill, in the mark data's order, after a step taken back brought
    // one back; the selection stays on its colour.
    void RestorePalettes();
    bool Steady() const;
    // The zone at a raster pixel when it may take a colour now: inside the picture, a colour
    // selected, a zone the mark data lists, not yet filled.
    const DrawZone* UnfilledZoneAt(int x, int y) const;
    // The effect of the last tap fill, whose box is [minPt, maxPt].
    void DrawTapEffect(std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y);
    void PlayZoneEffect(std::shared_ptr<Engine::Texture> effectTex, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x,
                        int y, std::function<void(bool)> onComplete);

    DrawCtrl& ctrl;
    bool touchEnabled = false;
    // Completed, but not yet recorded as finished: its progress file could not be written.
    bool finishPending = false;
    // The tap effects' mask storage, reused from tap to tap (see DrawTapEffect).
    std::vector<std::vector<int>> undoSteps, redoSteps;
    std::vector<int> pulseZones;
    std::vector<Engine::Ref<Engine::Node>> pulseMarks;
    Engine::Ref<Engine::Node> pulseLayer;
    float labelsSizedFor = -1, pulsesSizedFor = -1; // the zoom the labels / pulse marks were last set for
    std::vector<int> flashing;                      // labels kept shown while they flash
    bool redoing = false;
    // Zones in the progress file at its last write (or load): a save with fewer writes the
    // archive first, so the archive never claims more than the file holds.
    size_t savedZones = 0;
    struct MaskStore;
    std::shared_ptr<MaskStore> masks;
};

} // namespace Brimora::GamePlay
