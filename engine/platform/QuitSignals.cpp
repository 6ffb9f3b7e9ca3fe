/*
 * Turns SIGTERM and SIGINT into an atomic flag that QuitSignalled reads, so the handler leaves the
 * quitting to ordinary code.
 */
#include "engine/platform/QuitSignals.h"

#include <SDL.h>
#include <atomic>
#include <csignal>

namespace Engine {

namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnQuitSignal(int sig) {
    // exchange returns the earlier value, so the first signal only sets the flag.
    if (signalled.exchange(true)) {
        std::signal(sig, SIG_DFL);
        // Blocked while this handler runs, the raised signal takes its default action on return.
        std::raise(sig);
    }
}

} // namespace

void CatchQuitSignals() {
    // Must precede SDL_Init and the audio subsystem, which would otherwise install theirs.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action = {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT})
        sigaction(sig, &action, nullptr);
}

bool QuitSignalled() { return signalled.load(std::memory_order_relaxed); }

} // namespace Engine
