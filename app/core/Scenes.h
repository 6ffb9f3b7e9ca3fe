#pragma once

namespace Engine {
class Runtime;
}

namespace Brimora {

struct SceneIndex {
    static constexpr int Boot = 0;
    static constexpr int Library = 1;
    static constexpr int Colouring = 2;
};

// Registers the app's three scenes with the runtime.
void RegisterScenes(Engine::Runtime& runtime);

} // namespace Brimora
