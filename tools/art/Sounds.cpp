// The colouring sounds, synthesised: a short bright chime when a colour is finished and a
// rising arpeggio when the picture is. 16-bit mono PCM WAV at 44.1 kHz.

#include "tools/art/Sounds.h"

#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace BrimoraArt {

namespace {

// Adds decaying sine notes into a float buffer, packs it as a WAV file in memory and saves it.
// Render mixes the notes, Wav puts a 44-byte header before the clamped samples, and WriteSounds
// holds the note lists and joins the steps.
constexpr int Rate = 44100;

struct Note {
    float start;     // seconds
    float frequency; // Hz
    float length;    // seconds until it has faded
    float gain;
};

std::vector<float> Render(const std::vector<Note>& notes, float seconds) {
    std::vector<float> out(size_t(seconds * Rate));
    constexpr float tau = 2 * std::numbers::pi_v<float>;
    for (const Note& n : notes) {
        const size_t first = size_t(n.start * Rate), count = size_t(n.length * Rate);
        // Notes add to what is already there, so overlapping ones sound together; the second test
        // cuts off a note that would run past the buffer.
        for (size_t i = 0; i < count && first + i < out.size(); ++i) {
            const float t = float(i) / Rate;
            // Rises from 0 over 4 ms, about 176 samples, so the note starts without a click.
            const float attack = std::min(1.0f, t / 0.004f);
            // Falls to exp(-5), about 0.7%, at the note's end, where it is cut.
            const float decay = std::exp(-5.0f * t / n.length);
            // A bell-like tone: the fundamental with a little of the octave and the twelfth.
            const float tone = std::sin(tau * n.frequency * t) + 0.3f * std::sin(tau * 2 * n.frequency * t) +
                               0.12f * std::sin(tau * 3 * n.frequency * t);
            out[first + i] += n.gain * attack * decay * tone;
        }
    }
    return out;
}

// Low byte first, as RIFF requires: 0x1234 becomes 34 12.
void Put16(std::string& s, uint16_t v) { s.push_back(char(v & 0xFF)), s.push_back(char(v >> 8)); }
void Put32(std::string& s, uint32_t v) { Put16(s, uint16_t(v & 0xFFFF)), Put16(s, uint16_t(v >> 16)); }

std::string Wav(const std::vector<float>& samples) {
    std::string s = "RIFF";
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    // Bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the data header, then the
    // samples.
    Put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1); // PCM
    Put16(s, 1); // mono
    Put32(s, Rate);
    Put32(s, Rate * 2);
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, dataBytes);
    // Full scale is 32000, a little under the 16-bit limit; the cast to uint16_t keeps a negative
    // sample's two's complement bits.
    for (float v : samples)
        Put16(s, uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32000))));
    return s;
}

bool Write(const std::string& path, const std::string& bytes) {
    if (Engine::WriteFileAtomic(path, bytes))
        return true;
    std::fprintf(stderr, "brimora-art: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

bool WriteSounds(const std::string& dir) {
    const auto chime = Render({{0, 1318.5f, 0.25f, 0.28f}, {0.07f, 1975.5f, 0.3f, 0.22f}}, 0.4f);
    const auto fanfare = Render({{0, 523.3f, 0.6f, 0.22f},
                                 {0.12f, 659.3f, 0.6f, 0.22f},
                                 {0.24f, 784.0f, 0.7f, 0.22f},
                                 {0.36f, 1046.5f, 1.0f, 0.25f},
                                 {0.36f, 523.3f, 1.0f, 0.12f}},
                                1.4f);
    // The && stops at the first failure, so level_done.wav is not written when color_done.wav
    // fails.
    return Write(dir + "/color_done.wav", Wav(chime)) && Write(dir + "/level_done.wav", Wav(fanfare));
}

} // namespace BrimoraArt
