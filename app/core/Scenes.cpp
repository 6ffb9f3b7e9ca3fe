#include "app/core/Scenes.h"

#include "app/core/IndexSceneCtrl.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Brimora {

namespace {

void BuildBootScene(Engine::Scene& scene) {
    Engine::Node* canvas = scene.CreateNode("Canvas");
    auto* ctrl = scene.CreateNode("IndexScene")->AddComponent<IndexSceneCtrl>();
    ctrl->canvasTrans = canvas;
}

void BuildLibraryScene(Engine::Scene& scene) {
    scene.CreateNode("AlbumScene");
    Engine::Log::Info("Scenes", "library scene loaded");
}

void BuildColouringScene(Engine::Scene& scene) {
    scene.CreateNode("DrawScene");
    Engine::Log::Info("Scenes", "colouring scene loaded");
}

} // namespace

void RegisterScenes(Engine::Runtime& runtime) {
    runtime.RegisterScene(SceneIndex::Boot, "Index", BuildBootScene);
    runtime.RegisterScene(SceneIndex::Library, "Album", BuildLibraryScene);
    runtime.RegisterScene(SceneIndex::Colouring, "Draw", BuildColouringScene);
}

} // namespace Brimora
