#pragma once

namespace Brimora::GamePlay {

// Declares the colouring screen's components (palette bar and cells, tap effect, screen and
// scene controllers) with their template fields. Safe to call again.
void RegisterColouringComponents();

} // namespace Brimora::GamePlay
