/*
 * Plays particle effects for set numbers of frames and compares counts, motion and drawn output
 * with values worked out by hand. Sixty frames are one second. Effects are built in code with a
 * fixed seed, so random spreads and lifetimes repeat between runs. Later tests draw through the UI
 * render system with a renderer that shows nothing, and load an effect from a JSON template.
 */
#include "support/RuntimeFixture.h"

#include "engine/assets/Template.h"
#include "engine/core/Node.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/UiRenderSystem.h"

#include <cmath>
#include <numbers>

using namespace Engine;

namespace {

class ParticleEffectTest : public TestSupport::RuntimeFixture {
protected:
    ParticleEffectTest() {
        Screen::Set(108, 192);
        Renderer::Install(std::make_unique<NullRenderer>());
    }
    // The screen size outlives the test, so the usual size is put back for others once the base
    // fixture has finished.
    void TearDown() override {
        RuntimeFixture::TearDown();
        Screen::Set(1080, 1920);
    }
    // Without a parent the effect sits at the scene root; the drawing test passes a canvas node so
    // that it gets rendered.
    ParticleEffect& Effect(Node* parent = nullptr) {
        Node* n = parent ? parent->CreateChild("fx") : ActiveScene().CreateNode("fx");
        auto* fx = n->AddComponent<ParticleEffect>();
        fx->seed = 7;
        return *fx;
    }
};

TEST_F(ParticleEffectTest, ABurstLivesForItsLifetimeAndThenTheEffectEnds) {
    ParticleEffect& fx = Effect();
    fx.burstCount = 12;
    fx.lifetime = {1, 1};
    EXPECT_FALSE(fx.IsAlive());
    fx.Play();
    EXPECT_EQ(fx.Particles().size(), 12u);
    EXPECT_FALSE(fx.IsEmitting()) << "a burst has no emission after it";
    // 58 frames are about 0.97 s, just inside the lifetime of 1 s. Three more make about 1.02 s,
    // just past it.
    Frames(58);
    EXPECT_EQ(fx.Particles().size(), 12u);
    EXPECT_TRUE(fx.IsAlive());
    Frames(3);
    EXPECT_TRUE(fx.Particles().empty());
    EXPECT_FALSE(fx.IsAlive());

    fx.Play();
    EXPECT_EQ(fx.Particles().size(), 12u) << "an ended effect plays again";
}

TEST_F(ParticleEffectTest, ARateEmitsForItsDurationAndStopEndsItEarly) {
    ParticleEffect& fx = Effect();
    fx.burstCount = 2;
    fx.rate = 20;
    fx.duration = 0.5f;
    // Far longer than the test, so no particle dies and the count equals the number emitted.
    fx.lifetime = {10, 10};
    fx.Play();
    Frames(15); // 0.25 s
    // The burst of 2 plus 20 x 0.25 = 5. One either way is allowed, as emission falls on whole
    // frames.
    EXPECT_NEAR(double(fx.Particles().size()), 2 + 5, 1);
    Frames(30);
    // 45 frames are 0.75 s, but emission ends at 0.5 s, which gives 20 x 0.5 = 10 after the burst.
    EXPECT_EQ(fx.Particles().size(), 2u + 10u) << "no more than rate x duration after the burst";
    EXPECT_FALSE(fx.IsEmitting());
    EXPECT_TRUE(fx.IsAlive());

    fx.loop = true;
    fx.Play();
    Frames(60);
    EXPECT_TRUE(fx.IsEmitting()) << "a looping effect emits past its duration";
    const size_t before = fx.Particles().size();
    // Stop ends emission but lets living particles go on; it takes Clear to remove them.
    fx.Stop();
    Frames(30);
    EXPECT_EQ(fx.Particles().size(), before);
    fx.Clear();
    EXPECT_FALSE(fx.IsAlive());
}

TEST_F(ParticleEffectTest, ParticlesLeaveWithinTheConeAtSpeedsInRange) {
    struct Case {
        float direction, spread;
    } cases[] = {{90, 60}, {0, 0}, {-45, 180}, {180, 20}};
    for (const Case& c : cases) {
        ParticleEffect& fx = Effect();
        fx.burstCount = 200;
        fx.direction = c.direction;
        fx.spread = c.spread;
        fx.speed = {100, 300};
        fx.gravity = {0, 0};
        fx.Play();
        float least = 1e9f, most = -1e9f;
        // Read straight after Play, before a frame has run, so the velocities are those at launch.
        for (const auto& p : fx.Particles()) {
            const float speed = p.velocity.Length();
            EXPECT_GE(speed, 100 - 1e-3f);
            EXPECT_LE(speed, 300 + 1e-3f);
            const float angle = std::atan2(p.velocity.y, p.velocity.x) * 180 / std::numbers::pi_v<float>;
            // Folds the difference into -180 to 180. With direction 180 and a particle at -175,
            // the raw difference is -355 and the result is 5.
            const float off = std::remainder(angle - c.direction, 360.0f);
            EXPECT_LE(std::abs(off), c.spread / 2 + 1e-2f) << c.direction << " " << c.spread;
            least = std::min(least, off), most = std::max(most, off);
        }
        // Skipped for a spread of 0, where a strict comparison with 0 could not hold for identical
        // angles.
        if (c.spread > 0) {
            EXPECT_GT(most - least, c.spread * 0.8f) << "the cone is filled, not a line";
        }
        Object::Destroy(&fx.GetNode());
        Frames(1);
    }
}

TEST_F(ParticleEffectTest, GravityPullsParticlesDown) {
    ParticleEffect& fx = Effect();
    fx.burstCount = 5;
    fx.speed = {0, 0};
    fx.gravity = {0, -100};
    fx.lifetime = {10, 10};
    fx.Play();
    Frames(30); // 0.5 s: y = -g t^2 / 2 = -12.5
    for (const auto& p : fx.Particles()) {
        EXPECT_FLOAT_EQ(p.position.x, 0);
        // Frame steps differ a little from the exact curve: updating velocity before position
        // gives 100 / 3600 x 465, about 12.9, which the tolerance covers.
        EXPECT_NEAR(p.position.y, -12.5f, 0.6f);
        EXPECT_NEAR(p.velocity.y, -50, 1e-2f);
    }

    ParticleEffect& thrown = Effect();
    thrown.burstCount = 1;
    thrown.direction = 90;
    thrown.spread = 0;
    thrown.speed = {100, 100};
    thrown.gravity = {0, -100};
    thrown.lifetime = {10, 10};
    thrown.Play();
    Frames(60);
    const Vec2 top = thrown.Particles()[0].position;
    // After 1 s the speed is 100 - 100 = 0 and the height 100 - 50 = 50. At 2.5 s the height is
    // 250 - 312.5 = -62.5.
    EXPECT_NEAR(top.y, 50, 1) << "rises until gravity has taken its speed";
    Frames(90);
    EXPECT_LT(thrown.Particles()[0].position.y, 0) << "then falls below where it started";
}

TEST_F(ParticleEffectTest, ASeedRepeatsTheSameParticles) {
    // Builds, plays and removes one effect, so each run starts from the same state.
    auto run = [&](uint32_t seed) {
        ParticleEffect& fx = Effect();
        fx.seed = seed;
        fx.burstCount = 20;
        fx.lifetime = {0.5f, 2};
        fx.angularSpeed = {-90, 90};
        fx.palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
        fx.Play();
        Frames(20);
        // Plain auto copies the list, which has to outlive the effect destroyed on the next line.
        auto particles = fx.Particles();
        Object::Destroy(&fx.GetNode());
        Frames(1);
        return particles;
    };
    // Compares with exact equality, as the same seed has to repeat the same arithmetic.
    auto same = [](const std::vector<ParticleEffect::Particle>& a, const std::vector<ParticleEffect::Particle>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i].position == b[i].position) || a[i].lifetime != b[i].lifetime || a[i].rotation != b[i].rotation ||
                !(a[i].tint == b[i].tint))
                return false;
        return true;
    };
    const auto first = run(42);
    EXPECT_TRUE(same(first, run(42)));
    // 20 frames are 0.33 s, below the shortest lifetime of 0.5 s, so both lists hold 20 particles
    // and the difference lies in their values.
    EXPECT_FALSE(same(first, run(43)));
}

TEST_F(ParticleEffectTest, ACanvasDrawsOneQuadPerLiveParticleFadingToTheEndColour) {
    UiRenderSystem::Instance();
    Node* canvasNode = ActiveScene().CreateNode("canvas");
    canvasNode->AddComponent<Canvas>();
    ParticleEffect& fx = Effect(canvasNode);
    fx.burstCount = 30;
    // Lifetimes on both sides of the 0.4 s played leave some particles alive and some ended. The
    // two assertions on the live count make sure that the test really has such a mix.
    fx.lifetime = {0.2f, 1};
    fx.startColor = {1, 1, 1, 1};
    fx.endColor = {1, 1, 1, 0};
    fx.sprite = Texture::Create(2, 2);
    fx.Play();
    Frames(24); // 0.4 s: some have ended
    const size_t live = fx.Particles().size();
    ASSERT_GT(live, 0u);
    ASSERT_LT(live, 30u);
    const DrawList& list = UiRenderSystem::Instance().LastList();
    // A quad is two triangles, hence six indices per particle.
    EXPECT_EQ(list.Indices().size(), live * 6);
    ASSERT_FALSE(list.Commands().empty());
    EXPECT_EQ(list.Commands()[0].texture, fx.sprite.get());
    // Vertices come four to a particle, in the order of Particles(), so i * 4 is the first corner
    // of particle i.
    for (size_t i = 0; i < live; ++i) {
        const auto& p = fx.Particles()[i];
        // Alpha falls evenly from 1 to 0: at age 0.4 of a 0.8 s life it is 0.5. Colours are stored
        // as bytes, so steps of 1 / 255 fit within the tolerance.
        const float expected = 1 - p.age / p.lifetime;
        EXPECT_NEAR(list.Vertices()[i * 4].color.a / 255.0f, expected, 0.01f);
    }

    fx.SetAlpha(0);
    // The draw list is built during a frame, so the new alpha shows after one has run.
    Frames(1);
    EXPECT_TRUE(UiRenderSystem::Instance().LastList().Indices().empty()) << "a hidden effect draws nothing";
}

TEST_F(ParticleEffectTest, ATemplateConfiguresTheEffect) {
    auto sparkle = Texture::Create(4, 4);
    TemplateContext ctx;
    // Turns the sprite name in the template into a texture; other names give null.
    ctx.texture = [&](const std::string& name) { return name == "sparkle" ? sparkle : nullptr; };
    auto t = Template::Parse(R"({"name":"Confetti","components":[{"type":"ParticleEffect","burstCount":8,"lifetime":[0.5,1.5],
        "speed":[10,20],"gravity":[0,-50],"spread":45,"palette":["#FF0000",[0,1,0,1]],"sprite":"sparkle","seed":3,"playOnAwake":true}]})",
                             "Confetti");
    ASSERT_TRUE(t);
    auto tree = t->Instantiate(ctx);
    auto* fx = tree->GetComponent<ParticleEffect>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->lifetime, (Vec2{0.5f, 1.5f}));
    EXPECT_EQ(fx->speed, (Vec2{10, 20}));
    EXPECT_EQ(fx->gravity, (Vec2{0, -50}));
    EXPECT_FLOAT_EQ(fx->spread, 45);
    // Both notations are accepted, and the hex form without an alpha part gives alpha 1.
    EXPECT_EQ(fx->palette, (std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 1}}));
    EXPECT_EQ(fx->sprite, sparkle);
    EXPECT_FALSE(fx->IsAlive()) << "a free tree sleeps";
    // The move hands over the same nodes, so fx stays valid while tree becomes empty. No frame
    // runs before the next check, so the effect must start during AddChild.
    ActiveScene().CreateNode("host")->AddChild(std::move(tree));
    EXPECT_EQ(fx->Particles().size(), 8u) << "plays when it wakes";
}

} // namespace
