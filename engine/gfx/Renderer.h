#pragma once

#include "engine/core/Result.h"
#include "engine/gfx/DrawList.h"
#include "engine/gfx/ShaderProgram.h"
#include "engine/gfx/Texture.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

// The drawing back end. The headless NullRenderer does everything on the CPU; the GL
// renderer does the same on the GPU. Exactly one is current per process.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws source stretched over the whole target: every target pixel takes the source
    // sampled at that pixel's centre with the source's own filter (a render-target draw).
    virtual void Blit(const Texture& source, Texture& target) = 0;

    // A frame: clear the target, draw lists in order, finish (a window presents it).
    virtual void BeginFrame(int /*width*/, int /*height*/, Color /*clear*/) {}
    virtual void Draw(const DrawList& /*list*/) {}
    virtual void EndFrame() {}
    // A frame of which nothing outside `changed` differs from the last one this renderer
    // finished, at the same size: a renderer that keeps its finished frame may draw inside
    // the box alone, and says so (then what lies wholly outside the box need not be drawn);
    // the others begin a whole frame and answer false.
    virtual bool BeginFrameWithin(int width, int height, Color clear, ScissorRect /*changed*/) {
        BeginFrame(width, height, clear);
        return false;
    }
    // The last finished frame as RGBA bytes, top row first; width 0 when there is none.
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    virtual Frame LastFrame() const { return {}; }
    // Frees the GPU copy of a texture that is about to die (nothing for a CPU renderer).
    virtual void ReleaseTexture(const Texture& /*texture*/) {}
    // Sends whole rows of a texture not yet drawn to the GPU ahead of its first draw, no more
    // bytes than the budget (which it lowers by what it sent): a large picture then goes up
    // over several frames, none of them long. True once the GPU holds all of it; a draw
    // before that sends the rest at once. A CPU renderer holds every texture already.
    virtual bool Preload(const Texture& /*texture*/, size_t& /*budget*/) { return true; }
    // Draws the list off screen, between frames, and shows nothing: a software GL builds the
    // code for each shader and texture state at its first draw, which costs a frame tens of
    // milliseconds; drawn early with tiny textures of the same formats, filters and wraps, it
    // is built before the frames that matter. Nothing for a CPU renderer.
    virtual void WarmUp(const DrawList& /*list*/) {}
    // Adds a shader for materials that name it (replacing one of that name): the GL renderer
    // compiles the GLSL, the CPU renderer keeps the CPU twin. A renderer that draws nothing
    // accepts it and ignores it.
    virtual Result<bool> RegisterShader(const ShaderProgram& /*program*/) { return true; }

    // The current renderer; a NullRenderer until another is installed.
    static Renderer& Current();
    static void Install(std::unique_ptr<Renderer> renderer);

    // Frames that would equal the last one are not drawn again; what the draw lists cannot
    // show (a window uncovered, say) asks for the next frame to be drawn all the same. A
    // renderer starts asked.
    static void RequestRedraw() { Current().redrawRequested = true; }
    bool TakeRedrawRequest() { return std::exchange(redrawRequested, false); }

private:
    bool redrawRequested = true;
};

class NullRenderer final : public Renderer {
public:
    void Blit(const Texture& source, Texture& target) override;

    // Rasterises the lists on the CPU: textured triangles, vertex colours, alpha blending,
    // clip rectangles, the distance-field text shader and the CPU twins of registered
    // shaders; other shaders draw as the default.
    void BeginFrame(int width, int height, Color clear) override;
    void Draw(const DrawList& list) override;
    void EndFrame() override;
    // Rasterising is done here, on demand: headless runs draw every frame but rarely look.
    Frame LastFrame() const override;
    // Keeps the program's CPU twin (a program without one is drawn as the default); the
    // GLSL is not looked at.
    Result<bool> RegisterShader(const ShaderProgram& program) override;

private:
    struct Recorded {
        int width = 0, height = 0;
        Color clear;
        std::vector<DrawList> lists; // the first `count` are this frame's; the rest keep capacity
        size_t count = 0;
    };
    Recorded recording;
    Recorded finished;
    mutable std::optional<Frame> rasterised;
    std::map<std::string, ShaderProgram, std::less<>> shaders;
};

} // namespace Engine
