/*
 * Runs what the player sees and presses around the picture, and hands work on the picture itself
 * to drawCtrl. Awake binds widgets and buttons, Start sets the first look, and Init swaps the
 * loading overlay for the play panel once the session is ready; Start and Init may come in either
 * order. Update then handles keys and the coach marks frame by frame. FinishStep1 and FinishStep2
 * replace play with the end sheet, and the ways out meet in Leave. Widgets absent from the
 * template leave null refs, which the helpers here tolerate.
 */
#include "app/colouring/DrawUICtrl.h"

#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawKeys.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/core/Scenes.h"
#include "app/data/BackgroundReturn.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/BackKey.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/PaintingShare.h"
#include "app/ui/TimelapseShare.h"
#include "app/widgets/AnimatedWidgets.h"
#include "app/widgets/RectExtension.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Platform.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Gestures.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Brimora::GamePlay {

using Engine::BindWidget;
using Module::StringExtension;
using UI::RectExtension;

namespace {

constexpr float ToastSeconds = 1.5f;
const Engine::Color Grey{0.5f, 0.5f, 0.5f, 1};
const Engine::Color DislikedGreen{150 / 255.0f, 179 / 255.0f, 105 / 255.0f, 1};

void SetActive(const Engine::Ref<Engine::Node>& node, bool value) {
    if (Engine::Node* n = node.Get())
        n->SetActive(value);
}

// Looks at the node's own switch, not its parents': a child left on inside a hidden panel still
// counts as shown. InTouchArea asks for the whole chain instead.
bool IsShown(const Engine::Ref<Engine::Node>& node) { return node && node->ActiveSelf(); }

void SetInteractable(const Engine::Ref<Engine::Button>& button, bool value) {
    if (Engine::Button* b = button.Get())
        b->interactable = value;
}

// Null both for a missing node and for one without a RectTransform, so callers need a single test.
Engine::RectTransform* RectOf(const Engine::Ref<Engine::Node>& node) {
    return node ? Engine::RectTransform::Of(*node) : nullptr;
}

Engine::RectTransform* RectAt(const Engine::Node& root, const char* path) {
    Engine::Node* node = root.Find(path);
    return node ? Engine::RectTransform::Of(*node) : nullptr;
}

// The key is turned into the player's language here, so the message carries finished text. Without
// an EventMgr the toast is dropped.
void PostToast(const Engine::Object* sender, const std::string& key) {
    if (auto* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::FloatMessage, sender, Module::TwoEventArgs(StringExtension::ToLocale(key), ToastSeconds));
}

} // namespace

// The paths below are the contract with the template: renaming or moving a node there leaves its
// ref null, and the feature goes quiet instead of failing.
void DrawUICtrl::Awake() {
    Engine::Node& root = GetNode();
    touchArea = root.Find("TouchArea");
    playPanel = root.Find("PlayPanel");
    progBar = BindWidget<Engine::Image>(root, "PlayPanel/TopBar/Progress/Track/Fill");
    progTxt = BindWidget<Engine::Text>(root, "PlayPanel/TopBar/Progress/Percent");
    hintBtn = root.Find("PlayPanel/HintBtn");
    fillBtn = root.Find("PlayPanel/FillBtn");
    undoBtn = root.Find("PlayPanel/UndoBtn");
    undoImg = BindWidget<Engine::Image>(root, "PlayPanel/UndoBtn/Icon");
    helpPanel = root.Find("HelpPanel");
    coachPanel = root.Find("CoachPanel");
    hintImg = root.Find("PlayPanel/HintBtn/Icon");
    fillImg = root.Find("PlayPanel/FillBtn/Icon");
    hintTxt = BindWidget<Engine::Text>(root, "PlayPanel/HintBtn/Count");
    fillTxt = BindWidget<Engine::Text>(root, "PlayPanel/FillBtn/Count");
    hintInfi = root.Find("PlayPanel/HintBtn/Infi");
    fillInfi = root.Find("PlayPanel/FillBtn/Infi");
    zoomObj = root.Find("PlayPanel/ZoomBtn");
    paletteBar = root.Find("PaletteBar");
    // BuildColouringScreen normally sets this before the screen wakes, and that link must not be
    // overwritten; the path lookup serves a screen created any other way.
    if (!paletteListView)
        paletteListView = BindWidget<PaletteListView>(root, "PaletteBar/List");
    btmBgRect = root.Find("BtmBg");
    endPanel = root.Find("EndPanel");
    // From here some paths start at a node's name and not at the root, so DisBtn, SaveBtn and the
    // like must stay unique names in the template.
    disImg = Engine::BindNamed<Engine::Image>(root, "DisBtn/Icon");
    disTxt = Engine::BindNamed<Engine::Text>(root, "DisBtn/Text");
    disMark = Engine::FindNamed(root, "DisBtn/Mark");
    continueObj = root.Find("EndPanel/Sheet/ContinueBtn");
    loading = root.Find("Loading");
    quitPanel = root.Find("QuitPanel");
    pausePanel = root.Find("PausePanel");
    gifCtrl = BindWidget<UI::GifCtrl>(root, "TapAnim");

    WireButton("PlayPanel/TopBar/BackBtn/Face", &DrawUICtrl::OpenQuitPanel);
    // The result is kept for buttons that are switched off later, such as this one during auto
    // painting; the others need no more than their listener.
    autoBtn = WireButton("AutoBtn/Face", &DrawUICtrl::AutoPaint);
    WireButton("PlayPanel/HintBtn/Face", &DrawUICtrl::OnHintBtn);
    WireButton("PlayPanel/FillBtn/Face", &DrawUICtrl::OnFillBtn);
    WireButton("PlayPanel/ZoomBtn/Face", &DrawUICtrl::OnZoomBtn);
    WireButton("PlayPanel/UndoBtn/Face", &DrawUICtrl::OnUndoBtn);
    WireButton("CoachPanel/Card/NextBtn", &DrawUICtrl::OnCoachNext);
    WireButton("CoachPanel/Card/SkipBtn", &DrawUICtrl::EndCoach);
    // The help overlay is itself a button, so a press on it closes it. It is bound by hand because
    // WireButton takes handlers without arguments and ShowHelp needs one.
    if (Engine::Button* close = Engine::BindNamed<Engine::Button>(root, "HelpPanel"))
        close->AddListener([this] { ShowHelp(false); });
    saveBtn = WireButton("SaveBtn/Face", &DrawUICtrl::OnSaveBtn);
    shareBtn = WireButton("ShareBtn/Face", &DrawUICtrl::OnShareBtn);
    videoBtn = WireButton("VideoBtn/Face", &DrawUICtrl::OnVideoBtn);
    videoShare = Engine::BindNamed<UI::VideoShareCtrl>(root, "VideoShare");
    WireButton("EndPanel/Sheet/Actions/ReplayBtn/Face", &DrawUICtrl::OnPlayBtn);
    disBtn = WireButton("DisBtn", &DrawUICtrl::OnDisBtn);
    WireButton("EndPanel/Sheet/ContinueBtn", &DrawUICtrl::OnContinueBtn);
    WireButton("EndPanel/Sheet/Handle", &DrawUICtrl::ToggleSheet);
    WireButton("QuitPanel/Card/CancelBtn", &DrawUICtrl::OnQuitCancel);
    WireButton("QuitPanel/Card/ConfirmBtn", &DrawUICtrl::OnQuitConfirm);
    WireButton("PausePanel", &DrawUICtrl::OnPauseBtn);
}

// Returns null when the path has no button, and then nothing is wired. The listener holds a bare
// this, so the button must not outlive this component; both live in the same template.
Engine::Button* DrawUICtrl::WireButton(const char* path, void (DrawUICtrl::*handler)()) {
    Engine::Button* button = Engine::BindNamed<Engine::Button>(GetNode(), path);
    if (button)
        button->AddListener([this, handler] { (this->*handler)(); });
    return button;
}

void DrawUICtrl::Start() {
    started = true;
    if (Module::GameMgr* game = Module::GameMgr::Instance())
        level = game->curLevel;
    // A session that finished loading before this first frame has already shown the play panel.
    if (!inited) {
        SetActive(playPanel, false);
        SetActive(endPanel, false);
        SetActive(loading, true);
    }
    // The dislike button's unpressed look; OnDisBtn changes the same four widgets to the pressed
    // one.
    SetInteractable(disBtn, true);
    if (disImg)
        disImg->color = Grey;
    if (disTxt) {
        disTxt->color = Grey;
        disTxt->SetText(StringExtension::ToLocale("DISLIKE_DESC"));
    }
    SetActive(disMark, true);
    UpdateUI();
    UI::BackKey::Add(*this, UI::BackKey::Level::Screen, [this] { OnBack(); });
}

void DrawUICtrl::Update() {
    // The collider follows the touch area when the screen's size changes after the layout.
    if (Engine::RectTransform* rect = RectOf(touchArea))
        if (auto* box = touchArea->GetComponent<Engine::BoxCollider2D>(); box && box->size != rect->Size()) {
            box->size = rect->Size();
            box->offset = rect->GetRect().Center();
        }
    // After Leave has begun, keys must no longer change the picture while the next scene is on its
    // way.
    if (!leaving)
        HandleKeys();
    if (coachStep >= 0)
        FollowCoach();
}

// Reached only when no window or dialog is open above the screen.
void DrawUICtrl::OnBack() {
    // The tests run from the topmost cover down, and one press closes one layer. Help over the
    // quit panel, for instance, takes two presses: the first closes help, the second cancels the
    // quit.
    if (leaving)
        return;
    if (HelpShown())
        ShowHelp(false);
    else if (coachStep >= 0)
        EndCoach();
    else if (IsShown(quitPanel))
        OnQuitCancel();
    else if (IsShown(pausePanel))
        OnPauseBtn();
    else if (IsShown(loading))
        return; // loading or finishing: there is nothing to go back from yet
    else if (IsShown(endPanel))
        OnContinueBtn();
    else
        OpenQuitPanel();
}

void DrawUICtrl::Init(int /*zones*/) {
    inited = true;
    // Before Start has run, level is still empty, and GetProgress below needs it.
    if (!started)
        if (Module::GameMgr* game = Module::GameMgr::Instance())
            level = game->curLevel;
    Module::PlayerMgr* player = Module::PlayerMgr::Instance();
    ShowPercent(player ? player->GetProgress(level) : 0);
    UpdateHint();
    UpdateFill();
    UpdateUndo();
    UpdateContinue();
    // The overlay goes last, after percent, buttons and undo colour are set, so the play panel
    // appears with its values already in place.
    SetActive(loading, false);
    SetActive(playPanel, true);
}

void DrawUICtrl::UpdateUI() {
    SetActive(hintBtn, true);
    SetActive(fillBtn, true);
    SetActive(undoBtn, true);
    AdjustRect();
}

// The three left buttons are 100 wide at a pitch of 110 (50, 160, 270), which leaves 10 between
// neighbours. Change one position or size and the others have to follow; PictureBand reads the
// resulting rects, so the room for the picture adapts by itself.
void DrawUICtrl::AdjustRect() {
    if (auto* r = RectOf(hintBtn))
        RectExtension::AlignBottomLeft(*r, {50, 230}, {100, 100}, true);
    if (auto* r = RectOf(fillBtn))
        RectExtension::AlignBottomLeft(*r, {160, 230}, {100, 100}, true);
    if (auto* r = RectOf(undoBtn))
        RectExtension::AlignBottomLeft(*r, {270, 230}, {100, 100}, true);
    if (auto* r = RectOf(zoomObj))
        RectExtension::AlignBottomRight(*r, {-50, 230}, {100, 100}, true);
    if (auto* r = RectOf(btmBgRect))
        RectExtension::StretchHorizontalBottom(*r, 0, 0, 0, 200, true);
    if (auto* r = RectOf(paletteBar))
        RectExtension::StretchHorizontalBottom(*r, 0, 50, 0, 150, true);
    if (auto* r = RectOf(touchArea)) {
        RectExtension::StretchFull(*r, 0, 0, 0, 220);
        // The collider takes the rect just laid out, so this has to come after the stretch. Update
        // repeats it when the size changes later.
        if (auto* box = touchArea->GetComponent<Engine::BoxCollider2D>()) {
            box->size = r->Size();
            box->offset = r->GetRect().Center();
        }
    }
}

// Takes whole percent: 45 fills 0.45 of the bar and reads "45%". The value is not clamped here, so
// callers pass 0 to 100.
void DrawUICtrl::ShowPercent(int percent) {
    if (progBar)
        progBar->fillAmount = percent / 100.0f;
    if (progTxt)
        progTxt->SetText(std::to_string(percent) + "%");
    preProg = percent;
}

void DrawUICtrl::UpdateProgress(int progress) { ShowPercent(progress); }

// Hides the number and shows the hintInfi mark whatever the count; UpdateFill does the same for
// its button.
void DrawUICtrl::UpdateHint() {
    if (hintTxt)
        hintTxt->GetNode().SetActive(false);
    SetActive(hintInfi, true);
}

void DrawUICtrl::UpdateFill() {
    if (fillTxt)
        fillTxt->GetNode().SetActive(false);
    SetActive(fillInfi, true);
}

void DrawUICtrl::UpdateContinue() { SetActive(continueObj, true); }

// Switches the node only on a real change, so repeated calls with the same value cost nothing.
void DrawUICtrl::ShowZoomBtn(bool e) {
    if (zoomObj && zoomObj->ActiveSelf() != e)
        zoomObj->SetActive(e);
}

void DrawUICtrl::ShowLoading(bool b) { SetActive(loading, b); }

// First half of finishing: clears the play controls and stops this component's coroutines, while
// the end sheet stays down until FinishStep2. Hiding playPanel also takes its children off the
// screen, such as the top bar and the undo button.
void DrawUICtrl::FinishStep1() {
    StopAllCoroutines();
    SetActive(playPanel, false);
    SetActive(hintBtn, false);
    SetActive(paletteBar, false);
}

void DrawUICtrl::FinishStep2() {
    SetActive(endPanel, true);
    // SaveSequence leaves the button off after a successful save, so each new end panel has to
    // turn it on again.
    SetInteractable(saveBtn, true);
}

// One animation serves all taps: a new tap stops it, moves it to pos in screen pixels, rewinds it
// and tints it with the colour in use. A quick second tap therefore cuts the first one short.
void DrawUICtrl::ClickGif(Engine::Vec2 pos, Engine::Color curColor) {
    UI::GifCtrl* gif = gifCtrl.Get();
    if (!gif)
        return;
    gif->Stop();
    // An overlay canvas's world space is the screen's pixels.
    gif->GetTransform().SetPosition({pos.x, pos.y, 0});
    gif->Rewind();
    if (gif->ImageSource)
        gif->ImageSource->color = curColor;
}

void DrawUICtrl::OnHintBtn() {
    if (drawCtrl)
        drawCtrl->DoHint();
}

void DrawUICtrl::OnFillBtn() {
    if (drawCtrl)
        drawCtrl->DoFill();
}

void DrawUICtrl::OnUndoBtn() {
    if (drawCtrl)
        drawCtrl->Undo();
    // The last step may just have been taken back, so the icon's colour is worked out again.
    UpdateUndo();
}

// Changes the icon's colour only. The button still takes presses while grey, and without a session
// it is grey as well.
void DrawUICtrl::UpdateUndo() {
    if (undoImg)
        undoImg->color = drawCtrl && drawCtrl->CanUndo() ? Engine::Color{0.424f, 0.361f, 0.906f, 1} : Grey;
}

bool DrawUICtrl::HelpShown() const { return IsShown(helpPanel); }

void DrawUICtrl::ShowHelp(bool on) {
    // One row of the overlay per line of the key map.
    if (on && helpPanel) {
        const auto& lines = DrawKeyHelp();
        // Line i goes to the node RowI, counted from 0, and a line whose row is missing from the
        // template is skipped. The texts are set at each opening, so they follow the current
        // language.
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string row = "Card/Rows/Row" + std::to_string(i);
            if (auto* text = Engine::BindNamed<Engine::Text>(*helpPanel, (row + "/Key").c_str()))
                text->SetText(lines[i].first);
            if (auto* text = Engine::BindNamed<Engine::Text>(*helpPanel, (row + "/What").c_str()))
                text->SetText(StringExtension::ToLocale(lines[i].second));
        }
    }
    SetActive(helpPanel, on);
}

void DrawUICtrl::StartCoach(bool firstPicture) {
    // Players from before the marks existed have opened pictures already: none for them.
    auto& prefs = Engine::Platform::Prefs();
    // Without a stored value the first picture decides: 1 shows the marks, 0 does not. A stored 1
    // shows them on later pictures too, and a stored 0, written by EndCoach, keeps them away.
    if (!coachPanel || prefs.GetInt(Utility::DefineUtility::CoachMarksKey, firstPicture ? 1 : 0) <= 0)
        return;
    // Due until gone through or skipped, so a picture left (or a kill) on the way shows them again.
    prefs.SetInt(Utility::DefineUtility::CoachMarksKey, 1);
    coachStep = 0;
    ShowCoachStep();
}

void DrawUICtrl::ShowCoachStep() {
    static constexpr const char* texts[CoachSteps] = {"COACH_PICK", "COACH_TAP", "COACH_ZOOM"};
    // The range check protects the index into texts: coachStep is -1 while no mark is up.
    if (!coachPanel || coachStep < 0 || coachStep >= CoachSteps)
        return;
    if (auto* text = Engine::BindNamed<Engine::Text>(*coachPanel, "Card/Text"))
        text->SetText(StringExtension::ToLocale(texts[coachStep]));
    if (auto* step = Engine::BindNamed<Engine::Text>(*coachPanel, "Card/Step"))
        step->SetText(std::to_string(coachStep + 1) + " / " + std::to_string(CoachSteps));
    // On the last mark, step 2, the counter reads "3 / 3" and the button says done instead of
    // next.
    if (auto* next = Engine::BindNamed<Engine::Text>(*coachPanel, "Card/NextBtn/Label"))
        next->SetText(StringExtension::ToLocale(coachStep + 1 < CoachSteps ? "COACH_NEXT" : "COACH_DONE"));
    SetActive(coachPanel, true);
    // A fresh baseline for each mark, so what the player did under the previous one does not count
    // towards this one.
    if (drawCtrl)
        coachSeen = {drawCtrl->curPaletteIdx, drawCtrl->drawProg.finishZones.size(),
                     drawCtrl->mainCamera ? drawCtrl->mainCamera->orthographicSize : 0};
}

// Polled each frame while a mark is up. It compares the session with coachSeen and goes on at most
// once per call, to the mark that fits what the player has done.
void DrawUICtrl::FollowCoach() {
    if (!drawCtrl)
        return;
    const float zoom = drawCtrl->mainCamera ? drawCtrl->mainCamera->orthographicSize : 0;
    int reached = coachStep;
    // A fill is tested first because it also satisfies the colour mark: at step 0 it jumps
    // straight to the zoom mark. Undo lowers the count and so does not advance anything.
    if (coachStep <= 1 && drawCtrl->drawProg.finishZones.size() > coachSeen.fills)
        reached = 2;
    else if (coachStep == 0 && drawCtrl->curPaletteIdx != coachSeen.palette)
        reached = 1;
    else if (coachStep == 2 && coachSeen.zoom > 0 && std::abs(zoom - coachSeen.zoom) > coachSeen.zoom * 0.1f)
        reached = CoachSteps;
    if (reached == coachStep)
        return;
    coachStep = reached;
    if (coachStep >= CoachSteps)
        return EndCoach();
    ShowCoachStep();
}

void DrawUICtrl::OnCoachNext() {
    if (coachStep < 0)
        return;
    // Stepped before the test, so a press on the last mark reaches CoachSteps and ends the tour.
    if (++coachStep >= CoachSteps)
        return EndCoach();
    ShowCoachStep();
}

// Gone through or skipped, the marks never come back.
void DrawUICtrl::EndCoach() {
    coachStep = -1;
    SetActive(coachPanel, false);
    Engine::Platform::Prefs().SetInt(Utility::DefineUtility::CoachMarksKey, 0);
}

void DrawUICtrl::HandleKeys() {
    Engine::Input& input = Engine::Input::Instance();
    // Keys pressed before Init are dropped, and Apply relies on drawCtrl having been tested here.
    if (input.KeysPressed().empty() || !inited || !drawCtrl)
        return;
    for (const Engine::KeyPress& press : input.KeysPressed()) {
        const DrawKeyAction action = MapDrawKey(press);
        // Help is handled ahead of the checks below, because the key that opens the overlay must
        // also close it, and HelpShown would block it there.
        if (action.command == DrawCommand::Help) {
            ShowHelp(!HelpShown());
            continue;
        }
        // Keys act on the picture only while it is in play and nothing covers it.
        if (action.command == DrawCommand::None || HelpShown() || !IsShown(playPanel) || IsShown(quitPanel) ||
            IsShown(pausePanel) || IsShown(loading) || IsShown(endPanel) || !drawCtrl->TouchEnabled())
            continue;
        Apply(action);
    }
}

void DrawUICtrl::Apply(const DrawKeyAction& action) {
    const std::vector<int>& palettes = drawCtrl->curPalettes;
    const int n = int(palettes.size()), current = drawCtrl->curPaletteIdx;
    // Takes a position in curPalettes and hands on the palette stored there. Positions outside the
    // list are ignored, which covers a colour key beyond the last colour.
    auto select = [&](int index) {
        if (index >= 0 && index < n && paletteListView)
            paletteListView->OnPaletteCellDelegate(palettes[size_t(index)], true);
    };
    Engine::PanZoomCamera* zoomPan = drawCtrl->drawScene ? drawCtrl->drawScene->zoomPan.Get() : nullptr;
    const Engine::Vec2 centre{float(Engine::Screen::Width()) * 0.5f, float(Engine::Screen::Height()) * 0.5f};
    switch (action.command) {
    case DrawCommand::Colour: select(action.colour); break;
    // Stops at the ends without wrapping: at position 0, previous selects 0 again. With an empty
    // list, next gives -1, which select refuses.
    case DrawCommand::PreviousColour: select(std::max(current - 1, 0)); break;
    case DrawCommand::NextColour: select(std::min(current + 1, n - 1)); break;
    case DrawCommand::ZoomIn:
    case DrawCommand::ZoomOut:
        // The factors are reciprocal, 1.25 times 0.8 being 1, so one step in and one step out
        // cancel as long as no zoom limit steps in. Keys have no pointer position, hence the
        // screen's centre.
        if (zoomPan)
            zoomPan->ZoomBy(action.command == DrawCommand::ZoomIn ? 1.25f : 0.8f, centre);
        break;
    case DrawCommand::Pan:
        // Both axes scale with the height, so a step is equally long in each direction: on a
        // screen 2000 high, a pan of 1 moves 160.
        if (zoomPan)
            zoomPan->PanBy(action.pan * (float(Engine::Screen::Height()) * 0.08f));
        break;
    case DrawCommand::Undo: OnUndoBtn(); break;
    case DrawCommand::Redo:
        drawCtrl->Redo();
        UpdateUndo();
        break;
    case DrawCommand::Find: OnHintBtn(); break;
    default: break;
    }
}

void DrawUICtrl::OnZoomBtn() {
    if (drawCtrl)
        drawCtrl->DoZoom();
}

void DrawUICtrl::OnPlayBtn() {
    if (drawCtrl)
        drawCtrl->Replay();
}

void DrawUICtrl::AutoPaint() {
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    // With no way to show a dialog, the painting starts without asking.
    if (!ui)
        return StartAutoPaint();
    // The dialog may still be open when this screen has gone, so the callback holds a Ref and
    // checks it before the call.
    Engine::Ref<DrawUICtrl> self(this);
    if (auto* confirm = ui->ShowConfirmDialog(&GetNode(), "AUTO_PAINT", "AUTO_PAINT_WARNING", [self] {
            if (DrawUICtrl* screen = self.Get())
                screen->StartAutoPaint();
        }))
        confirm->SetButtons("AUTO_PAINT_START", "CANCEL");
}

void DrawUICtrl::StartAutoPaint() {
    if (drawCtrl)
        drawCtrl->StartAutoPaint();
    // Off until AutoPaintEnded, so a run cannot be started on top of another from the button.
    SetInteractable(autoBtn, false);
}

void DrawUICtrl::AutoPaintEnded() { SetInteractable(autoBtn, true); }

bool DrawUICtrl::PanelShown() const { return IsShown(quitPanel) || IsShown(pausePanel); }

// Single way out, run once: leaving is never reset, so a second press cannot call OnQuit or load
// the scene again. The session gets its OnQuit before the scene change is asked for, and the
// loading overlay covers the wait.
void DrawUICtrl::Leave() {
    if (leaving)
        return;
    leaving = true;
    if (videoShare)
        videoShare->Cancel();
    SetActive(loading, true);
    if (drawCtrl)
        drawCtrl->OnQuit();
    Engine::Runtime::Get().LoadScene(SceneIndex::Library);
}

void DrawUICtrl::OnQuitConfirm() { Leave(); }
void DrawUICtrl::OnQuit() { Leave(); }
void DrawUICtrl::OnContinueBtn() { Leave(); }
void DrawUICtrl::QuitError() { Leave(); }

// Touch goes off with the panel and comes back in OnQuitCancel, or in OnPauseBtn when the pause
// panel has replaced this one. Any new way to close the panel has to give touch back too.
void DrawUICtrl::OpenQuitPanel() {
    SetActive(quitPanel, true);
    if (drawCtrl)
        drawCtrl->DisableTouch();
}

void DrawUICtrl::OnQuitCancel() {
    SetActive(quitPanel, false);
    if (drawCtrl)
        drawCtrl->EnableTouch();
}

void DrawUICtrl::ShowPausePanel() {
    // Set but never cleared here: on a second pause in a row the quit panel is already hidden, and
    // the note from the first must survive until OnPauseBtn.
    if (IsShown(quitPanel))
        quitClosedByPause = true;
    SetActive(quitPanel, false);
    SetActive(pausePanel, true);
}

void DrawUICtrl::OnPauseBtn() {
    SetActive(pausePanel, false);
    // The quit confirmation took touch away; closing it behind the pause panel must give it back.
    if (quitClosedByPause && drawCtrl)
        drawCtrl->EnableTouch();
    quitClosedByPause = false;
}

void DrawUICtrl::OnDisBtn() {
    SetInteractable(disBtn, false);
    if (disImg)
        disImg->color = DislikedGreen;
    if (disTxt) {
        disTxt->color = DislikedGreen;
        disTxt->SetText(StringExtension::ToLocale("DISLIKE_DONE_DESC"));
    }
    SetActive(disMark, false);
}

void DrawUICtrl::OnShareBtn() { StartCoroutine(ShareSequence()); }

Engine::Task<> DrawUICtrl::ShareSequence() {
    if (Module::PlayerMgr* player = Module::PlayerMgr::Instance())
        player->triggerPause = false;
    // Off while the share is under way, so a second press cannot start another beside it; on again
    // whatever the outcome.
    SetInteractable(shareBtn, false);
    co_await UI::SharePainting(level);
    SetInteractable(shareBtn, true);
}

void DrawUICtrl::OnVideoBtn() {
    if (!videoShare)
        return;
    videoShare->level = level;
    videoShare->OnVideoBtn();
}

void DrawUICtrl::OnSaveBtn() {
    // Only Granted starts a save. Asked ends this press without a save or a message, and Denied
    // tells the player why nothing happened.
    switch (RequestSaveAccess()) {
    case SaveAccess::Asked: return;
    case SaveAccess::Granted: StartCoroutine(SaveSequence()); return;
    case SaveAccess::Denied: PostToast(this, "NO_PERMISSION_ALBUM"); return;
    }
}

Engine::Task<> DrawUICtrl::SaveSequence() {
    SetInteractable(saveBtn, false);
    // The button stays off after a save: one save per end panel.
    const bool saved = co_await UI::SavePainting(level);
    if (!saved)
        SetInteractable(saveBtn, true);
}

void DrawUICtrl::PictureBand(Engine::Vec2& screen, float& top, float& bottom) const {
    // Zeros first, so a bar missing from the template covers nothing.
    top = bottom = 0;
    if (auto* root = Engine::RectTransform::Of(GetNode()))
        screen = root->Size();
    if (IsShown(endPanel)) {
        // The top bar has gone with the play panel; the sheet's top is the band's floor.
        if (Engine::RectTransform* bar = RectAt(GetNode(), "PlayPanel/TopBar"))
            top = -bar->anchoredPosition.y;
        // Where the sheet is going, so a camera sent off with it meets it there.
        if (Engine::RectTransform* sheet = RectAt(GetNode(), "EndPanel/Sheet"))
            bottom = SheetY(*sheet, sheetCollapsed) + sheet->sizeDelta.y;
        return;
    }
    if (Engine::RectTransform* bar = RectAt(GetNode(), "PlayPanel/TopBar"))
        top = -bar->OffsetMin().y;
    if (Engine::RectTransform* area = RectOf(touchArea))
        bottom = area->OffsetMin().y;
    // The hint, fill and undo buttons stand above the palette bar: the whole picture sits
    // above them, not under them. (The zoom button shows only when zoomed in.)
    for (const Engine::Ref<Engine::Node>* button : {&hintBtn, &fillBtn, &undoBtn})
        if (Engine::RectTransform* r = RectOf(*button); r && r->anchorMax.y == 0 && r->anchorMin.y == 0)
            bottom = std::max(bottom, r->OffsetMax().y);
}

// Gives the resting position, not the present one, unless the open position has not been recorded
// yet; the sheet has not been moved then, so where it stands is the open place.
float DrawUICtrl::SheetY(const Engine::RectTransform& sheet, bool collapsed) const {
    if (!collapsed)
        return sheetOpenY ? *sheetOpenY : sheet.anchoredPosition.y;
    // Collapsed, the sheet shows its grabber and title where the palette bar was.
    const Engine::RectTransform* title = RectAt(GetNode(), "EndPanel/Sheet/Title");
    // With the title's lower offset at -120, 160 stays visible (120 plus 40), and a sheet 600 high
    // goes to 160 - 600 = -440. Without a title, 200 stays visible.
    const float shown = title ? -title->OffsetMin().y + 40 : 200;
    return shown - sheet.sizeDelta.y;
}

void DrawUICtrl::ToggleSheet() { SetSheetCollapsed(!sheetCollapsed); }

void DrawUICtrl::SetSheetCollapsed(bool collapsed) {
    Engine::Node* node = GetNode().Find("EndPanel/Sheet");
    Engine::RectTransform* sheet = node ? Engine::RectTransform::Of(*node) : nullptr;
    if (!sheet)
        return;
    // Recorded once, before the first move; taken later, it could be a position halfway down, and
    // the sheet would never open fully again.
    if (!sheetOpenY)
        sheetOpenY = sheet->anchoredPosition.y;
    // Set before the camera is sent off below, because PictureBand works out the band from this
    // flag and not from the moving sheet.
    sheetCollapsed = collapsed;
    const float y = SheetY(*sheet, collapsed);
    Engine::Ref<Engine::Node> ref(node);
    // Looks the rect up afresh at each step of the tween, so a sheet destroyed on the way gives
    // null and not a dangling pointer.
    auto rect = [ref] { return ref ? Engine::RectTransform::Of(*ref) : nullptr; };
    // An earlier slide still running would pull the same position towards its own end.
    Engine::TweenMgr::Get().KillTarget(*node);
    Engine::TweenMgr::Get().To<float>(node, [rect] { return rect() ? rect()->anchoredPosition.y : 0.0f; },
                                      [rect](float v) {
                                          if (auto* r = rect())
                                              r->anchoredPosition.y = v;
                                      },
                                      y, 0.25f);
    // Same 0.25 seconds as the slide, so picture and sheet arrive together.
    if (drawCtrl)
        drawCtrl->ShowWholePicture(0.25f);
}

void DrawUICtrl::BeginSheetDrag() {
    Engine::Node* node = GetNode().Find("EndPanel/Sheet");
    Engine::RectTransform* sheet = node ? Engine::RectTransform::Of(*node) : nullptr;
    if (!sheet || !IsShown(endPanel))
        return;
    if (!sheetOpenY)
        sheetOpenY = sheet->anchoredPosition.y;
    // The finger takes over from a slide in progress, and the drag is measured from wherever the
    // sheet was caught.
    Engine::TweenMgr::Get().KillTarget(*node);
    sheetDragFrom = sheet->anchoredPosition.y;
}

void DrawUICtrl::DragSheet(float dy) {
    Engine::RectTransform* sheet = RectAt(GetNode(), "EndPanel/Sheet");
    // sheetDragFrom marks a drag in progress. BeginSheetDrag sets it after sheetOpenY, so wherever
    // it holds a value, reading *sheetOpenY is valid.
    if (!sheet || !sheetDragFrom)
        return;
    // dy is added to the present position, so it is the movement since the last call and not since
    // the drag began. The collapsed position is the lower bound and the open one the upper.
    sheet->anchoredPosition.y = std::clamp(sheet->anchoredPosition.y + dy, SheetY(*sheet, true), *sheetOpenY);
}

void DrawUICtrl::EndSheetDrag() {
    Engine::RectTransform* sheet = RectAt(GetNode(), "EndPanel/Sheet");
    if (!sheet || !sheetDragFrom)
        return;
    // Open at 0 and collapsed at -440 make a travel of 440 and a threshold of 88: released 100
    // lower, the sheet collapses; 50 lower, it keeps the state it had.
    const float travel = *sheetOpenY - SheetY(*sheet, true);
    const float moved = sheet->anchoredPosition.y - *sheetDragFrom;
    sheetDragFrom.reset();
    bool collapse = sheetCollapsed;
    if (moved < -travel / 5)
        collapse = true;
    else if (moved > travel / 5)
        collapse = false;
    // Called even when the state is unchanged, since the slide is what brings a sheet released
    // halfway back to its place.
    SetSheetCollapsed(collapse);
}

// False as well when the area is missing, has no collider, or is hidden by itself or a parent.
bool DrawUICtrl::InTouchArea(Engine::Vec2 screen) const {
    auto* box = touchArea ? touchArea->GetComponent<Engine::BoxCollider2D>() : nullptr;
    return box && touchArea->ActiveInHierarchy() && box->OverlapPoint(screen);
}

} // namespace Brimora::GamePlay
