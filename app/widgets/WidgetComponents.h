#pragma once

namespace Brimora::UI {

// Declares the widgets of this folder (animated widgets, look switches, the link helper,
// scroll views and the selector) with their template fields. Safe to call again.
void RegisterWidgetComponents();

} // namespace Brimora::UI
