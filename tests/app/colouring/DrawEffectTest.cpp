/*
 * Follows the colouring scene's tap effect from its creation by DrawEffectCtrl to the release of
 * its mask. The fixture installs a renderer that draws on the CPU and records releases, then
 * builds a 64 x 48 scene of camera, world canvas and controller. Tests start effects through Play,
 * which hands back the new child's component, and pass time with Frames, 60 to the second. Results
 * are read from that component, from the release list or from the pixels of the last frame.
 * Renderer and screen size are global, so TearDown resets both.
 */
#include "support/AppFixture.h"

#include "app/colouring/ColouringShaders.h"
#include "app/colouring/DrawEffect.h"
#include "app/core/GameMgr.h"
#include "app/images/ImageUtility.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRenderSystem.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Engine::Vec2;
using Engine::Vec4;

namespace {

// The CPU renderer, noting which textures were let go of.
class RecordingRenderer final : public Engine::Renderer {
public:
    void Blit(const Engine::Texture& s, Engine::Texture& t) override { cpu.Blit(s, t); }
    void BeginFrame(int w, int h, Engine::Color clear) override { cpu.BeginFrame(w, h, clear); }
    void Draw(const Engine::DrawList& list) override { cpu.Draw(list); }
    void EndFrame() override { cpu.EndFrame(); }
    Frame LastFrame() const override { return cpu.LastFrame(); }
    // Notes the address only; unlike the other calls, this one is not passed on to the CPU
    // renderer.
    void ReleaseTexture(const Engine::Texture& t) override { released.push_back(&t); }
    Engine::Result<bool> RegisterShader(const Engine::ShaderProgram& p) override { return cpu.RegisterShader(p); }

    Engine::NullRenderer cpu;
    // Addresses in order of release, for comparison only: the texture behind one may already be
    // destroyed.
    std::vector<const Engine::Texture*> released;
};

// Its green of 0 is far from the 166 to 216 of theme 2, so a background pixel cannot pass for a
// drawn one.
constexpr Engine::Color Magenta{1, 0, 1, 1};

// The picture's frame as the colouring scene sets it up: a world canvas seen by an
// orthographic camera, one unit per screen pixel here, the effect player inside it.
class DrawEffectTest : public TestSupport::AppFixture {
protected:
    DrawEffectTest() {
        // Ownership moves into Install, so the plain pointer that the tests use has to be taken
        // before that.
        auto r = std::make_unique<RecordingRenderer>();
        renderer = r.get();
        Engine::Renderer::Install(std::move(r));
        RegisterColouringShaders(*renderer);
        Engine::Screen::Set(64, 48);
        // The result is dropped; the call is made for its effect alone.
        Engine::UiRenderSystem::Instance();
        Module::GameMgr::Instance()->theme = 2;

        Engine::Node* camNode = ActiveScene().CreateNode("camera");
        camera = camNode->AddComponent<Engine::Camera>();
        // Half the visible height: 24 units above and 24 below the centre span the 48 pixel rows,
        // which gives one unit per pixel.
        camera->orthographicSize = 24;
        camera->backgroundColor = Magenta;
        // Built free: the canvas must be a world canvas before it wakes.
        auto picture = Engine::Node::Create("picture");
        picture->ReplaceTransform<Engine::RectTransform>().fixedSize = Vec2{64, 48};
        auto* canvas = picture->AddComponent<Engine::Canvas>();
        canvas->renderMode = Engine::Canvas::RenderMode::World;
        canvas->worldCamera = camera;
        ctrl = picture->CreateChild("effects")->AddComponent<DrawEffectCtrl>();
        ActiveScene().Root().AddChild(std::move(picture));
        Frames(60); // the smoothed frame time settles on the frame time
    }
    // The base class tears down while the recording renderer is still installed. The screen size
    // then goes back to 1080 x 1920, so that later tests do not inherit 64 x 48.
    void TearDown() override {
        AppFixture::TearDown();
        Engine::Renderer::Install(nullptr);
        Engine::Screen::Set(1080, 1920);
    }

    // A w x h zone mask, the zone all of it but the top-right pixel.
    static std::shared_ptr<Engine::Texture> ZoneMask(int w, int h) {
        std::vector<Point> points;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x != w - 1 || y != h - 1)
                    points.emplace_back(x, y);
        // Both corners are inclusive, hence the minus one: an 11 x 21 mask runs from (0, 0) to
        // (10, 20).
        return Utility::ImageUtility::GenerateTexutre({0, 0}, {w - 1, h - 1}, points);
    }

    // Leaves out children already marked for destruction, so an effect counts as gone as soon as
    // it has ended, even if its node is still attached.
    std::vector<::DrawEffect*> Effects() const {
        std::vector<::DrawEffect*> out;
        for (const auto& child : ctrl->GetNode().Children())
            if (auto* e = child->GetComponent<::DrawEffect>(); e && !child->IsDestroying())
                out.push_back(e);
        return out;
    }
    ::DrawEffect* Play(Vec2 center, Vec2 clickPt, Vec2 rect, std::shared_ptr<Engine::Texture> tex) {
        // New effects are appended, so the old child count is the index of the new one. This holds
        // only while no frame runs between the count and the lookup.
        const size_t before = ctrl->GetNode().ChildCount();
        ctrl->PlayEffect(center, clickPt, rect, std::move(tex), {});
        EXPECT_EQ(ctrl->GetNode().ChildCount(), before + 1);
        return ctrl->GetNode().Child(before)->GetComponent<::DrawEffect>();
    }
    // The frame stores its top row first, with four bytes per pixel. With a height of 48, y = 0
    // therefore reads row 47. The coordinates are not checked against the frame.
    Engine::Color32 PixelFromBottom(int x, int y) const {
        const auto f = Engine::Renderer::Current().LastFrame();
        const uint8_t* p = &f.rgba[(size_t(f.height - 1 - y) * size_t(f.width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    RecordingRenderer* renderer = nullptr;
    Engine::Camera* camera = nullptr;
    DrawEffectCtrl* ctrl = nullptr;
};

TEST_F(DrawEffectTest, AnEffectLiesOverItsZoneWithTheTapAsItsCentre) {
    struct Case {
        Vec2 clickPt;
        Vec4 centre;
    };
    // An 11 x 21 box: its bottom-left and top-right pixels.
    for (const Case& c : {Case{{0, 0}, {0, 0, 0, 0}}, Case{{10, 20}, {10.0f / 11, 20.0f / 21, 0, 0}}}) {
        // Kept in a variable and passed as a copy, so that the sprite can be compared with it
        // below.
        auto mask = ZoneMask(11, 21);
        ::DrawEffect* effect = Play({-3.5f, 7.5f}, c.clickPt, {11, 21}, mask);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(effect->effectMaterial);
        // The centre is the tapped pixel divided by the box size: (10, 20) in an 11 x 21 box gives
        // 10/11 and 20/21, so even the last pixel stays below 1.
        EXPECT_EQ(effect->effectMaterial->GetVector("_Center"), c.centre);
        EXPECT_EQ(effect->effectMaterial->GetColor("_EvenColor"), ThemeEvenColor(2));
        EXPECT_EQ(effect->effectMaterial->GetColor("_OddColor"), ThemeOddColor(2));
        EXPECT_EQ(effect->effectMaterial->Shader(), TapEffectShader);

        const Engine::Transform& t = effect->GetTransform();
        EXPECT_EQ(t.LocalPosition().x, -3.5f);
        EXPECT_EQ(t.LocalPosition().y, 7.5f);
        EXPECT_EQ(t.LocalPosition().z, -1);
        EXPECT_EQ(t.localScale.x, 1);
        Engine::Image* image = effect->effectImage.Get();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->sprite, mask);
        EXPECT_EQ(image->material, effect->effectMaterial);
        EXPECT_EQ(image->Rect()->Size().x, 11);
        EXPECT_EQ(image->Rect()->Size().y, 21);
        EXPECT_TRUE(effect->doAnim);
    }
    // Each effect has its own material.
    const auto effects = Effects();
    // No frame has run since the first Play, so neither effect has aged and both must still be
    // there.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_NE(effects[0]->effectMaterial, effects[1]->effectMaterial);
}

TEST_F(DrawEffectTest, EachEffectEndsAfterItsDurationAndTakesItsMaskAlong) {
    auto first = ZoneMask(4, 4);
    std::weak_ptr<Engine::Texture> firstMask = first;
    // Taken before the move below, which leaves the effect's side with the only strong reference;
    // the weak pointer can then show when it is dropped.
    const Engine::Texture* firstAddress = first.get();
    ::DrawEffect* a = Play({0, 0}, {1, 1}, {4, 4}, std::move(first));
    Frames(24); // 0.4 s
    // 1.5 after 0.4 s is 3.75 per second. At that pace 46 frames give 2.875, which is why the
    // later check asks for more than 2.8.
    EXPECT_NEAR(a->effectMaterial->GetFloat("_FillRate"), 1.5f, 0.01f);
    ::DrawEffect* b = Play({10, 0}, {1, 1}, {4, 4}, ZoneMask(4, 4));
    Frames(22); // 0.77 s
    ASSERT_EQ(Effects().size(), 2u);
    EXPECT_GT(a->effectMaterial->GetFloat("_FillRate"), 2.8f);
    EXPECT_TRUE(renderer->released.empty());

    Frames(4); // 0.83 s: the first has gone, the second runs on
    ASSERT_EQ(Effects(), std::vector<::DrawEffect*>{b});
    EXPECT_EQ(renderer->released, std::vector<const Engine::Texture*>{firstAddress});
    EXPECT_TRUE(firstMask.expired());

    // The second effect started 24 frames late and is now 50 frames old, the age at which the
    // first was found gone.
    Frames(24);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(renderer->released.size(), 2u);
}

TEST_F(DrawEffectTest, AThemeOutsideTheTableShowsTheEffectWithoutData) {
    // One index past the upper end and one below zero. The effect gets neither material nor
    // sprite, yet it still runs and ends on time, so no empty node stays behind.
    for (int theme : {4, -1}) {
        Module::GameMgr::Instance()->theme = theme;
        ::DrawEffect* effect = Play({0, 0}, {1, 1}, {4, 4}, ZoneMask(4, 4));
        EXPECT_TRUE(effect->GetNode().ActiveInHierarchy());
        EXPECT_TRUE(effect->doAnim);
        EXPECT_FALSE(effect->effectMaterial);
        EXPECT_FALSE(effect->effectImage->sprite);
        Frames(46);
        EXPECT_EQ(Effects().size(), 1u);
        Frames(4);
        EXPECT_TRUE(Effects().empty());
    }
}

TEST_F(DrawEffectTest, AGivenTemplateIsCopiedAndLeftAsItWas) {
    Engine::Node* tmpl = ActiveScene().CreateNode("tmpl");
    tmpl->SetActive(false);
    tmpl->ReplaceTransform<Engine::RectTransform>();
    auto* image = tmpl->AddComponent<Engine::Image>();
    auto tmplMaterial = CreateTapEffectMaterial();
    image->material = tmplMaterial;
    // Differs from the default, so the 32 frames below (0.53 s) prove that the copy took its
    // duration from the template: a default effect is still alive after 46.
    tmpl->AddComponent<::DrawEffect>()->duration = 0.5f;
    ctrl->drawEffectTmpl = tmpl;

    ::DrawEffect* effect = Play({0, 0}, {2, 3}, {4, 4}, ZoneMask(4, 4));
    EXPECT_TRUE(effect->GetNode().ActiveSelf());
    EXPECT_NE(effect->effectMaterial, tmplMaterial);
    EXPECT_EQ(image->material, tmplMaterial);
    // The tap centre is a vector property; finding none here shows that it was written to the
    // effect's own material.
    EXPECT_TRUE(tmplMaterial->Vectors().empty());
    EXPECT_FALSE(tmpl->ActiveSelf());
    Frames(32); // past its own 0.5 s
    EXPECT_TRUE(Effects().empty());
    EXPECT_NE(tmpl->GetComponent<::DrawEffect>(), nullptr);
}

// The effect is drawn in the picture's frame with its material: over the mask's pixels in the
// theme's colours, nowhere else.
TEST_F(DrawEffectTest, ARunningEffectIsDrawnOverItsZoneOnly) {
    // A 9 x 7 box centred at (-6.5, 4.5) in the picture frame: screen pixels x 21..29, y 25..31.
    Play({-6.5f, 4.5f}, {4, 3}, {9, 7}, ZoneMask(9, 7));
    Frames(24); // fill rate 1.5: the zone is covered
    const Engine::Color32 background{255, 0, 255, 255};
    const Engine::Color32 even{255, 166, 0, 255}, odd{251, 216, 152, 255}; // theme 2
    // Accepts any blend of the two theme colours, with one t for all three channels; halfway is
    // (253, 191, 76). Blue changes most, by 152 / 32 = 4.75 per step, so a tolerance of 3 leaves
    // no gap between steps.
    auto themed = [&](Engine::Color32 c) {
        for (int step = 0; step <= 32; ++step) {
            const float t = step / 32.0f;
            auto off = [&](int have, int a, int b) { return std::abs(float(have) - (float(a) + float(b - a) * t)); };
            if (off(c.r, even.r, odd.r) <= 3 && off(c.g, even.g, odd.g) <= 3 && off(c.b, even.b, odd.b) <= 3)
                return c.a == 255;
        }
        return false;
    };
    // Covers the box and a margin of three pixels on each side, so drawing that spills over an
    // edge is caught as well.
    for (int y = 22; y < 35; ++y)
        for (int x = 18; x < 33; ++x) {
            // The corner (29, 31) is the one pixel ZoneMask leaves out. It lies inside the drawn
            // box, so only the mask can keep it magenta.
            const bool onZone = x >= 21 && x <= 29 && y >= 25 && y <= 31 && !(x == 29 && y == 31);
            if (onZone)
                EXPECT_TRUE(themed(PixelFromBottom(x, y))) << x << "," << y;
            else
                EXPECT_EQ(PixelFromBottom(x, y), background) << x << "," << y;
        }
}

} // namespace
