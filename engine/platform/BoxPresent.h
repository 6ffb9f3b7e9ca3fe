#pragma once

#include <functional>

struct SDL_Window;

namespace Engine {

// Shows one box of a window's back buffer (drawable pixels from the bottom-left corner)
// without a swap, so the buffer keeps the whole frame and the window the rest of what it
// showed. Only X11 windows drawn through GLX with GLX_MESA_copy_sub_buffer (Mesa's software
// driver among them) can; for the others, none. Needs the window's context current.
std::function<void(int x, int y, int width, int height)> BoxPresenterFor(SDL_Window* window);

} // namespace Engine
