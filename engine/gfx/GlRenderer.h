#pragma once

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/gfx/Renderer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// What a GlRenderer draws for: the call that shows a finished frame (the window's buffer
// swap; empty when frames are only read back), and a token that expires with the GL context,
// after which the renderer has nothing left to delete.
// Where a frame lands in the window's drawable: a box of the frame's size, x and y from the
// bottom-left corner; what lies around it is cleared to black.
struct SurfacePlacement {
    int drawableWidth = 0, drawableHeight = 0;
    int x = 0, y = 0;
    bool operator==(const SurfacePlacement&) const = default;
};

struct GlSurface {
    std::function<void()> present;
    std::weak_ptr<const void> context;
    std::function<SurfacePlacement()> placement; // none: the frame fills the drawable from its corner
    // Shows one box of the window's buffer (drawable pixels from the bottom-left) without a
    // swap, the buffer and the rest of the window left as they are; none where it cannot.
    std::function<void(int x, int y, int width, int height)> presentBox;
};

// The sources of the built-in programs, for code that draws the renderer's batches by other
// means (the benchmark's per-quad baseline), and the version-line rewrite they go through.
namespace GlShaderSource {
extern const char* const Vertex;
extern const char* const Default;  // "UI/Default"
extern const char* const Distance; // "UI/Distance", its "_Smoothing" 0.08 unless set
std::string WithVersion(std::string_view source, bool desktop);
} // namespace GlShaderSource

// The GPU back end: draws the same frames as NullRenderer with OpenGL ES 3.0 (or desktop GL
// 3.3 core, running the same shader sources). Frames are drawn into an RGBA8 framebuffer of
// its own and copied to the window when presented, so LastFrame can be read at any time
// between frames (not while one is drawn) and carries alpha even when the window has none.
// Colours blend as stored, as on the CPU: a texture's linear flag changes nothing.
//
// Shaders. A material's shader name picks a program; "UI/Default" and "UI/Distance" are
// built in, unknown names draw as "UI/Default". RegisterShader adds a program from a
// fragment shader (alone, or a ShaderProgram's, whose CPU twin NullRenderer draws) in GLSL
// ES 3.00 ("#version 300 es"; on desktop GL the version line is rewritten to
// "#version 330 core"). The fragment shader receives
//     in vec2 vUv;                // texture coordinates, (0, 0) at the bottom-left
//     in vec4 vColor;             // the vertex colour, straight alpha
//     uniform sampler2D _MainTex; // the command's texture on unit 0 (white when none)
// and writes one vec4 output, straight alpha (blended source-over); gl_FragCoord.y counts
// rows from the top of the frame, which is drawn upside down. Its other active
// uniforms are found when it links and fed from the material's properties of the same
// name: float from SetFloat; vec2/vec3/vec4 from SetColor, else SetVector; sampler2D from
// SetTexture, bound to units 1..n in the order of the sampler names (white when unset). A
// property the material lacks takes the registered fallback, else zero. "_TargetSize" is
// reserved for the vertex shader.
//
// Textures are uploaded when first drawn and again when their Version() changes, only the
// dirty rows when a row range was marked (Preload sends a texture ahead in slices of rows); ARGB32 bytes upload as they are and a texture
// swizzle reorders them. Call ReleaseTexture before a drawn texture dies; a texture not drawn
// for idleFramesBeforeRelease frames is released anyway (drawn again, it is uploaded again).
//
// Needs the context current on the calling thread for its whole life; every call is made on
// that thread. Destroy it while the context lives (SdlWindow uninstalls it before it destroys
// its context).
class GlRenderer final : public Renderer {
public:
    struct Options {
        int idleFramesBeforeRelease = 1800;
    };
    // Needs an OpenGL ES 3.0 or desktop 3.3 context current on this thread.
    static Result<std::unique_ptr<GlRenderer>> Create(GlSurface surface, Options options);
    static Result<std::unique_ptr<GlRenderer>> Create(GlSurface surface) { return Create(std::move(surface), Options{}); }
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void Blit(const Texture& source, Texture& target) override;
    void BeginFrame(int width, int height, Color clear) override;
    // Clears and draws inside the box alone, keeping the rest of the last frame, when the
    // last frame finished had this size and nothing was begun since; else a whole frame.
    bool BeginFrameWithin(int width, int height, Color clear, ScissorRect changed) override;
    void Draw(const DrawList& list) override;
    void EndFrame() override; // presents through the surface
    Frame LastFrame() const override;
    void ReleaseTexture(const Texture& texture) override;
    bool Preload(const Texture& texture, size_t& budget) override;
    void WarmUp(const DrawList& list) override;

    // Compiles and links a program under the name (replacing one of that name); the error
    // carries the compiler's log.
    Result<bool> RegisterShader(const std::string& name, std::string_view fragmentSource,
                                std::vector<ShaderFallback> fallbacks = {});
    // The same for the program's GLSL; its CPU twin is not used here.
    Result<bool> RegisterShader(const ShaderProgram& program) override;

    // Whether it was made for the surface of that context token.
    bool DrawsFor(const std::shared_ptr<const void>& context) const;
    // GL textures held for Texture objects (the white placeholder not counted).
    size_t TextureCount() const;
    // Texture bytes sent to the GPU so far.
    uint64_t UploadedBytes() const;

private:
    struct State;
    explicit GlRenderer(std::unique_ptr<State> state);
    void Begin(int width, int height, Color clear, std::optional<ScissorRect> changed);
    std::unique_ptr<State> state;
};

} // namespace Engine
