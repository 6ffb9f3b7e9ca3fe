#pragma once

#include "app/colouring/ColouringScene.h"
#include "app/colouring/FillSession.h"
#include "app/colouring/FinishFlow.h"
#include "app/colouring/PictureLoader.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/picture/DrawEngine.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Texture.h"
#include "engine/input/Gestures.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Brimora {
class DrawSceneCtrl;
}

namespace Brimora::GamePlay {

class PaletteListView;
class DrawEffectCtrl;
class DrawUICtrl;

// The colouring session: owns the picture being coloured from the moment the colouring scene
// opens until the player leaves it. The picture is shown in this node's local frame: origin
// at the picture's centre, one unit per pixel, y up; mainCamera's orthographic size is the
// zoom. Main thread only.
//
// It holds the scene's wiring and is the face of three parts that do the work: the loader
// (PictureLoader) opens the picture, the fill session (FillSession) holds it and takes the
// player's taps, fills and save points, and the finish flow (FinishFlow) completes, replays,
// auto-colours and leaves. The session's state is the fill session's, under the names below.
class DrawCtrl final : public Engine::Component {
public:
    // Scene wiring.
    Engine::Ref<Engine::Image> colorImg;
    Engine::Ref<Engine::Image> drawImg;
    Engine::Ref<Engine::Image> thumbnailImg;
    Engine::Ref<Engine::TapGesture> finger;
    Engine::Ref<Engine::LongPressGesture> longPress;
    Engine::Ref<Engine::Text> numTmpl;
    Engine::Ref<Engine::Node> numCntr1, numCntr2, numCntr3;
    Engine::Ref<DrawEffectCtrl> drawEffect;
    std::vector<std::shared_ptr<Engine::Material>> themeMaterials;
    Engine::Ref<Engine::Camera> mainCamera;
    Engine::Ref<PaletteListView> paletteListView;
    Engine::Ref<DrawUICtrl> drawUI;
    Engine::Ref<DrawSceneCtrl> drawScene;
    Engine::Ref<Engine::Node> parentTrans;
    Engine::Ref<Engine::AudioSource> audioSource;
    std::shared_ptr<const Engine::AudioClip> colorClip;
    std::shared_ptr<const Engine::AudioClip> levelClip;

    DrawCtrl();
    ~DrawCtrl() override;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    // The whole picture between the screen's bars, or above the end sheet while it is open.
    CameraView FarView() const;
    // Takes the camera there over `seconds` (at once for 0); zooming out stops there.
    void ShowWholePicture(float seconds, std::function<void()> onShown = {});
    float FarSize() const { return farSize; }

private:
    // The session in its three parts; the names below are theirs.
    friend class FillSession;
    friend class PictureLoader;
    friend class FinishFlow;
    FillSession session{*this};
    PictureLoader loader{*this, session};
    FinishFlow finish{*this, session};

public:
    // Session state.
    std::string& level = session.level;
    int32_t& texWidth = session.texWidth;
    int32_t& texHeight = session.texHeight;
    std::shared_ptr<Engine::Texture>& drawBoard = session.drawBoard;
    std::unique_ptr<DrawEngine>& drawEngine = session.drawEngine;
    DrawMarkData& drawMarkData = session.drawMarkData;
    std::map<int, float>& paletteProgDict = session.paletteProgDict;
    std::vector<int>& curPalettes = session.curPalettes;
    DrawProgress& drawProg = session.drawProg;
    int32_t& curPaletteIdx = session.curPaletteIdx;
    std::unordered_map<int, Engine::Ref<Engine::Node>>& numDict = session.numDict;
    bool& saveFlag = session.saveFlag;
    bool& isDirty = session.isDirty;
    bool isInited = false;
    std::shared_ptr<Engine::Texture>& colorThumb = session.colorThumb;
    int32_t& thumbSize = session.thumbSize;
    float& timer = session.timer;
    // Wall milliseconds of each loading step of the last opening, in order (logged when the
    // picture is ready).
    std::vector<std::pair<const char*, double>>& loadTimes = loader.loadTimes;

    // Loading.
    void BeforeInit();
    void AfterInit();
    void InitNums() { session.InitNums(); }
    void SetHighlight(int prePaletteIndex) { session.SetHighlight(prePaletteIndex); }
    void RecoverDrawBoard() { session.RecoverDrawBoard(); }
    float PaletteProgress(int paletteId) const { return session.PaletteProgress(paletteId); }
    void Error();
    void RemoveCache();

    // Input and bookkeeping.
    void EnableTouch() { session.SetTouch(true); }
    void DisableTouch() { session.SetTouch(false); }
    bool TouchEnabled() const { return session.TouchEnabled(); }
    void PaletteSelectHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void OnTapGesture(Engine::Vec2 screen) { session.OnTapGesture(screen); }
    void OnTapColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) { session.OnTapColor(normalPos, pressPos); }
    bool DrawColor(int x, int y, Engine::Vec2 pressPos) { return session.DrawColor(x, y, pressPos); }
    void OnLongTapGesture(Engine::Vec2 screen) { session.OnLongTapGesture(screen); }
    void OnLongColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos) { session.OnLongColor(normalPos, pressPos); }
    bool DrawLongColor(int x, int y, Engine::Vec2 pressPos) { return session.DrawLongColor(x, y, pressPos); }
    static Engine::Color PaletteToColor(const DrawMarkData& data, int sketchId) {
        return FillSession::PaletteToColor(data, sketchId);
    }
    Engine::Color PaletteToColor(int sketchId) const { return PaletteToColor(drawMarkData, sketchId); }
    void UpdateDrawResult(int zoneId) { session.UpdateDrawResult(zoneId); }
    void UpdatePaletteResult(const std::vector<int>& zones) { session.UpdatePaletteResult(zones); }
    void UpdateNums(int zoneId) { session.UpdateNums(zoneId); }
    // False when the progress could not be written; it stays due for the next save point.
    bool SaveDrawProgress() { return session.SaveDrawProgress(); }
    void PlayColorClip() { session.PlayColorClip(); }
    // The raster point of a screen point: through mainCamera into this node's frame, then
    // shifted by (texWidth div 2, texHeight div 2).
    Engine::Vec2 ScreenToRaster(Engine::Vec2 screen) const { return session.ScreenToRaster(screen); }
    bool InTouchArea(Engine::Vec2 screen) const { return session.InTouchArea(screen); }

    // Hint, fill, zoom.
    void DoHint() { session.DoHint(); }
    void DoFill() { session.DoFill(); }
    void DoZoom() { session.DoZoom(); }
    bool Undo() { return session.Undo(); }
    bool Redo() { return session.Redo(); }
    bool CanUndo() const { return session.CanUndo(); }
    const std::vector<int>& PulsingZones() const { return session.PulsingZones(); }

    // Finish, replay, auto-colouring, leaving.
    void FinishDraw() { finish.FinishDraw(); }
    void OnFinish() { finish.OnFinish(); }
    void Replay() { finish.Replay(); }
    void StartAutoPaint() { finish.StartAutoPaint(); }
    void PlayLevelClip() { finish.PlayLevelClip(); }
    void SaveThumbnail(bool finishing) { finish.SaveThumbnail(finishing); }
    void OnQuit() { finish.OnQuit(); }
    void BeforeExit() { finish.BeforeExit(); }

    // The zone effect of a tap fill; onComplete is passed on and not called here.
    void DrawEffect(std::vector<Point>& pointArray, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y,
                    std::function<void(bool)> onComplete = {}) {
        session.DrawEffect(pointArray, minPt, maxPt, x, y, std::move(onComplete));
    }
    static void TransPtArrayToMin(std::vector<Point>& nodes, std::pair<int, int> minPt) {
        FillSession::TransPtArrayToMin(nodes, minPt);
    }
    static std::pair<int, int> TransPtToMin(std::pair<int, int> point, std::pair<int, int> minPt) {
        return FillSession::TransPtToMin(point, minPt);
    }

    // Phases of the session, for the screen and tests.
    SessionPhase Phase() const { return finish.Phase(); }
    bool IsFinishing() const { return Phase() == SessionPhase::Finishing; }
    bool IsReplaying() const { return Phase() == SessionPhase::Replaying; }
    bool IsAutoPainting() const { return Phase() == SessionPhase::AutoPainting; }

private:
    Engine::Task<> LoadSequence();
    void LimitZoomOut(const CameraView& view);

    Engine::Vec2 farFor; // the screen size the zoom-out limit was set for
    float farSize = Utility::DefineUtility::CameraDisFar;
};

} // namespace Brimora::GamePlay
