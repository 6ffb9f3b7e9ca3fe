// What submitting one busy frame to the GPU costs on the main thread: 200 images and 5,000
// labels of two glyphs each (one atlas, one distance-field material) through GlRenderer,
// beside the same geometry drawn with one glDrawElements per quad, the unbatched way. The
// GPU is drained between frames, outside the timing. Skipped without an offscreen GL window.

#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/Material.h"
#include "engine/platform/SdlWindow.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr int FrameWidth = 1080, FrameHeight = 1920;
constexpr int Images = 200, Labels = 5000;

// The window only provides the context; each benchmark sets up its own GL state.
struct Gpu {
    // Empty when the window could not be made; error then holds the reason, which both benchmarks
    // pass to SkipWithError.
    std::unique_ptr<SdlWindow> window;
    std::string error;
};

// The window is made on the first call and kept for the rest of the process, so both benchmarks
// share one context. A failure is kept as well: later calls return the same error and do not try
// again.
Gpu& SharedGpu() {
    static Gpu gpu = [] {
        Gpu g;
        // The last argument, 0, keeps a driver already set in the environment. This has to come
        // before SdlWindow::Create, since SDL reads the variable when it starts its video part.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto w = SdlWindow::Create({"RenderBench", 64, 64, false});
        if (w)
            g.window = std::move(w.Value());
        else
            g.error = w.ErrorMessage();
        return g;
    }();
    return gpu;
}

// Both benchmarks build their own Scene by the same steps. Its quads are given raw pointers to the
// textures and the material held here, so the Scene has to stay alive while its list is drawn.
struct Scene {
    std::shared_ptr<Texture> image = Texture::Create(64, 64);
    std::shared_ptr<Texture> atlas = Texture::Create(256, 256);
    Material text{"UI/Distance"};
    DrawList list;
    size_t imageQuads = 0; // the list's first quads; glyph quads follow

    Scene() {
        // A fixed seed gives both benchmarks the same texels and positions, so their times compare
        // like with like.
        std::mt19937 rng(1);
        for (uint8_t& b : image->RawData())
            b = uint8_t(rng());
        for (uint8_t& b : atlas->RawData())
            b = uint8_t(rng());
        image->Apply();
        atlas->Apply();
        // The margin of 120 keeps quads inside the target: an image starting at x = 960 ends at
        // 1056 of 1080, and a label is only 38 wide.
        std::uniform_real_distribution<float> x(0, FrameWidth - 120), y(0, FrameHeight - 120);
        auto quad = [&](float x0, float y0, float w, float h, Vec2 uv0, Vec2 uv1, const Texture* t, const Material* m) {
            const Vec2 corners[4] = {{x0, y0}, {x0, y0 + h}, {x0 + w, y0 + h}, {x0 + w, y0}};
            const Vec2 uvs[4] = {uv0, {uv0.x, uv1.y}, uv1, {uv1.x, uv0.y}};
            list.AddQuad(corners, uvs, {40, 40, 40, 255}, t, m);
        };
        for (int i = 0; i < Images; ++i)
            quad(x(rng), y(rng), 96, 96, {0, 0}, {1, 1}, image.get(), nullptr);
        imageQuads = Images;
        for (int i = 0; i < Labels; ++i) {
            const float lx = x(rng), ly = y(rng);
            // The atlas is treated as 16 x 16 cells of 16 texels each. Label 37 takes u = 5/16 and
            // v = 2/16, and its second glyph swaps them; label 256 starts again at cell 0.
            const float u = float(i % 16) / 16, v = float(i / 16 % 16) / 16;
            quad(lx, ly, 20, 28, {u, v}, {u + 1.0f / 16, v + 1.0f / 16}, atlas.get(), &text);
            quad(lx + 18, ly, 20, 28, {v, u}, {v + 1.0f / 16, u + 1.0f / 16}, atlas.get(), &text);
        }
    }
};

void BM_GlRendererFrame(benchmark::State& state) {
    if (!SharedGpu().window) {
        state.SkipWithError(("no offscreen GL context: " + SharedGpu().error).c_str());
        return;
    }
    auto renderer = GlRenderer::Create({}); // frames are not presented: only submission is measured
    if (!renderer) {
        state.SkipWithError(renderer.ErrorMessage().c_str());
        return;
    }
    Scene scene;
    auto frame = [&] {
        renderer.Value()->BeginFrame(FrameWidth, FrameHeight, {1, 1, 1, 1});
        renderer.Value()->Draw(scene.list);
        renderer.Value()->EndFrame();
    };
    frame(); // uploads the textures
    // Waits for the uploads and the first frame, so the first timed iteration does not pay for
    // them.
    glFinish();
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["commands"] = double(scene.list.Commands().size());
    // Six indices make a quad: 200 images and 10,000 glyphs give 10,200 quads from 61,200 indices.
    state.counters["quads"] = double(scene.list.Indices().size() / 6);
}
BENCHMARK(BM_GlRendererFrame)->Unit(benchmark::kMillisecond);

// Returns the program linked and with its uniforms set. Uniform values belong to the program, so
// the frame loop can switch between programs without setting them again.
GLuint Program(const char* fragment) {
    GLuint p = glCreateProgram();
    // The renderer's own sources, so the baseline draws exactly what it draws.
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, GlShaderSource::Vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        GLuint s = glCreateShader(GLenum(type));
        const std::string text = GlShaderSource::WithVersion(source, epoxy_is_desktop_gl());
        const char* ptr = text.c_str();
        glShaderSource(s, 1, &ptr, nullptr);
        glCompileShader(s);
        glAttachShader(p, s);
        // An attached shader is only marked here; GL frees it once the program is deleted.
        glDeleteShader(s);
    }
    glLinkProgram(p);
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "_TargetSize"), float(FrameWidth), float(FrameHeight));
    glUniform1i(glGetUniformLocation(p, "_MainTex"), 0);
    // The location is -1 in a program without this uniform, so one function serves both fragment
    // shaders.
    if (GLint smoothing = glGetUniformLocation(p, "_Smoothing"); smoothing >= 0)
        glUniform1f(smoothing, 0.08f);
    return p;
}

GLuint Upload(const Texture& t) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, t.Width(), t.Height());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.Width(), t.Height(), GL_RGBA, GL_UNSIGNED_BYTE, t.RawData().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

// Baseline: the same buffers refilled and the same frame target, every quad its own
// glDrawElements (the program and texture bound once per run of images or glyphs).
void BM_BaselineDrawPerQuad(benchmark::State& state) {
    if (!SharedGpu().window) {
        state.SkipWithError(("no offscreen GL context: " + SharedGpu().error).c_str());
        return;
    }
    Scene scene;
    GLuint image = Program(GlShaderSource::Default), text = Program(GlShaderSource::Distance);
    GLuint imageTexture = Upload(*scene.image), atlasTexture = Upload(*scene.atlas);
    GLuint vao = 0, buffers[2] = {}, framebuffer = 0, color = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    // The vertex array has to be bound first, because it records the element buffer binding and
    // the attribute pointers set below.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    const auto stride = GLsizei(sizeof(DrawVertex));
    glEnableVertexAttribArray(0);
    // The offsets must match DrawVertex: two floats of position at 0, two of texture coordinates
    // at 8, four colour bytes at 16, which GL_TRUE scales from 0..255 to 0..1.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(16));
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, FrameWidth, FrameHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glViewport(0, 0, FrameWidth, FrameHeight);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target stays opaque: over a cleared alpha of 1, a
    // source alpha of 0.25 gives 0.25 + 0.75 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);

    const auto& vertices = scene.list.Vertices();
    const auto& indices = scene.list.Indices();
    const size_t quads = indices.size() / 6;
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindVertexArray(vao);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(DrawVertex)), vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STREAM_DRAW);
        for (size_t q = 0; q < quads; ++q) {
            // The previous frame ended on the glyph program and atlas, so quad 0 has to bind the
            // image pair again; quad 200 switches to glyphs.
            if (q == 0) {
                glUseProgram(image);
                glBindTexture(GL_TEXTURE_2D, imageTexture);
            } else if (q == scene.imageQuads) {
                glUseProgram(text);
                glBindTexture(GL_TEXTURE_2D, atlasTexture);
            }
            // The last argument is a byte offset into the index buffer, at 4 bytes an index: quad
            // 200 starts at 200 * 6 * 4 = 4800.
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, reinterpret_cast<const void*>(q * 6 * 4));
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draws"] = double(quads);
    // The context outlives this call, and the benchmark library may call the function several
    // times while it settles the iteration count, so objects left here would pile up.
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &color);
    glDeleteTextures(1, &imageTexture);
    glDeleteTextures(1, &atlasTexture);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(image);
    glDeleteProgram(text);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_BaselineDrawPerQuad)->Unit(benchmark::kMillisecond);

} // namespace
