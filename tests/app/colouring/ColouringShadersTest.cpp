// The draw board's highlight and the tap effect as frames show them: headless through the
// CPU twins, and on the GPU against those twins where an offscreen GL window can be opened.

#include "app/colouring/ColouringShaders.h"
#include "app/colouring/PatternOverlay.h"

#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/platform/SdlWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Brimora::GamePlay;
using Engine::Color32;
using Engine::Renderer;
using Engine::Texture;

namespace {

constexpr Color32 Magenta{255, 0, 255, 255}; // the frame's clear colour: what shows through

Color32 ToColor32(Engine::Color c) {
    auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

int Distance(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// Where c lies between the two colours: 0 at a, 1 at b; negative when it is off that line.
float Between(Color32 c, Color32 a, Color32 b) {
    float best = -1;
    for (int step = 0; step <= 64; ++step) {
        const float t = step / 64.0f;
        const Color32 on{uint8_t(std::lround(a.r + (b.r - a.r) * t)), uint8_t(std::lround(a.g + (b.g - a.g) * t)),
                         uint8_t(std::lround(a.b + (b.b - a.b) * t)), 255};
        if (Distance(c, on) <= 3)
            best = t;
    }
    return best;
}

struct Frame {
    Renderer::Frame f;
    Color32 At(int x, int yFromBottom) const {
        const uint8_t* p = &f.rgba[(size_t(f.height - 1 - yFromBottom) * size_t(f.width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// The texture drawn zoomed into a frame of width x height pixels, its corner at origin.
Frame Draw(Renderer& r, const Texture& t, const Engine::Material& m, int width, int height, float zoom = 1,
           float origin = 0) {
    Engine::DrawList list;
    const float x0 = origin, y0 = origin, x1 = origin + float(t.Width()) * zoom, y1 = origin + float(t.Height()) * zoom;
    const Engine::Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const Engine::Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    list.AddQuad(corners, uvs, {255, 255, 255, 255}, &t, &m);
    r.BeginFrame(width, height, {1, 0, 1, 1});
    r.Draw(list);
    r.EndFrame();
    return {r.LastFrame()};
}

std::shared_ptr<Texture> Board(int w, int h, Color32 fill) {
    auto t = Texture::Create(w, h, Engine::TextureFormat::ARGB32);
    t->filter = Engine::FilterMode::Point;
    t->wrap = Engine::WrapMode::Clamp;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel32(x, y, fill);
    return t;
}

// The board as the colouring screen draws it, from one A,R,G,B raster: its alpha becomes the
// fill plane (returned, point filtered) and its colours the line art the materials are given
// (bilinear), as A,R,G,B or, for a raster of greys, one byte a pixel.
enum class Art { Argb, Grey };
std::shared_ptr<Texture> Split(const Texture& board, const std::vector<std::shared_ptr<Engine::Material>>& materials,
                               Art kind = Art::Argb) {
    const int w = board.Width(), h = board.Height();
    auto plane = Texture::Create(w, h, Engine::TextureFormat::Alpha8);
    auto art = Texture::Create(w, h, kind == Art::Grey ? Engine::TextureFormat::Alpha8 : Engine::TextureFormat::ARGB32);
    plane->filter = Engine::FilterMode::Point;
    plane->wrap = art->wrap = Engine::WrapMode::Clamp;
    art->filter = Engine::FilterMode::Bilinear;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color32 c = board.GetPixel32(x, y);
            plane->SetPixel32(x, y, {255, 255, 255, c.a});
            art->SetPixel32(x, y, kind == Art::Grey ? Color32{255, 255, 255, c.r} : Color32{c.r, c.g, c.b, 255});
        }
    SetLineArt(materials, art);
    return plane;
}

// A zone mask as a tap makes it: white on the zone, transparent elsewhere. Here a frame of
// width 2 around the zone, with a transparent hole in it.
std::shared_ptr<Texture> Mask() {
    auto t = Texture::Create(24, 16);
    t->filter = Engine::FilterMode::Point;
    t->wrap = Engine::WrapMode::Clamp;
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 22; ++x)
            if (!(x >= 10 && x < 14 && y >= 5 && y < 10))
                t->SetPixel32(x, y, {255, 255, 255, 255});
    return t;
}
bool OnMask(const Texture& mask, int x, int y) { return mask.GetPixel32(x, y).a == 255; }

class ColouringShadersTest : public ::testing::Test {
protected:
    ColouringShadersTest() { RegisterColouringShaders(cpu); }
    Engine::NullRenderer cpu;
};

TEST_F(ColouringShadersTest, TheDrawBoardShowsLineArtHighlightAndFilledZonesByAlpha) {
    const Color32 paper{250, 248, 240, 255}, ink{30, 30, 30, 255};
    auto board = Board(64, 16, {255, 255, 255, 100});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            board->SetPixel32(x, y, x == 5 ? ink : paper);
        for (int x = 48; x < 64; ++x)
            board->SetPixel32(x, y, {255, 255, 255, 0});
        board->SetPixel32(30, y, {20, 20, 20, 100}); // an outline pixel inside a marked zone
    }
    const auto materials = CreateThemeMaterials();
    ASSERT_EQ(materials.size(), 4u);
    const auto plane = Split(*board, materials);
    for (int theme = 0; theme < 4; ++theme) {
        SCOPED_TRACE("theme " + std::to_string(theme));
        const Frame f = Draw(cpu, *plane, *materials[size_t(theme)], 64, 16);
        const Color32 even = ToColor32(ThemeEvenColor(theme)), odd = ToColor32(ThemeOddColor(theme));
        bool sawEven = false, sawOdd = false;
        for (int y = 0; y < 16; ++y) {
            EXPECT_EQ(f.At(2, y), paper);
            EXPECT_EQ(f.At(5, y), ink);
            EXPECT_EQ(f.At(30, y), (Color32{20, 20, 20, 255}));
            EXPECT_EQ(f.At(50, y), Magenta);
            for (int x = 16; x < 48; ++x) {
                if (x == 30)
                    continue;
                const float t = Between(f.At(x, y), even, odd);
                ASSERT_GE(t, 0) << "pixel " << x << "," << y << " is not a theme colour";
                sawEven = sawEven || t < 0.05f;
                sawOdd = sawOdd || t > 0.95f;
            }
        }
        EXPECT_TRUE(sawEven && sawOdd) << "the marked zone shows both stripe colours";
    }
}

// Zoomed in, an outline's edge lies where the line art's soft rim puts it, inside a texel,
// about a screen pixel wide, instead of stepping from texel to texel; a filled zone's edge
// stays on its texel's edge.
TEST_F(ColouringShadersTest, OutlinesStaySmoothWhenZoomedAndFillsStayExactToThePixel) {
    const Color32 paper{255, 255, 255, 255}, rim{128, 128, 128, 255}, ink{0, 0, 0, 255};
    auto board = Board(16, 4, paper);
    for (int y = 0; y < 4; ++y) {
        board->SetPixel32(5, y, rim);
        board->SetPixel32(6, y, ink);
        board->SetPixel32(7, y, ink);
        for (int x = 10; x < 16; ++x)
            board->SetPixel32(x, y, {255, 255, 255, 0}); // filled: the colour picture shows
    }
    const auto material = CreateThemeMaterials()[0];
    constexpr int Zoom = 8;
    const Frame f = Draw(cpu, *Split(*board, {material}), *material, 16 * Zoom, 4 * Zoom, Zoom);
    const Frame fromGrey = Draw(cpu, *Split(*board, {material}, Art::Grey), *material, 16 * Zoom, 4 * Zoom, Zoom);
    EXPECT_EQ(f.f.rgba, fromGrey.f.rgba) << "a line art of greys draws alike from one byte a pixel";
    const int row = 2 * Zoom;
    int greys = 0, firstDark = -1;
    for (int x = 4 * Zoom; x < 7 * Zoom; ++x) { // up to the middle of the line
        const uint8_t v = f.At(x, row).r;
        ASSERT_GE(v, f.At(x + 1, row).r) << "the ink darkens towards the line at " << x;
        greys += v > 10 && v < 245;
        if (v < 128 && firstDark < 0)
            firstDark = x;
    }
    EXPECT_GE(greys, 1) << "the edge is smoothed";
    EXPECT_LE(greys, 3) << "over about a screen pixel, not over the zoomed texels";
    EXPECT_NEAR(firstDark, 5 * Zoom + Zoom / 2, 1) << "half-way across the rim's texel";
    for (int x = 10 * Zoom; x < 16 * Zoom; ++x)
        ASSERT_EQ(f.At(x, row), Magenta) << "the filled zone shows from its first screen pixel, at " << x;
    EXPECT_NE(f.At(10 * Zoom - 1, row), Magenta);
}

TEST_F(ColouringShadersTest, HighlightStripesKeepAReadableWidthOnScreenAtAnyZoom) {
    const auto material = CreateThemeMaterials()[1];
    const auto board = Split(*Board(160, 8, {255, 255, 255, 100}), {material});
    const Color32 even = ToColor32(ThemeEvenColor(1)), odd = ToColor32(ThemeOddColor(1));
    for (float zoom : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        const int w = int(160 * zoom), h = int(8 * zoom);
        const Frame f = Draw(cpu, *board, *material, w, h, zoom);
        std::vector<int> runs{1};
        bool prevOdd = Between(f.At(0, h / 2), even, odd) > 0.5f;
        for (int x = 1; x < w; ++x) {
            const bool isOdd = Between(f.At(x, h / 2), even, odd) > 0.5f;
            if (isOdd == prevOdd)
                ++runs.back();
            else
                runs.push_back(1);
            prevOdd = isOdd;
        }
        ASSERT_GE(runs.size(), 4u) << "at least two whole stripes across the row";
        for (size_t i = 1; i + 1 < runs.size(); ++i) { // the first and last are cut by the frame
            EXPECT_GE(runs[i], 13);
            EXPECT_LE(runs[i], 29);
        }
    }
}

TEST_F(ColouringShadersTest, TheTapEffectSweepsFromTheCentreOverTheMaskAlone) {
    auto mask = Mask();
    auto material = CreateTapEffectMaterial();
    material->SetColor("_EvenColor", ThemeEvenColor(3));
    material->SetColor("_OddColor", ThemeOddColor(3));
    material->SetVector("_Center", {0.25f, 0.5f, 0, 0}); // pixel (6, 8)
    const Color32 even = ToColor32(ThemeEvenColor(3)), odd = ToColor32(ThemeOddColor(3));
    auto drawAt = [&](float fillRate) {
        material->SetFloat("_FillRate", fillRate);
        return Draw(cpu, *mask, *material, 24, 16);
    };

    const Frame start = drawAt(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(start.At(x, y), Magenta) << "nothing at the start, at " << x << "," << y;

    const Frame early = drawAt(0.3f);
    EXPECT_GE(Between(early.At(6, 8), even, odd), 0) << "the sweep starts at the tap";
    EXPECT_EQ(early.At(21, 13), Magenta) << "and has not reached the far corner";

    const Frame covered = drawAt(1.5f);
    bool sawEven = false, sawOdd = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            if (!OnMask(*mask, x, y)) {
                ASSERT_EQ(covered.At(x, y), Magenta) << "drawn off the mask at " << x << "," << y;
                continue;
            }
            const float t = Between(covered.At(x, y), even, odd);
            ASSERT_GE(t, 0) << "mask pixel " << x << "," << y << " is not covered in the theme's colours";
            sawEven = sawEven || t < 0.05f;
            sawOdd = sawOdd || t > 0.95f;
        }
    EXPECT_TRUE(sawEven && sawOdd);

    const Frame ending = drawAt(2.95f);
    for (int y = 2; y < 14; ++y)
        EXPECT_LE(Distance(ending.At(3, y), Magenta), 12) << "faded out by the end";
}

// The GPU draws what the twins draw. Machines without an offscreen GL driver skip this.
class ColouringShadersGlTest : public ColouringShadersTest, public ::testing::WithParamInterface<Engine::GlProfile> {
protected:
    void SetUp() override {
        savedScreen = {Engine::Screen::Width(), Engine::Screen::Height()};
        {
#if defined(__SANITIZE_ADDRESS__)
            __lsan::ScopedDisabler driverBlocks; // Mesa's, made as it loads
#endif
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            Engine::WindowConfig config{"ColouringShadersTest", 64, 64, false};
            config.profile = GetParam();
            auto w = Engine::SdlWindow::Create(config);
            if (!w)
                GTEST_SKIP() << "no offscreen GL window: " << w.ErrorMessage();
            window = std::move(w.Value());
            // The driver also makes blocks of its own at the first draw in a context.
            if (auto warmUp = Engine::GlRenderer::Create(window->Surface())) {
                Engine::DrawList list;
                const Engine::Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, uvs[4] = {};
                list.AddQuad(corners, uvs, {255, 255, 255, 255}, nullptr);
                warmUp.Value()->BeginFrame(1, 1, {});
                warmUp.Value()->Draw(list);
                warmUp.Value()->EndFrame();
            }
        }
        auto r = Engine::GlRenderer::Create(window->Surface());
        ASSERT_TRUE(r) << r.ErrorMessage();
        gl = std::move(r.Value());
        RegisterColouringShaders(*gl);
    }
    void TearDown() override {
        gl.reset();
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler driverBlocks;
#endif
        window.reset();
        Engine::Screen::Set(savedScreen.first, savedScreen.second);
    }
    // The largest channel difference over the frame.
    static int Worst(const Frame& a, const Frame& b) {
        int worst = a.f.rgba.size() == b.f.rgba.size() ? 0 : 255;
        for (size_t i = 0; i < std::min(a.f.rgba.size(), b.f.rgba.size()); ++i)
            worst = std::max(worst, std::abs(int(a.f.rgba[i]) - int(b.f.rgba[i])));
        return worst;
    }

    std::pair<int, int> savedScreen;
    std::unique_ptr<Engine::SdlWindow> window;
    std::unique_ptr<Engine::GlRenderer> gl;
};

TEST_P(ColouringShadersGlTest, BothShadersDrawOnTheGpuAsTheirTwins) {
    auto board = Board(40, 24, {255, 255, 255, 100});
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x < 8 || y == 3)
                board->SetPixel32(x, y, {uint8_t(x * 6), 90, 200, 255});
            else if (x > 32)
                board->SetPixel32(x, y, {10, 10, 10, 0});
            else if (x == 20)
                board->SetPixel32(x, y, {40, 40, 40, 100});
        }
    const auto material = CreateThemeMaterials()[0];
    board = Split(*board, {material});
    // Off the pixel grid by 5/16, so that no pixel centre samples right on a texel's edge,
    // where either rasteriser may take either texel.
    constexpr float Origin = 0.3125f;
    // Zoomed in, the line art's contrast is raised by the zoom, and with it the rounding steps
    // by which a GPU's filter weights differ from the CPU's exact ones.
    auto limit = [](float zoom) { return int(3 * std::max(1.0f, zoom)); };
    for (float zoom : {0.5f, 1.0f, 2.5f, 6.0f}) {
        const int w = int(40 * zoom) + 1, h = int(24 * zoom) + 1;
        EXPECT_LE(Worst(Draw(*gl, *board, *material, w, h, zoom, Origin), Draw(cpu, *board, *material, w, h, zoom, Origin)),
                  limit(zoom))
            << "zoom " << zoom;
    }
    auto greys = Board(40, 24, {255, 255, 255, 255});
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            greys->SetPixel32(x, y, {uint8_t(x * 6), uint8_t(x * 6), uint8_t(x * 6),
                                     uint8_t(x > 30 ? 0 : y > 12 ? 100 : 255)}); // filled, highlighted, plain
    const auto grey = Split(*greys, {material}, Art::Grey);
    for (float zoom : {0.5f, 2.5f, 6.0f}) {
        const int w = int(40 * zoom) + 1, h = int(24 * zoom) + 1;
        EXPECT_LE(Worst(Draw(*gl, *grey, *material, w, h, zoom, Origin), Draw(cpu, *grey, *material, w, h, zoom, Origin)),
                  limit(zoom))
            << "grey line art, zoom " << zoom;
    }

    auto mask = Mask();
    auto effect = CreateTapEffectMaterial();
    effect->SetColor("_EvenColor", ThemeEvenColor(2));
    effect->SetColor("_OddColor", ThemeOddColor(2));
    effect->SetVector("_Center", {0.3f, 0.6f, 0, 0});
    for (float rate : {0.0f, 0.4f, 1.5f, 2.6f}) {
        effect->SetFloat("_FillRate", rate);
        // Ring edges are smoothed over the footprint GL measures between neighbouring pixels
        // and the CPU from the exact gradient: a few steps apart there (12 seen on Mesa).
        EXPECT_LE(Worst(Draw(*gl, *mask, *effect, 48, 32, 2, Origin), Draw(cpu, *mask, *effect, 48, 32, 2, Origin)), 16)
            << "fill rate " << rate;
    }
}

TEST_P(ColouringShadersGlTest, ThePatternOverlayDrawsOnTheGpuAsItsTwin) {
    RegisterPatternShader(cpu);
    RegisterPatternShader(*gl);
    // Ten colours in columns of four pixels, every shape once; the top half filled, the
    // outline rows between them without a slot.
    auto index = Texture::Create(40, 24, Engine::TextureFormat::Alpha8);
    index->filter = Engine::FilterMode::Point;
    index->wrap = Engine::WrapMode::Clamp;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            index->RawData()[size_t(y * 40 + x)] = y == 11 ? 0 : uint8_t(x / 4 + 1 + (y > 11 ? FilledBit : 0));
    std::vector<Engine::Color> colours;
    for (int i = 0; i < 10; ++i)
        colours.push_back(i % 2 ? Engine::Color{0.1f, 0.2f, 0.5f, 1} : Engine::Color{0.9f, 0.8f, 0.3f, 1});
    auto material = CreatePatternMaterial(CreatePatternTable(colours));
    constexpr float Origin = 0.3125f;
    // Zooms where the period is not about to double: right at a step, either side may take
    // either period.
    for (float selected : {0.0f, 3.0f})
        for (float zoom : {1.0f, 4.0f, 6.5f}) {
            material->SetFloat("_Selected", selected);
            const int w = int(40 * zoom) + 1, h = int(24 * zoom) + 1;
            EXPECT_LE(Worst(Draw(*gl, *index, *material, w, h, zoom, Origin), Draw(cpu, *index, *material, w, h, zoom, Origin)), 16)
                << "zoom " << zoom << ", selected " << selected;
        }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ColouringShadersGlTest, ::testing::Values(Engine::GlProfile::Es, Engine::GlProfile::Desktop),
                         [](const auto& p) { return p.param == Engine::GlProfile::Es ? "Es" : "Desktop"; });

} // namespace
