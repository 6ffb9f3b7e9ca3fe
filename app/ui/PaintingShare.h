#pragma once

#include "engine/core/Task.h"

#include <string>

namespace Brimora::UI {

// Save and Share of a picture hand on the player's painting as it stands, at full size, and
// say in a toast how it went: where the file went, or that it failed.
Engine::Task<bool> SavePainting(std::string id);
Engine::Task<bool> SharePainting(std::string id);

// A toast of the given text, as these and the links that fail show theirs.
void ShowToast(const std::string& text);

} // namespace Brimora::UI
