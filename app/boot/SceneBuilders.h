#pragma once

namespace Engine {
class Runtime;
}

namespace Brimora {

// Registers the app's scenes with the runtime: boot, library, colouring and the UI gallery.
void RegisterScenes(Engine::Runtime& runtime);

} // namespace Brimora
