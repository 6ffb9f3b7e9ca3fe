#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Brimora::UI {
class GifCtrl;
class VideoShareCtrl;
}

namespace Brimora::GamePlay {

class DrawCtrl;
struct DrawKeyAction;
class PaletteListView;

// The screen around the picture: loading overlay, progress, the hint, fill and zoom buttons,
// the palette bar's frame, the end panel, the quit confirmation and the pause panel. It sits
// on the root of the "DrawScreen" template and binds its widgets by path when it wakes.
class DrawUICtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> touchArea;
    Engine::Ref<Engine::Node> playPanel;
    Engine::Ref<Engine::Image> progBar;
    Engine::Ref<Engine::Text> progTxt;
    Engine::Ref<Engine::Node> hintBtn, fillBtn, undoBtn;
    Engine::Ref<Engine::Image> undoImg;
    Engine::Ref<Engine::Node> helpPanel;
    Engine::Ref<Engine::Node> coachPanel;
    Engine::Ref<Engine::Node> hintImg, fillImg;
    Engine::Ref<Engine::Text> hintTxt, fillTxt;
    Engine::Ref<Engine::Node> hintInfi, fillInfi;
    Engine::Ref<Engine::Node> paletteBar;
    Engine::Ref<PaletteListView> paletteListView;
    Engine::Ref<Engine::Node> btmBgRect;
    Engine::Ref<Engine::Node> endPanel;
    Engine::Ref<Engine::Button> shareBtn, saveBtn, videoBtn;
    // The time-lapse's progress row on the end sheet.
    Engine::Ref<UI::VideoShareCtrl> videoShare;
    Engine::Ref<Engine::Node> loading;
    Engine::Ref<Engine::Node> quitPanel;
    Engine::Ref<Engine::Node> pausePanel;
    Engine::Ref<Engine::Button> disBtn;
    Engine::Ref<Engine::Image> disImg;
    Engine::Ref<Engine::Text> disTxt;
    Engine::Ref<Engine::Node> disMark;
    Engine::Ref<Engine::Button> autoBtn;
    Engine::Ref<UI::GifCtrl> gifCtrl;
    Engine::Ref<Engine::Node> zoomObj;
    Engine::Ref<Engine::Node> continueObj;
    Engine::Ref<DrawCtrl> drawCtrl;
    std::string level;
    int32_t preProg = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    // The back button: closes the colouring screen's own panel on top, else asks to leave.
    void OnBack();

    void Init(int zones);
    void UpdateUI();
    void AdjustRect();
    void UpdateProgress(int progress);
    void UpdateHint();
    void UpdateFill();
    void UpdateContinue();
    void ShowZoomBtn(bool e);
    void ShowLoading(bool b);
    void FinishStep1();
    void FinishStep2();
    void ClickGif(Engine::Vec2 pos, Engine::Color curColor);
    void OnHintBtn();
    void OnFillBtn();
    void OnZoomBtn();
    void OnUndoBtn();
    // The undo button greys while there is nothing to take back.
    void UpdateUndo();
    void ShowHelp(bool on);
    // The three coach marks of the first picture, unless the player has been through them.
    void StartCoach(bool firstPicture);
    void OnCoachNext();
    void EndCoach();
    // The coach mark shown, 0 to 2; -1 when none is.
    int CoachStep() const { return coachStep; }
    static constexpr int CoachSteps = 3;
    bool HelpShown() const;
    void OnPlayBtn();
    // The auto button: asks, then colours the picture by itself until a tap stops it.
    void AutoPaint();
    // The same without asking (asked for at start).
    void StartAutoPaint();
    void AutoPaintEnded();
    // The quit or pause panel is over the picture.
    bool PanelShown() const;
    void OnQuitConfirm();
    void OnQuit();
    void OnQuitCancel();
    void OnContinueBtn();
    void QuitError();
    void ShowPausePanel();
    void OnPauseBtn();
    void OnDisBtn();
    void OnShareBtn();
    void OnSaveBtn();
    // "Share video": the time-lapse, made while the sheet stays open.
    void OnVideoBtn();
    void OpenQuitPanel();

    // Whether a screen point lies in the touch area, where touches belong to the picture.
    bool InTouchArea(Engine::Vec2 screen) const;
    // The screen's size and the heights its top and bottom bars (or the open end sheet) cover,
    // in the screen's own units; zeros for a part the screen does not have.
    void PictureBand(Engine::Vec2& screen, float& top, float& bottom) const;
    // The end sheet down to its title, or up again; the picture refits to the room it leaves.
    void ToggleSheet();
    void SetSheetCollapsed(bool collapsed);
    bool SheetCollapsed() const { return sheetCollapsed; }
    // The sheet follows a finger, by dy of its own units (up positive), between open and
    // collapsed; on release it settles at the end it was dragged towards, past a fifth of the way.
    void BeginSheetDrag();
    void DragSheet(float dy);
    void EndSheetDrag();

private:
    void Leave();
    // The colouring screen's keys, while the picture is in play and no dialog is up.
    void HandleKeys();
    void Apply(const DrawKeyAction& action);
    // The button at a path that starts with a name unique in the screen, bound to handler.
    Engine::Button* WireButton(const char* path, void (DrawUICtrl::*handler)());
    void ShowPercent(int percent);
    Engine::Task<> ShareSequence();
    Engine::Task<> SaveSequence();

    bool started = false;
    bool inited = false;
    bool leaving = false;
    bool quitClosedByPause = false;
    int coachStep = -1;
    void ShowCoachStep();
    // The marks go on by themselves when the player does what they ask: picks a colour, fills
    // a zone (which picks one too), zooms. What the session showed when the mark appeared:
    struct CoachSeen {
        int palette = -1;
        size_t fills = 0;
        float zoom = 0;
    } coachSeen;
    void FollowCoach();
    // Where the end sheet stands open, or collapsed.
    float SheetY(const Engine::RectTransform& sheet, bool collapsed) const;

    bool sheetCollapsed = false;
    std::optional<float> sheetOpenY;
    std::optional<float> sheetDragFrom;
};

} // namespace Brimora::GamePlay
