// The headless renderer's frames: the draw lists are kept and rasterised on the CPU when a
// frame is asked for, with the same conventions as the GL renderer (pixel centres, the
// top-left fill rule, straight alpha blending, clip rectangles, distance-field text, and
// registered shaders through their CPU twins).

#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

struct Target {
    int width, height;
    std::vector<float> rgba; // bottom row first, straight alpha, 0..1

    void Blend(int x, int y, Color c) {
        float* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        const float a = c.a;
        p[0] = c.r * a + p[0] * (1 - a);
        p[1] = c.g * a + p[1] * (1 - a);
        p[2] = c.b * a + p[2] * (1 - a);
        p[3] = a + p[3] * (1 - a);
    }
};

float Edge(Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// A pixel centre exactly on an edge belongs to the triangle only for top or left edges, so
// two triangles sharing an edge never both draw a pixel.
bool TopLeft(Vec2 a, Vec2 b) { return (a.y == b.y && b.x < a.x) || b.y < a.y; }

Color ToColor(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

// How one command's pixels are shaded, decided once per command: comparing shader names per
// pixel would cost more than shading the pixel.
enum class ShadeKind { Default, Distance, Custom };
struct CommandShader {
    ShadeKind kind = ShadeKind::Default;
    float smoothing = 0.08f;
    CpuFragmentShader custom;
};

template <ShadeKind Kind>
Color Shade(const DrawCommand& cmd, const CommandShader& shader, Vec2 uv, Color vertex, Vec2 position, Vec2 uvDx, Vec2 uvDy) {
    Color t{1, 1, 1, 1};
    if (cmd.texture)
        t = cmd.texture->Sample(uv.x, uv.y, cmd.filter.value_or(cmd.texture->filter));
    if constexpr (Kind == ShadeKind::Distance) {
        const float w = shader.smoothing;
        float k = std::clamp((t.a - (0.5f - w)) / (2 * w), 0.0f, 1.0f);
        return {vertex.r, vertex.g, vertex.b, vertex.a * k * k * (3 - 2 * k)};
    } else if constexpr (Kind == ShadeKind::Custom) {
        const CpuFragment fragment{uv, vertex, t, position, uvDx, uvDy, cmd.texture, cmd.material};
        return shader.custom(fragment);
    } else {
        (void)shader, (void)position, (void)uvDx, (void)uvDy;
        return {t.r * vertex.r, t.g * vertex.g, t.b * vertex.b, t.a * vertex.a};
    }
}

// A shader's output goes into a UNORM8 target: out-of-range values clamp, NaN stores 0.
Color Saturate(Color c) {
    auto f = [](float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

template <ShadeKind Kind>
void Triangle(Target& target, const DrawCommand& cmd, const CommandShader& shader, const DrawVertex& v0, const DrawVertex& v1,
              const DrawVertex& v2) {
    DrawVertex a = v0, b = v1, c = v2;
    float area = Edge(a.position, b.position, c.position);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    int x0 = 0, y0 = 0, x1 = target.width, y1 = target.height;
    if (cmd.scissor) {
        x0 = std::max(x0, cmd.scissor->x);
        y0 = std::max(y0, cmd.scissor->y);
        x1 = std::min(x1, cmd.scissor->x + cmd.scissor->width);
        y1 = std::min(y1, cmd.scissor->y + cmd.scissor->height);
    }
    auto lo = [](float v) { return int(std::floor(v)); };
    x0 = std::max(x0, lo(std::min({a.position.x, b.position.x, c.position.x})));
    y0 = std::max(y0, lo(std::min({a.position.y, b.position.y, c.position.y})));
    x1 = std::min(x1, lo(std::max({a.position.x, b.position.x, c.position.x})) + 1);
    y1 = std::min(y1, lo(std::max({a.position.y, b.position.y, c.position.y})) + 1);
    const bool tlA = TopLeft(b.position, c.position), tlB = TopLeft(c.position, a.position), tlC = TopLeft(a.position, b.position);
    const Color ca = ToColor(a.color), cb = ToColor(b.color), cc = ToColor(c.color);
    // uv is affine in the pixel position, so its derivatives are the triangle's. The GL frame
    // counts rows from the top, which turns the sign of the y derivative.
    Vec2 uvDx{}, uvDy{};
    if constexpr (Kind == ShadeKind::Custom) {
        const float ax = b.position.y - c.position.y, bx = c.position.y - a.position.y, cx = a.position.y - b.position.y;
        const float ay = c.position.x - b.position.x, by = a.position.x - c.position.x, cy = b.position.x - a.position.x;
        uvDx = {(a.uv.x * ax + b.uv.x * bx + c.uv.x * cx) / area, (a.uv.y * ax + b.uv.y * bx + c.uv.y * cx) / area};
        uvDy = {-(a.uv.x * ay + b.uv.x * by + c.uv.x * cy) / area, -(a.uv.y * ay + b.uv.y * by + c.uv.y * cy) / area};
    }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Vec2 p{x + 0.5f, y + 0.5f};
            float wa = Edge(b.position, c.position, p), wb = Edge(c.position, a.position, p), wc = Edge(a.position, b.position, p);
            if (wa < 0 || wb < 0 || wc < 0 || (wa == 0 && !tlA) || (wb == 0 && !tlB) || (wc == 0 && !tlC))
                continue;
            wa /= area, wb /= area, wc /= area;
            Vec2 uv{a.uv.x * wa + b.uv.x * wb + c.uv.x * wc, a.uv.y * wa + b.uv.y * wb + c.uv.y * wc};
            Color vc{ca.r * wa + cb.r * wb + cc.r * wc, ca.g * wa + cb.g * wb + cc.g * wc, ca.b * wa + cb.b * wb + cc.b * wc,
                     ca.a * wa + cb.a * wb + cc.a * wc};
            if constexpr (Kind == ShadeKind::Custom)
                target.Blend(x, y, Saturate(Shade<Kind>(cmd, shader, uv, vc, {p.x, float(target.height) - p.y}, uvDx, uvDy)));
            else
                target.Blend(x, y, Shade<Kind>(cmd, shader, uv, vc, {}, uvDx, uvDy));
        }
}

} // namespace

Result<bool> NullRenderer::RegisterShader(const ShaderProgram& program) {
    if (program.name.empty())
        return Error{"a shader needs a name"};
    if (!program.cpu) {
        shaders.erase(program.name); // without a twin its commands draw as the default
        return true;
    }
    shaders[program.name] = program;
    rasterised.reset(); // the finished frame may name it
    return true;
}

void NullRenderer::BeginFrame(int width, int height, Color clear) {
    recording.width = std::max(0, width);
    recording.height = std::max(0, height);
    recording.clear = clear;
    recording.count = 0;
}

void NullRenderer::Draw(const DrawList& list) {
    if (recording.count == recording.lists.size())
        recording.lists.emplace_back();
    recording.lists[recording.count++] = list; // copy-assignment reuses the vectors' storage
}

void NullRenderer::EndFrame() {
    std::swap(finished, recording);
    rasterised.reset();
}

Renderer::Frame NullRenderer::LastFrame() const {
    if (rasterised)
        return *rasterised;
    Target target{finished.width, finished.height, {}};
    target.rgba.resize(size_t(target.width) * size_t(target.height) * 4);
    for (size_t i = 0; i < target.rgba.size(); i += 4) {
        target.rgba[i] = finished.clear.r;
        target.rgba[i + 1] = finished.clear.g;
        target.rgba[i + 2] = finished.clear.b;
        target.rgba[i + 3] = finished.clear.a;
    }
    for (size_t n = 0; n < finished.count; ++n) {
        const DrawList& list = finished.lists[n];
        const auto& v = list.Vertices();
        const auto& idx = list.Indices();
        for (const DrawCommand& cmd : list.Commands()) {
            CommandShader shader;
            if (cmd.material) {
                const std::string& name = cmd.material->Shader();
                if (auto it = shaders.find(name); it != shaders.end()) {
                    shader.custom = it->second.cpu(ShaderInputs(cmd.material, cmd.texture, it->second.fallbacks));
                    if (shader.custom)
                        shader.kind = ShadeKind::Custom;
                } else if (name == "UI/Distance") {
                    shader.kind = ShadeKind::Distance;
                    shader.smoothing = cmd.material->GetFloat("_Smoothing", 0.08f);
                }
            }
            for (uint32_t i = cmd.firstIndex; i + 2 < cmd.firstIndex + cmd.indexCount + 0u; i += 3) {
                const DrawVertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
                switch (shader.kind) {
                case ShadeKind::Default: Triangle<ShadeKind::Default>(target, cmd, shader, a, b, c); break;
                case ShadeKind::Distance: Triangle<ShadeKind::Distance>(target, cmd, shader, a, b, c); break;
                case ShadeKind::Custom: Triangle<ShadeKind::Custom>(target, cmd, shader, a, b, c); break;
                }
            }
        }
    }
    Frame frame{target.width, target.height, {}};
    frame.rgba.resize(target.rgba.size());
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                float f = target.rgba[(size_t(y) * size_t(target.width) + size_t(x)) * 4 + size_t(ch)];
                frame.rgba[(size_t(target.height - 1 - y) * size_t(target.width) + size_t(x)) * 4 + size_t(ch)] =
                    static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
            }
    rasterised = frame;
    return frame;
}

} // namespace Engine
