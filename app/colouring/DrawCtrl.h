#pragma once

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
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Brimora {
class DrawSceneCtrl;
}

namespace Engine {
class FileRequest;
}

namespace Brimora::GamePlay {

class PaletteListView;
class DrawEffectCtrl;
class DrawUICtrl;

// The colouring session: owns the picture being coloured from the moment the colouring scene
// opens until the player leaves it. The picture is shown in this node's local frame: origin
// at the picture's centre, one unit per pixel, y up; mainCamera's orthographic size is the
// zoom. Main thread only.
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

    // Session state.
    std::string level;
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    std::shared_ptr<Engine::Texture> drawBoard;
    std::unique_ptr<DrawEngine> drawEngine;
    DrawMarkData drawMarkData;
    std::map<int, float> paletteProgDict;
    std::vector<int> curPalettes;
    DrawProgress drawProg;
    int32_t curPaletteIdx = -1;
    std::unordered_map<int, Engine::Ref<Engine::Node>> numDict;
    bool saveFlag = false;
    bool isDirty = false;
    bool isInited = false;
    std::shared_ptr<Engine::Texture> colorThumb;
    int32_t thumbSize;
    float timer = 0;

    DrawCtrl();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;

    // Loading.
    void BeforeInit();
    void AfterInit();
    void InitNums();
    void SetHighlight(int prePaletteIndex);
    void RecoverDrawBoard();
    float PaletteProgress(int paletteId) const;
    void Error();
    void RemoveCache();

    // Input and bookkeeping.
    void EnableTouch();
    void DisableTouch();
    bool TouchEnabled() const { return touchEnabled; }
    void PaletteSelectHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void OnTapGesture(Engine::Vec2 screen);
    void OnTapColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos);
    bool DrawColor(int x, int y, Engine::Vec2 pressPos);
    void OnLongTapGesture(Engine::Vec2 screen);
    void OnLongColor(Engine::Vec2 normalPos, Engine::Vec2 pressPos);
    bool DrawLongColor(int x, int y, Engine::Vec2 pressPos);
    static Engine::Color PaletteToColor(const DrawMarkData& data, int sketchId);
    Engine::Color PaletteToColor(int sketchId) const { return PaletteToColor(drawMarkData, sketchId); }
    void UpdateDrawResult(int zoneId);
    void UpdatePaletteResult(const std::vector<int>& zones);
    void UpdateNums(int zoneId);
    // False when the progress could not be written; it stays due for the next save point.
    bool SaveDrawProgress();
    void PlayColorClip();
    // The raster point of a screen point: through mainCamera into this node's frame, then
    // shifted by (texWidth div 2, texHeight div 2).
    Engine::Vec2 ScreenToRaster(Engine::Vec2 screen) const;
    bool InTouchArea(Engine::Vec2 screen) const;

    // Hint, fill, zoom.
    void DoHint();
    void DoFill();
    void DoZoom();

    // Finish, replay, auto-colouring, leaving.
    void FinishDraw();
    void OnFinish();
    void Replay();
    void StartAutoPaint();
    void PlayLevelClip();
    void SaveThumbnail(bool finish);
    void OnQuit();
    void BeforeExit();

    // The zone effect of a tap fill; onComplete is passed on and not called here.
    void DrawEffect(std::vector<Point>& pointArray, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y,
                    std::function<void(bool)> onComplete = {});
    static void TransPtArrayToMin(std::vector<Point>& nodes, std::pair<int, int> minPt);
    static std::pair<int, int> TransPtToMin(std::pair<int, int> point, std::pair<int, int> minPt);

    // Wall milliseconds of each loading step of the last opening, in order (logged when the
    // picture is ready): where opening time goes, on a device as in the benchmarks.
    std::vector<std::pair<const char*, double>> loadTimes;

    // Phases of the session, for the screen and tests.
    bool IsFinishing() const { return finishing; }
    bool IsReplaying() const { return replaying; }
    bool IsAutoPainting() const { return autoPainting; }

private:
    Engine::Task<> LoadSequence();
    Engine::Task<> ThumbnailStep();
    Engine::Task<> DataStep();
    std::shared_ptr<Engine::FileRequest> Unpack(const std::string& cache, std::optional<std::string> downloaded = std::nullopt);
    Engine::Task<> ColorStep();
    Engine::Task<> MarkStep();
    Engine::Task<> ZoneStep();
    Engine::Task<> LineArtStep();
    Engine::Task<> FinishSequence();
    Engine::Task<> ReplaySequence();
    Engine::Task<> AutoPaintSequence();
    void Fail();
    bool Failed() const;
    void UploadBoard();
    // The board's pixels of the box [minPt, maxPt] (inclusive) from the draw buffer.
    void UploadBoardBox(std::pair<int, int> minPt, std::pair<int, int> maxPt);
    // After every fill: the progress changed and a thumbnail is due. True when that fill
    // completed the picture (the finish has begun).
    bool RecordFill();
    void RemoveColor(int vibrateMs);
    void ShowProgress();
    // Whole percent of the zones filled, truncated.
    int Percent() const;
    bool SaveFinish();
    // The colour thumbnail as the work thumbnail of a finished picture.
    bool SaveFinishedThumbnail();
    void UpdateLabelVisibility();
    void SetTouch(bool on);
    // The zone at a raster pixel when it may take a colour now: inside the picture, a colour
    // selected, a zone the mark data lists, not yet filled.
    const DrawZone* UnfilledZoneAt(int x, int y) const;
    // The effect of the last tap fill, whose box is [minPt, maxPt].
    void DrawTapEffect(std::pair<int, int> minPt, std::pair<int, int> maxPt, int x, int y);
    void PlayZoneEffect(std::shared_ptr<Engine::Texture> effectTex, std::pair<int, int> minPt, std::pair<int, int> maxPt, int x,
                        int y, std::function<void(bool)> onComplete);
    void FitPicture();

    bool touchEnabled = false;
    bool handlerAdded = false;
    bool finishing = false;
    bool replaying = false;
    bool autoPainting = false;
    bool released = false;
    // Completed, but not yet recorded as finished: its progress file could not be written.
    bool finishPending = false;
    // The package unpacked into memory and its images decoded off the main thread while
    // earlier steps run (see Unpack).
    struct Prefetch;
    std::shared_ptr<Prefetch> prefetch;
    // The tap effects' mask storage, reused from tap to tap (see DrawTapEffect).
    struct MaskStore;
    std::shared_ptr<MaskStore> masks;
    void WarmTapMask();
};

} // namespace Brimora::GamePlay
