#pragma once

namespace Engine {

// Declares the UI widgets (Image, Text, Button, Canvas, the scroll views, ...) with the
// component registry under their type names, with their fields. Safe to call again.
void RegisterUiComponents();

} // namespace Engine
