#pragma once

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/core/Runtime.h"

#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

struct WindowConfig {
    std::string title;
    int width = 450;
    int height = 800;
    bool resizable = true;
};

// The desktop window: an SDL2 window with an OpenGL context. It turns window events into
// runtime events (close quits, minimise pauses, focus) and presents a frame after rendering.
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

    // The desktop's back button (Escape).
    std::function<void()> onBack;

private:
    SdlWindow() = default;
    SDL_Window* window = nullptr;
    void* glContext = nullptr;
    Color clearColor{0.97f, 0.95f, 0.92f, 1};
    bool minimised = false;
};

} // namespace Engine
