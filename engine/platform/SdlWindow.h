#pragma once

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/GlRenderer.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

// Es: an OpenGL ES 3.0 context, else desktop core 3.3; Desktop: core 3.3 straight away.
enum class GlProfile { Es, Desktop };

struct WindowConfig {
    std::string title;
    int width = 450;
    int height = 800;
    bool resizable = true;
    GlProfile profile = GlProfile::Es;
    float dpi = 0; // of the drawable, for Screen; 0: the display's as SDL reports it (160 when unknown)
    // The width / height the content keeps whatever the window's shape, with black bars
    // beside or above it (a phone app's layouts do not stretch to a landscape window); 0: the
    // content fills the window.
    float aspect = 0;
};

// The largest box of that aspect inside the drawable, centred: x and y of its bottom-left
// corner, its width and height. The whole drawable for an aspect of 0.
struct ContentBox {
    int x = 0, y = 0, width = 0, height = 0;
};
ContentBox FitContent(int drawableWidth, int drawableHeight, float aspect);

// The desktop window: an SDL2 window with an OpenGL context. It turns window events into
// runtime events (close quits, minimise pauses, focus) and tells Screen the content box's
// size every frame. A GlRenderer made for its Surface() draws and presents the frames; without
// one the window shows its clear colour. The renderer dies with the window's context: the
// window uninstalls it first.
class SdlWindow final : public Subsystem {
public:
    static Result<std::unique_ptr<SdlWindow>> Create(const WindowConfig& config);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void EarlyUpdate() override;
    void Render() override;

    void SetClearColor(Color c) { clearColor = c; }
    int DrawableWidth() const;
    int DrawableHeight() const;
    SDL_Window* Handle() const { return window; }
    // Presenting swaps this window's buffers; the context token expires with the window.
    GlSurface Surface() const;

    // The desktop's back button (Escape).
    std::function<void()> onBack;
    // A file dropped on the window, by its path.
    std::function<void(const std::string&)> onDropFile;

private:
    // Window coordinates (top-left origin, points) to screen pixels (bottom-left origin of
    // the content box).
    Vec2 ToScreen(float windowX, float windowY) const;
    ContentBox Content() const { return FitContent(DrawableWidth(), DrawableHeight(), aspect); }

    SdlWindow() = default;
    bool DrawnByRenderer() const;
    void UpdateScreen() const;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    std::function<void(int, int, int, int)> presentBox; // none where the window cannot
    std::shared_ptr<const void> contextToken;
    float dpi = 0;
    float aspect = 0;
    Color clearColor{0.97f, 0.95f, 0.92f, 1};
    bool minimised = false;
};

} // namespace Engine
