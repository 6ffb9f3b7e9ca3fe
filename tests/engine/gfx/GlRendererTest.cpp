// The GL renderer against the CPU one: the same draw lists, frame by frame, on Mesa's
// offscreen driver, in an OpenGL ES context and in a desktop core one.

#include "support/RuntimeFixture.h"

#include "engine/core/Node.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/platform/SdlWindow.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderSystem.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Engine;

namespace Engine {
// GoogleTest looks for PrintTo by argument-dependent lookup, so this overload has to sit in the
// namespace of GlProfile. In the anonymous namespace below it would not be found when a test
// parameter is printed.
void PrintTo(GlProfile p, std::ostream* os) { *os << (p == GlProfile::Es ? "OpenGL ES" : "desktop GL"); }
} // namespace Engine

namespace {

// Mesa keeps blocks, allocated when it loads its driver and at the first draw in a context,
// that the leak checker cannot attribute once the driver is unloaded. Those steps run with
// leak tracking paused; the renderers under test, made afterwards, stay tracked.
struct DriverScope {
    // With a user-provided constructor a bare local of this type does not count as an unused
    // variable, even in builds where the member below is compiled out and the struct is empty.
    DriverScope() {}
#if defined(__SANITIZE_ADDRESS__)
    // Allocations this thread makes between the construction and destruction of this member are
    // left out of leak reports, so a DriverScope covers exactly the block it is declared in.
    __lsan::ScopedDisabler paused;
#endif
};

// GoogleTest allows only letters, digits and underscores in a generated test name, so this gives a
// shorter form than PrintTo, whose text contains a space.
std::string ProfileName(GlProfile p) { return p == GlProfile::Es ? "Es" : "Desktop"; }

// Never a failure: machines without a display or GL driver skip these tests. The window
// comes with one frame drawn in it, so that the driver's first-draw blocks are made here.
Result<std::unique_ptr<SdlWindow>> OpenOffscreenWindow(GlProfile profile) {
    // Declared first and therefore destroyed last: the pause also covers the destruction of the
    // warm-up renderer and its list.
    DriverScope driver;
    // SDL reads this variable when its video subsystem starts, so it has to be set before the
    // window is created. The final 1 replaces any value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig config{"GlRendererTest", 64, 64, false};
    config.profile = profile;
    auto window = SdlWindow::Create(config);
    // A failed window goes back to the caller as it is, to become a skip. A failed warm-up
    // renderer is ignored here, because the test makes its own renderer next and reports the error
    // then.
    if (window) {
        auto warmUp = GlRenderer::Create({});
        if (warmUp) {
            DrawList list;
            // The quad fills the whole 1x1 frame. Without a texture the coordinates do not matter,
            // so all four stay zero.
            const Vec2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, uvs[4] = {};
            list.AddQuad(corners, uvs, {255, 255, 255, 255}, nullptr);
            warmUp.Value()->BeginFrame(1, 1, {});
            warmUp.Value()->Draw(list);
            warmUp.Value()->EndFrame();
        }
    }
    return window;
}

// The largest difference of one channel between two frames, and where it is.
::testing::AssertionResult SameFrame(const Renderer::Frame& gl, const Renderer::Frame& cpu, int tolerance) {
    // The sizes must agree before anything else, since the loop below uses one index for both
    // pixel arrays.
    if (gl.width != cpu.width || gl.height != cpu.height || gl.rgba.size() != cpu.rgba.size())
        return ::testing::AssertionFailure() << "GL frame " << gl.width << "x" << gl.height << ", CPU frame "
                                             << cpu.width << "x" << cpu.height;
    int worst = 0;
    size_t at = 0;
    // The comparison is strict, so among equally large differences the first one in memory order
    // is reported, which is the one nearest the top of the frame.
    for (size_t i = 0; i < gl.rgba.size(); ++i)
        if (int d = std::abs(int(gl.rgba[i]) - int(cpu.rgba[i])); d > worst)
            worst = d, at = i;
    if (worst <= tolerance)
        return ::testing::AssertionSuccess();
    // The byte index is turned back into a pixel and a channel. In a frame 48 wide, index 598 is
    // pixel 149 and channel 2, which is x 5 in row 3.
    const size_t pixel = at / 4;
    const size_t base = pixel * 4;
    auto rgba = [&](const Renderer::Frame& f) {
        return std::to_string(f.rgba[base]) + "," + std::to_string(f.rgba[base + 1]) + "," +
               std::to_string(f.rgba[base + 2]) + "," + std::to_string(f.rgba[base + 3]);
    };
    return ::testing::AssertionFailure() << "channel " << at % 4 << " differs by " << worst << " at x " << pixel % size_t(gl.width)
                                         << ", row " << pixel / size_t(gl.width) << " from the top: GL " << rgba(gl)
                                         << ", CPU " << rgba(cpu);
}

// Colour bytes where the window's buffer (bottom row first) differs from the frame (top row
// first); the window may have no alpha.
int WindowMismatches(const std::vector<uint8_t>& shown, const Renderer::Frame& frame) {
    const int w = frame.width, h = frame.height;
    if (shown.size() != frame.rgba.size())
        return -1;
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                mismatches += shown[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] !=
                              frame.rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4 + size_t(c)];
    return mismatches;
}

// The GPU snaps vertices to a sub-pixel grid; on a coarser grid both rasterisers find each
// pixel centre on the same side of every edge.
float Snap(float v) { return std::round(v * 16) / 16; }

// The corners run from (x0, y0) up the left side and back down the right, y growing upwards, and
// each takes the matching uv corner. Swapping one component of uv0 and uv1 mirrors the texture
// along that axis. The texture and material are passed as plain pointers, so the caller must keep
// them alive until the list has been drawn.
void Quad(DrawList& list, float x0, float y0, float x1, float y1, Color32 c, const Texture* t = nullptr,
          const Material* m = nullptr, Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1}) {
    const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const Vec2 uvs[4] = {{uv0.x, uv0.y}, {uv0.x, uv1.y}, {uv1.x, uv1.y}, {uv1.x, uv0.y}};
    list.AddQuad(corners, uvs, c, t, m);
}

// A texture of seeded random colours (alpha kept high enough to see colour through it).
std::shared_ptr<Texture> Noise(int w, int h, TextureFormat format, FilterMode filter, WrapMode wrap, unsigned seed) {
    auto t = Texture::Create(w, h, format);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255), alpha(96, 255);
    // The same size and seed give the same picture in any format, because colours are written
    // rather than raw bytes. The random calls stand in a braced list, which C++ evaluates left to
    // right, so the order of the channels is fixed too.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel32(x, y, {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(alpha(rng))});
    t->filter = filter;
    t->wrap = wrap;
    t->Apply();
    return t;
}

// A tiny signed distance field as the font atlas stores it: white, the distance in alpha
// (0.5 on the outline): a ring around the centre and a bar below it.
std::shared_ptr<Texture> DistanceField() {
    constexpr int Side = 16;
    auto t = Texture::Create(Side, Side, TextureFormat::RGBA32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            // Distances are measured from the texel's centre, half a texel in from its corner.
            const float px = x + 0.5f, py = y + 0.5f;
            const float ring = 2.0f - std::abs(std::hypot(px - 8, py - 9) - 4.5f);
            // For the box from x 3 to 13 and y 1 to 3, the smallest of the four edge distances is
            // positive only inside it. The row with centre 1.5 gets at most 0.5.
            const float bar = std::min({px - 3, 13 - px, py - 1, 3 - py});
            // Taking the larger of two signed distances joins the shapes: a texel is inside when
            // it is inside either one.
            const float inside = std::max(ring, bar); // > 0 inside the shape, in texels
            // Six texels of distance span the whole alpha range: 3 texels outside gives 0, the
            // outline 0.5 (stored as 128) and 3 texels inside would give 1. The clamp flattens
            // everything further out.
            const float a = std::clamp(0.5f + inside / 6, 0.0f, 1.0f);
            t->SetPixel32(x, y, {255, 255, 255, uint8_t(std::lround(a * 255))});
        }
    t->filter = FilterMode::Bilinear;
    t->wrap = WrapMode::Clamp;
    t->Apply();
    return t;
}

// What a scene's draw list refers to.
struct Assets {
    // Both vectors own their objects through smart pointers, so the raw pointers handed out by Add
    // stay valid when a vector grows: only the owning pointers move, not the textures or
    // materials.
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<std::unique_ptr<Material>> materials;
    const Texture* Add(std::shared_ptr<Texture> t) { return textures.emplace_back(std::move(t)).get(); }
    Material* Add(std::unique_ptr<Material> m) { return materials.emplace_back(std::move(m)).get(); }
};

// One row of the scene table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores. The tolerance is the largest difference allowed in any
// 8-bit channel, alpha included, with 0 asking for identical frames.
struct SceneCase {
    const char* name;
    int width, height;
    Color clear;
    int tolerance;
    std::function<void(DrawList&, Assets&)> build;
};
// Without this overload GoogleTest would describe a failing parameter by dumping the bytes of the
// struct.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.name; }

const SceneCase Scenes[] = {
    {"SolidQuadsAtFractionalPositions", 48, 40, {0.1f, 0.2f, 0.3f, 1}, 1,
     [](DrawList& l, Assets&) {
         Quad(l, 2, 3, 20, 30, {255, 0, 0, 255});
         // The left and bottom edges fall exactly on pixel centres, where the fill rule decides
         // who owns the pixel. The right and top edges fall between centres: the last column has
         // its centre at 29.5 and the last row at 20.5.
         Quad(l, 10.5f, 12.5f, 30.25f, 20.75f, {0, 255, 40, 255});
         Quad(l, -5, 35, 60, 50, {250, 200, 10, 255}); // partly off the frame
         // Translucent neighbours meeting on pixel centres: each shared pixel is drawn once.
         Quad(l, 30.5f, 2.5f, 38.5f, 8.5f, {255, 255, 255, 100});
         // The column with centre 38.5 lies on the edge shared with the quad before. Blended twice
         // at alpha 100 it would be about 63% white instead of 39%, far beyond the tolerance of 1.
         Quad(l, 38.5f, 2.5f, 46.5f, 8.5f, {255, 255, 255, 100});
         Quad(l, 30.5f, 8.5f, 46.5f, 12.5f, {255, 255, 255, 100});
         // Snapping moves a corner by at most 1/32 of a pixel: 28.3 becomes 28.3125 and 14.1
         // becomes 14.125. Slanted edges pass close to many pixel centres, so unsnapped corners
         // could round to different sides in the two rasterisers.
         const Vec2 diamond[4] = {{Snap(36), Snap(4)}, {Snap(28.3f), Snap(14.1f)}, {Snap(38), Snap(26.6f)},
                                  {Snap(45.7f), Snap(13.2f)}};
         const Vec2 uvs[4] = {};
         l.AddQuad(diamond, uvs, {20, 30, 240, 255}, nullptr);
     }},
    {"VertexColoursInterpolate", 40, 32, {0, 0, 0, 1}, 1,
     [](DrawList& l, Assets&) {
         // These four colours do not form one linear gradient, so the picture depends on which
         // diagonal the quad is split along. The last corner is also half transparent, so alpha is
         // interpolated and then blended over the black clear.
         const DrawVertex v[4] = {{{1, 1}, {}, {255, 0, 0, 255}},
                                  {{1, 31}, {}, {0, 255, 0, 255}},
                                  {{39, 31}, {}, {0, 0, 255, 255}},
                                  {{39, 1}, {}, {255, 255, 255, 128}}};
         l.AddFan(v, 4, nullptr);
     }},
    {"PointFilteredTexture", 48, 48, {1, 1, 1, 1}, 1,
     [](DrawList& l, Assets& a) {
         // Over 40 pixels each of the 8 texels covers exactly 5, so texel borders fall between
         // pixel centres and point sampling has no ties to break.
         const Texture* t = a.Add(Noise(8, 8, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 1));
         Quad(l, 0, 0, 40, 40, {255, 255, 255, 255}, t);
         // This part of the texture is 2 texels wide and 6 high, giving 4 pixels a texel across
         // and 8 upwards. The tint multiplies each channel by a different factor.
         Quad(l, 40, 0, 48, 48, {255, 128, 64, 255}, t, nullptr, {0.25f, 0.125f}, {0.5f, 0.875f});
     }},
    // One byte a pixel, rows of odd length (no 4-byte row alignment), point and bilinear.
    {"AlphaOnlyTexturesDrawAsWhiteOfTheirAlpha", 48, 24, {0.1f, 0.4f, 0.2f, 1}, 2,
     [](DrawList& l, Assets& a) {
         const Texture* point = a.Add(Noise(7, 5, TextureFormat::Alpha8, FilterMode::Point, WrapMode::Clamp, 3));
         const Texture* smooth = a.Add(Noise(5, 3, TextureFormat::Alpha8, FilterMode::Bilinear, WrapMode::Clamp, 4));
         Quad(l, 0, 0, 28, 24, {255, 128, 0, 255}, point);
         Quad(l, 28, 0, 48, 24, {255, 255, 255, 255}, smooth);
     }},
    {"ADrawingsOwnFilterOverridesTheTexturesForItAlone", 48, 24, {0, 0, 0, 1}, 2,
     [](DrawList& l, Assets& a) {
         const Texture* t = a.Add(Noise(4, 3, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 7));
         const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
         for (int i = 0; i < 3; ++i) {
             const float x = float(i) * 16;
             const Vec2 corners[4] = {{x, 0}, {x, 24}, {x + 16, 24}, {x + 16, 0}};
             // Only the middle quad, x 16 to 32, asks for point filtering. The third is drawn
             // after it from the same texture without an override, so it would show a filter left
             // behind by the second.
             l.AddQuad(corners, uvs, {255, 255, 255, 255}, t, nullptr, i == 1 ? std::optional(FilterMode::Point) : std::nullopt);
         }
     }},
    {"BilinearTextureRepeatedAndClamped", 64, 40, {0, 0, 0, 0}, 2,
     [](DrawList& l, Assets& a) {
         const Texture* repeat = a.Add(Noise(6, 5, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Repeat, 2));
         const Texture* clamp = a.Add(Noise(6, 5, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 3));
         // The coordinates run from -0.5 to 1.5 across, two texture widths or 12 texels over 32
         // pixels, and two heights upwards, so the repeat seams and the filtering across them are
         // in view.
         Quad(l, 0, 0, 32, 40, {255, 255, 255, 255}, repeat, nullptr, {-0.5f, -0.25f}, {1.5f, 1.75f});
         // The same range on a clamped texture stretches its border texels over the outer quarters
         // of the width. The clear is fully transparent, so the tint's alpha of 230 shows in the
         // frame's alpha as well.
         Quad(l, 32, 0, 64, 40, {200, 255, 100, 230}, clamp, nullptr, {-0.5f, -0.25f}, {1.5f, 1.75f});
     }},
    {"RotatedBilinearTexture", 40, 40, {0.5f, 0.5f, 0.5f, 1}, 2,
     [](DrawList& l, Assets& a) {
         const Texture* t = a.Add(Noise(5, 7, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 4));
         const Vec2 corners[4] = {{Snap(20), Snap(2)}, {Snap(3.2f), Snap(19.4f)}, {Snap(20.6f), Snap(37.5f)},
                                  {Snap(37.1f), Snap(20.3f)}};
         const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
         l.AddQuad(corners, uvs, {255, 255, 255, 255}, t);
     }},
    {"ArgbBytesAreSwizzled", 32, 16, {0, 0, 0, 1}, 0,
     [](DrawList& l, Assets& a) {
         // Both textures use seed 5 and so hold the same colours in two byte orders. A renderer
         // that ignored the format would draw the left half wrongly and the right half correctly.
         const Texture* argb = a.Add(Noise(4, 2, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, 5));
         const Texture* rgba = a.Add(Noise(4, 2, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 5));
         Quad(l, 0, 0, 16, 16, {255, 255, 255, 255}, argb);
         Quad(l, 16, 0, 32, 16, {255, 255, 255, 255}, rgba);
     }},
    {"StraightAlphaBlendsOverATranslucentClear", 40, 40, {0.2f, 0.4f, 0.6f, 0.5f}, 1,
     [](DrawList& l, Assets&) {
         // The clear has alpha 0.5 and SameFrame compares alpha too, so this checks how the
         // frame's own alpha is blended as well as its colours.
         Quad(l, 0, 0, 30, 30, {255, 0, 0, 128});
         Quad(l, 10, 10, 40, 40, {0, 0, 255, 64});
         Quad(l, 5, 20, 35, 25, {255, 255, 0, 200});
         Quad(l, 15, 0, 20, 40, {0, 0, 0, 0}); // invisible
     }},
    {"NestedScissorsClip", 48, 48, {1, 1, 1, 1}, 0,
     [](DrawList& l, Assets&) {
         l.PushScissor({4, 6, 30, 28});
         Quad(l, 0, 0, 48, 48, {255, 0, 0, 255});
         l.PushScissor({20, 20, 40, 40});
         Quad(l, 0, 0, 48, 48, {0, 255, 0, 255});
         l.PopScissor();
         // The strip is drawn after the inner scissor is popped, and it reaches above and below
         // the outer one, so it shows that the outer scissor is in force again.
         Quad(l, 8, 2, 12, 46, {0, 0, 255, 255});
         l.PopScissor();
         // This square lies wholly outside the outer scissor, so it appears only if popping the
         // last scissor turns clipping off.
         Quad(l, 40, 40, 46, 46, {0, 0, 0, 255});
     }},
    {"RadialFan", 48, 48, {0, 0, 0, 1}, 1,
     [](DrawList& l, Assets&) {
         // The first vertex is the centre, shared by all triangles of the fan. The rim points
         // follow.
         std::vector<DrawVertex> fan{{{24, 24}, {}, {255, 255, 255, 255}}};
         constexpr int Steps = 24;
         // The bound is inclusive: i runs from 0 to 18, giving 19 rim points and 18 triangles.
         // With sine for x and cosine for y the arc starts at the top and runs clockwise to 270
         // degrees at the left, where red has reached 191.
         for (int i = 0; i <= Steps * 3 / 4; ++i) { // three quarters of a disc, as a radial fill draws it
             const float angle = 6.2831853f * float(i) / Steps;
             fan.push_back({{Snap(24 + 20 * std::sin(angle)), Snap(24 + 20 * std::cos(angle))},
                            {},
                            {uint8_t(255 * i / Steps), 80, 200, 255}});
         }
         l.AddFan(fan.data(), fan.size(), nullptr);
     }},
    // The GPU filters the 8-bit distances to 8 bits (Mesa's software rasteriser truncates) and
    // the edge ramp steepens a step by up to 1.5 / (2 w), about 9 for the default w of 0.08.
    {"DistanceFieldText", 72, 40, {1, 1, 1, 1}, 10,
     [](DrawList& l, Assets& a) {
         const Texture* sdf = a.Add(DistanceField());
         Material* sharp = a.Add(std::make_unique<Material>("UI/Distance"));
         Material* soft = a.Add(std::make_unique<Material>("UI/Distance"));
         // By the formula above, 0.25 steepens a step by at most 1.5 / 0.5 = 3. The sharp material
         // keeps the default, and it is what makes the scene's tolerance as wide as 10.
         soft->SetFloat("_Smoothing", 0.25f);
         Quad(l, 0, 0, 72, 40, {40, 160, 90, 255});
         Quad(l, 2, 4, 34, 36, {250, 250, 20, 255}, sdf, sharp);
         Quad(l, 36, 4, 68, 36, {20, 20, 120, 200}, sdf, soft);
         // At 16 pixels for 16 texels this glyph has half the scale of the others. It also goes
         // back to the sharp material after the soft one, so a smoothing value left over from the
         // previous quad would show.
         Quad(l, 50, 20, 66, 36, {255, 0, 0, 255}, sdf, sharp); // a smaller glyph, over the other
     }},
};

class GlRendererTest : public ::testing::Test {
protected:
    // The skip and the assertion return from Open alone. As the last step of SetUp that is enough,
    // since GoogleTest then leaves out the test body, but a test that calls Open itself must check
    // the outcome before it uses gl, which stays null. Options are read here, so they have to be
    // set earlier.
    void Open(GlProfile profile) {
        auto w = OpenOffscreenWindow(profile);
        if (!w)
            GTEST_SKIP() << "no offscreen GL window (" << ProfileName(profile) << "): " << w.ErrorMessage();
        window = std::move(w.Value());
        auto r = GlRenderer::Create(window->Surface(), options);
        ASSERT_TRUE(r) << r.ErrorMessage();
        gl = std::move(r.Value());
    }
    void SetUp() override { Open(GlProfile::Es); }
    void TearDown() override {
        // The renderer goes first, while the context that holds its GL objects still exists.
        // Resetting an empty pointer does nothing, so this also works after a skipped Open and
        // when a test has already called TearDown itself.
        gl.reset();
        DriverScope driver;
        window.reset();
    }

    // Works on either renderer through the base class. The frame is returned by value, so it stays
    // as it was when the renderer draws again.
    static Renderer::Frame Render(Renderer& r, int w, int h, Color clear, const DrawList& list) {
        r.BeginFrame(w, h, clear);
        r.Draw(list);
        r.EndFrame();
        return r.LastFrame();
    }
    ::testing::AssertionResult DrawsLikeTheCpu(int w, int h, Color clear, const DrawList& list, int tolerance) {
        // The reference renderer is new for every comparison and carries nothing over, while gl
        // lives through the whole test. State that gl wrongly keeps between frames therefore shows
        // as a difference. Being new, it also knows no registered shaders.
        NullRenderer cpu;
        return SameFrame(Render(*gl, w, h, clear, list), Render(cpu, w, h, clear, list), tolerance);
    }

    GlRenderer::Options options;
    // Members are destroyed in reverse order, so gl, declared after the window, goes before it
    // even without TearDown.
    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<GlRenderer> gl;
};

class GlRendererSceneTest : public GlRendererTest, public ::testing::WithParamInterface<std::tuple<SceneCase, GlProfile>> {
protected:
    // Replaces the base SetUp instead of extending it, so only the context named by the parameter
    // is opened.
    void SetUp() override { Open(std::get<1>(GetParam())); }
};

TEST_P(GlRendererSceneTest, DrawsTheFrameTheCpuRendererDraws) {
    const SceneCase& scene = std::get<0>(GetParam());
    // Has to outlive the drawing below, because the list refers to these textures and materials by
    // plain pointer.
    Assets assets;
    DrawList list;
    scene.build(list, assets);
    EXPECT_TRUE(DrawsLikeTheCpu(scene.width, scene.height, scene.clear, list, scene.tolerance));
}

// Every scene runs once in each of the two contexts, under a name such as RadialFan_Es.
INSTANTIATE_TEST_SUITE_P(Scenes, GlRendererSceneTest,
                         ::testing::Combine(::testing::ValuesIn(Scenes), ::testing::Values(GlProfile::Es, GlProfile::Desktop)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" + ProfileName(std::get<1>(p.param));
                         });

// Frames in a row share the renderer's cached state: a new size, a changed material and a
// list without textures must not inherit anything from the frame before.
TEST_F(GlRendererTest, ConsecutiveFramesOfDifferentSizesAndMaterials) {
    Assets assets;
    const Texture* sdf = assets.Add(DistanceField());
    const Texture* noise = assets.Add(Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 6));
    Material* text = assets.Add(std::make_unique<Material>("UI/Distance"));
    DrawList list;
    Quad(list, 0, 0, 20, 20, {255, 255, 255, 255}, noise);
    Quad(list, 4, 4, 36, 36, {0, 0, 0, 255}, sdf, text);
    ASSERT_TRUE(DrawsLikeTheCpu(40, 40, {1, 1, 1, 1}, list, 10));
    // The list is not rebuilt: the same quads point at the same material, whose value alone has
    // changed. A renderer that remembered the material's old uniforms would draw the old, sharper
    // edge.
    text->SetFloat("_Smoothing", 0.3f);
    // At a smoothing of 0.3 a step grows by at most 1.5 / 0.6 = 2.5, so the tolerance can be
    // tighter than before. The frame is now only 24 high, which cuts off the upper part of the
    // glyph.
    ASSERT_TRUE(DrawsLikeTheCpu(56, 24, {1, 0, 1, 1}, list, 4));
    DrawList plain;
    Quad(plain, 2, 2, 10, 10, {10, 20, 30, 255});
    // A flat, opaque quad leaves nothing to round, so any difference here comes from state of the
    // earlier frames.
    EXPECT_TRUE(DrawsLikeTheCpu(16, 12, {0, 0, 0, 1}, plain, 0));
    EXPECT_EQ(gl->LastFrame().width, 16);
}

TEST_F(GlRendererTest, TheWindowShowsTheFrameTheRightWayUp) {
    const int w = window->DrawableWidth(), h = window->DrawableHeight();
    std::vector<uint8_t> shown(size_t(w) * size_t(h) * 4); // the window's buffer as the swap shows it, bottom row first
    GlSurface surface = window->Surface();
    surface.present = [&] {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    };
    auto presenting = GlRenderer::Create(surface);
    ASSERT_TRUE(presenting) << presenting.ErrorMessage();
    DrawList list;
    Quad(list, 0, 0, float(w) / 2, float(h) / 4, {255, 0, 0, 255});
    Quad(list, float(w) / 2, float(h) * 3 / 4, float(w), float(h), {0, 0, 255, 255});
    const Renderer::Frame frame = Render(*presenting.Value(), w, h, {1, 1, 1, 1}, list);
    EXPECT_EQ(WindowMismatches(shown, frame), 0);
    EXPECT_EQ(frame.rgba[(size_t(h - 1) * size_t(w)) * 4], 255); // red at the bottom-left
}

// Where the window can show one box of its buffer, a frame drawn within a box shows that
// box alone and the buffer keeps the whole frame (no swap). After a swap the buffer holds
// nothing known (here: scrambled), so the next box frame sends the whole frame first.
TEST_F(GlRendererTest, AFrameWithinABoxShowsThatBoxAloneAndTheWindowBufferKeepsTheWholeFrame) {
    const int w = window->DrawableWidth(), h = window->DrawableHeight();
    auto windowBuffer = [&] { // bottom row first
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    int swaps = 0;
    std::vector<ScissorRect> shownBoxes;
    GlSurface surface = window->Surface();
    surface.placement = nullptr;
    surface.present = [&] {
        ++swaps;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    surface.presentBox = [&](int x, int y, int bw, int bh) { shownBoxes.push_back({x, y, bw, bh}); };
    auto presenting = GlRenderer::Create(surface);
    ASSERT_TRUE(presenting) << presenting.ErrorMessage();
    GlRenderer& r = *presenting.Value();
    auto holdsTheFrame = [&] {
        return WindowMismatches(windowBuffer(), r.LastFrame());
    };
    auto frame = [&](float x, std::optional<ScissorRect> box) {
        DrawList list;
        Quad(list, 0, 0, float(w), float(h), {240, 240, 240, 255});
        Quad(list, x, 4, x + 8, 12, {255, 0, 0, 255});
        box ? (void)r.BeginFrameWithin(w, h, {1, 1, 1, 1}, *box) : r.BeginFrame(w, h, {1, 1, 1, 1});
        r.Draw(list);
        r.EndFrame();
    };
    frame(2, std::nullopt);
    EXPECT_EQ(swaps, 1);
    frame(6, ScissorRect{1, 3, 15, 10});
    EXPECT_EQ(swaps, 1) << "shown in its box, not swapped";
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0], (ScissorRect{1, 3, 15, 10}));
    EXPECT_EQ(holdsTheFrame(), 0) << "after a swap the whole frame went up";
    frame(10, ScissorRect{5, 3, 15, 10});
    EXPECT_EQ(shownBoxes.size(), 2u);
    EXPECT_EQ(holdsTheFrame(), 0) << "the box went up over the frame kept";
    frame(12, std::nullopt);
    EXPECT_EQ(swaps, 2) << "a whole frame is swapped";
    EXPECT_EQ(shownBoxes.size(), 2u);
}

TEST_F(GlRendererTest, ChangedRowsAloneAreUploaded) {
    // Rows marked with ApplyRows are uploaded; a row changed without being marked keeps its
    // old pixels on the GPU, which shows that the upload took exactly the marked rows.
    auto texture = Noise(8, 16, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, 7);
    // The same size and seed make this a twin of the texture. From here on it receives only the
    // changes that are also marked on the texture, so the CPU's drawing of it is what the GPU
    // should show.
    auto expected = Noise(8, 16, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, 7);
    DrawList drawn, reference;
    Quad(drawn, 0, 0, 32, 64, {255, 255, 255, 255}, texture.get());
    Quad(reference, 0, 0, 32, 64, {255, 255, 255, 255}, expected.get());
    NullRenderer cpu;
    // This first frame puts the whole texture on the GPU. Without it, the later draws would upload
    // everything and could not show which rows were taken.
    ASSERT_TRUE(SameFrame(Render(*gl, 32, 64, {0, 0, 0, 1}, drawn), Render(cpu, 32, 64, {0, 0, 0, 1}, reference), 0));

    auto paint = [](Texture& t, int row, Color32 c) {
        for (int x = 0; x < t.Width(); ++x)
            t.SetPixel32(x, row, c);
    };
    // Rows 3 to 6 get red values of 90, 120, 150 and 180, all different, so an upload shifted by
    // one row would not go unnoticed.
    for (int row = 3; row < 7; ++row) {
        paint(*texture, row, {uint8_t(30 * row), 200, 10, 255});
        paint(*expected, row, {uint8_t(30 * row), 200, 10, 255});
    }
    // This row stays unmarked to the end of the test, so each of the later uploads is also checked
    // for leaving it alone.
    paint(*texture, 12, {255, 0, 255, 255}); // not marked
    // The arguments are the first row and the number of rows: 3 and 4 mean rows 3 to 6.
    texture->ApplyRows(3, 4);
    EXPECT_TRUE(SameFrame(Render(*gl, 32, 64, {0, 0, 0, 1}, drawn), Render(cpu, 32, 64, {0, 0, 0, 1}, reference), 0));

    paint(*texture, 15, {1, 2, 3, 255});
    paint(*expected, 15, {1, 2, 3, 255});
    // A single row at the very end of the texture, the upper limit of a partial upload.
    texture->ApplyRows(15, 1);
    EXPECT_TRUE(SameFrame(Render(*gl, 32, 64, {0, 0, 0, 1}, drawn), Render(cpu, 32, 64, {0, 0, 0, 1}, reference), 0));

    // A box: its columns go up from rows as wide as the texture; the pixel beside it does not.
    for (int y = 8; y < 11; ++y)
        for (int x = 2; x < 5; ++x) {
            // Red changes with the column and green with the row, so a box read with the wrong row
            // length or offset gives visibly wrong colours.
            texture->SetPixel32(x, y, {uint8_t(40 * x), uint8_t(20 * y), 90, 255});
            expected->SetPixel32(x, y, {uint8_t(40 * x), uint8_t(20 * y), 90, 255});
        }
    texture->SetPixel32(5, 9, {255, 0, 255, 255}); // beside the box, not marked
    // Column 2, row 8, three wide and three high: columns 2 to 4 and rows 8 to 10. The pixel at
    // (5, 9) touches the box's right side.
    texture->ApplyRect(2, 8, 3, 3);
    EXPECT_TRUE(SameFrame(Render(*gl, 32, 64, {0, 0, 0, 1}, drawn), Render(cpu, 32, 64, {0, 0, 0, 1}, reference), 0));
}

TEST_F(GlRendererTest, APreloadSendsWholeRowsWithinItsBudgetAndADrawNeverShowsPartOfTheTexture) {
    // Per format: a preload in slices, rows changed under it (one already sent, one not), and a
    // draw before the last slice; every frame must equal the CPU's of the current pixels.
    for (TextureFormat format : {TextureFormat::ARGB32, TextureFormat::Alpha8}) {
        SCOPED_TRACE(int(format));
        auto texture = Noise(7, 16, format, FilterMode::Point, WrapMode::Clamp, 3);
        const size_t row = size_t(7 * BytesPerPixel(format));
        DrawList drawn;
        Quad(drawn, 0, 0, 28, 64, {255, 255, 255, 255}, texture.get());
        NullRenderer cpu;
        const uint64_t before = gl->UploadedBytes();

        size_t budget = row - 1;
        EXPECT_FALSE(gl->Preload(*texture, budget)) << "less than a row sends nothing";
        EXPECT_EQ(gl->UploadedBytes(), before);
        budget = 3 * row + 2;
        EXPECT_FALSE(gl->Preload(*texture, budget));
        EXPECT_EQ(budget, 2u);
        EXPECT_EQ(gl->UploadedBytes(), before + 3 * row);

        texture->SetPixel32(2, 1, {9, 8, 7, 200}); // sent already: must go again
        texture->SetPixel32(4, 9, {1, 2, 3, 100}); // not sent yet
        texture->ApplyRect(2, 1, 3, 9);
        budget = 4 * row;
        EXPECT_FALSE(gl->Preload(*texture, budget));
        EXPECT_TRUE(SameFrame(Render(*gl, 28, 64, {0, 0, 0, 1}, drawn), Render(cpu, 28, 64, {0, 0, 0, 1}, drawn), 0));
        // Rows 1 to 4 went again, and the draw sent rows 5 to 15 alone.
        EXPECT_EQ(gl->UploadedBytes(), before + 18 * row);
        budget = row;
        EXPECT_TRUE(gl->Preload(*texture, budget)) << "whole once drawn";
        EXPECT_EQ(budget, row);
        gl->ReleaseTexture(*texture);
    }
    // A preload that ends whole draws without sending anything more.
    auto texture = Noise(8, 8, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 5);
    for (size_t budget = 3 * 32; !gl->Preload(*texture, budget); budget = 3 * 32) {
    }
    const uint64_t sent = gl->UploadedBytes();
    DrawList drawn;
    Quad(drawn, 0, 0, 32, 32, {255, 255, 255, 255}, texture.get());
    EXPECT_TRUE(DrawsLikeTheCpu(32, 32, {0, 0, 0, 1}, drawn, 0));
    EXPECT_EQ(gl->UploadedBytes(), sent);
    gl->ReleaseTexture(*texture);
}

TEST_F(GlRendererTest, RegisteredShadersTakeTheirUniformsAndSamplersFromTheMaterial) {
    // GLSL wants the version directive first, so the raw string opens directly with it. The shader
    // uses a float, a vec2, a vec4 and two samplers besides the drawing's own texture, so each
    // kind of material value has to reach the program.
    const char* source = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform sampler2D _Mask;
uniform sampler2D _Detail;
uniform vec4 _Tint;
uniform float _Amount;
uniform vec2 _Offset;
out vec4 fragColor;
void main() {
    vec3 c = _Tint.rgb * _Amount * texture(_Mask, vUv).r + vec3(_Offset, texture(_Detail, vUv).g);
    fragColor = vec4(c, texture(_MainTex, vUv).a * vColor.a);
}
)";
    // The last argument holds fallbacks for values a material leaves unset. They are given as four
    // components, of which a float uniform takes the first.
    ASSERT_TRUE(gl->RegisterShader("Test/Tinted", source, {{"_Amount", {0.5f, 0, 0, 0}}}));
    // Two texels, full red and none, point filtered, so the mask changes sharply in the middle of
    // each quad, at x 10.
    auto mask = Texture::Create(2, 1);
    mask->SetPixel32(0, 0, {255, 0, 0, 255});
    mask->SetPixel32(1, 0, {0, 0, 0, 255});
    mask->filter = FilterMode::Point;
    auto detail = Texture::Create(1, 1);
    // Green is 102, or 0.4. The shader puts it in blue, apart from the mask's red channel, so two
    // swapped samplers would change the result.
    detail->SetPixel32(0, 0, {0, 102, 0, 255});
    Material full("Test/Tinted"), fallback("Test/Tinted");
    // The materials differ only in _Amount: full sets it below, while fallback never does and has
    // to get the registered 0.5.
    for (Material* m : {&full, &fallback}) {
        m->SetColor("_Tint", {1, 0.6f, 0.2f, 1});
        m->SetVector("_Offset", {0.2f, 0, 0, 0});
        m->SetTexture("_Mask", mask);
        m->SetTexture("_Detail", detail);
    }
    full.SetFloat("_Amount", 0.8f);
    DrawList list;
    Quad(list, 0, 0, 20, 10, {255, 255, 255, 255}, nullptr, &full);
    Quad(list, 0, 10, 20, 20, {255, 255, 255, 255}, nullptr, &fallback);
    const Renderer::Frame f = Render(*gl, 20, 20, {0, 0, 0, 1}, list);
    // The frame stores its top row first, so a height counted from the bottom is turned round: 5
    // from the bottom is row 14 of 20.
    auto at = [&](int x, int yFromBottom) {
        const uint8_t* p = &f.rgba[(size_t(19 - yFromBottom) * 20 + size_t(x)) * 4];
        return Color32{p[0], p[1], p[2], p[3]};
    };
    // The channels are promoted to int before they are subtracted, so a negative difference does
    // not wrap. Colours may be off by 2, but alpha must match exactly.
    auto near = [](Color32 a, Color32 b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 && a.a == b.a;
    };
    // Masked half: tint x amount + offset; unmasked half: the offset alone. Blue comes from _Detail.
    EXPECT_PRED2(near, at(5, 5), (Color32{255, 122, 143, 255}));  // 0.8 + 0.2, 0.48, 0.16 + 0.4
    EXPECT_PRED2(near, at(15, 5), (Color32{51, 0, 102, 255}));
    // Red is 0.5 + 0.2 = 0.7, green 0.5 x 0.6 = 0.3 and blue 0.5 x 0.2 + 0.4 = 0.5, which times
    // 255 and rounded gives 179, 77 and 128.
    EXPECT_PRED2(near, at(5, 15), (Color32{179, 77, 128, 255})); // the fallback amount 0.5
    EXPECT_PRED2(near, at(15, 15), (Color32{51, 0, 102, 255}));
}

// A program registered through the renderer-neutral call draws on the GPU as its CPU twin
// draws headless: the same uv, vertex colour, texel, pixel position (rows from the top),
// derivatives and fallbacks.
TEST_F(GlRendererTest, ARegisteredProgramDrawsAsItsCpuTwin) {
    ShaderProgram program{"Test/Twin", R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform float _Amount;
out vec4 fragColor;
void main() {
    vec4 t = texture(_MainTex, vUv);
    float slope = 0.5 + dFdx(vUv.x) * 2.0 + dFdy(vUv.y) * 4.0;
    fragColor = vec4(t.r * vColor.r, gl_FragCoord.y / 32.0, vUv.x * _Amount + t.b * 0.5, slope);
}
)",
                          {{"_Amount", {0.5f, 0, 0, 0}}},
                          [](const ShaderInputs& in) -> CpuFragmentShader {
                              // The uniform is read once for the material and captured by value.
                              // The returned function then runs for single fragments without
                              // looking it up again.
                              const float amount = in.Float("_Amount");
                              return [amount](const CpuFragment& f) {
                                  // The 0.5 leaves room for slopes of either sign. In the first
                                  // quad u rises by 1/24 a pixel and adds about 0.083, while in
                                  // the mirrored one it falls and takes the same amount away.
                                  const float slope = 0.5f + f.uvDx.x * 2 + f.uvDy.y * 4;
                                  return Color{f.texel.r * f.color.r, f.position.y / 32, f.uv.x * amount + f.texel.b * 0.5f, slope};
                              };
                          }};
    Renderer& asRenderer = *gl;
    ASSERT_TRUE(asRenderer.RegisterShader(program));
    // This test keeps a CPU renderer of its own, because the one DrawsLikeTheCpu makes would not
    // have the program registered.
    NullRenderer cpu;
    ASSERT_TRUE(cpu.RegisterShader(program));
    Assets assets;
    const Texture* noise = assets.Add(Noise(5, 3, TextureFormat::ARGB32, FilterMode::Point, WrapMode::Clamp, 9));
    Material* set = assets.Add(std::make_unique<Material>("Test/Twin"));
    Material* fallback = assets.Add(std::make_unique<Material>("Test/Twin"));
    set->SetFloat("_Amount", 1.0f);
    DrawList list;
    Quad(list, 0, 0, 24, 16, {200, 255, 255, 255}, noise, set);
    Quad(list, 0, 16, 24, 32, {255, 255, 255, 255}, noise, fallback, {1, 0}, {0, 1}); // mirrored
    // With no texture bound, both renderers must hand the program the same texel. The quad's other
    // proportions also give other derivatives.
    Quad(list, 24, 0, 32, 32, {255, 255, 255, 255}, nullptr, set);
    EXPECT_TRUE(SameFrame(Render(*gl, 32, 32, {0, 0, 0, 1}, list), Render(cpu, 32, 32, {0, 0, 0, 1}, list), 2));
}

TEST_F(GlRendererTest, AShaderThatDoesNotCompileIsRefusedWithTheCompilerLog) {
    // The undeclared name makes compilation fail. It must come back in the message, which shows
    // that the compiler's own log is passed on along with the shader's name.
    auto r = gl->RegisterShader("Test/Broken", "#version 300 es\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n");
    ASSERT_FALSE(r);
    EXPECT_NE(r.ErrorMessage().find("Test/Broken"), std::string::npos);
    EXPECT_NE(r.ErrorMessage().find("nope"), std::string::npos) << r.ErrorMessage();
    // A material naming it draws as the default shader.
    Material m("Test/Broken");
    DrawList list;
    Quad(list, 0, 0, 8, 8, {0, 128, 255, 255}, nullptr, &m);
    // The CPU renderer in this comparison never heard of the shader either, so both sides have to
    // fall back in the same way.
    EXPECT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, list, 0));
}

struct BlitCase {
    TextureFormat from, to;
    FilterMode filter;
    bool mipChain;
};

void PrintTo(const BlitCase& c, std::ostream* os) {
    *os << (c.from == TextureFormat::ARGB32 ? "ARGB32" : "RGBA32") << " to " << (c.to == TextureFormat::ARGB32 ? "ARGB32" : "RGBA32")
        << (c.filter == FilterMode::Point ? ", point" : ", bilinear") << (c.mipChain ? ", mip chain" : "");
}

class GlBlitTest : public GlRendererTest, public ::testing::WithParamInterface<BlitCase> {};

TEST_P(GlBlitTest, ShrinksLikeTheCpuRenderer) {
    const BlitCase c = GetParam();
    // The blit shrinks 64 to 16, a factor of 4 each way, which is enough for a mip chain to make a
    // difference to the sampling.
    auto source = Texture::Create(64, 64, c.from, c.mipChain);
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> byte(0, 255);
    // The bytes are written straight into the storage, so every channel, alpha included, takes any
    // value from 0 to 255 whatever the format.
    for (uint8_t& b : source->RawData())
        b = uint8_t(byte(rng));
    source->filter = c.filter;
    source->Apply();
    auto onGpu = Texture::Create(16, 16, c.to), onCpu = Texture::Create(16, 16, c.to);
    gl->Blit(*source, *onGpu);
    NullRenderer().Blit(*source, *onCpu);
    int worst = 0;
    // Raw bytes are compared, so the target's byte order is checked along with its colours.
    for (size_t i = 0; i < onGpu->RawData().size(); ++i)
        worst = std::max(worst, std::abs(int(onGpu->RawData()[i]) - int(onCpu->RawData()[i])));
    // Point filtering copies texels and must match exactly, while averaging may round one step
    // differently on the GPU.
    EXPECT_LE(worst, c.filter == FilterMode::Point ? 0 : 1);
    // The target's GPU copy follows its new pixels.
    DrawList list;
    // One texel falls on each pixel. GL draws from its GPU copy and the CPU from the texture's
    // pixels, so a copy that missed the blit would differ.
    Quad(list, 0, 0, 16, 16, {255, 255, 255, 255}, onGpu.get());
    onGpu->filter = FilterMode::Point;
    EXPECT_TRUE(DrawsLikeTheCpu(16, 16, {0, 0, 0, 0}, list, 0));
}

std::vector<BlitCase> BlitCases() {
    std::vector<BlitCase> cases;
    // Two source formats, two target formats, two filters and mips on or off make 16 cases.
    for (TextureFormat from : {TextureFormat::RGBA32, TextureFormat::ARGB32})
        for (TextureFormat to : {TextureFormat::RGBA32, TextureFormat::ARGB32})
            for (FilterMode filter : {FilterMode::Point, FilterMode::Bilinear})
                for (bool mips : {false, true})
                    cases.push_back({from, to, filter, mips});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, GlBlitTest, ::testing::ValuesIn(BlitCases()), [](const auto& p) {
    const BlitCase& c = p.param;
    auto name = [](TextureFormat f) { return f == TextureFormat::ARGB32 ? "Argb" : "Rgba"; };
    // Builds names such as ArgbToRgbaBilinearWithMips, unique for each combination.
    return std::string(name(c.from)) + "To" + name(c.to) + (c.filter == FilterMode::Point ? "Point" : "Bilinear") +
           (c.mipChain ? "WithMips" : "");
});

TEST_F(GlRendererTest, ABlitDuringAFrameLeavesTheFrameIntact) {
    auto source = Noise(8, 8, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 9);
    auto target = Texture::Create(4, 4);
    DrawList first, second;
    Quad(first, 0, 0, 12, 12, {255, 0, 0, 255});
    Quad(second, 6, 6, 20, 20, {0, 0, 255, 160}, source.get());
    NullRenderer cpu;
    // The casts give both pointers the same type, which the braced list needs. Both renderers then
    // go through the identical sequence of calls.
    for (Renderer* r : {static_cast<Renderer*>(gl.get()), static_cast<Renderer*>(&cpu)}) {
        r->BeginFrame(24, 20, {0, 1, 0, 1});
        r->Draw(first);
        // Falls between two draws of one frame. The second quad is translucent and overlaps the
        // first from 6 to 12, so a lost frame, target or blend state would show there.
        r->Blit(*source, *target);
        r->Draw(second);
        r->EndFrame();
    }
    EXPECT_TRUE(SameFrame(gl->LastFrame(), cpu.LastFrame(), 2));
}

// A frame drawn within a box over the last keeps every pixel outside it and draws inside it
// what a whole frame would; a blit in such a frame fills its whole target; a frame of another
// size is drawn whole.
TEST_F(GlRendererTest, AFrameWithinABoxKeepsTheLastFrameOutsideIt) {
    auto source = Noise(8, 8, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 11);
    DrawList before, after;
    for (DrawList* l : {&before, &after}) {
        Quad(*l, 0, 0, 48, 40, {250, 250, 250, 255});
        Quad(*l, 30, 4, 46, 36, {0, 0, 255, 255}, source.get());
    }
    Quad(before, 4, 4, 14, 14, {255, 0, 0, 200}, source.get());
    Quad(after, 8, 10, 18, 20, {255, 0, 0, 200}, source.get()); // moved
    const ScissorRect box{3, 3, 16, 18};
    const Renderer::Frame old = Render(*gl, 48, 40, {0, 1, 0, 1}, before);
    const Renderer::Frame whole = Render(*gl, 48, 40, {0, 1, 0, 1}, after);

    auto target = Texture::Create(4, 4);
    Render(*gl, 48, 40, {0, 1, 0, 1}, before);
    EXPECT_TRUE(gl->BeginFrameWithin(48, 40, {0, 1, 0, 1}, box));
    gl->Draw(after);
    gl->Blit(*source, *target);
    gl->EndFrame();
    EXPECT_TRUE(SameFrame(gl->LastFrame(), whole, 0)) << "the box holds all that changed";
    auto outsideFrames = Texture::Create(4, 4);
    gl->Blit(*source, *outsideFrames);
    EXPECT_TRUE(std::ranges::equal(target->RawData(), outsideFrames->RawData())) << "a blit is not clipped by the box";

    // A box smaller than the change shows that outside it nothing is drawn: the old frame stays.
    Render(*gl, 48, 40, {0, 1, 0, 1}, before);
    gl->BeginFrameWithin(48, 40, {0, 1, 0, 1}, {0, 0, 9, 40});
    gl->Draw(after);
    gl->EndFrame();
    const Renderer::Frame mixed = gl->LastFrame();
    int fromOld = 0, fromNew = 0, differ = 0;
    for (size_t i = 0; i < mixed.rgba.size(); ++i) {
        differ += old.rgba[i] != whole.rgba[i];
        const bool left = (i / 4) % 48 < 9;
        fromOld += !left && mixed.rgba[i] == old.rgba[i];
        fromNew += left && mixed.rgba[i] == whole.rgba[i];
    }
    EXPECT_GT(differ, 0);
    EXPECT_EQ(fromOld, int(mixed.rgba.size() / 48 * 39)) << "right of the box, the last frame";
    EXPECT_EQ(fromNew, int(mixed.rgba.size() / 48 * 9)) << "inside it, the new one";

    Render(*gl, 48, 40, {0, 1, 0, 1}, before);
    EXPECT_FALSE(gl->BeginFrameWithin(40, 40, {0, 1, 0, 1}, {0, 0, 1, 1}));
    gl->Draw(after);
    gl->EndFrame();
    EXPECT_TRUE(SameFrame(gl->LastFrame(), Render(*gl, 40, 40, {0, 1, 0, 1}, after), 0)) << "another size is drawn whole";
}

TEST_F(GlRendererTest, AWarmUpShowsNothingAndTheFramesAroundItAreAsWithout) {
    auto texture = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Bilinear, WrapMode::Clamp, 12);
    DrawList first, warm, second;
    Quad(first, 0, 0, 12, 12, {255, 0, 0, 255});
    Quad(warm, 0, 0, 4, 4, {0, 0, 255, 255}, texture.get());
    Quad(second, 6, 6, 20, 20, {0, 0, 255, 160}, texture.get());
    NullRenderer cpu;
    for (Renderer* r : {static_cast<Renderer*>(gl.get()), static_cast<Renderer*>(&cpu)}) {
        r->BeginFrame(24, 20, {0, 1, 0, 1});
        r->Draw(first);
        r->WarmUp(warm); // during a frame: not drawn
        r->EndFrame();
    }
    gl->WarmUp(warm); // between frames: drawn off screen
    EXPECT_TRUE(SameFrame(gl->LastFrame(), cpu.LastFrame(), 2)) << "the last frame stays as it was drawn";
    for (Renderer* r : {static_cast<Renderer*>(gl.get()), static_cast<Renderer*>(&cpu)}) {
        r->BeginFrame(24, 20, {0, 1, 0, 1});
        r->Draw(second);
        r->EndFrame();
    }
    EXPECT_TRUE(SameFrame(gl->LastFrame(), cpu.LastFrame(), 2));
}

TEST_F(GlRendererTest, ReleasedTexturesAreFreedAndUploadedAgainWhenDrawn) {
    auto texture = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 10);
    DrawList list;
    Quad(list, 0, 0, 8, 8, {255, 255, 255, 255}, texture.get());
    ASSERT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, list, 0));
    EXPECT_EQ(gl->TextureCount(), 1u);
    gl->ReleaseTexture(*texture);
    EXPECT_EQ(gl->TextureCount(), 0u);
    // A handle of 0 means the texture has no GPU copy, and the draw below has to make a new one
    // although the pixels have not changed.
    EXPECT_EQ(texture->gpuHandle, 0u);
    EXPECT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, list, 0));
}

TEST_F(GlRendererTest, ATextureThatDiesGivesBackItsGpuCopyByTheNextFrame) {
    auto kept = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 11);
    auto dropped = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 12);
    DrawList list;
    Quad(list, 0, 0, 4, 8, {255, 255, 255, 255}, kept.get());
    Quad(list, 4, 0, 8, 8, {255, 255, 255, 255}, dropped.get());
    ASSERT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, list, 0));
    ASSERT_EQ(gl->TextureCount(), 2u);
    dropped.reset(); // no ReleaseTexture: nobody has to remember it
    // The list still holds a plain pointer to the destroyed texture, so it must be cleared before
    // anything draws it again.
    list.Clear();
    Quad(list, 0, 0, 8, 8, {255, 255, 255, 255}, kept.get());
    EXPECT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, list, 0));
    EXPECT_EQ(gl->TextureCount(), 1u);
}

class GlIdleTextureTest : public GlRendererTest {
protected:
    void SetUp() override {
        // Set before Open, because the options are handed over when the renderer is created.
        options.idleFramesBeforeRelease = 5;
        Open(GlProfile::Es);
    }
};

TEST_F(GlIdleTextureTest, TexturesNotDrawnForAWhileAreFreedAndUploadedAgainWhenDrawn) {
    auto idle = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 11);
    auto busy = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 12);
    DrawList both, busyOnly;
    Quad(both, 0, 0, 8, 8, {255, 255, 255, 255}, idle.get());
    Quad(both, 8, 0, 16, 8, {255, 255, 255, 255}, busy.get());
    Quad(busyOnly, 8, 0, 16, 8, {255, 255, 255, 255}, busy.get());
    ASSERT_TRUE(DrawsLikeTheCpu(16, 8, {0, 0, 0, 1}, both, 0));
    // 120 frames are far beyond the limit of 5. The busy texture is drawn in each of them and must
    // stay, which leaves a count of 1.
    for (int i = 0; i < 120; ++i)
        Render(*gl, 16, 8, {0, 0, 0, 1}, busyOnly);
    EXPECT_EQ(gl->TextureCount(), 1u);
    EXPECT_TRUE(DrawsLikeTheCpu(16, 8, {0, 0, 0, 1}, both, 0));
    EXPECT_EQ(gl->TextureCount(), 2u);
}

// A texture keeps the GL name it had in a context that is gone (a renderer made again, as
// after a lost context); the new context hands the same name to another texture.
TEST_F(GlRendererTest, AHandleFromAnEarlierContextIsNotTakenForTheTextureNowOwningThatName) {
    auto earlier = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 13);
    auto later = Noise(4, 4, TextureFormat::RGBA32, FilterMode::Point, WrapMode::Clamp, 14);
    DrawList drawEarlier, drawLater;
    Quad(drawEarlier, 0, 0, 8, 8, {255, 255, 255, 255}, earlier.get());
    Quad(drawLater, 0, 0, 8, 8, {255, 255, 255, 255}, later.get());
    ASSERT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, drawEarlier, 0));
    // Remembered to find out later whether the new context gave out the same name again.
    const uint32_t stale = earlier->gpuHandle;
    // Destroys the renderer, the window and its context by hand, while the earlier texture lives
    // on with its old handle.
    TearDown();
    Open(GlProfile::Es);
    // A skip or failed assertion inside Open does not end this function, and gl would then be
    // null.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, drawLater, 0));
    // GL does not promise to hand out the same name again. Without the clash the check below would
    // prove nothing.
    if (later->gpuHandle != stale)
        GTEST_SKIP() << "the driver gave the new texture another name; nothing to mistake";
    // The two textures have different seeds, so if the old handle were taken at its word, this
    // would draw the later texture's pixels and fail.
    EXPECT_TRUE(DrawsLikeTheCpu(8, 8, {0, 0, 0, 1}, drawEarlier, 0));
    EXPECT_NE(earlier->gpuHandle, later->gpuHandle);
}

// The window and the renderer in the frame loop: the window tells Screen its drawable size,
// the UI draws through the installed GlRenderer, and closing the window uninstalls it.
class GlWindowLoopTest : public TestSupport::RuntimeFixture {};

TEST_F(GlWindowLoopTest, TheInstalledRendererDrawsTheUiAtTheDrawableSizeAndLeavesWithTheWindow) {
    auto w = OpenOffscreenWindow(GlProfile::Es);
    if (!w)
        GTEST_SKIP() << "no offscreen GL window: " << w.ErrorMessage();
    SdlWindow& window = runtime->AddSystem(std::move(w.Value()));
    auto r = GlRenderer::Create(window.Surface());
    ASSERT_TRUE(r) << r.ErrorMessage();
    Renderer::Install(std::move(r.Value()));
    UiRenderSystem::Instance();
    Screen::Set(1, 1);

    auto* canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
    Node* background = canvas->GetNode().CreateChild("background"); // hidden under the box where the dot moves
    auto& full = background->ReplaceTransform<RectTransform>();
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    background->AddComponent<Image>()->color = {0.2f, 0.7f, 0.3f, 1};
    Node* box = canvas->GetNode().CreateChild("box");
    auto& rect = box->ReplaceTransform<RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {0.5f, 0.5f};
    rect.sizeDelta = {0, 0};
    box->AddComponent<Image>()->color = {0.8f, 0.1f, 0.3f, 1};
    Frames(2);

    EXPECT_EQ(Screen::Width(), window.DrawableWidth());
    EXPECT_EQ(Screen::Height(), window.DrawableHeight());
    auto drawsLikeTheCpu = [] {
        NullRenderer cpu;
        cpu.BeginFrame(Screen::Width(), Screen::Height(), {0.97f, 0.96f, 0.94f, 1});
        cpu.Draw(UiRenderSystem::Instance().LastList());
        cpu.EndFrame();
        return SameFrame(Renderer::Current().LastFrame(), cpu.LastFrame(), 1);
    };
    EXPECT_TRUE(drawsLikeTheCpu());

    // A small move is drawn within its box over the frame kept from before: the same frame.
    Node* dot = canvas->GetNode().CreateChild("dot");
    auto& dotRect = dot->ReplaceTransform<RectTransform>();
    dotRect.anchorMin = dotRect.anchorMax = {0.2f, 0.2f};
    dotRect.sizeDelta = {160, 120};
    dot->AddComponent<Image>()->color = {0.1f, 0.2f, 0.9f, 0.7f};
    Frames(1);
    const uint64_t parts = UiRenderSystem::Instance().PartCount();
    dotRect.anchoredPosition += Vec2{40, 30};
    Frames(1);
    EXPECT_EQ(UiRenderSystem::Instance().PartCount(), parts + 1);
    EXPECT_TRUE(drawsLikeTheCpu());

    {
        DriverScope driver;
        runtime.reset(); // takes the window and its context along
    }
    EXPECT_EQ(dynamic_cast<GlRenderer*>(&Renderer::Current()), nullptr);
    Screen::Set(1080, 1920);
}

} // namespace
