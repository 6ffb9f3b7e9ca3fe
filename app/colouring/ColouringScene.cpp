/*
 * Builds the colouring scene's world: a camera with zoom and pan, and a board on which one unit is
 * one picture pixel, holding the images, number labels, effects, gestures and sounds.
 * BuildPictureBoard wires all of these into a DrawCtrl and returns it; BuildColouringScene then
 * puts the screen around that board. WholePictureView is separate arithmetic that works out the
 * camera position and size showing a whole picture between two bars.
 */
#include "app/colouring/ColouringScene.h"

#include "app/colouring/ColouringShaders.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/DrawEffect.h"
#include "app/colouring/DrawScreen.h"
#include "app/colouring/PatternOverlay.h"
#include "app/core/DefineUtility.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/AssetArchive.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace Brimora::GamePlay {

namespace {

using Utility::DefineUtility;

// Sized for the common picture side until the zone map gives the real size.
constexpr float DefaultPictureSide = 2048;

// Replaces the node's transform, so a reference to the earlier one must not be kept across this
// call.
Engine::RectTransform& CentredRect(Engine::Node& node, Engine::Vec2 size) {
    auto& r = node.ReplaceTransform<Engine::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
    r.sizeDelta = size;
    return r;
}

// The image is taken out of hit testing: taps and long presses belong to the gesture components on
// the board itself.
Engine::Image* PictureImage(Engine::Node& board, const char* name, bool active) {
    Engine::Node* node = board.CreateChild(name);
    CentredRect(*node, {DefaultPictureSide, DefaultPictureSide});
    auto* image = node->AddComponent<Engine::Image>();
    image->raycastTarget = false;
    node->SetActive(active);
    return image;
}

// A zero-sized node at the board's centre, so what is placed in it is measured from the picture's
// centre.
Engine::Node* Container(Engine::Node& board, const char* name) {
    Engine::Node* node = board.CreateChild(name);
    CentredRect(*node, {0, 0});
    return node;
}

// A sound of the UI archive; none (the session stays silent) when it cannot be had.
std::shared_ptr<const Engine::AudioClip> LoadClip(const std::string& name) {
    // A missing archive or entry gives null without a message; data that cannot be decoded is
    // logged as well.
    auto archive = Engine::AssetArchive::Open(Engine::Platform::GetPaths().assetsDir + DefineUtility::PrefabBundle);
    auto bytes = archive ? (*archive)->ReadBytes(name) : std::nullopt;
    if (!bytes)
        return nullptr;
    auto clip = Engine::AudioClip::FromMemory(*bytes, name);
    if (!clip) {
        Engine::Log::Warning("DrawCtrl", "cannot load " + name + ": " + clip.ErrorMessage());
        return nullptr;
    }
    return *clip;
}

} // namespace

// For a 2048 x 2048 picture on a 1080 x 1920 screen with bars of 100 and 300, the band is 1520
// high. The width decides: 2048 / 1080 * 1.04 is about 1.972 pixels per unit, so the size is 960 *
// 1.972, about 1893, and the camera stands at y = -197.
CameraView WholePictureView(Engine::Vec2 picture, Engine::Vec2 screen, float topBar, float bottomBar) {
    constexpr float Margin = 1.04f;
    // Kept at 1 or more, so bars that fill the screen cannot lead to a division by zero or a
    // negative scale.
    const float band = std::max(screen.y - topBar - bottomBar, 1.0f);
    const float width = std::max(screen.x, 1.0f);
    // Picture pixels per screen unit that fit the picture across and down the band.
    const float scale = std::max({picture.x / width, picture.y / band, 1e-3f}) * Margin;
    // The band's centre sits (bottom - top) / 2 above the screen's: the camera goes as far below.
    return {{0, -(bottomBar - topBar) / 2 * scale, -100}, screen.y / 2 * scale};
}

DrawCtrl* BuildPictureBoard(Engine::Scene& scene) {

    Engine::Node* cameraNode = scene.CreateNode("Main Camera");
    auto* camera = cameraNode->AddComponent<Engine::Camera>();
    // The same value as the zoom's upper limit below, so the camera starts fully zoomed out.
    camera->orthographicSize = DefineUtility::CameraDisFar;
    camera->backgroundColor = {0.969f, 0.953f, 0.933f, 1};
    cameraNode->GetTransform().SetLocalPosition({0, -300, -100});
    auto* zoomPan = cameraNode->AddComponent<Engine::PanZoomCamera>();
    zoomPan->minOrthographicSize = ClosestOrthographicSize;
    zoomPan->maxOrthographicSize = DefineUtility::CameraDisFar;

    // The board is a world canvas whose frame is the picture's: origin at its centre, one
    // unit per pixel, y up.
    auto boardOwner = Engine::Node::Create("DrawBoard");
    Engine::Node& board = *boardOwner;
    CentredRect(board, {DefaultPictureSide, DefaultPictureSide});
    auto* canvas = board.AddComponent<Engine::Canvas>();
    canvas->renderMode = Engine::Canvas::RenderMode::World;
    canvas->worldCamera = camera;

    auto* ctrl = board.AddComponent<DrawCtrl>();
    ctrl->mainCamera = camera;
    ctrl->colorImg = PictureImage(board, "Color", false);
    // Comes after "Color" because the board's shader leaves filled zones clear for the colour
    // picture beneath.
    ctrl->drawImg = PictureImage(board, "Draw", false);
    PatternOverlay::Attach(board, *ctrl);
    ctrl->thumbnailImg = PictureImage(board, "Thumbnail", true);
    ctrl->thumbnailImg->color = {1, 1, 1, 0.85f};
    ctrl->numCntr1 = Container(board, "Nums1");
    ctrl->numCntr2 = Container(board, "Nums2");
    ctrl->numCntr3 = Container(board, "Nums3");

    // A pattern for the number labels; it is switched off so that it does not appear as a label
    // itself.
    Engine::Node* tmplNode = board.CreateChild("NumTmpl");
    CentredRect(*tmplNode, {NumLabelDiameter, 150});
    auto* num = tmplNode->AddComponent<Engine::Text>();
    num->fontSize = NumLabelFontSize;
    num->color = {0.30f, 0.28f, 0.33f, 1};
    num->horizontal = Engine::HorizontalAlign::Center;
    num->vertical = Engine::VerticalAlign::Middle;
    num->raycastTarget = false;
    tmplNode->SetActive(false);
    ctrl->numTmpl = num;

    Engine::Node* effects = Container(board, "Effects");
    ctrl->drawEffect = effects->AddComponent<DrawEffectCtrl>();
    ctrl->parentTrans = Container(board, "Celebration");
    // These have no line art yet; it is given to them through SetLineArt once a picture is loaded.
    ctrl->themeMaterials = CreateThemeMaterials();

    auto* tap = board.AddComponent<Engine::TapGesture>();
    auto* hold = board.AddComponent<Engine::LongPressGesture>();
    // Both gesture callbacks test this reference before calling, so they do nothing once it is
    // empty.
    Engine::Ref<DrawCtrl> self(ctrl);
    tap->onTap = [self](Engine::Vec2 p) {
        if (self)
            self->OnTapGesture(p);
    };
    hold->onLongPressBegan = [self](Engine::Vec2 p) {
        if (self)
            self->OnLongTapGesture(p);
    };
    ctrl->finger = tap;
    ctrl->longPress = hold;
    ctrl->audioSource = board.AddComponent<Engine::AudioSource>();
    ctrl->colorClip = LoadClip("color_done.wav");
    ctrl->levelClip = LoadClip("level_done.wav");

    // The board joins the scene last, with the fields above already set. Ownership moves to the
    // root, while ctrl still points at the component on the board.
    scene.Root().AddChild(std::move(boardOwner));
    return ctrl;
}

void BuildColouringScene(Engine::Scene& scene) {
    if (auto* ui = Module::ObjectMgr::Instance())
        ui->Init();
    DrawCtrl* ctrl = BuildPictureBoard(scene);
    // The dereference relies on BuildPictureBoard having put the PanZoomCamera on the same node as
    // the main camera.
    BuildColouringScreen(scene, *ctrl, *ctrl->mainCamera->GetNode().GetComponent<Engine::PanZoomCamera>());
    Engine::Log::Info("Scenes", "colouring scene loaded");
}

} // namespace Brimora::GamePlay
