// The GL back end.
//
// Frames are drawn into an RGBA8 framebuffer object of the frame's size and copied to the
// window at EndFrame. The window's own buffer is no place to read frames from: it may have
// no alpha channel (Mesa's offscreen EGL surfaces have none) and its contents are undefined
// after a swap, while LastFrame must hold what the CPU renderer would have produced.
//
// The frame is drawn upside down, its top row in the framebuffer's row 0. A pixel whose
// centre lies exactly on a triangle's edge is decided by a fill rule that rasterisers apply
// in memory order, row 0 first; a framebuffer object's row 0 is GL's y = 0, so drawn the
// right way up the rule would be bottom-left where the CPU renderer's is top-left, and two
// quads meeting on a pixel centre would share a different row of pixels. Upside down, the
// rules agree, LastFrame reads the rows in the order it returns them, and the copy to the
// window flips the frame back.
//
// One vertex and one index buffer serve every DrawList: each Draw refills them (orphaning
// the previous storage, so the driver never waits for the GPU to finish with it). A
// DrawVertex goes up as it is, 20 bytes, the colour as four normalised bytes. Every command
// is one glDrawElements; the texture units, program, uniforms and scissor are cached so a
// command only changes what differs from the one before.
//
// Textures are found by their GL name (Texture::gpuHandle); the entry remembers which Texture
// object it was made for. A name that GL handed out again after a release, or a Texture
// copied with its handle, then reads as not uploaded rather than drawing someone else's
// pixels. Entries only compare Texture addresses and never dereference them: the Texture may
// be gone, which is also why unused entries are dropped after a while.

#include "engine/gfx/GlRenderer.h"

#include "engine/core/Log.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/detail/DeadTextures.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace Engine {

namespace GlShaderSource {

const char* const Vertex = R"(#version 300 es
uniform vec2 _TargetSize;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    vec2 ndc = aPosition / _TargetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

const char* const Default = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    fragColor = texture(_MainTex, vUv) * vColor;
}
)";

const char* const Distance = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform float _Smoothing;
out vec4 fragColor;
void main() {
    float k = smoothstep(0.5 - _Smoothing, 0.5 + _Smoothing, texture(_MainTex, vUv).a);
    fragColor = vec4(vColor.rgb, vColor.a * k);
}
)";

// The same source serves both dialects: GLSL 3.30 accepts ES precision qualifiers, so only
// the version line differs. Replacing it line for line keeps the compiler's line numbers.
std::string WithVersion(std::string_view source, bool desktop) {
    // A source with no #version line is kept whole and the line is put in front of it. One that
    // consists of nothing but a #version line without a newline leaves an empty body, and an empty
    // source yields the version line alone.
    const size_t start = source.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && source.substr(start, 8) == "#version") {
        const size_t eol = source.find('\n', start);
        source = eol == std::string_view::npos ? std::string_view{} : source.substr(eol + 1);
    }
    return std::string(desktop ? "#version 330 core\n" : "#version 300 es\n") + std::string(source);
}

} // namespace GlShaderSource

namespace {

using GlShaderSource::WithVersion;

// Passed as the first argument of the log calls in this file, so the warnings from here carry one
// name.
constexpr const char* LogName = "GlRenderer";

// Tells GlObject::Reset which glDelete call frees a name. GL numbers textures, buffers, programs
// and the rest separately, so the number alone does not say what it is.
enum class GlKind { Texture, Buffer, Framebuffer, VertexArray, Program, Shader };

// One GL object, deleted with its owner.
class GlObject {
public:
    GlObject() = default;
    GlObject(GlKind kind_, GLuint name_) : kind(kind_), name(name_) {}
    // The source is left holding 0, which Reset treats as nothing to delete, so a name has one
    // owner at a time and is deleted once.
    GlObject(GlObject&& other) noexcept : kind(other.kind), name(std::exchange(other.name, 0)) {}
    GlObject& operator=(GlObject&& other) noexcept {
        // Without this check a self-assignment would delete the object in Reset and then keep
        // nothing.
        if (this != &other) {
            Reset();
            kind = other.kind;
            name = std::exchange(other.name, 0);
        }
        return *this;
    }
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;
    ~GlObject() { Reset(); }

    GLuint Get() const { return name; }
    explicit operator bool() const { return name != 0; }
    // Needs the owning context to be current, since the glDelete calls act on whatever context is.
    // An empty object makes no GL call, so calling it twice is harmless.
    void Reset() {
        if (name == 0)
            return;
        switch (kind) {
        case GlKind::Texture: glDeleteTextures(1, &name); break;
        case GlKind::Buffer: glDeleteBuffers(1, &name); break;
        case GlKind::Framebuffer: glDeleteFramebuffers(1, &name); break;
        case GlKind::VertexArray: glDeleteVertexArrays(1, &name); break;
        case GlKind::Program: glDeleteProgram(name); break;
        case GlKind::Shader: glDeleteShader(name); break;
        }
        name = 0;
    }
    // Forgets the object without deleting it: its context is gone and took it along.
    void Abandon() { name = 0; }

private:
    GlKind kind = GlKind::Texture;
    GLuint name = 0;
};

GlObject NewTexture() {
    GLuint n = 0;
    glGenTextures(1, &n);
    return {GlKind::Texture, n};
}
GlObject NewBuffer() {
    GLuint n = 0;
    glGenBuffers(1, &n);
    return {GlKind::Buffer, n};
}
GlObject NewFramebuffer() {
    GLuint n = 0;
    glGenFramebuffers(1, &n);
    return {GlKind::Framebuffer, n};
}
GlObject NewVertexArray() {
    GLuint n = 0;
    glGenVertexArrays(1, &n);
    return {GlKind::VertexArray, n};
}

// A triangle covering the viewport, from the vertex index alone.
constexpr const char* BlitVertexSource = R"(#version 300 es
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
}
)";

// Samples level 0 at each target pixel centre; _ToArgb writes the channels in A,R,G,B byte
// order so the read-back bytes are the target's format as they are.
constexpr const char* BlitFragmentSource = R"(#version 300 es
precision highp float;
uniform sampler2D _MainTex;
uniform vec2 _TargetSize;
uniform float _ToArgb;
out vec4 fragColor;
void main() {
    vec4 c = textureLod(_MainTex, gl_FragCoord.xy / _TargetSize, 0.0);
    fragColor = _ToArgb > 0.5 ? c.argb : c;
}
)";

// GL's length counts the closing zero and is 0 when there is no log, so the buffer is at least one
// byte. Returning through c_str() cuts the string at the first zero.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    return log.c_str();
}

std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
    return log.c_str();
}

// The text is copied into a std::string because glShaderSource gets no length and so needs a
// terminated string, which a string_view does not promise.
Result<GlObject> Compile(GLenum type, std::string_view source, bool desktop) {
    GlObject shader(GlKind::Shader, glCreateShader(type));
    const std::string text = WithVersion(source, desktop);
    const char* ptr = text.c_str();
    glShaderSource(shader.Get(), 1, &ptr, nullptr);
    glCompileShader(shader.Get());
    // Starts as false, so a query that fails and writes nothing, such as one on shader name 0,
    // counts as a failed compile.
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
        return Error{std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + ShaderLog(shader.Get())};
    return shader;
}

// Compiles both stages and links them. The shader objects belong to this function and go when it
// returns; the linked program does not need them any more.
Result<GlObject> Link(std::string_view vertexSource, std::string_view fragmentSource, bool desktop) {
    auto vs = Compile(GL_VERTEX_SHADER, vertexSource, desktop);
    if (!vs)
        return Error{vs.ErrorMessage()};
    auto fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, desktop);
    if (!fs)
        return Error{fs.ErrorMessage()};
    GlObject program(GlKind::Program, glCreateProgram());
    glAttachShader(program.Get(), vs->Get());
    glAttachShader(program.Get(), fs->Get());
    glLinkProgram(program.Get());
    GLint ok = GL_FALSE;
    glGetProgramiv(program.Get(), GL_LINK_STATUS, &ok);
    // GL puts off deleting a shader for as long as it is attached to a program. Detaching on both
    // the good and the failed path lets the GlObjects here really free them.
    glDetachShader(program.Get(), vs->Get());
    glDetachShader(program.Get(), fs->Get());
    if (ok != GL_TRUE)
        return Error{"link: " + ProgramLog(program.Get())};
    return program;
}

// A linked program with what Build learned about its uniforms and a record of the values last sent
// to it. Uniform values live in the GL program object and survive a switch to another program, so
// the record is kept per program and not per renderer.
struct Program {
    GlObject program;
    // Location -1 means the shader has no such uniform; glUniform calls on -1 are ignored by GL,
    // so Use needs no test for it.
    GLint targetSize = -1;
    GLint mainTex = -1;
    struct Uniform {
        std::string name;
        GLint location;
        GLenum type;
        // Sent when the material is null or has no value of this name. For a plain float only x is
        // used.
        Vec4 fallback;
    };
    std::vector<Uniform> uniforms;
    struct Sampler {
        std::string name;
        int unit;
    };
    std::vector<Sampler> samplers; // units 1..n
    // What the program's uniforms hold now.
    int targetWidth = -1, targetHeight = -1;
    // ApplyMaterial skips its work only while this is set and the material and its version are
    // unchanged. Draw clears it at the start of a list.
    bool materialApplied = false;
    const Material* material = nullptr;
    uint64_t materialVersion = 0;
};

// An RGBA8 colour texture and the framebuffer that draws into it. The size is filled in only after
// the framebuffer proved complete, so a target that failed stays empty and EnsureTarget tries
// again at the next call.
struct RenderTarget {
    GlObject color;
    GlObject framebuffer;
    int width = 0, height = 0;
};

struct TextureEntry {
    GlObject texture;
    const Texture* owner = nullptr; // compared, never dereferenced
    uint64_t version = 0;
    FilterMode filter = FilterMode::Bilinear;
    WrapMode wrap = WrapMode::Repeat;
    bool mips = false;
    uint64_t lastUsedFrame = 0;
    int rowsUp = 0; // rows [0, rowsUp) hold the pixels of `version`; the texture is whole at its height
};

// Marks a cached binding as not known, which forces the next bind through to GL. Zero would not
// do, because 0 is a real state: nothing bound.
constexpr GLuint Unknown = UINT_MAX;
// Size of the binding arrays, so State::maxUnits must not exceed it even where the hardware has
// more units.
constexpr int MaxUnits = 16;

GLint MagFilter(FilterMode f) { return f == FilterMode::Point ? GL_NEAREST : GL_LINEAR; }
// With mips the nearest level is picked and levels are not blended; Bilinear still blends four
// texels within that level. The mipmap filters are used only for textures that were given a chain.
GLint MinFilter(FilterMode f, bool mips) {
    if (!mips)
        return MagFilter(f);
    return f == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
}
GLint WrapOf(WrapMode w) { return w == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

// Counts the levels down to 1x1 by halving the longer side, rounding down. For 300x64 the sides
// run 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9 levels.
int MipLevels(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

static_assert(sizeof(DrawVertex) == 20, "DrawVertex is uploaded as it is");

// Every vertex the command draws is of full alpha.
bool Opaque(const std::vector<DrawVertex>& vertices, const std::vector<uint32_t>& indices, const DrawCommand& cmd) {
    for (size_t i = cmd.firstIndex; i < size_t(cmd.firstIndex) + cmd.indexCount; ++i)
        if (indices[i] >= vertices.size() || vertices[indices[i]].color.a != 255)
            return false;
    return true;
}

ScissorRect Intersect(const ScissorRect& a, const ScissorRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

} // namespace

struct GlRenderer::State {
    GlSurface surface;
    Options options;
    bool desktop = false;
    GLint maxTextureSize = 0;
    int maxUnits = MaxUnits;

    // The programs sit behind unique_ptr, so their addresses stay put when others are registered.
    // defaultProgram points at one of them and must be moved along when that one is replaced.
    std::map<std::string, std::unique_ptr<Program>, std::less<>> programs;
    Program* defaultProgram = nullptr;
    std::unique_ptr<Program> blitProgram;
    GLint blitToArgb = -1;

    GlObject vertexArray, emptyVertexArray, vertexBuffer, indexBuffer;
    GlObject white;
    RenderTarget frame, blitTarget, warmTarget;
    std::unordered_map<GLuint, TextureEntry> textures;

    // Cached GL state.
    GLuint currentProgram = Unknown;
    std::array<GLuint, MaxUnits> boundTextures{};
    int activeUnit = -1;
    bool scissorOn = false;
    bool blendOn = true;
    std::optional<ScissorRect> scissorRect;
    std::optional<ScissorRect> within; // a frame drawn over the last one only inside this box
    bool windowHolds = false;          // the window's buffer holds the last frame shown, whole
    SurfacePlacement shownAt;          // where it was shown

    // Frames.
    uint64_t frameNumber = 0;
    uint64_t uploadedBytes = 0;
    bool inFrame = false;
    // Both are 0 in a frame that has nothing to draw into, whichever side was the cause; Draw and
    // EndFrame therefore test the width alone.
    int width = 0, height = 0;
    bool finished = false;
    int finishedWidth = 0, finishedHeight = 0;
    // Filled by the first LastFrame after a frame and emptied by BeginFrame, so repeated calls do
    // not read from the GPU again. It is mutable because LastFrame is const.
    mutable std::optional<Frame> readBack;
    std::set<std::string, std::less<>> warned;

    // The whole text is the key: messages that differ in a texture name or a size are each logged
    // once.
    void WarnOnce(const std::string& text) {
        if (warned.insert(text).second)
            Log::Warning(LogName, text);
    }

    void ForgetBindings() {
        boundTextures.fill(Unknown);
        activeUnit = -1;
        currentProgram = Unknown;
    }

    void BindTexture(int unit, GLuint name) {
        if (boundTextures[size_t(unit)] == name)
            return;
        if (activeUnit != unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            activeUnit = unit;
        }
        glBindTexture(GL_TEXTURE_2D, name);
        boundTextures[size_t(unit)] = name;
    }

    // Makes the program current and keeps _TargetSize up to date. The recorded size starts at -1,
    // so the first use sends it. glUniform writes to the current program, so this has to run
    // before ApplyMaterial.
    void Use(Program& p, int targetWidth, int targetHeight) {
        if (currentProgram != p.program.Get()) {
            glUseProgram(p.program.Get());
            currentProgram = p.program.Get();
        }
        if (p.targetWidth != targetWidth || p.targetHeight != targetHeight) {
            glUniform2f(p.targetSize, float(targetWidth), float(targetHeight));
            p.targetWidth = targetWidth;
            p.targetHeight = targetHeight;
        }
    }

    void SetBlend(bool on) {
        if (blendOn == on)
            return;
        on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        blendOn = on;
    }

    void SetScissor(std::optional<ScissorRect> rect) {
        if (within)
            rect = rect ? Intersect(*rect, *within) : *within;
        if (!rect) {
            if (scissorOn) {
                glDisable(GL_SCISSOR_TEST);
                scissorOn = false;
            }
            return;
        }
        if (!scissorOn) {
            glEnable(GL_SCISSOR_TEST);
            scissorOn = true;
        }
        if (scissorRect != rect) {
            const int h = std::max(0, rect->height);
            glScissor(rect->x, height - rect->y - h, std::max(0, rect->width), h); // the frame is upside down
            scissorRect = rect;
        }
    }

    // Links a program and sorts its active uniforms into the built-in ones, samplers and values
    // fed from materials. Uniforms the linker removed as unused do not show up here. The program
    // is left current, with its sampler units already set.
    Result<std::unique_ptr<Program>> Build(std::string_view vertexSource, std::string_view fragmentSource,
                                           const std::vector<ShaderFallback>& fallbacks) {
        auto linked = Link(vertexSource, fragmentSource, desktop);
        if (!linked)
            return Error{linked.ErrorMessage()};
        auto p = std::make_unique<Program>();
        p->program = std::move(linked.Value());
        const GLuint id = p->program.Get();
        GLint count = 0;
        glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
        for (GLint i = 0; i < count; ++i) {
            char buffer[256];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(id, GLuint(i), sizeof buffer, &length, &size, &type, buffer);
            const std::string name(buffer, size_t(length));
            const GLint location = glGetUniformLocation(id, name.c_str());
            if (location < 0) // a member of a uniform block
                continue;
            if (name == "_TargetSize") {
                p->targetSize = location;
            } else if (name == "_MainTex") {
                p->mainTex = location;
            } else if (type == GL_SAMPLER_2D) {
                p->samplers.push_back({name, 0});
            } else if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
                if (size != 1) {
                    Log::Warning(LogName, "uniform arrays are not fed from materials: " + name);
                    continue;
                }
                Vec4 fallback{};
                // If the list names a uniform twice, the later entry wins.
                for (const ShaderFallback& f : fallbacks)
                    if (f.name == name)
                        fallback = f.value;
                p->uniforms.push_back({name, location, type, fallback});
            } else {
                Log::Warning(LogName, "uniform of a type materials cannot set: " + name);
            }
        }
        // GL lists uniforms in an order of its own choosing, so sorting ties the units to the
        // names: samplers _Noise and _Mask get unit 2 and unit 1. Unit 0 is kept for _MainTex,
        // hence the limit of maxUnits - 1.
        std::sort(p->samplers.begin(), p->samplers.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        if (int(p->samplers.size()) > maxUnits - 1)
            return Error{"more samplers than the " + std::to_string(maxUnits - 1) + " texture units materials can use"};
        // glUniform1i below acts on the current program, so the new one has to be in use first.
        // The cache is told, because this goes around Use.
        glUseProgram(id);
        currentProgram = id;
        if (p->mainTex >= 0)
            glUniform1i(p->mainTex, 0);
        for (size_t i = 0; i < p->samplers.size(); ++i) {
            p->samplers[i].unit = int(i) + 1;
            glUniform1i(glGetUniformLocation(id, p->samplers[i].name.c_str()), p->samplers[i].unit);
        }
        return p;
    }

    // Sends the uniform values of a material, or the fallbacks where it has none; a null material
    // gives all fallbacks. The program must be current. Both address and version are compared, so
    // an edited material is sent again.
    void ApplyMaterial(Program& p, const Material* m) {
        if (p.materialApplied && p.material == m && (!m || p.materialVersion == m->Version()))
            return;
        for (const Program::Uniform& u : p.uniforms) {
            Vec4 v = u.fallback;
            // Floats are looked up for float uniforms only. For vec2, vec3 and vec4 a colour is
            // tried first, and a vector of the same name counts only when there is no such colour.
            if (m && u.type == GL_FLOAT) {
                if (auto it = m->Floats().find(u.name); it != m->Floats().end())
                    v.x = it->second;
            } else if (m) {
                if (auto c = m->Colors().find(u.name); c != m->Colors().end())
                    v = {c->second.r, c->second.g, c->second.b, c->second.a};
                else if (auto it = m->Vectors().find(u.name); it != m->Vectors().end())
                    v = it->second;
            }
            switch (u.type) {
            case GL_FLOAT: glUniform1f(u.location, v.x); break;
            case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
            case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
            default: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
            }
        }
        p.materialApplied = true;
        p.material = m;
        // The 0 stored for a null material is never compared; the test at the top skips versions
        // when there is no material.
        p.materialVersion = m ? m->Version() : 0;
    }

    // A material naming an unregistered shader still draws, with the default program, and is
    // warned about once per shader name.
    Program& ProgramFor(const Material* m) {
        if (!m)
            return *defaultProgram;
        auto it = programs.find(m->Shader());
        if (it != programs.end())
            return *it->second;
        WarnOnce("no shader \"" + m->Shader() + "\"; drawing it as UI/Default");
        return *defaultProgram;
    }

    // Acts on the texture bound to the active unit, not on the entry's name; the entry only
    // records what was set. It reads e.mips, so that must be filled in before the call.
    static void SetSampling(TextureEntry& e, FilterMode filter, WrapMode wrap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, MagFilter(filter));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(filter, e.mips));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapOf(wrap));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapOf(wrap));
        e.filter = filter;
        e.wrap = wrap;
    }

    // A GL texture with storage for the Texture and no pixels yet (rowsUp 0); null for a
    // texture that cannot be uploaded.
    TextureEntry* NewEntry(const Texture& t) {
        const int w = t.Width(), h = t.Height();
        const bool alphaOnly = t.Format() == TextureFormat::Alpha8;
        if (w <= 0 || h <= 0 || t.RawData().size() != size_t(w) * size_t(h) * size_t(BytesPerPixel(t.Format())))
            return nullptr;
        if (w > maxTextureSize || h > maxTextureSize) {
            WarnOnce("texture " + t.name + " is larger than " + std::to_string(maxTextureSize) + " pixels");
            return nullptr;
        }
        TextureEntry e;
        e.texture = NewTexture();
        e.owner = &t;
        e.mips = t.HasMipChain();
        BindTexture(0, e.texture.Get());
        glTexStorage2D(GL_TEXTURE_2D, e.mips ? MipLevels(w, h) : 1, alphaOnly ? GL_R8 : GL_RGBA8, w, h);
        if (alphaOnly) {
            // One byte, the alpha, sampled as white of that alpha as on the CPU.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        } else if (t.Format() == TextureFormat::ARGB32) {
            // Bytes A,R,G,B land in the R,G,B,A channels; sampling reads them back in order.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_GREEN);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ALPHA);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        }
        SetSampling(e, t.filter, t.wrap);
        e.version = t.Version();
        e.lastUsedFrame = frameNumber;
        const GLuint name = e.texture.Get();
        const_cast<Texture&>(t).gpuHandle = name;
        const_cast<Texture&>(t).MarkUploaded();
        return &(textures[name] = std::move(e));
    }

    TextureEntry* EntryOf(const Texture& t) {
        auto it = textures.find(t.gpuHandle);
        if (t.gpuHandle == 0 || it == textures.end() || it->second.owner != &t)
            return nullptr;
        return &it->second;
    }

    // The box [column, column + columns) x [first, first + count) of the CPU pixels to the
    // bound texture.
    void UploadBox(const Texture& t, int column, int first, int columns, int count) {
        const int w = t.Width();
        const bool alphaOnly = t.Format() == TextureFormat::Alpha8;
        const size_t bpp = size_t(BytesPerPixel(t.Format()));
        // A box narrower than the texture goes up alone: rows of the CPU copy are w wide.
        if (columns < w)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
        if (alphaOnly)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, column, first, columns, count, alphaOnly ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                        t.RawData().data() + (size_t(first) * size_t(w) + size_t(column)) * bpp);
        uploadedBytes += size_t(columns) * size_t(count) * bpp;
        if (alphaOnly)
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (columns < w)
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }

    // Rows of a texture still going up that changed since their upload must go again.
    static void CatchUp(TextureEntry& e, const Texture& t) {
        if (e.version == t.Version())
            return;
        const int first = t.DirtyFirstRow(), count = t.DirtyRowCount();
        e.rowsUp = count <= 0 || first < 0 ? 0 : std::min(e.rowsUp, first);
        e.version = t.Version();
        const_cast<Texture&>(t).MarkUploaded();
    }

    // Rows [rowsUp, rowsUp + rows) go up; the mip chain follows once the last row is there.
    void UploadRows(TextureEntry& e, const Texture& t, int rows) {
        BindTexture(0, e.texture.Get());
        UploadBox(t, 0, e.rowsUp, t.Width(), rows);
        e.rowsUp += rows;
        if (e.rowsUp == t.Height() && e.mips)
            glGenerateMipmap(GL_TEXTURE_2D);
    }

    bool Preload(const Texture& t, size_t& budget) {
        TextureEntry* e = EntryOf(t);
        if (!e && !(e = NewEntry(t)))
            return true; // drawn as the placeholder: nothing to wait for
        e->lastUsedFrame = frameNumber;
        const int h = t.Height();
        if (e->rowsUp < h)
            CatchUp(*e, t);
        if (e->rowsUp >= h)
            return true;
        const size_t rowBytes = size_t(t.Width()) * size_t(BytesPerPixel(t.Format()));
        const int rows = int(std::min(budget / rowBytes, size_t(h - e->rowsUp)));
        if (rows <= 0)
            return false;
        UploadRows(*e, t, rows);
        budget -= size_t(rows) * rowBytes;
        return e->rowsUp == h;
    }

    // The GL texture holding the Texture's current pixels, uploading what changed (all that
    // is still missing of one being preloaded: a draw never shows part of a texture); the
    // white placeholder for a texture that cannot be uploaded.
    GLuint Resolve(const Texture& t) {
        TextureEntry* found = EntryOf(t);
        if (!found && !(found = NewEntry(t)))
            return white.Get();
        TextureEntry& e = *found;
        const int w = t.Width(), h = t.Height();
        e.lastUsedFrame = frameNumber;
        if (e.rowsUp < h) {
            CatchUp(e, t);
            UploadRows(e, t, h - e.rowsUp);
        } else if (e.version != t.Version()) {
            int first = t.DirtyFirstRow(), count = t.DirtyRowCount();
            int column = t.DirtyFirstColumn(), columns = t.DirtyColumnCount();
            if (count <= 0 || first < 0 || first + count > h || columns <= 0 || column < 0 || column + columns > w)
                first = 0, count = h, column = 0, columns = w;
            BindTexture(0, e.texture.Get());
            UploadBox(t, column, first, columns, count);
            if (e.mips)
                glGenerateMipmap(GL_TEXTURE_2D);
            e.version = t.Version();
            const_cast<Texture&>(t).MarkUploaded();
        }
        if (e.filter != t.filter || e.wrap != t.wrap) {
            BindTexture(0, e.texture.Get());
            SetSampling(e, t.filter, t.wrap);
        }
        return e.texture.Get();
    }

    // A command's own filter for a resolved texture; the next Resolve restores the texture's.
    void SampleWith(const Texture& t, FilterMode filter) {
        auto it = textures.find(t.gpuHandle);
        if (it == textures.end() || it->second.filter == filter)
            return;
        BindTexture(0, it->second.texture.Get());
        SetSampling(it->second, filter, t.wrap);
    }

    // Units that held the texture are marked as empty in the cache. GL may hand the same name out
    // again, and a stale entry would make BindTexture believe the new texture is already bound.
    void DropTexture(std::unordered_map<GLuint, TextureEntry>::iterator it) {
        // GL unbinds a deleted texture from the units it was bound to.
        for (GLuint& bound : boundTextures)
            if (bound == it->first)
                bound = 0;
        textures.erase(it);
    }

    // The owner is compared as well as the name, because the name may by now belong to a texture
    // uploaded for another object.
    void DropDeadTextures() {
        for (const detail::DeadTexture& dead : detail::TakeDeadTextures())
            if (auto it = textures.find(dead.gpuHandle); it != textures.end() && it->second.owner == dead.owner)
                DropTexture(it);
    }

    // Drops entries not resolved for more than idleFramesBeforeRelease frames, at least 1.
    // BeginFrame runs this on every 60th frame: with a limit of 100, a texture last used in frame
    // 10 survives frame 60 and goes in frame 120. If its Texture is drawn again, Resolve finds no
    // entry of its own and uploads it anew.
    void DropIdleTextures() {
        const auto idle = uint64_t(std::max(1, options.idleFramesBeforeRelease));
        for (auto it = textures.begin(); it != textures.end();) {
            // Taken before the drop, since erasing ends the life of the current iterator but not
            // of the others.
            auto next = std::next(it);
            if (frameNumber - it->second.lastUsedFrame > idle)
                DropTexture(it);
            it = next;
        }
    }

    // Gives the target the asked size, keeping it when it already matches. On success with a new
    // target its framebuffer is left bound; callers bind theirs afterwards in any case, as a kept
    // target is not bound here.
    bool EnsureTarget(RenderTarget& t, int w, int h) {
        if (t.framebuffer && t.width == w && t.height == h)
            return true;
        t = {};
        if (w > maxTextureSize || h > maxTextureSize) {
            WarnOnce("render target " + std::to_string(w) + "x" + std::to_string(h) + " is too large");
            return false;
        }
        t.color = NewTexture();
        BindTexture(0, t.color.Get());
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        t.framebuffer = NewFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer.Get());
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color.Get(), 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            WarnOnce("cannot render into an RGBA8 framebuffer");
            t = {};
            return false;
        }
        t.width = w;
        t.height = h;
        return true;
    }

    void Abandon() {
        for (auto& [name, p] : programs)
            p->program.Abandon();
        if (blitProgram)
            blitProgram->program.Abandon();
        for (GlObject* o : {&vertexArray, &emptyVertexArray, &vertexBuffer, &indexBuffer, &white, &frame.color,
                            &frame.framebuffer, &blitTarget.color, &blitTarget.framebuffer, &warmTarget.color,
                            &warmTarget.framebuffer})
            o->Abandon();
        for (auto& [name, e] : textures)
            e.texture.Abandon();
    }
};

namespace {

// Tells a weak_ptr that was never given a context from one whose context has died. expired() is
// true for both, but only a never assigned one is equal in ownership order to an empty weak_ptr.
bool Assigned(const std::weak_ptr<const void>& token) {
    const std::weak_ptr<const void> none;
    return token.owner_before(none) || none.owner_before(token);
}

} // namespace

GlRenderer::GlRenderer(std::unique_ptr<State> s) : state(std::move(s)) {}

// Only a context that was given and has since died makes the names worthless. Otherwise the
// objects are deleted as usual when state goes, which needs the context to be current.
GlRenderer::~GlRenderer() {
    if (Assigned(state->surface.context) && state->surface.context.expired())
        state->Abandon();
}

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(GlSurface surface, Options options) {
    auto s = std::make_unique<State>();
    s->surface = std::move(surface);
    s->options = options;
    s->desktop = epoxy_is_desktop_gl();
    const int version = epoxy_gl_version();
    if (s->desktop ? version < 33 : version < 30)
        return Error{"needs OpenGL ES 3.0 or OpenGL 3.3, the context has " + std::to_string(version / 10) + "." +
                     std::to_string(version % 10)};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s->maxTextureSize);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    s->maxUnits = std::clamp(int(units), 2, MaxUnits);
    s->ForgetBindings();

    auto add = [&](const char* name, const char* source, std::vector<ShaderFallback> fallbacks) -> std::optional<Error> {
        auto p = s->Build(GlShaderSource::Vertex, source, fallbacks);
        if (!p)
            return Error{std::string(name) + ": " + p.ErrorMessage()};
        s->programs[name] = std::move(p.Value());
        return std::nullopt;
    };
    if (auto e = add("UI/Default", GlShaderSource::Default, {}))
        return *e;
    if (auto e = add("UI/Distance", GlShaderSource::Distance, {{"_Smoothing", {0.08f, 0, 0, 0}}}))
        return *e;
    s->defaultProgram = s->programs["UI/Default"].get();
    auto blit = s->Build(BlitVertexSource, BlitFragmentSource, {});
    if (!blit)
        return Error{"blit: " + blit.ErrorMessage()};
    s->blitProgram = std::move(blit.Value());
    s->blitToArgb = glGetUniformLocation(s->blitProgram->program.Get(), "_ToArgb");

    s->vertexBuffer = NewBuffer();
    s->indexBuffer = NewBuffer();
    s->vertexArray = NewVertexArray();
    s->emptyVertexArray = NewVertexArray();
    glBindVertexArray(s->vertexArray.Get());
    glBindBuffer(GL_ARRAY_BUFFER, s->vertexBuffer.Get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s->indexBuffer.Get());
    const auto stride = GLsizei(sizeof(DrawVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(DrawVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(DrawVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(DrawVertex, color)));

    s->white = NewTexture();
    s->BindTexture(0, s->white.Get());
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Straight alpha, source over: colour takes a, alpha accumulates as a + dst (1 - a).
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (glGetError() != GL_NO_ERROR)
        return Error{"the GL context refused the renderer's setup"};
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(s)));
}

Result<bool> GlRenderer::RegisterShader(const std::string& name, std::string_view fragmentSource,
                                        std::vector<ShaderFallback> fallbacks) {
    State& s = *state;
    auto p = s.Build(GlShaderSource::Vertex, fragmentSource, fallbacks);
    s.currentProgram = Unknown;
    if (!p)
        return Error{name + ": " + p.ErrorMessage()};
    auto& slot = s.programs[name];
    slot = std::move(p.Value());
    if (name == "UI/Default")
        s.defaultProgram = slot.get();
    return true;
}

Result<bool> GlRenderer::RegisterShader(const ShaderProgram& program) {
    return RegisterShader(program.name, program.glslFragment, program.fallbacks);
}

// Compares ownership, not the stored pointers, and so also works once the renderer's context has
// expired. A null context never matches.
bool GlRenderer::DrawsFor(const std::shared_ptr<const void>& context) const {
    return context && !state->surface.context.owner_before(context) && !context.owner_before(state->surface.context);
}

// Counts textures uploaded for Texture objects; the white placeholder and the render targets are
// not among them.
size_t GlRenderer::TextureCount() const { return state->textures.size(); }

uint64_t GlRenderer::UploadedBytes() const { return state->uploadedBytes; }

void GlRenderer::BeginFrame(int width, int height, Color clear) { Begin(width, height, clear, std::nullopt); }

bool GlRenderer::BeginFrameWithin(int width, int height, Color clear, ScissorRect changed) {
    const State& s = *state;
    // The frame target still holds the last frame only when nothing was begun since it ended.
    const bool kept = !s.inFrame && s.finished && width > 0 && height > 0 && s.finishedWidth == width &&
                      s.finishedHeight == height && s.frame.width == width && s.frame.height == height;
    Begin(width, height, clear, kept ? std::optional(changed) : std::nullopt);
    return kept;
}

void GlRenderer::Begin(int width, int height, Color clear, std::optional<ScissorRect> changed) {
    State& s = *state;
    if (s.inFrame)
        EndFrame();
    ++s.frameNumber;
    s.DropDeadTextures();
    if (s.frameNumber % 60 == 0)
        s.DropIdleTextures();
    s.inFrame = true;
    s.readBack.reset();
    s.width = std::max(0, width);
    s.height = std::max(0, height);
    if (s.width == 0 || s.height == 0 || !s.EnsureTarget(s.frame, s.width, s.height)) {
        s.width = s.height = 0;
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, s.frame.framebuffer.Get());
    glViewport(0, 0, s.width, s.height);
    s.scissorRect.reset(); // its GL rectangle depends on the frame's height
    s.within = changed;
    s.SetScissor(std::nullopt); // the clear, too, keeps what lies outside the box
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::Draw(const DrawList& list) {
    State& s = *state;
    if (!s.inFrame) {
        s.WarnOnce("Draw outside BeginFrame/EndFrame is ignored");
        return;
    }
    const auto& vertices = list.Vertices();
    const auto& indices = list.Indices();
    if (s.width == 0 || vertices.empty() || indices.empty())
        return;
    glBindVertexArray(s.vertexArray.Get());
    glBindBuffer(GL_ARRAY_BUFFER, s.vertexBuffer.Get());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(DrawVertex)), vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STREAM_DRAW);
    // A material seen in an earlier list may have died and another taken its address.
    for (auto& [name, p] : s.programs)
        p->materialApplied = false;

    std::array<GLuint, MaxUnits> units{};
    for (const DrawCommand& cmd : list.Commands()) {
        if (cmd.indexCount == 0)
            continue;
        if (uint64_t(cmd.firstIndex) + cmd.indexCount > indices.size()) {
            s.WarnOnce("a draw command reaches past the end of its index list");
            continue;
        }
        Program& p = s.ProgramFor(cmd.material);
        // Uploads first: they bind textures on unit 0 themselves.
        units[0] = cmd.texture ? s.Resolve(*cmd.texture) : s.white.Get();
        if (cmd.texture && cmd.filter)
            s.SampleWith(*cmd.texture, *cmd.filter);
        for (const Program::Sampler& sampler : p.samplers) {
            const Texture* t = cmd.material ? cmd.material->GetTexture(sampler.name) : nullptr;
            units[size_t(sampler.unit)] = t ? s.Resolve(*t) : s.white.Get();
        }
        for (const Program::Sampler& sampler : p.samplers)
            s.BindTexture(sampler.unit, units[size_t(sampler.unit)]);
        s.BindTexture(0, units[0]);
        s.Use(p, s.width, s.height);
        s.ApplyMaterial(p, cmd.material);
        s.SetScissor(cmd.scissor);
        // Source over an opaque colour is the colour: the driver then need not read the target.
        s.SetBlend(cmd.texture || cmd.material || !Opaque(vertices, indices, cmd));
        glDrawElements(GL_TRIANGLES, GLsizei(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(cmd.firstIndex) * sizeof(uint32_t)));
    }
}

void GlRenderer::EndFrame() {
    State& s = *state;
    if (!s.inFrame)
        return;
    s.inFrame = false;
    const std::optional<ScissorRect> box = std::exchange(s.within, std::nullopt);
    s.finished = true;
    s.finishedWidth = s.width;
    s.finishedHeight = s.height;
    if (!s.surface.present)
        return;
    if (s.width == 0) {
        s.surface.present();
        s.windowHolds = false;
        return;
    }
    s.SetScissor(std::nullopt); // the copy is clipped by the scissor too
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame.framebuffer.Get());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const SurfacePlacement at = s.surface.placement ? s.surface.placement() : SurfacePlacement{};
    // A frame that changed in a box alone shows that box, where the window can: the rest of
    // the window and of its buffer already hold the frame before, which equals this one there.
    const bool inBox = box && s.surface.presentBox && at == s.shownAt;
    if (inBox && s.windowHolds) {
        const int top = s.height - box->y - box->height; // the frame target's rows run from the top
        glBlitFramebuffer(box->x, top, box->x + box->width, top + box->height, at.x + box->x, at.y + box->y + box->height,
                          at.x + box->x + box->width, at.y + box->y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        if (at.x > 0 || at.y > 0) { // bars beside or above the frame
            glViewport(0, 0, at.drawableWidth, at.drawableHeight);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT); // the bars
            glViewport(0, 0, s.width, s.height);
        }
        glBlitFramebuffer(0, 0, s.width, s.height, at.x, at.y + s.height, at.x + s.width, at.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (inBox) {
        s.surface.presentBox(at.x + box->x, at.y + box->y, box->width, box->height);
        s.windowHolds = true; // no swap: the buffer keeps the whole frame
    } else {
        s.surface.present();
        s.windowHolds = false; // a swapped buffer holds nothing known
    }
    s.shownAt = at;
#ifndef NDEBUG
    if (GLenum e = glGetError(); e != GL_NO_ERROR)
        s.WarnOnce("GL error " + std::to_string(e) + " in a frame");
#endif
}

// Returns the last ended frame, top row first, or an empty one when none has ended or one is being
// drawn. The first call waits for the GPU to finish; later ones copy the kept result.
Renderer::Frame GlRenderer::LastFrame() const {
    const State& s = *state;
    if (s.readBack)
        return *s.readBack;
    if (s.inFrame) {
        Log::Warning(LogName, "LastFrame is read between frames; none is kept while one is drawn");
        return {};
    }
    if (!s.finished)
        return {};
    Frame f{s.finishedWidth, s.finishedHeight, {}};
    if (f.width > 0 && f.height > 0) {
        // Four bytes per pixel, so rows are a multiple of 4 and the pack alignment of 4 adds no
        // padding.
        f.rgba.resize(size_t(f.width) * size_t(f.height) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, s.frame.framebuffer.Get());
        glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    }
    s.readBack = f;
    return f;
}

void GlRenderer::Blit(const Texture& source, Texture& target) {
    State& s = *state;
    const int w = target.Width(), h = target.Height();
    if (source.Width() <= 0 || source.Height() <= 0 || w <= 0 || h <= 0 ||
        target.RawData().size() != size_t(w) * size_t(h) * 4)
        return;
    const GLuint src = s.Resolve(source);
    if (!s.EnsureTarget(s.blitTarget, w, h))
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, s.blitTarget.framebuffer.Get());
    glViewport(0, 0, w, h);
    s.SetBlend(false);
    const std::optional<ScissorRect> within = std::exchange(s.within, std::nullopt); // a frame's box is no blit's
    s.SetScissor(std::nullopt);
    s.Use(*s.blitProgram, w, h);
    glUniform1f(s.blitToArgb, target.Format() == TextureFormat::ARGB32 ? 1.0f : 0.0f);
    s.BindTexture(0, src);
    glBindVertexArray(s.emptyVertexArray.Get());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, target.RawData().data());
    glBindVertexArray(s.vertexArray.Get());
    s.SetBlend(true);
    s.within = within;
    if (s.inFrame && s.width > 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.frame.framebuffer.Get());
        glViewport(0, 0, s.width, s.height);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    target.Apply();
}

bool GlRenderer::Preload(const Texture& texture, size_t& budget) { return state->Preload(texture, budget); }

void GlRenderer::WarmUp(const DrawList& list) {
    State& s = *state;
    constexpr int Side = 4;
    if (s.inFrame || !s.EnsureTarget(s.warmTarget, Side, Side))
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, s.warmTarget.framebuffer.Get());
    glViewport(0, 0, Side, Side);
    s.scissorRect.reset();
    s.SetScissor(std::nullopt);
    s.inFrame = true;
    s.width = s.height = Side;
    Draw(list);
    glFinish(); // the drawing code is built by the time it returns
    s.inFrame = false;
    s.width = s.height = 0;
    s.scissorRect.reset();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Frees the GL texture at once and clears the handle, so a later draw uploads it again. A Texture
// holding a handle copied from another object fails the owner test and leaves the other's texture
// alone.
void GlRenderer::ReleaseTexture(const Texture& texture) {
    State& s = *state;
    auto it = s.textures.find(texture.gpuHandle);
    if (texture.gpuHandle == 0 || it == s.textures.end() || it->second.owner != &texture)
        return;
    s.DropTexture(it);
    const_cast<Texture&>(texture).gpuHandle = 0;
}

} // namespace Engine
