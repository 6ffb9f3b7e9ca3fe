// The session's frame: its start and end, the opening it runs through the loader and what
// follows a picture that opened or one that could not be opened.

#include "app/colouring/DrawCtrl.h"

#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/PaletteListView.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/Scenes.h"
#include "app/data/IOUtility.h"
#include "app/picture/LevelPackage.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Screen.h"

#include <chrono>
#include <utility>
#include <variant>

namespace Brimora::GamePlay {

using Module::GameMgr;
using Utility::IOUtility;

DrawCtrl::DrawCtrl() = default;

DrawCtrl::~DrawCtrl() = default;

void DrawCtrl::Start() {
    if (auto* bus = Module::EventMgr::Instance())
        bus->AddMessageHandler(Module::Msg::PaletteSelect, Module::EventHandler::Of(this, &DrawCtrl::PaletteSelectHandler));
    level = GameMgr::Instance()->curLevel;
    int theme = GameMgr::Instance()->theme;
    if (drawImg && theme >= 0 && theme < int(themeMaterials.size()))
        drawImg->material = themeMaterials[size_t(theme)];
    StartCoroutine(LoadSequence());
}

void DrawCtrl::OnDestroy() {
    if (auto* bus = Module::EventMgr::Instance())
        bus->RemoveEventHandler(Module::Msg::PaletteSelect, Module::EventHandler::Of(this, &DrawCtrl::PaletteSelectHandler));
    BeforeExit();
}

// On the desktop, closing the window (or SIGTERM, which arrives as the same quit) is the
// normal way out: without this, everything since the last periodic save was lost.
void DrawCtrl::OnApplicationQuit() {
    if (Phase() != SessionPhase::Left)
        OnQuit();
}

Engine::Task<> DrawCtrl::LoadSequence() {
    BeforeInit();
    const LoadOutcome outcome = co_await loader.Load();
    // The library reads the flag once the session has gone; it is written here only, from
    // the outcome, so an earlier picture's failure never fails this one.
    GameMgr::Instance()->loadDrawError = outcome == LoadOutcome::Opened ? 0 : -1;
    if (outcome != LoadOutcome::Opened) {
        Engine::Log::Warning("DrawCtrl", "picture " + level + " not opened: " + Describe(outcome));
        co_return Error();
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point ready = Clock::now();
    AfterInit();
    loader.loadTimes.emplace_back("ready", std::chrono::duration<double, std::milli>(Clock::now() - ready).count());
    Engine::Log::Info("DrawCtrl", "opened " + level + " in " + loader.Report());
}

void DrawCtrl::BeforeInit() { DisableTouch(); }

void DrawCtrl::AfterInit() {
    if (colorImg)
        colorImg->GetNode().SetActive(true);
    InitNums();
    if (paletteListView)
        paletteListView->Init(curPalettes, drawMarkData, drawProg);
    SetHighlight(-1);
    if (drawUI)
        drawUI->Init(drawMarkData.ZoneCount());
    RemoveCache();
    isInited = true;
    ShowWholePicture(0);
    if (const auto at = std::exchange(Launch().zoomAt, std::nullopt); at && mainCamera) {
        const Engine::Vec3 local{float(at->first) - float(texWidth / 2), float(texHeight / 2) - float(at->second), 0};
        Engine::Vec3 world = GetNode().GetTransform().TransformPoint(local);
        Engine::Transform& camera = mainCamera->GetNode().GetTransform();
        world.z = camera.Position().z;
        camera.SetPosition(world);
        mainCamera->orthographicSize = Utility::DefineUtility::CameraDisNear;
    }
    if (loader.openedFinished) {
        finish.ShowFinished();
        Launch().autopaint = false;
        return;
    }
    EnableTouch();
    finish.Begin();
    // After the opening's own work, which its page faults would slow down.
    session.WarmTapMask();
    GameMgr* game = GameMgr::Instance();
    const bool autopaint = std::exchange(Launch().autopaint, false);
    if (drawUI && !autopaint)
        drawUI->StartCoach(game->firstEnterLevel);
    if (game->firstEnterLevel)
        game->OnEnterLevel();
    finish.undoEvery = std::exchange(Launch().undoEvery, 0);
    if (autopaint) {
        if (drawUI)
            drawUI->StartAutoPaint();
        else
            StartAutoPaint();
    }
}

void DrawCtrl::Update() {
    loader.PumpUploads();
    if (!isInited)
        return;
    // A window that changes its size changes how far the camera may zoom out.
    if (const Engine::Vec2 screen{float(Engine::Screen::Width()), float(Engine::Screen::Height())};
        screen.x != farFor.x || screen.y != farFor.y)
        LimitZoomOut(FarView());
    session.Update();
}

CameraView DrawCtrl::FarView() const {
    Engine::Vec2 screen{float(Engine::Screen::Width()), float(Engine::Screen::Height())};
    float top = 0, bottom = 0;
    if (drawUI)
        drawUI->PictureBand(screen, top, bottom);
    CameraView view = WholePictureView({float(texWidth), float(texHeight)}, screen, top, bottom);
    // A small picture fills the screen no closer than the closest zoom.
    if (view.orthographicSize < ClosestOrthographicSize) {
        view.position.y *= ClosestOrthographicSize / view.orthographicSize;
        view.orthographicSize = ClosestOrthographicSize;
    }
    return view;
}

void DrawCtrl::LimitZoomOut(const CameraView& view) {
    farFor = {float(Engine::Screen::Width()), float(Engine::Screen::Height())};
    farSize = view.orthographicSize;
    if (mainCamera && mainCamera->orthographicSize > view.orthographicSize)
        mainCamera->orthographicSize = view.orthographicSize;
    if (!drawScene || !drawScene->zoomPan)
        return;
    Engine::PanZoomCamera& zoomPan = *drawScene->zoomPan;
    zoomPan.maxOrthographicSize = view.orthographicSize;
    // Panning stops at the picture's edges with room below for the bottom controls; a view
    // wider than the bounds is centred in them, so their centre is the far view's.
    const float w = float(texWidth), h = float(texHeight), cy = view.position.y;
    float low = -h / 2 - 700, high = 2 * cy - low;
    if (high < h / 2) {
        high = h / 2;
        low = 2 * cy - high;
    }
    zoomPan.bounds = Engine::Rect{-w / 2, low, w, high - low};
}

void DrawCtrl::ShowWholePicture(float seconds, std::function<void()> onShown) {
    const CameraView view = FarView();
    LimitZoomOut(view);
    if (seconds > 0 || !mainCamera) {
        session.MoveCamera(view.position, seconds, view.orthographicSize, seconds, std::move(onShown));
        return;
    }
    mainCamera->GetTransform().SetLocalPosition(view.position);
    mainCamera->orthographicSize = view.orthographicSize;
    if (onShown)
        onShown();
}

void DrawCtrl::PaletteSelectHandler(const Engine::Object*, const Module::EventArgs& e) {
    const auto* args = dynamic_cast<const Module::OneEventArgs*>(&e);
    if (args && std::holds_alternative<int>(args->arg))
        session.SelectPalette(std::get<int>(args->arg));
}

void DrawCtrl::Error() {
    RemoveCache();
    if (drawUI) {
        drawUI->QuitError();
        return;
    }
    OnQuit();
    Engine::Runtime::Get().LoadScene(SceneIndex::Library);
}

void DrawCtrl::RemoveCache() {
    const std::string cache = GameMgr::Instance()->ZipCacheDir();
    IOUtility::DelDir(cache + level);
    IOUtility::DelFile(cache + LevelPackage::InnerName(level));
}

} // namespace Brimora::GamePlay
