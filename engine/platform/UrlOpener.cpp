/*
 * Passes a URL to the system through SDL, turning its zero for success into true; an empty URL is
 * refused without a log line.
 */
#include "engine/platform/UrlOpener.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace Engine {

bool DesktopUrlOpener::Open(const std::string& url) {
    if (url.empty())
        return false;
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (SDL_OpenURL(url.c_str()) == 0)
        return true;
    Log::Warning("UrlOpener", "cannot open " + url + ": " + SDL_GetError());
#else
    Log::Warning("UrlOpener", "cannot open " + url + ": SDL older than 2.0.14 has no SDL_OpenURL");
#endif
    return false;
}

} // namespace Engine
