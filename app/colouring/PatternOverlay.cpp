/*
 * Draws ink patterns over the zones of the selected colour and over the filled zones. An index
 * texture holds one code for a picture pixel: the colour's slot, with 0 for none, plus a flag for
 * a filled zone. The shader, or PatternCpu in its place, looks the slot up in a small style table
 * and computes the ink at that point. Update drives the overlay: Begin sets up the tables,
 * BuildRows fills the index a strip at a time, and FollowFills patches zones whose filled state
 * has changed. PatternDisc draws with the same PatternFor and PatternCoverage into a small texture
 * of its own.
 */
#include "app/colouring/PatternOverlay.h"

#include "app/colouring/DrawCtrl.h"
#include "app/core/GameMgr.h"
#include "app/picture/DrawEngine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace Brimora::GamePlay {

namespace {

using Engine::Color;
using Engine::Vec2;

constexpr float Period = 20;                        // the least period of a fine pattern on screen, in pixels
// x goes to unfilled zones of the selected slot and y to filled zones of whatever slot; unfilled
// zones of the other colours get 0 and stay clear.
constexpr Engine::Vec4 Strength{0.8f, 0.32f, 0, 0}; // ink alpha: the selected colour's unfilled zones, filled zones
constexpr Color DarkInk{0.12f, 0.10f, 0.16f, 1};
constexpr Color LightInk{1, 1, 1, 1};

// Each shape with the angles it takes, in the order palette colours are given them: a round
// takes the next angle of every shape, so neighbouring colours differ in shape first and
// in angle next; the coarse scale repeats the fine set after it. The first stripes cross the
// highlight's own diagonal stripes rather than run beside them.
struct ShapeAngles {
    PatternShape shape;
    // Entries past count are zeros that BuildStyles does not read, because it compares the round
    // with count first.
    std::array<int, 4> angles;
    int count;
    bool coarseToo = true; // coarse bricks read as a fine grid
};
constexpr ShapeAngles Shapes[] = {
    {PatternShape::Stripes, {3, 1, 2, 0}, 4},   {PatternShape::Dots, {0, 1}, 2},
    {PatternShape::Waves, {0, 2, 1, 3}, 4},     {PatternShape::CrossHatch, {0, 1}, 2},
    {PatternShape::DoubleStripes, {3, 1, 2, 0}, 4}, {PatternShape::Checker, {0, 1}, 2},
    {PatternShape::Dashes, {2, 0, 3, 1}, 4},    {PatternShape::Bricks, {0, 1}, 2, false},
    {PatternShape::Zigzag, {2, 0, 3, 1}, 4},    {PatternShape::Rings, {0}, 1},
};

// The list holds 29 fine styles, 10, 9, 5 and 5 over the four rounds, then 27 coarse ones, since
// Bricks drops its two. A change of order or count here gives existing colours other patterns.
std::vector<PatternStyle> BuildStyles() {
    std::vector<PatternStyle> styles;
    // Scale is the outermost loop, so no coarse style turns up before the fine ones are used up.
    for (int scale : {1, 2})
        for (int round = 0; round < 4; ++round)
            for (const ShapeAngles& s : Shapes)
                if (round < s.count && (scale == 1 || s.coarseToo))
                    styles.push_back({s.shape, s.angles[size_t(round)], scale});
    return styles;
}

const std::vector<PatternStyle>& Styles() {
    // Built on the first call and kept, so the references handed out stay valid.
    static const std::vector<PatternStyle> styles = BuildStyles();
    return styles;
}

// Rounds down rather than towards zero, so the pattern repeats evenly across negative coordinates:
// -0.25 gives 0.75.
float Fract(float x) { return x - std::floor(x); }
float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
// Coverage of a shape whose edge lies at distance w, softened over one pixel: d == w gives 0.5,
// half a footprint further in gives 1 and half a footprint further out gives 0. The lower limit on
// fp prevents a division by zero.
float Band(float d, float w, float fp) { return Clamp01((w - d) / std::max(fp, 1e-4f) + 0.5f); }
float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// The directions of the four angles; the GLSL below has the same table.
constexpr float Diagonal = 0.70710678f;
// Unit vectors, so that turning a pattern keeps its distances, and with them the line widths.
constexpr std::array<Vec2, 4> Directions = {{{1, 0}, {Diagonal, Diagonal}, {0, 1}, {-Diagonal, Diagonal}}};

// The shader computes what PatternCoverage does, in the same order, so a headless frame
// matches the window's to a rounding step.
constexpr const char* PatternSource = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform sampler2D _Patterns;
uniform float _Selected;
uniform float _Period;
uniform vec4 _Strength;
uniform vec4 _DarkInk;
uniform vec4 _LightInk;
out vec4 fragColor;

float band(float d, float w, float fp) { return clamp((w - d) / max(fp, 1e-4) + 0.5, 0.0, 1.0); }

float coverage(int shape, int angle, float scale, vec2 p, float fp) {
    p /= scale;
    fp /= scale;
    vec2 dir = angle == 0 ? vec2(1.0, 0.0) : angle == 1 ? vec2(0.70710678, 0.70710678)
             : angle == 2 ? vec2(0.0, 1.0) : vec2(-0.70710678, 0.70710678);
    float u = dir.x * p.x + dir.y * p.y;
    float v = -dir.y * p.x + dir.x * p.y;
    float x = fract(u) - 0.5;
    float y = fract(v) - 0.5;
    if (shape == 0)
        return band(abs(x), 0.17, fp);
    if (shape == 1)
        return band(length(vec2(x, y)), 0.25, fp);
    if (shape == 2) {
        float t = 6.2831853 * fract(v);
        float slope = 0.16 * 6.2831853 * cos(t);
        return band(abs(fract(u + 0.16 * sin(t)) - 0.5) / sqrt(1.0 + slope * slope), 0.13, fp);
    }
    if (shape == 3)
        return band(min(abs(x), abs(y)), 0.09, fp);
    if (shape == 4)
        return band(length(vec2(x, max(abs(y) - 0.28, 0.0))), 0.11, fp);
    if (shape == 5) {
        float d = min(min(abs(x), abs(y)), min(0.5 - abs(x), 0.5 - abs(y)));
        return clamp((x * y > 0.0 ? d : -d) / max(fp, 1e-4) + 0.5, 0.0, 1.0);
    }
    if (shape == 6) {
        float t = abs(fract(2.0 * v) - 0.5);
        return band(abs(fract(u + 0.5 * t) - 0.5) * 0.70710678, 0.13, fp);
    }
    if (shape == 7) {
        float row = floor(2.0 * v);
        float joints = abs(fract(u + 0.5 * mod(row, 2.0)) - 0.5);
        return band(min(abs(fract(2.0 * v) - 0.5) * 0.5, joints), 0.06, fp);
    }
    if (shape == 8)
        return band(abs(length(vec2(x, y)) - 0.3), 0.075, fp);
    return band(min(abs(fract(u) - 0.36), abs(fract(u) - 0.64)), 0.06, fp);
}

void main() {
    // Derivatives first: they are undefined inside the branches below.
    vec2 texels = vUv * vec2(textureSize(_MainTex, 0));
    vec2 dx = dFdx(texels);
    vec2 dy = dFdy(texels);
    float perPixel = max(length(dx), length(dy));
    float period = exp2(ceil(log2(max(_Period * perPixel, 1e-6))));
    int code = int(texture(_MainTex, vUv).a * 255.0 + 0.5);
    int slot = code % 128;
    bool filled = code >= 128;
    float strength = filled ? _Strength.y : (float(slot) == _Selected ? _Strength.x : 0.0);
    if (slot == 0 || strength <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    vec4 style = texelFetch(_Patterns, ivec2(slot - 1, 0), 0);
    float cover = coverage(int(style.r * 255.0 + 0.5), int(style.g * 255.0 + 0.5), floor(style.b * 255.0 + 0.5),
                           texels / period, perPixel / period);
    vec3 ink = filled && style.a > 0.5 ? _LightInk.rgb : _DarkInk.rgb;
    fragColor = vec4(ink, cover * strength) * vColor;
}
)";

Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Engine::Vec4 ToVec4(Color c) { return {c.r, c.g, c.b, c.a}; }

// Reads the uniforms once and returns the function that runs for a fragment. The captures are
// copies except for the pattern texture, held as a plain pointer, so that texture must outlive the
// returned function.
Engine::CpuFragmentShader PatternCpu(const Engine::ShaderInputs& in) {
    const float selectedSlot = in.Float("_Selected");
    const float period = in.Float("_Period");
    const Engine::Vec4 strength = in.Vector("_Strength"), dark = in.Vector("_DarkInk"), light = in.Vector("_LightInk");
    const Engine::Texture* patterns = in.Sampler("_Patterns");
    const Vec2 size = in.mainTexture ? Vec2{float(in.mainTexture->Width()), float(in.mainTexture->Height())} : Vec2{1, 1};
    return [=](const Engine::CpuFragment& f) -> Color {
        const Vec2 texels{f.uv.x * size.x, f.uv.y * size.y};
        const Vec2 dx{f.uvDx.x * size.x, f.uvDx.y * size.y}, dy{f.uvDy.x * size.x, f.uvDy.y * size.y};
        // Picture texels stepped over per screen pixel, along the axis where the step is larger:
        // 0.5 when the picture is shown at twice its size.
        const float perPixel = std::max(Length(dx.x, dx.y), Length(dy.x, dy.y));
        // Rounds the period up to a power of two in texels, so the pattern stays fixed to the
        // picture and changes scale only when the zoom crosses a step. At 0.5 texels per pixel, 20
        // pixels are 10 texels, which become 16, or 32 pixels on screen. The lower limit keeps
        // log2 away from zero.
        const float texelsPerPeriod = std::exp2(std::ceil(std::log2(std::max(period * perPixel, 1e-6f))));
        // Adding a half recovers the stored byte by rounding. Code 133 is slot 5 in a filled zone,
        // code 5 the same slot still unfilled.
        const int code = int(f.texel.a * 255 + 0.5f);
        const int slot = code % 128;
        const bool filled = code >= 128;
        // The filled test comes first, so a filled zone keeps the weaker ink even when its colour
        // is selected.
        const float s = filled ? strength.y : (float(slot) == selectedSlot ? strength.x : 0.0f);
        if (slot == 0 || s <= 0)
            return {0, 0, 0, 0};
        // Slots start at 1 and table texels at 0; the return above keeps slot 0 from reading texel
        // -1.
        const Engine::Color32 st = patterns ? patterns->GetPixel32(slot - 1, 0) : Engine::Color32{};
        const PatternStyle style{PatternShape(st.r), st.g, std::max(int(st.b), 1)};
        const float cover = PatternCoverage(style, {texels.x / texelsPerPeriod, texels.y / texelsPerPeriod}, perPixel / texelsPerPeriod);
        // Light ink is for filled zones of dark colours; an unfilled zone takes dark ink whatever
        // its colour.
        const Engine::Vec4 ink = filled && st.a > 127 ? light : dark;
        return Times({ink.x, ink.y, ink.z, cover * s}, f.color);
    };
}

} // namespace

// Wraps in both directions, because % keeps the sign of a negative index: with 56 styles, 56 gives
// style 0 and -1 gives style 55.
PatternStyle PatternFor(int paletteIndex) {
    const auto& styles = Styles();
    const int n = int(styles.size());
    return styles[size_t(((paletteIndex % n) + n) % n)];
}

// Gives the share of ink, 0 to 1, at point p. Both p and footprint, the width of one pixel, are in
// fine periods; dividing both by the scale makes a coarse pattern twice as large while its edges
// stay one pixel soft.
float PatternCoverage(PatternStyle style, Vec2 p, float footprint) {
    const float scale = float(std::max(style.scale, 1));
    p = {p.x / scale, p.y / scale};
    const float fp = footprint / scale;
    const Vec2 dir = Directions[size_t(std::clamp(style.angle, 0, 3))];
    // u runs across the stripes and v along them. Angle 0 gives u = x, so its stripes stand
    // upright; angle 2 gives u = y, so they lie flat.
    const float u = dir.x * p.x + dir.y * p.y;
    const float v = -dir.y * p.x + dir.x * p.y;
    // Offsets from the middle of the repeating cell, from -0.5 up to 0.5.
    const float x = Fract(u) - 0.5f, y = Fract(v) - 0.5f;
    // The table passes the shape to the shader as a number, so the enumerator values must agree
    // with the numbers its coverage function tests.
    switch (style.shape) {
    case PatternShape::Stripes:
        return Band(std::abs(x), 0.17f, fp);
    case PatternShape::Dots:
        return Band(Length(x, y), 0.25f, fp);
    case PatternShape::Waves: {
        const float t = 6.2831853f * Fract(v);
        // The slope of the sine at this v. Dividing by sqrt(1 + slope * slope) turns the distance
        // along u into roughly the distance square to the curve; without it the line would thin
        // out where it is steep.
        const float slope = 0.16f * 6.2831853f * std::cos(t);
        return Band(std::abs(Fract(u + 0.16f * std::sin(t)) - 0.5f) / std::sqrt(1 + slope * slope), 0.13f, fp);
    }
    case PatternShape::CrossHatch:
        return Band(std::min(std::abs(x), std::abs(y)), 0.09f, fp);
    case PatternShape::DoubleStripes:
        // Two thin lines, 0.14 of a period either side of the middle; the nearer one decides.
        return Band(std::min(std::abs(Fract(u) - 0.36f), std::abs(Fract(u) - 0.64f)), 0.06f, fp);
    case PatternShape::Checker: {
        // Distance to the nearest edge of a square half a period wide. The sign of x * y then
        // tells inked squares from empty ones, which gives both the same soft edge.
        const float d = std::min(std::min(std::abs(x), std::abs(y)), std::min(0.5f - std::abs(x), 0.5f - std::abs(y)));
        return Clamp01((x * y > 0 ? d : -d) / std::max(fp, 1e-4f) + 0.5f);
    }
    case PatternShape::Dashes:
        // Distance to a segment reaching 0.28 either way from the middle, so the dash has round
        // ends. With the radius of 0.11 it is 0.78 long and leaves a gap of 0.22.
        return Band(Length(x, std::max(std::abs(y) - 0.28f, 0.0f)), 0.11f, fp);
    case PatternShape::Bricks: {
        const float row = std::floor(2 * v);
        const float joints = std::abs(Fract(u + 0.5f * (row - 2 * std::floor(row / 2))) - 0.5f);
        return Band(std::min(std::abs(Fract(2 * v) - 0.5f) * 0.5f, joints), 0.06f, fp);
    }
    case PatternShape::Zigzag: {
        // t goes from 0.5 to 0 and back twice in a period, and half of it shifts the line
        // sideways. The line therefore runs at 45 degrees, and the factor Diagonal turns the
        // distance along u into the distance square to it.
        const float t = std::abs(Fract(2 * v) - 0.5f);
        return Band(std::abs(Fract(u + 0.5f * t) - 0.5f) * Diagonal, 0.13f, fp);
    }
    case PatternShape::Rings:
        return Band(std::abs(Length(x, y) - 0.3f), 0.075f, fp);
    }
    return 0;
}

// Weighs the channels by how bright they look: pure red comes to 0.299 and takes light ink, pure
// green to 0.587 and takes dark.
bool TakesLightInk(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b < 0.45f; }

Color PatternInk(bool light) { return light ? LightInk : DarkInk; }

// The values given here are the uniforms shared by the overlays; _Patterns and _Selected are set
// on the material. A failed registration is logged and not passed on to the caller.
void RegisterPatternShader(Engine::Renderer& renderer) {
    const Engine::ShaderProgram program{PatternShader,
                                        PatternSource,
                                        {{"_Period", {Period, 0, 0, 0}},
                                         {"_Strength", Strength},
                                         {"_DarkInk", ToVec4(DarkInk)},
                                         {"_LightInk", ToVec4(LightInk)}},
                                        PatternCpu};
    if (auto r = renderer.RegisterShader(program); !r)
        Engine::Log::Error("PatternOverlay", "cannot register " + program.name + ": " + r.ErrorMessage());
}

// Texel i describes palette colour i, which has slot i + 1. Colours past MaxPatternSlot get no
// texel; Begin lets them share the last slot.
std::shared_ptr<Engine::Texture> CreatePatternTable(const std::vector<Color>& paletteColours) {
    auto table = Engine::Texture::Create(MaxPatternSlot, 1, Engine::TextureFormat::RGBA32);
    if (!table)
        return nullptr;
    table->name = "PatternTable";
    table->filter = Engine::FilterMode::Point;
    table->wrap = Engine::WrapMode::Clamp;
    for (int i = 0; i < std::min(int(paletteColours.size()), MaxPatternSlot); ++i) {
        const PatternStyle style = PatternFor(i);
        // Shape, angle and scale are stored as plain bytes and alpha as the ink choice, in the
        // layout that both the shader and PatternCpu unpack.
        table->SetPixel32(i, 0, {uint8_t(style.shape), uint8_t(style.angle), uint8_t(style.scale),
                                 uint8_t(TakesLightInk(paletteColours[size_t(i)]) ? 255 : 0)});
    }
    table->Apply();
    return table;
}

std::shared_ptr<Engine::Material> CreatePatternMaterial(std::shared_ptr<Engine::Texture> table) {
    auto m = std::make_shared<Engine::Material>(PatternShader);
    m->SetTexture("_Patterns", std::move(table));
    // No zone has a pattern in slot 0, so nothing counts as selected until Update sets the real
    // slot.
    m->SetFloat("_Selected", 0);
    return m;
}

// Returns a round swatch of the pattern, shared between callers that ask for the same pattern and
// ink, or nullptr when the texture can't be created.
std::shared_ptr<Engine::Texture> PatternDisc(int paletteIndex, bool lightInk) {
    constexpr int Side = 96;
    constexpr float PeriodPixels = Side / 4.5f; // about as many periods across as the board shows over a small zone
    // Weak pointers let a disc go once its last user drops it; a later request then draws it
    // again.
    static std::map<std::pair<int, bool>, std::weak_ptr<Engine::Texture>> made;
    const int pattern = ((paletteIndex % DistinctPatternCount) + DistinctPatternCount) % DistinctPatternCount;
    std::weak_ptr<Engine::Texture>& slot = made[{pattern, lightInk}];
    if (auto held = slot.lock())
        return held;
    auto t = Engine::Texture::Create(Side, Side, Engine::TextureFormat::RGBA32);
    if (!t)
        return nullptr;
    t->name = "PatternDisc" + std::to_string(pattern);
    t->wrap = Engine::WrapMode::Clamp;
    const PatternStyle style = PatternFor(pattern);
    const Color ink = PatternInk(lightInk);
    const auto channel = [](float v) { return uint8_t(std::lround(Clamp01(v) * 255)); };
    std::span<uint8_t> px = t->RawData();
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const float cx = float(x) + 0.5f - Side / 2.0f, cy = float(y) + 0.5f - Side / 2.0f;
            // The rim fades from full at radius 46.5 to nothing at 47.5. Inside it the strength is
            // 0.45 up to about 21 pixels from the centre and reaches 1 at about 33.
            const float r = Length(cx, cy);
            // Lighter behind the number in the middle, so that it stays easy to read.
            const float disc = Clamp01(Side / 2.0f - 0.5f - r) * (0.45f + 0.55f * std::clamp((r - Side * 0.22f) / (Side * 0.12f), 0.0f, 1.0f));
            // One disc pixel is 1 / PeriodPixels of a period, about 0.047, which serves as the
            // footprint for soft edges.
            const float cover = PatternCoverage(style, {(float(x) + 0.5f) / PeriodPixels, (float(y) + 0.5f) / PeriodPixels}, 1 / PeriodPixels);
            uint8_t* p = &px[(size_t(y) * Side + size_t(x)) * 4];
            p[0] = channel(ink.r), p[1] = channel(ink.g), p[2] = channel(ink.b), p[3] = channel(cover * disc);
        }
    t->Apply();
    // Stored only after the disc is finished, so a failed creation leaves the entry empty and the
    // next call tries again.
    slot = t;
    return t;
}

// The component goes on the board itself and the image on a child, so Update can switch the child
// on and off without touching the node it runs on.
PatternOverlay* PatternOverlay::Attach(Engine::Node& board, DrawCtrl& session) {
    Engine::Node* node = board.CreateChild("Pattern");
    auto& rect = node->ReplaceTransform<Engine::RectTransform>();
    rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
    auto* img = node->AddComponent<Engine::Image>();
    img->raycastTarget = false;
    // Hidden until Update has an index texture to show.
    node->SetActive(false);
    auto* overlay = board.AddComponent<PatternOverlay>();
    overlay->ctrl = &session;
    overlay->image = img;
    return overlay;
}

// Checks the pointers that the rest of Update relies on, drawEngine among them, so BuildRows and
// RewriteBox use it without a test of their own.
bool PatternOverlay::Wanted() const {
    const DrawCtrl* session = ctrl.Get();
    const Module::GameMgr* game = Module::GameMgr::Instance();
    if (!session || !game || !game->patternMode || !session->isInited || !session->drawEngine || !session->drawBoard)
        return false;
    const SessionPhase phase = session->Phase();
    return phase == SessionPhase::Colouring || phase == SessionPhase::AutoPainting;
}

// While the overlay isn't wanted the child is hidden but the textures stay. Fills made meanwhile
// are caught up by FollowFills when it is shown again.
void PatternOverlay::Update() {
    Engine::Image* img = image.Get();
    DrawCtrl* session = ctrl.Get();
    if (!img || !session)
        return;
    Engine::Node& node = img->GetNode();
    if (!Wanted()) {
        if (node.ActiveSelf())
            node.SetActive(false);
        return;
    }
    if (!index || index->Width() != session->texWidth || index->Height() != session->texHeight)
        Begin(*session);
    // Begin leaves index empty when a texture could not be made.
    if (!index)
        return;
    BuildRows(*session);
    FollowFills(*session);
    // The slot is found through the palette id, because curPaletteIdx counts within curPalettes
    // while slots follow the order of drawMarkData.sketches. With no selection, or an id without a
    // slot, it stays 0, which highlights nothing.
    float now = 0;
    if (session->curPaletteIdx >= 0 && session->curPaletteIdx < int(session->curPalettes.size()))
        if (auto it = paletteSlot.find(session->curPalettes[size_t(session->curPaletteIdx)]); it != paletteSlot.end())
            now = float(it->second);
    if (now != selected)
        material->SetFloat("_Selected", selected = now);
    if (Engine::RectTransform* mine = img->Rect())
        if (Engine::Image* board = session->drawImg.Get(); board && board->Rect() && mine->sizeDelta != board->Rect()->sizeDelta)
            mine->sizeDelta = board->Rect()->sizeDelta;
    if (!node.ActiveSelf())
        node.SetActive(true);
}

// Starts over for the session's picture: slots, style table, zone codes and an index with no rows
// built yet. Those rows are left to BuildRows.
void PatternOverlay::Begin(DrawCtrl& session) {
    Release();
    const int w = session.texWidth, h = session.texHeight;
    const DrawMarkData& data = session.drawMarkData;
    std::vector<Color> colours;
    paletteSlot.clear();
    for (size_t i = 0; i < data.sketches.size(); ++i) {
        const PaletteMarkData& palette = data.sketches[i];
        // The third colour gets slot 3 and table texel 2. Colours past the limit share the last
        // slot, so they are also highlighted together. A repeated id keeps its first slot.
        paletteSlot.emplace(palette.id, uint8_t(std::min(int(i) + 1, MaxPatternSlot)));
        colours.push_back({float(palette.r) / 255, float(palette.g) / 255, float(palette.b) / 255, 1});
    }
    index = Engine::Texture::Create(w, h, Engine::TextureFormat::Alpha8);
    zoneIds.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    table = CreatePatternTable(colours);
    if (!index || !table) {
        Engine::Log::Warning("PatternOverlay", "no pattern texture for a picture of " + std::to_string(w) + "x" + std::to_string(h));
        index.reset(), table.reset(), zoneIds = {};
        return;
    }
    index->name = "PatternIndex";
    // Codes must not be blended: halfway between slots 3 and 7, a smoothed sample would read as
    // slot 5, another colour.
    index->filter = Engine::FilterMode::Point;
    index->wrap = Engine::WrapMode::Clamp;
    // Indexed by zone uid, hence the extra entry for the highest one. Zones without a known colour
    // stay at 0.
    zoneCode.assign(DrawMarkData::MaxZoneCount + 1, 0);
    for (const DrawZone& zone : data.zones)
        if (zone.uid > 0 && zone.uid < int(zoneCode.size()))
            if (auto it = paletteSlot.find(zone.sketchId); it != paletteSlot.end())
                zoneCode[size_t(zone.uid)] = it->second;
    // Zones filled earlier are flagged before a row is built, so the first pass writes them
    // correctly and FollowFills finds nothing to change.
    knownFilled = session.drawProg.finishZones;
    for (int id : knownFilled)
        if (id > 0 && id < int(zoneCode.size()))
            zoneCode[size_t(id)] |= FilledBit;
    builtRows = 0;
    // Differs from whatever slot Update can find, 0 included, so the new material gets its
    // _Selected on the first pass.
    selected = -1;
    material = CreatePatternMaterial(table);
    if (Engine::Image* img = image.Get()) {
        img->sprite = index;
        img->material = material;
    }
}

// Writes the codes of whole rows, and the zone ids too unless that span is empty. Ids outside
// codeByZone are written as 0. Rows beyond the picture or spans of another size make it return
// without writing.
void WritePatternIndexRows(const DrawEngine& engine, std::span<const uint8_t> codeByZone, std::span<uint8_t> index, int firstRow,
                           int rowCount, std::span<uint16_t> zoneIds) {
    const int w = engine.width;
    const size_t pixels = size_t(std::max(w, 0)) * size_t(std::max(engine.height, 0));
    if (w <= 0 || firstRow < 0 || rowCount <= 0 || firstRow + rowCount > engine.height || index.size() != pixels ||
        (!zoneIds.empty() && zoneIds.size() != pixels))
        return;
    for (int y = firstRow; y < firstRow + rowCount; ++y) {
        const size_t start = size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const int id = engine.PointToZoneId(x, y);
            const bool known = id > 0 && id < int(codeByZone.size());
            index[start + size_t(x)] = known ? codeByZone[size_t(id)] : 0;
            if (!zoneIds.empty())
                zoneIds[start + size_t(x)] = known ? uint16_t(id) : 0;
        }
    }
}

// Gives one zone a new code inside a box whose corners are both included. Neighbours in the same
// box keep theirs, as the stored zone ids are compared pixel by pixel.
void RewritePatternBox(std::span<const uint16_t> zoneIds, int width, std::pair<int, int> lo, std::pair<int, int> hi, int zoneId,
                       uint8_t code, std::span<uint8_t> index) {
    // The corner tests come before the size test, so hi.second is known not to be negative when it
    // is converted to size_t.
    if (width <= 0 || lo.first < 0 || lo.second < 0 || hi.first >= width || lo.first > hi.first || lo.second > hi.second ||
        size_t(hi.second + 1) * size_t(width) > std::min(zoneIds.size(), index.size()))
        return;
    for (int y = lo.second; y <= hi.second; ++y) {
        const size_t start = size_t(y) * size_t(width);
        for (int x = lo.first; x <= hi.first; ++x)
            if (zoneIds[start + size_t(x)] == zoneId)
                index[start + size_t(x)] = code;
    }
}

// Handles about 262144 pixels a call, and at least one row: a picture 2048 wide advances 128 rows,
// so 2048 rows take 16 calls.
void PatternOverlay::BuildRows(DrawCtrl& session) {
    const int w = index->Width(), h = index->Height();
    if (builtRows >= h)
        return;
    // A large picture is indexed over a few frames, none of them long.
    const int rows = std::min(h - builtRows, std::max(1, (1 << 18) / w));
    WritePatternIndexRows(*session.drawEngine, zoneCode, index->RawData(), builtRows, rows, zoneIds);
    index->ApplyRows(builtRows, rows);
    builtRows += rows;
}

// Compares the session's filled zones with the flags in zoneCode, so a zone that leaves the list
// loses its flag just as a new one gains it.
void PatternOverlay::FollowFills(DrawCtrl& session) {
    const std::vector<int>& now = session.drawProg.finishZones;
    if (now == knownFilled)
        return;
    std::vector<uint8_t> filled(zoneCode.size(), 0);
    for (int id : now)
        if (id > 0 && id < int(filled.size()))
            filled[size_t(id)] = FilledBit;
    for (size_t id = 1; id < filled.size(); ++id)
        if (filled[id] != (zoneCode[id] & FilledBit)) {
            // Replaces the flag and keeps the slot. It has to come before RewriteBox, which reads
            // the new code from zoneCode.
            zoneCode[id] = uint8_t((zoneCode[id] & ~FilledBit) | filled[id]);
            RewriteBox(session, int(id));
        }
    knownFilled = now;
}

// Limits the work and the texture update to the zone's box, cut to the picture and to the rows
// built so far.
void PatternOverlay::RewriteBox(DrawCtrl& session, int zoneId) {
    const int w = index->Width(), h = index->Height();
    std::pair<int, int> lo{0, 0}, hi{w - 1, h - 1}; // no box known: the whole picture
    if (session.drawEngine->ZoneBox(zoneId, lo, hi)) {
        lo = {std::max(lo.first, 0), std::max(lo.second, 0)};
        hi = {std::min(hi.first, w - 1), std::min(hi.second, h - 1)};
    }
    // Rows not indexed yet take the zone's code when they are.
    hi.second = std::min(hi.second, builtRows - 1);
    // Nothing to do when the zone lies wholly in rows still to be built.
    if (lo.first > hi.first || lo.second > hi.second)
        return;
    RewritePatternBox(zoneIds, w, lo, hi, zoneId, zoneCode[size_t(zoneId)], index->RawData());
    index->ApplyRect(lo.first, lo.second, hi.first - lo.first + 1, hi.second - lo.second + 1);
}

// The image lets go of the texture and material before the renderer releases them. Begin also
// calls this, so it must cope with members that are still empty.
void PatternOverlay::Release() {
    if (Engine::Image* img = image.Get()) {
        img->sprite.reset();
        img->material.reset();
    }
    for (const auto& t : {index, table})
        if (t)
            Engine::Renderer::Current().ReleaseTexture(*t);
    index.reset(), table.reset(), material.reset();
    zoneIds = {};
}

void PatternOverlay::OnDestroy() { Release(); }

} // namespace Brimora::GamePlay
