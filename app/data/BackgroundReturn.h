#pragma once

namespace Brimora {

// What every scene does when the app comes back from the background: delivered reminders
// go and the analytics SDK hears of the activation. Returns false when the return was
// announced by an action that handed the user to another app (PlayerMgr.triggerPause,
// triggerCount) and is absorbed; true for an ordinary return, whose time away counts.
bool ReturnFromBackground();

} // namespace Brimora
