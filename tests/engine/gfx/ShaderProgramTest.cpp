// Registered shaders on the CPU renderer: which commands the twin shades, what it is given,
// and how its uniforms resolve. Agreement with the GL renderer is in GlRendererTest.

#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Engine;

namespace {

void Quad(DrawList& list, float x0, float y0, float x1, float y1, Color32 c, const Texture* t, const Material* m) {
    const Vec2 corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    list.AddQuad(corners, uvs, c, t, m);
}

Renderer::Frame Render(Renderer& r, int w, int h, const DrawList& list) {
    r.BeginFrame(w, h, {0, 0, 0, 1});
    r.Draw(list);
    r.EndFrame();
    return r.LastFrame();
}

// Rows in a frame run from the top, so y = 0 is the top row, although the draw list's y grows
// upwards. Nothing checks x and y, which must lie inside the frame.
Color32 PixelFromTop(const Renderer::Frame& f, int x, int y) {
    const uint8_t* p = &f.rgba[(size_t(y) * size_t(f.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// A twin that records what it is given and draws a constant colour.
struct Probe {
    std::vector<CpuFragment> fragments;
    std::vector<const Material*> boundMaterials;
    Color output{1, 0, 1, 1};

    // The outer lambda runs when a command binds the shader, and the one it returns runs once per
    // fragment. Both hold a pointer to this Probe, so it must stay alive and in place for as long
    // as a renderer may draw with the program.
    ShaderProgram Program(const std::string& name) {
        return {name, "", {}, [this](const ShaderInputs& in) -> CpuFragmentShader {
                    boundMaterials.push_back(in.material);
                    return [this](const CpuFragment& f) {
                        fragments.push_back(f);
                        return output;
                    };
                }};
    }
};

TEST(RegisteredShaderTest, TheTwinShadesOnlyCommandsWhoseMaterialNamesIt) {
    NullRenderer cpu;
    Probe probe;
    ASSERT_TRUE(cpu.RegisterShader(probe.Program("Test/Probe")));
    Material probed("Test/Probe"), other("Test/Other");
    DrawList list;
    Quad(list, 0, 0, 4, 4, {255, 255, 255, 255}, nullptr, &probed);
    Quad(list, 4, 0, 8, 4, {0, 255, 0, 255}, nullptr, &other);
    Quad(list, 8, 0, 12, 4, {0, 0, 255, 255}, nullptr, nullptr);
    const auto frame = Render(cpu, 12, 4, list);
    // The probed quad covers 4 x 4 pixel centres. Had the twin also shaded one of the other two
    // quads, the count would be 32 or more.
    EXPECT_EQ(probe.fragments.size(), 16u);
    EXPECT_EQ(probe.boundMaterials, std::vector<const Material*>{&probed}); // bound once per command
    // The probe's constant {1, 0, 1, 1} replaces the quad's white entirely, as the twin alone
    // decides the colour.
    EXPECT_EQ(PixelFromTop(frame, 1, 1), (Color32{255, 0, 255, 255}));
    EXPECT_EQ(PixelFromTop(frame, 5, 1), (Color32{0, 255, 0, 255})); // an unknown shader draws as the default
    EXPECT_EQ(PixelFromTop(frame, 9, 1), (Color32{0, 0, 255, 255}));

    // Registered again without a twin, the name draws as the default.
    ASSERT_TRUE(cpu.RegisterShader({"Test/Probe", "", {}, {}}));
    // The same list now shows the quad's own white, so the second registration replaced the first
    // instead of being refused as a duplicate.
    EXPECT_EQ(PixelFromTop(Render(cpu, 12, 4, list), 1, 1), (Color32{255, 255, 255, 255}));
    // An empty name is refused even though the twin passed with it is usable.
    EXPECT_FALSE(cpu.RegisterShader({"", "", {}, probe.Program("x").cpu}));
}

TEST(RegisteredShaderTest, FragmentsCarryWhatTheGlslShaderReceives) {
    NullRenderer cpu;
    Probe probe;
    ASSERT_TRUE(cpu.RegisterShader(probe.Program("Test/Probe")));
    auto texture = Texture::Create(2, 1);
    texture->filter = FilterMode::Point;
    // The two texels differ in colour and alpha, so a mix-up of left and right shows in the texel
    // checks below.
    texture->SetPixel32(0, 0, {255, 0, 0, 255});
    texture->SetPixel32(1, 0, {0, 0, 255, 128});
    Material m("Test/Probe");
    DrawList list;
    Quad(list, 0, 0, 8, 4, {255, 128, 0, 255}, texture.get(), &m); // uv runs 0..1 over 8x4 pixels
    (void)Render(cpu, 8, 4, list);
    ASSERT_EQ(probe.fragments.size(), 32u);
    // Pointers into the vector hold here because rendering is over and nothing is appended any
    // more.
    const CpuFragment* topLeft = nullptr;
    const CpuFragment* bottomRight = nullptr;
    for (const CpuFragment& f : probe.fragments) {
        // Comparing floats exactly works because pixel centres are whole numbers plus one half,
        // which a float holds without rounding.
        if (f.position.x == 0.5f && f.position.y == 0.5f)
            topLeft = &f;
        if (f.position.x == 7.5f && f.position.y == 3.5f)
            bottomRight = &f;
    }
    ASSERT_TRUE(topLeft && bottomRight) << "positions are pixel centres, rows from the top";
    // Half a pixel of 8 gives u = 0.5 / 8 = 0.0625. In v, half a pixel of 4 below the top gives 1
    // - 0.5 / 4 = 0.875.
    EXPECT_FLOAT_EQ(topLeft->uv.x, 0.0625f);
    EXPECT_FLOAT_EQ(topLeft->uv.y, 0.875f); // the top row is the texture's top
    EXPECT_FLOAT_EQ(bottomRight->uv.x, 0.9375f);
    EXPECT_FLOAT_EQ(bottomRight->uv.y, 0.125f);
    EXPECT_EQ(topLeft->texel, (Color{1, 0, 0, 1}));
    // The texel arrives unmultiplied: its blue is 1 although the quad's colour has blue 0. The
    // twin gets that colour separately and has to combine the two itself.
    EXPECT_EQ(bottomRight->texel, (Color{0, 0, 1, 128 / 255.0f}));
    EXPECT_NEAR(topLeft->color.g, 128 / 255.0f, 1e-6f);
    // The derivatives are uv steps per pixel: u covers 1 over 8 columns and v covers 1 over 4
    // rows.
    EXPECT_FLOAT_EQ(topLeft->uvDx.x, 1.0f / 8);
    EXPECT_FLOAT_EQ(topLeft->uvDx.y, 0);
    EXPECT_FLOAT_EQ(topLeft->uvDy.x, 0);
    EXPECT_FLOAT_EQ(topLeft->uvDy.y, -1.0f / 4); // down the frame is down the texture
    EXPECT_EQ(topLeft->texture, texture.get());
    EXPECT_EQ(topLeft->material, &m);
}

TEST(RegisteredShaderTest, UniformsResolveAsTheGlRendererFeedsThem) {
    const std::vector<ShaderFallback> fallbacks{{"_Amount", {0.5f, 0, 0, 0}}, {"_Tint", {1, 2, 3, 4}}};
    Material m;
    m.SetFloat("_Set", 0.25f);
    m.SetColor("_Both", {0.1f, 0.2f, 0.3f, 0.4f});
    m.SetVector("_Both", {9, 9, 9, 9}); // a colour of the same name wins
    m.SetVector("_Offset", {5, 6, 0, 0});
    // Lookup goes from the material to the fallbacks and then to zero. The constructor's middle
    // argument is null in both cases here.
    const ShaderInputs in(&m, nullptr, fallbacks);
    EXPECT_EQ(in.Float("_Set"), 0.25f);
    // A float read of a fallback takes the first of its four components.
    EXPECT_EQ(in.Float("_Amount"), 0.5f);
    EXPECT_EQ(in.Float("_Unknown"), 0);
    EXPECT_EQ(in.Vector("_Both"), (Vec4{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(in.Vector("_Offset"), (Vec4{5, 6, 0, 0}));
    EXPECT_EQ(in.Vector("_Tint"), (Vec4{1, 2, 3, 4}));
    EXPECT_EQ(in.Vector("_Unknown"), (Vec4{}));
    // Without a material the fallbacks still answer, and a sampler that nothing supplies is null,
    // so a twin must be ready for that.
    const ShaderInputs none(nullptr, nullptr, fallbacks);
    EXPECT_EQ(none.Float("_Amount"), 0.5f);
    EXPECT_EQ(none.Sampler("_Mask"), nullptr);
}

TEST(RegisteredShaderTest, OutputsAreClampedAsAnEightBitTargetStoresThem) {
    NullRenderer cpu;
    Probe probe;
    // The channels cover too large, negative and not a number. NaN needs its own case because
    // every ordered comparison with it is false, so a plain clamp can let it through to the byte
    // conversion. It has to end as 0.
    probe.output = {2, -1, std::numeric_limits<float>::quiet_NaN(), 1};
    ASSERT_TRUE(cpu.RegisterShader(probe.Program("Test/Probe")));
    Material m("Test/Probe");
    DrawList list;
    Quad(list, 0, 0, 2, 2, {255, 255, 255, 255}, nullptr, &m);
    EXPECT_EQ(PixelFromTop(Render(cpu, 2, 2, list), 0, 0), (Color32{255, 0, 0, 255}));
}

} // namespace
