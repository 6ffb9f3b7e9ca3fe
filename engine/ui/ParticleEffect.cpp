/*
 * Simulates short-lived particles and draws each as a rotated, tinted quad. Play sets up the
 * random state, resets the emission counters and emits the burst; Update then ages, moves and
 * removes particles before it emits those due by rate. Stop ends only the emission, so living
 * particles finish their course, while Clear removes them as well.
 */
#include "engine/ui/ParticleEffect.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace Engine {

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180;

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

} // namespace

// SplitMix64 rather than a <random> distribution: its numbers are the same on every standard
// library, so a seeded effect looks the same on the desktop and on Android.
float ParticleEffect::Random01() {
    uint64_t z = (rngState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216 and 1 is
    // never reached.
    return float(z >> 40) * (1.0f / float(1 << 24));
}

float ParticleEffect::RandomRange(Vec2 range) { return Lerp(range.x, range.y, Random01()); }

void ParticleEffect::Play() {
    // A non-zero seed restarts the same sequence at each Play; with a seed of zero, later plays
    // continue the current one.
    if (seed != 0)
        rngState = seed;
    else if (rngState == 0)
        rngState = (uint64_t(std::random_device{}()) << 32) | std::random_device{}();
    emitting = rate > 0 && (loop || duration > 0);
    emitTime = 0;
    rateEmitted = 0;
    Emit(burstCount);
}

void ParticleEffect::Stop() { emitting = false; }

void ParticleEffect::Clear() {
    emitting = false;
    particles.clear();
}

void ParticleEffect::Emit(int count) {
    // With 95 of at most 100 particles alive, a request for 10 adds 5. At the limit the count is
    // zero and the loop does not run.
    count = std::min(count, maxParticles - int(particles.size()));
    for (int i = 0; i < count; ++i) {
        Particle p;
        // The spread is the full width of the cone: direction 90 with spread 30 covers 75 to 105
        // degrees.
        const float angle = (direction + (Random01() - 0.5f) * spread) * DegToRad;
        const float v = RandomRange(speed);
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        // The minimum keeps the division by lifetime in Populate away from zero.
        p.lifetime = std::max(RandomRange(lifetime), 1e-3f);
        p.rotation = randomRotation ? Random01() * 360 : 0;
        p.angularVelocity = RandomRange(angularSpeed);
        if (!palette.empty())
            p.tint = palette[std::min(size_t(Random01() * float(palette.size())), palette.size() - 1)];
        particles.push_back(p);
    }
}

void ParticleEffect::Awake() {
    if (playOnAwake)
        Play();
}

void ParticleEffect::Update() {
    const float dt = Time::DeltaTime();
    if (dt <= 0)
        return;
    for (Particle& p : particles) {
        p.age += dt;
        // Velocity first (semi-implicit Euler): steadier arcs at uneven frame rates.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!emitting)
        return;
    emitTime += dt;
    const float emitFor = loop ? emitTime : std::min(emitTime, duration);
    // Counting from the total time keeps fractions: at rate 10 and steps of 0.03 s, the totals
    // 0.3, 0.6 and 0.9 emit nothing and 1.2 emits one.
    const int due = int(std::floor(rate * emitFor)) - rateEmitted;
    if (due > 0) {
        Emit(due);
        // Adds the number requested, so particles refused at the limit are not made up for later.
        rateEmitted += due;
    }
    if (!loop && emitTime >= duration)
        emitting = false;
}

void ParticleEffect::Populate(DrawList& list, const Affine& toScreen) const {
    if (color.a <= 0)
        return;
    const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Particle& p : particles) {
        const float t = Clamp01(p.age / p.lifetime);
        const float half = Lerp(startSize, endSize, t) / 2;
        const float cs = std::cos(p.rotation * DegToRad), sn = std::sin(p.rotation * DegToRad);
        const Vec2 offsets[4] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        Vec2 corners[4];
        for (int i = 0; i < 4; ++i) {
            const Vec2 o = offsets[i];
            const Vec2 local = p.position + Vec2{o.x * cs - o.y * sn, o.x * sn + o.y * cs};
            corners[i] = toScreen.Apply({local, 0}).XY();
        }
        const Color c = Multiply(Multiply(Lerp(startColor, endColor, t), p.tint), color);
        list.AddQuad(corners, uvs, ToColor32(c), sprite.get(), material.get());
    }
}

} // namespace Engine
