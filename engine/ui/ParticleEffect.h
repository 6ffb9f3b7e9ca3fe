#pragma once

#include "engine/gfx/Texture.h"
#include "engine/ui/Graphic.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {


// Sprites thrown from the node's pivot that fly, fall, spin, change size and fade over their
// lifetime: confetti and sparkles. Particles live in the node's own space, so they follow the
// node. Play emits the burst at once, then `rate` per second for `duration` seconds (for as
// long as it plays when looping). A non-zero seed makes every Play repeat the same particles.
class ParticleEffect final : public Graphic {
public:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0;
        float lifetime = 1;
        float rotation = 0;        // degrees
        float angularVelocity = 0; // degrees per second
        Color tint{1, 1, 1, 1};
    };

    ParticleEffect() { raycastTarget = false; }

    int burstCount = 30;
    float rate = 0;     // particles per second after the burst
    float duration = 1; // seconds the rate emits for
    bool loop = false;
    bool playOnAwake = false;
    int maxParticles = 1000;
    Vec2 lifetime{1, 1}; // seconds, min and max
    Vec2 speed{300, 600}; // units per second, min and max
    float direction = 90; // degrees anticlockwise from +x: 90 throws upwards
    float spread = 360;   // width of the cone around the direction, degrees
    Vec2 gravity{0, -1000};
    float startSize = 24;
    float endSize = 24;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    std::vector<Color> palette; // when set, each particle is tinted by one of these
    bool randomRotation = true; // start at a random angle
    Vec2 angularSpeed{0, 0};    // degrees per second, min and max
    std::shared_ptr<Texture> sprite;
    uint32_t seed = 0; // 0: different every run

    void Play();
    // Ends the emission; particles in flight live out their lifetimes.
    void Stop();
    // Ends the emission and drops every particle.
    void Clear();
    void Emit(int count);
    bool IsEmitting() const { return emitting; }
    bool IsAlive() const { return emitting || !particles.empty(); }
    const std::vector<Particle>& Particles() const { return particles; }

    void Awake() override;
    void Update() override;
    void Populate(DrawList& list, const Affine& toScreen) const override;
    bool Raycast(Vec2, const Affine&) const override { return false; }

private:
    float Random01();
    float RandomRange(Vec2 range);

    std::vector<Particle> particles;
    uint64_t rngState = 0;
    bool emitting = false;
    float emitTime = 0;
    int rateEmitted = 0;
};

} // namespace Engine
