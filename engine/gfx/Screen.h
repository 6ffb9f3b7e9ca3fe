#pragma once

namespace Engine {

// The size of the render target in pixels (the window's drawable, or the headless frame).
class Screen {
public:
    static int Width() { return width; }
    static int Height() { return height; }
    static float Dpi() { return dpi; }
    static void Set(int w, int h, float d = 160) {
        width = w;
        height = h;
        dpi = d;
    }

private:
    static inline int width = 1080;
    static inline int height = 1920;
    static inline float dpi = 160;
};

} // namespace Engine
