/*
 * Checks the audio device, clips and sources by playing generated WAV tones and counting the
 * channels that sound. The fixture picks the SDL driver through an environment variable, with the
 * device closed around each change so that the next open sees the new value. Tests then build
 * clips in memory or on disk, hand them to sources on scene nodes and read the outcome back from
 * the source and the shared device. Because device and environment are process-wide, the fixture
 * puts both back afterwards.
 */
#include "support/RuntimeFixture.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

using namespace Engine;

namespace {

// A mono 16-bit PCM WAV of a quiet tone; long enough to still be sounding when a test looks.
std::string MakeWav(double seconds, int rate = 8000, uint16_t formatTag = 1) {
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    std::string out;
    // WAV fields are little-endian, so the bytes go out lowest first whatever the host's byte
    // order.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36. For 0.1 s at 8000 Hz that is 800 samples, so 1636 here and 1644
    // bytes in all.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(formatTag);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    // The cast goes through int16_t first because converting a negative double straight to an
    // unsigned type is undefined.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(2000 * std::sin(i * 0.3))));
    return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void; a failed decode
// therefore gives null, which the caller has to check.
std::shared_ptr<const AudioClip> Clip(double seconds) {
    auto clip = AudioClip::FromMemory(MakeWav(seconds));
    EXPECT_TRUE(clip.Ok()) << clip.ErrorMessage();
    return clip.Ok() ? *clip : nullptr;
}

class AudioTest : public TestSupport::RuntimeFixture {
protected:
    AudioTest() {
        // Copied into a string at once, since a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* previous = std::getenv("SDL_AUDIODRIVER"))
            savedDriver = previous;
        UseDriver("dummy");
    }
    ~AudioTest() override {
        AudioDevice::Instance().Close();
        if (savedDriver)
            setenv("SDL_AUDIODRIVER", savedDriver->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    // The device reads the variable when it opens, so close it first.
    static void UseDriver(const char* name) {
        AudioDevice::Instance().Close();
        if (name)
            setenv("SDL_AUDIODRIVER", name, 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    AudioSource* Source(const char* name = "source") { return ActiveScene().CreateNode(name)->AddComponent<AudioSource>(); }

    // Empty means the variable was unset, which the destructor restores differently from a
    // variable set to an empty string.
    std::optional<std::string> savedDriver;
};

} // namespace

TEST_F(AudioTest, AClipFromMemoryPlaysAndASecondOneShotReplacesItOnTheSameSource) {
    auto first = Clip(4);
    auto second = Clip(4);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(AudioDevice::Instance().GetState(), AudioDevice::State::Open);
    EXPECT_EQ(AudioDevice::Instance().DriverName(), "dummy");

    AudioSource* source = Source();
    source->clip = first;
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->PlayingClip(), first.get());
    source->PlayOneShot(second);
    EXPECT_EQ(source->PlayingClip(), second.get());
    EXPECT_EQ(AudioDevice::Instance().PlayingChannelCount(), 1) << "the first clip was cut off, not mixed in";

    // Each source has a channel of its own, and many sources get many channels.
    std::vector<AudioSource*> others;
    for (int i = 0; i < 10; ++i) {
        others.push_back(Source("other"));
        others.back()->PlayOneShot(first);
    }
    // Ten new sources plus the first one, whose clip must be untouched by the others.
    EXPECT_EQ(AudioDevice::Instance().PlayingChannelCount(), 11);
    EXPECT_EQ(source->PlayingClip(), second.get());

    // Three ways to silence a source: stopping it, disabling it and destroying its node. After one
    // frame 11 channels drop to 8, and others[2] must not be used again.
    others[0]->Stop();
    others[1]->SetEnabled(false);
    Object::Destroy(&others[2]->GetNode());
    Frames(1);
    EXPECT_EQ(AudioDevice::Instance().PlayingChannelCount(), 8);
    EXPECT_FALSE(others[0]->IsPlaying());
    others[1]->PlayOneShot(first);
    EXPECT_FALSE(others[1]->IsPlaying()) << "a disabled source stays quiet";
}

TEST_F(AudioTest, MissingAndCorruptFilesAreErrorsAndAFileOnDiskLoads) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/tone.wav";
    std::ofstream(good, std::ios::binary) << MakeWav(0.1);
    auto loaded = AudioClip::Load(good);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
    EXPECT_EQ((*loaded)->Name(), good);

    // Thirty bytes end inside the fmt chunk, whose fields start at byte 20, so there is no data
    // chunk at all.
    std::string truncated = MakeWav(0.1).substr(0, 30);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not audio", "\x89PNG\r\n\x1a\n this is an image"},
        {"truncated header", truncated},
        {"unknown sample format", MakeWav(0.1, 8000, 99)},
        {"ogg page of garbage", "OggS" + std::string(200, '\x07')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto clip = AudioClip::FromMemory(c.bytes, "broken");
        ASSERT_FALSE(clip.Ok());
        // The error must carry the name given to FromMemory, so that a bad clip can be traced.
        EXPECT_NE(clip.ErrorMessage().find("broken"), std::string::npos);
    }
    auto missing = AudioClip::Load(dir + "/no-such-sound.ogg");
    EXPECT_FALSE(missing.Ok());
}

TEST_F(AudioTest, WithoutADeviceEverythingIsSilentAndSafeAndTheDeviceCanComeBack) {
    UseDriver("no-such-driver");
    // Capturing starts before the first clip is made, so the device's notice lands in the log.
    LogCapture log;
    auto clip = Clip(4);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(AudioClip::FromMemory("not audio at all").Ok()) << "bytes are still checked";
    AudioSource* source = Source();
    source->clip = clip;
    source->Play();
    source->PlayOneShot(clip);
    source->volume = 0.5f;
    source->mute = true;
    Frames(1);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->PlayingClip(), nullptr);
    EXPECT_EQ(AudioDevice::Instance().GetState(), AudioDevice::State::Silent);
    EXPECT_EQ(AudioDevice::Instance().PlayingChannelCount(), 0);
    // Each matching line adds one; a total of 1 shows that repeated plays and frames don't repeat
    // the notice.
    int notices = 0;
    for (const auto& line : log.Lines())
        notices += line.text.find("[AudioDevice]") != std::string::npos;
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AudioDevice]"));

    // A source that ran silently plays once a device opens (a clip decoded while silent stays
    // silent, so it is loaded again).
    UseDriver("dummy");
    source->PlayOneShot(Clip(4));
    EXPECT_TRUE(source->IsPlaying());
    // The silent clip still replaces the one that was sounding, so the source ends up not playing.
    source->PlayOneShot(clip);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioTest, WithNoDriverNamedTheDeviceStillOpensFallingBackToDummy) {
    UseDriver(nullptr);
    EXPECT_TRUE(AudioDevice::Instance().Ready());
    // Only a non-empty name is required, because which driver opens depends on the machine.
    EXPECT_FALSE(AudioDevice::Instance().DriverName().empty());
}
