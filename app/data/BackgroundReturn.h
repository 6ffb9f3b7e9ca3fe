#pragma once

namespace Brimora {

// What every scene does when the app comes back from the background: delivered reminders
// go and the analytics SDK hears of the activation. Returns false when the return was
// announced by an action that handed the user to another app (PlayerMgr.triggerPause,
// triggerCount) and is absorbed; true for an ordinary return, whose time away counts.
bool ReturnFromBackground();

// The first step of every save to the device gallery. Not yet asked: the system prompt is
// shown, and the two returns it causes are absorbed. Granted: the save may run, and its
// return restarts nothing. Denied: the caller tells the player.
enum class SaveAccess { Asked, Granted, Denied };
SaveAccess RequestSaveAccess();

} // namespace Brimora
