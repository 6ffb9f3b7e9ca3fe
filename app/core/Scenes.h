#pragma once

namespace Engine {
class Runtime;
}

namespace Brimora {

struct SceneIndex {
    static constexpr int Boot = 0;
    static constexpr int Library = 1;
    static constexpr int Colouring = 2;
    // Not one of the app's flows: shows every window template in turn (--ui-gallery).
    static constexpr int UiGallery = 9;
};

// Registers the app's scenes with the runtime.
void RegisterScenes(Engine::Runtime& runtime);

} // namespace Brimora
