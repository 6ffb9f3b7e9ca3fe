#pragma once

// Sound on SDL_mixer. The process has one output device, opened on first use: the default
// driver, else (when SDL_AUDIODRIVER does not name one) the "dummy" driver, else none, in
// which case every call is a no-op. Clips are decoded to the one fixed output format, so a
// clip stays playable when the device is closed and opened again.

#include "engine/core/Component.h"
#include "engine/core/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace Engine {

// A decoded sound (WAV or OGG, sniffed from the bytes). Immutable, so sources share it.
class AudioClip {
public:
    static Result<std::shared_ptr<const AudioClip>> Load(const std::string& path);
    static Result<std::shared_ptr<const AudioClip>> FromMemory(std::string_view bytes, std::string name = {});
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return name; }

private:
    friend class AudioSource;
    AudioClip(Mix_Chunk* decoded, std::string clipName) : chunk(decoded), name(std::move(clipName)) {}

    Mix_Chunk* chunk; // none when the bytes were checked but sound is off
    std::string name;
};

class AudioDevice {
public:
    enum class State { Unopened, Open, Silent };

    static AudioDevice& Instance();

    // Opens the device if no attempt was made yet; false while running silently.
    bool Ready();
    State GetState() const { return state; }
    const std::string& DriverName() const { return driver; }
    // Stops every sound and closes the device; the next use opens it again. The host calls
    // this before SDL_Quit.
    void Close();
    int PlayingChannelCount() const;

private:
    friend class AudioSource;
    AudioDevice() = default;
    bool TryOpen();
    int AcquireChannel();
    void ReleaseChannel(int channel);

    State state = State::Unopened;
    std::string driver;
    // Channel numbers are only good for the opening that handed them out.
    uint64_t generation = 0;
    std::vector<bool> channelsInUse;
};

// Plays one clip at a time on a mixer channel of its own: a new Play or PlayOneShot cuts off
// what this source was playing. Disabling the source stops it.
class AudioSource final : public Component {
public:
    std::shared_ptr<const AudioClip> clip; // what Play plays
    float volume = 1;                      // 0 to 1
    bool mute = false;

    AudioSource() = default;
    ~AudioSource() override;

    void Play();
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot);
    void Stop();
    bool IsPlaying() const;
    // The clip sounding now, if any.
    const AudioClip* PlayingClip() const;

    void LateUpdate() override;
    void OnDisable() override;

private:
    bool HasChannel() const;
    void ApplyVolume();
    void ReleaseChannel();

    int channel = -1;
    uint64_t channelGeneration = 0;
    std::shared_ptr<const AudioClip> current;
    int appliedVolume = -1;
};

// Declares AudioSource with the component types.
void RegisterAudioComponents();

} // namespace Engine
