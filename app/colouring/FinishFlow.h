#pragma once

#include "engine/core/Task.h"

namespace Brimora::GamePlay {

class DrawCtrl;
class FillSession;

// Where a session stands. Touch is its own switch: it goes off and on within Colouring too.
enum class SessionPhase {
    Loading,      // from the scene's start until the picture is open
    Colouring,    // the player colours
    AutoPainting, // the picture colours itself (the auto button)
    Finishing,    // completed: the camera pulls back before the end panel
    Replaying,    // the colouring replays, on the end panel or when asked to
    EndPanel,     // the replay has ended
    Left,         // the session let go of its picture: left, or it failed to open
};

// The end of a session in both its forms, and the automatic colouring: completion, the end
// panel and its celebration, the replay, the work thumbnail, and leaving.
class FinishFlow {
public:
    FinishFlow(DrawCtrl& owner, FillSession& session);

    SessionPhase Phase() const { return phase; }
    // The picture is open: colouring begins.
    void Begin();
    // The picture was complete when it opened: the whole picture, its replay and the end panel.
    void ShowFinished();

    void FinishDraw();
    void OnFinish();
    void Replay();
    void StartAutoPaint();
    // With the auto-colouring: every nth fill is taken back again (0: none), as a player's
    // undo would, so runs that kill the app cover it.
    int undoEvery = 0;
    // Ends the automatic colouring where it stands; the player colours on.
    void StopAutoPaint();
    void PlayLevelClip();
    void SaveThumbnail(bool finish);
    void OnQuit();
    // Stops the session's steps and drops its picture; once only.
    void BeforeExit();

private:
    Engine::Task<> FinishSequence();
    Engine::Task<> ReplaySequence();
    Engine::Task<> AutoPaintSequence();
    // Waits `seconds` of the automatic colouring's time, which stands still while a dialog is
    // open; false as soon as the player touches the screen (which stops it).
    Engine::Task<bool> AutoPaintWait(float seconds);

    DrawCtrl& ctrl;
    FillSession& session;
    SessionPhase phase = SessionPhase::Loading;
};

} // namespace Brimora::GamePlay
