#pragma once

#include <cstdint>
#include <string_view>

namespace Brimora::Studio {

// xoshiro256** seeded through SplitMix64. Pictures must come out identical for a seed on
// every platform, so nothing here goes through the standard distributions, whose results
// differ between standard libraries.
class Random {
public:
    explicit Random(uint64_t seed) {
        for (uint64_t& word : state) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    uint64_t Next() {
        const uint64_t result = Rotl(state[1] * 5, 7) * 9;
        const uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = Rotl(state[3], 45);
        return result;
    }
    // In [0, 1).
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // In [0, n); n > 0.
    int Below(int n) { return int(Next() % uint64_t(n)); }
    // In [lo, hi].
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(double p) { return Unit() < p; }

    // A stable seed for a name (FNV-1a), so catalogue pictures keep their look when the
    // list around them changes.
    static uint64_t SeedOf(std::string_view name) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (char c : name) {
            h ^= uint8_t(c);
            h *= 0x100000001B3ull;
        }
        return h;
    }

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t state[4];
};

} // namespace Brimora::Studio
