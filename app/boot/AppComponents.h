#pragma once

namespace Brimora {

// Declares every component type templates may name, the engine's and the app's, each
// folder its own. Once at start (and by tests that build from templates); safe to repeat.
void RegisterComponents();

} // namespace Brimora
