// Apart from SdlWindow.cpp: the X11 headers define names (None, Bool, Status) that clash with
// the engine's.
#include "engine/platform/BoxPresent.h"

#if defined(__linux__) && !defined(__ANDROID__)
#include <SDL.h>
#include <SDL_syswm.h>
#include <epoxy/glx.h>
#endif

namespace Engine {

std::function<void(int, int, int, int)> BoxPresenterFor([[maybe_unused]] SDL_Window* window) {
#if defined(__linux__) && !defined(__ANDROID__)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return {};
    Display* display = info.info.x11.display;
    // A context SDL made through EGL is no GLX one, even on X11.
    if (!display || !epoxy_has_glx(display))
        return {};
    GLXContext context = glXGetCurrentContext();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    int screen = 0;
    if (!context || !drawable || glXQueryContext(display, context, GLX_SCREEN, &screen) != Success ||
        !epoxy_has_glx_extension(display, screen, "GLX_MESA_copy_sub_buffer"))
        return {};
    return [display, drawable](int x, int y, int width, int height) { glXCopySubBufferMESA(display, drawable, x, y, width, height); };
#else
    return {};
#endif
}

} // namespace Engine
