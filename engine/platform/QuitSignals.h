#pragma once

namespace Engine {

// SIGTERM and SIGINT ask the frame loop to quit, the way closing the window does, so the
// quit hooks (a picture's leaving save among them) run and the exit status is 0. A second
// signal while quitting ends the process at once, for a quit that hangs.
//
// SDL turns these signals into an SDL_QUIT event when it installs its own handlers, and a
// headless run polls no events: a `timeout` or a CI runner could never stop it.
void CatchQuitSignals();
bool QuitSignalled();

} // namespace Engine
