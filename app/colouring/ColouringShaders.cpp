/*
 * Draws the striped board and the tap effect, each through a GLSL program and a C++ function that
 * must give the same picture. Registration hands both forms to the renderer together with default
 * values. At draw time the C++ side reads a material's values once and returns a function that is
 * called per pixel. Materials carry the theme colours, stripe width and line art, and the board
 * shader picks its output from the fill plane's value. The warm-up draws with the same materials,
 * so it needs the shaders registered first.
 */
#include "app/colouring/ColouringShaders.h"

#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace Brimora::GamePlay {

namespace {

using Engine::Color;
using Engine::CpuFragment;
using Engine::CpuFragmentShader;
using Engine::ShaderInputs;
using Engine::Vec2;
using Engine::Vec4;

struct ThemeColors {
    Color even, odd;
};

// Takes channels of 0 to 255 and gives an opaque colour of 0 to 1: (255, 166, 0) becomes about (1,
// 0.651, 0).
constexpr Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// A row's position is the theme number, so reordering the rows changes the colours a given theme
// number stands for.
constexpr std::array<ThemeColors, ThemeCount> Themes = {{
    {Rgb(112, 150, 206), Rgb(198, 216, 240)},
    {Rgb(221, 87, 127), Rgb(254, 190, 209)},
    {Rgb(255, 166, 0), Rgb(251, 216, 152)},
    {Rgb(0, 174, 113), Rgb(153, 208, 185)},
}};

// The range is checked before the cast, since a negative number turned into size_t would index far
// past the table.
const ThemeColors& Theme(int theme) { return Themes[theme >= 0 && theme < ThemeCount ? size_t(theme) : 0]; }

Vec4 ToVec4(Color c) { return {c.r, c.g, c.b, c.a}; }

constexpr float StripeWidth = 14; // the least width of a stripe along a row, in screen pixels

// The GLSL and the C++ below compute the same thing in the same order, so a headless frame
// matches the window's to a rounding step. A stripe edge is smoothed over one screen pixel,
// which also keeps the two rasterisers from disagreeing over pixels right on an edge.
// Zoomed in, a texel spans several screen pixels and the filtered line art's soft rim would
// too: the ink's contrast is raised by the zoom, so its edge stays about a screen pixel wide,
// and over a filled zone the ink that adds is laid on the colour picture. A texel a screen
// pixel or less across draws the line art as it is.
constexpr const char* HighlightSource = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform sampler2D _LineArt;
uniform float _LineArtGrey;
uniform vec4 _EvenColor;
uniform vec4 _OddColor;
uniform float _StripeWidth;
out vec4 fragColor;

void main() {
    float fill = texture(_MainTex, vUv).a;
    vec4 art = texture(_LineArt, vUv);
    if (_LineArtGrey > 0.5)
        art = vec4(art.aaa, 1.0);
    // Derivatives first: they are undefined inside the branches below.
    vec2 texels = vUv * vec2(textureSize(_MainTex, 0));
    vec2 dx = dFdx(texels);
    vec2 dy = dFdy(texels);
    float perPixel = max(length(dx), length(dy));
    float period = 2.0 * exp2(ceil(log2(max(_StripeWidth * perPixel, 1e-6))));
    float d = (texels.x + texels.y) / period;
    float footprint = (abs(dx.x + dx.y) + abs(dy.x + dy.y)) / period;
    float m = abs(fract(d + 0.25) - 0.5);
    float odd = clamp((m - 0.25) / max(footprint, 1e-4) + 0.5, 0.0, 1.0);
    vec3 stripe = mix(_EvenColor.rgb, _OddColor.rgb, odd);
    vec3 ink = clamp((art.rgb - 0.5) * max(1.0, 1.0 / max(perPixel, 1e-6)) + 0.5, 0.0, 1.0);
    float light = dot(ink, vec3(0.299, 0.587, 0.114));
    float rim = max(dot(art.rgb, vec3(0.299, 0.587, 0.114)) - light, 0.0);
    vec3 marked = mix(ink, stripe, smoothstep(0.25, 0.6, light));
    if (fill > 0.7)
        fragColor = vec4(ink, 1.0) * vColor;
    else if (fill < 0.2)
        fragColor = vec4(0.0, 0.0, 0.0, rim) * vColor;
    else
        fragColor = vec4(marked, 1.0) * vColor;
}
)";

// Distances are measured in mask pixels, not in texture fractions, so the rings stay round on a
// mask that is not square. A change to a step here has to be made in TapEffectCpu too.
constexpr const char* TapEffectSource = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform vec4 _Center;
uniform float _FillRate;
uniform vec4 _EvenColor;
uniform vec4 _OddColor;
out vec4 fragColor;

void main() {
    vec4 mask = texture(_MainTex, vUv);
    vec2 size = vec2(textureSize(_MainTex, 0));
    vec2 p = vUv * size;
    vec2 c = _Center.xy * size;
    float reach = max(length(max(c, size - c)), 1.0);
    float dist = length(p - c);
    float ring = clamp(reach / 4.0, 3.0, 40.0);
    float phase = dist / ring - _FillRate * 2.0;
    float footprint = fwidth(phase);
    float m = abs(fract(phase + 0.25) - 0.5);
    float odd = clamp((m - 0.25) / max(footprint, 1e-4) + 0.5, 0.0, 1.0);
    vec3 rgb = mix(_EvenColor.rgb, _OddColor.rgb, odd);
    float front = _FillRate / 1.2 * reach;
    float cover = clamp((front - dist) / max(ring * 0.5, 1.0), 0.0, 1.0);
    float fade = 1.0 - smoothstep(2.2, 3.0, _FillRate);
    fragColor = vec4(rgb, mask.a * cover * fade) * vColor;
}
)";

float Fract(float x) { return x - std::floor(x); }
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Mix(float a, float b, float t) { return a + (b - a) * t; }
// Follows GLSL's smoothstep; the two edges must differ, or it divides by zero. With edges 0.25 and
// 0.6, 0.425 is halfway and gives 0.5.
float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
// The anti-aliased weight of the odd half of a square wave of period 1, given how far the
// wave moves per screen pixel.
float OddWeight(float phase, float footprint) {
    // The wave's first half is even and its second odd. Phase 0.25 gives m = 0 and weight 0, phase
    // 0.75 gives m = 0.5 and weight 1, and right on the edge at phase 0 or 0.5, m is 0.25 and the
    // weight 0.5. The lower limit on the footprint prevents a division by zero.
    const float m = std::abs(Fract(phase + 0.25f) - 0.5f);
    return Clamp01((m - 0.25f) / std::max(footprint, 1e-4f) + 0.5f);
}
Vec2 SizeOf(const Engine::Texture* t) {
    return t ? Vec2{float(t->Width()), float(t->Height())} : Vec2{1, 1}; // GLSL samples a 1x1 white then
}
Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The returned function holds copies of the values but plain pointers to the line art, so that
// texture has to outlive the drawing.
CpuFragmentShader HighlightCpu(const ShaderInputs& in) {
    const Vec4 even = in.Vector("_EvenColor"), odd = in.Vector("_OddColor");
    const float stripeWidth = in.Float("_StripeWidth");
    const Vec2 size = SizeOf(in.mainTexture);
    const Engine::Texture* lineArt = in.Sampler(LineArtProperty);
    const bool grey = in.Float(LineArtGreyProperty) > 0.5f;
    // The derivatives are the same all over a triangle: the period is worked out again only
    // when they change.
    constexpr float Unset = std::numeric_limits<float>::quiet_NaN(); // equal to nothing: the first pixel fills it
    // What depends on the derivatives alone: the stripe period in texels, the part of a period
    // crossed per screen pixel, and the ink's contrast gain.
    struct Stripes {
        Vec2 uvDx{Unset, Unset}, uvDy{Unset, Unset};
        float period = 1, footprint = 1, gain = 1;
    };
    auto luma = [](float r, float g, float b) { return r * 0.299f + g * 0.587f + b * 0.114f; };
    return [=, cache = Stripes{}](const CpuFragment& f) mutable -> Color {
        const float fill = f.texel.a;
        Color art = lineArt ? lineArt->Sample(f.uv.x, f.uv.y) : Color{1, 1, 1, 1};
        if (grey)
            art = {art.a, art.a, art.a, 1};
        if (!(f.uvDx == cache.uvDx && f.uvDy == cache.uvDy)) {
            const Vec2 dx{f.uvDx.x * size.x, f.uvDx.y * size.y}, dy{f.uvDy.x * size.x, f.uvDy.y * size.y};
            const float perPixel = std::max(Length(dx), Length(dy));
            // Rounding up to a power of two keeps the stripes still during small zoom changes. At
            // half a texel per pixel, 14 * 0.5 = 7 rounds up to 8, so the period is 16 texels and
            // a stripe is 8 texels, or 16 screen pixels, along a row. The gain is then 2.
            cache = {f.uvDx, f.uvDy, 2 * std::exp2(std::ceil(std::log2(std::max(stripeWidth * perPixel, 1e-6f)))), 0,
                     std::max(1.0f, 1.0f / std::max(perPixel, 1e-6f))};
            // Set apart from the rest because it divides by the period just stored. In the same
            // example an unrotated picture moves 0.5 + 0.5 texels, which is 1 / 16 of a period.
            cache.footprint = (std::abs(dx.x + dx.y) + std::abs(dy.x + dy.y)) / cache.period;
        }
        // Pushes a channel away from mid grey: with a gain of 2, 0.6 becomes 0.7 and 0.8 is capped
        // at 1. A gain of 1 leaves it unchanged.
        auto sharpen = [&](float c) { return Clamp01((c - 0.5f) * cache.gain + 0.5f); };
        const Color ink{sharpen(art.r), sharpen(art.g), sharpen(art.b), 1};
        const float light = luma(ink.r, ink.g, ink.b);
        // Plane bytes become fractions of 255: 255 reads as 1 and takes this branch, 0 takes the
        // next, and 100 reads as about 0.39 and goes on to the stripes.
        if (fill > 0.7f)
            return Times(ink, f.color);
        // Black whose alpha is the darkness that sharpening added. With a gain of 2, a grey of 0.4
        // becomes 0.3, so alpha is 0.1; where sharpening made the ink lighter, the limit at 0
        // keeps the pixel clear.
        if (fill < 0.2f)
            return Times({0, 0, 0, std::max(luma(art.r, art.g, art.b) - light, 0.0f)}, f.color);
        const Vec2 texels{f.uv.x * size.x, f.uv.y * size.y};
        const float d = (texels.x + texels.y) / cache.period;
        const float w = OddWeight(d, cache.footprint);
        // Ink of lightness 0.25 or less stays as it is, from 0.6 up the stripe replaces it, and
        // between them the two blend, so outlines remain visible across a striped zone.
        const float k = SmoothStep(0.25f, 0.6f, light);
        const Color marked{Mix(ink.r, Mix(even.x, odd.x, w), k), Mix(ink.g, Mix(even.y, odd.y, w), k),
                           Mix(ink.b, Mix(even.z, odd.z, w), k), 1};
        return Times(marked, f.color);
    };
}

// Reach, ring width, front and fade are the same for the whole draw, so they are worked out once
// here and not per pixel.
CpuFragmentShader TapEffectCpu(const ShaderInputs& in) {
    const Vec4 centre = in.Vector("_Center"), even = in.Vector("_EvenColor"), odd = in.Vector("_OddColor");
    const float rate = in.Float("_FillRate");
    const Vec2 size = SizeOf(in.mainTexture);
    const Vec2 c{centre.x * size.x, centre.y * size.y};
    // The distance from the centre to the farthest corner of the mask, so the front can cross the
    // whole mask from any starting point. For a 100 x 100 mask tapped in the middle it is about
    // 70.7.
    const float reach = std::max(Length({std::max(c.x, size.x - c.x), std::max(c.y, size.y - c.y)}), 1.0f);
    const float ring = std::clamp(reach / 4, 3.0f, 40.0f);
    // Reaches that farthest corner at a rate of 1.2; at 0.6 it is halfway there.
    const float front = rate / 1.2f * reach;
    const float fade = 1 - SmoothStep(2.2f, 3.0f, rate);
    return [=](const CpuFragment& f) -> Color {
        const Vec2 p{f.uv.x * size.x, f.uv.y * size.y};
        const Vec2 off{p.x - c.x, p.y - c.y};
        const float dist = Length(off);
        const float phase = dist / ring - rate * 2;
        // fwidth(phase): the distance's gradient is the unit vector away from the centre.
        float footprint = 0;
        // The centre has no direction away from itself, so its footprint stays 0, which also
        // avoids dividing by a zero distance.
        if (dist > 0) {
            const Vec2 dx{f.uvDx.x * size.x, f.uvDx.y * size.y}, dy{f.uvDy.x * size.x, f.uvDy.y * size.y};
            footprint = (std::abs(off.x * dx.x + off.y * dx.y) + std::abs(off.x * dy.x + off.y * dy.y)) / dist / ring;
        }
        const float w = OddWeight(phase, footprint);
        // The front has a soft edge half a ring wide behind it. At a rate of 0 the front is 0 and
        // no pixel is covered, not even the centre.
        const float cover = Clamp01((front - dist) / std::max(ring * 0.5f, 1.0f));
        return Times({Mix(even.x, odd.x, w), Mix(even.y, odd.y, w), Mix(even.z, odd.z, w), f.texel.a * cover * fade}, f.color);
    };
}

} // namespace

// The first theme's colours are the highlight shader's defaults, used by a material that sets
// none. A failure does not stop the loop, so the other shader is still registered.
void RegisterColouringShaders(Engine::Renderer& renderer) {
    const ThemeColors& first = Theme(0);
    const Engine::ShaderProgram programs[] = {
        {HighlightShader,
         HighlightSource,
         {{"_EvenColor", ToVec4(first.even)}, {"_OddColor", ToVec4(first.odd)}, {"_StripeWidth", {StripeWidth, 0, 0, 0}}},
         HighlightCpu},
        {TapEffectShader, TapEffectSource, {{"_EvenColor", {1, 1, 1, 1}}, {"_OddColor", {1, 1, 1, 1}}}, TapEffectCpu},
    };
    for (const Engine::ShaderProgram& program : programs)
        if (auto r = renderer.RegisterShader(program); !r)
            Engine::Log::Error("ColouringShaders", "cannot register " + program.name + ": " + r.ErrorMessage());
}

void WarmUpColouringShaders(Engine::Renderer& renderer) {
    using Engine::FilterMode;
    using Engine::TextureFormat;
    using Engine::WrapMode;
    // Sides of a power of two, as the shipped pictures have: a software GL builds other code
    // for other sides.
    auto texture = [](TextureFormat format, FilterMode filter, WrapMode wrap) {
        // The contents are left unset: the drawing matters here, not the resulting picture.
        auto t = Engine::Texture::Create(4, 4, format);
        t->filter = filter;
        t->wrap = wrap;
        return t;
    };
    // As PictureLoader and FillSession make them.
    const auto plane = texture(TextureFormat::Alpha8, FilterMode::Point, WrapMode::Repeat);
    const auto greyArt = texture(TextureFormat::Alpha8, FilterMode::Bilinear, WrapMode::Clamp);
    const auto colourArt = texture(TextureFormat::ARGB32, FilterMode::Bilinear, WrapMode::Clamp);
    const auto colour = texture(TextureFormat::ARGB32, FilterMode::Bilinear, WrapMode::Repeat);
    const auto mask = texture(TextureFormat::Alpha8, FilterMode::Point, WrapMode::Clamp);
    const auto boards = CreateThemeMaterials();
    // One board gets grey line art and the other coloured, so both formats and both settings of
    // the grey flag are drawn. This needs at least two themes.
    SetLineArt({boards[0]}, greyArt);
    SetLineArt({boards[1]}, colourArt);
    const auto effect = CreateTapEffectMaterial();
    // At 1 the front is well on its way and the fade, which starts at 2.2, has not begun.
    effect->SetFloat("_FillRate", 1);

    Engine::DrawList list;
    const Engine::Vec2 corners[4] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    const Engine::Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Engine::Color32 white{255, 255, 255, 255};
    // The list is given raw pointers, so the textures and materials above must stay alive until
    // WarmUp returns.
    list.AddQuad(corners, uvs, white, colour.get(), nullptr);
    list.AddQuad(corners, uvs, white, plane.get(), boards[0].get());
    list.AddQuad(corners, uvs, white, plane.get(), boards[1].get());
    list.AddQuad(corners, uvs, white, mask.get(), effect.get());
    renderer.WarmUp(list);
    // The textures end with this function, so the renderer is told to drop what it holds for them
    // while they still exist.
    for (const auto* t : {plane.get(), greyArt.get(), colourArt.get(), colour.get(), mask.get()})
        renderer.ReleaseTexture(*t);
}

// Builds new materials on each call, so line art given to one set does not reach another.
std::vector<std::shared_ptr<Engine::Material>> CreateThemeMaterials() {
    std::vector<std::shared_ptr<Engine::Material>> materials;
    for (int theme = 0; theme < ThemeCount; ++theme) {
        auto m = std::make_shared<Engine::Material>(HighlightShader);
        m->SetColor("_EvenColor", ThemeEvenColor(theme));
        m->SetColor("_OddColor", ThemeOddColor(theme));
        m->SetFloat("_StripeWidth", StripeWidth);
        materials.push_back(std::move(m));
    }
    return materials;
}

void SetLineArt(const std::vector<std::shared_ptr<Engine::Material>>& materials, std::shared_ptr<Engine::Texture> lineArt) {
    // No line art counts as not grey. The flag is set together with the texture, so a material
    // does not keep the flag of an earlier picture.
    const float grey = lineArt && lineArt->Format() == Engine::TextureFormat::Alpha8 ? 1 : 0;
    for (const auto& m : materials)
        if (m) {
            m->SetTexture(LineArtProperty, lineArt);
            m->SetFloat(LineArtGreyProperty, grey);
        }
}

// Centre, rate and colours are left for the user of the copy to set.
std::shared_ptr<Engine::Material> CreateTapEffectMaterial() { return std::make_shared<Engine::Material>(TapEffectShader); }

Engine::Color ThemeEvenColor(int theme) { return Theme(theme).even; }
Engine::Color ThemeOddColor(int theme) { return Theme(theme).odd; }

} // namespace Brimora::GamePlay
