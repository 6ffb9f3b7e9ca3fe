/*
 * Decodes WAV and OGG bytes into mixer chunks and plays them on channels lent to one source at a
 * time. The device opens lazily: loading a clip or acquiring a channel calls Ready, which tries
 * once and remembers the outcome until Close. A source stores its channel number with the
 * generation it was lent in. Opening and closing both raise the generation, so a number from an
 * earlier opening is ignored instead of reaching a channel that now belongs to another source.
 */
#include "engine/audio/Audio.h"

#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Fixed, with no changes allowed: SDL converts to whatever the hardware wants, and decoded
// chunks never depend on which device happened to open.
constexpr int Frequency = 44100;
constexpr Uint16 Format = AUDIO_S16SYS;
constexpr int Channels = 2;
constexpr int ChunkSize = 1024; // about 23 ms: short enough for button sounds

// Reads only the container tags: a WAV needs 12 bytes with "RIFF" at 0 and "WAVE" at 8, and the
// four bytes between are not looked at. Damage further in shows up when the mixer decodes.
bool LooksLikeAudio(std::string_view bytes) {
    const bool wav = bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
    const bool ogg = bytes.size() >= 4 && bytes.substr(0, 4) == "OggS";
    return wav || ogg;
}

} // namespace

Result<std::shared_ptr<const AudioClip>> AudioClip::Load(const std::string& path) {
    // SDL's file access also reads packaged assets on Android.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw)
        return Error{"cannot open " + path + ": " + SDL_GetError()};
    std::string bytes;
    const Sint64 size = SDL_RWsize(rw);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        // The item size is 1, so SDL_RWread returns bytes and this second resize trims a short
        // read. A negative (unknown) size leaves bytes empty, which FromMemory refuses.
        bytes.resize(SDL_RWread(rw, bytes.data(), 1, bytes.size()));
    }
    SDL_RWclose(rw);
    return FromMemory(bytes, path);
}

Result<std::shared_ptr<const AudioClip>> AudioClip::FromMemory(std::string_view bytes, std::string name) {
    const std::string label = name.empty() ? "clip" : name;
    if (!LooksLikeAudio(bytes))
        return Error{label + ": not a WAV or OGG file"};
    // Comes after the format check, so bad bytes are an error even with sound off.
    if (!AudioDevice::Instance().Ready())
        return std::shared_ptr<const AudioClip>(new AudioClip(nullptr, std::move(name)));
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes the mixer close rw itself. The chunk holds decoded samples, so bytes need not
    // outlive this call.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk)
        return Error{label + ": " + Mix_GetError()};
    return std::shared_ptr<const AudioClip>(new AudioClip(chunk, std::move(name)));
}

AudioClip::~AudioClip() {
    // Mix_FreeChunk first halts any channel still playing it.
    if (chunk)
        Mix_FreeChunk(chunk);
}

AudioDevice& AudioDevice::Instance() {
    // Never destroyed: clips may be freed by other statics' destructors at exit.
    static AudioDevice* device = new AudioDevice;
    return *device;
}

bool AudioDevice::Ready() {
    if (state == State::Unopened)
        TryOpen();
    return state == State::Open;
}

bool AudioDevice::TryOpen() {
    auto attempt = [] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        if (Mix_OpenAudioDevice(Frequency, Format, Channels, ChunkSize, nullptr, 0) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    bool opened = attempt();
    // Saved before the second attempt can overwrite SDL's error text; the log then tells why the
    // first driver failed.
    std::string firstError = opened ? "" : SDL_GetError();
    if (!opened && !SDL_getenv("SDL_AUDIODRIVER")) {
        // A machine without sound hardware (a build server, a container) still runs the
        // mixer, so sounds behave the same there.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        opened = attempt();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!opened) {
        // Silent sticks: Ready tries again only after Close has set the state back to Unopened.
        state = State::Silent;
        Log::Info("AudioDevice", "no audio device (" + firstError + "): sound is off");
        return false;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::Warning("AudioDevice", std::string("no OGG decoder: ") + Mix_GetError());
    state = State::Open;
    const char* name = SDL_GetCurrentAudioDriver();
    driver = name ? name : "";
    ++generation;
    // Passing -1 asks for the channel count without changing it, which gives one free flag per
    // mixer channel.
    channelsInUse.assign(static_cast<size_t>(Mix_AllocateChannels(-1)), false);
    return true;
}

void AudioDevice::Close() {
    if (state == State::Open) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    state = State::Unopened;
    driver.clear();
    channelsInUse.clear();
    ++generation;
}

int AudioDevice::PlayingChannelCount() const { return state == State::Open ? Mix_Playing(-1) : 0; }

int AudioDevice::AcquireChannel() {
    if (!Ready())
        return -1;
    auto free = std::find(channelsInUse.begin(), channelsInUse.end(), false);
    if (free == channelsInUse.end()) {
        // All are taken, so grow by one and search again: with 8 in use this asks for 9 and hands
        // out number 8. If the mixer grants no more, the caller gets -1.
        const int grown = Mix_AllocateChannels(static_cast<int>(channelsInUse.size()) + 1);
        channelsInUse.resize(static_cast<size_t>(grown), false);
        free = std::find(channelsInUse.begin(), channelsInUse.end(), false);
        if (free == channelsInUse.end())
            return -1;
    }
    *free = true;
    return static_cast<int>(free - channelsInUse.begin());
}

void AudioDevice::ReleaseChannel(int channel) {
    if (state != State::Open || channel < 0 || static_cast<size_t>(channel) >= channelsInUse.size())
        return;
    Mix_HaltChannel(channel);
    channelsInUse[static_cast<size_t>(channel)] = false;
}

AudioSource::~AudioSource() { ReleaseChannel(); }

bool AudioSource::HasChannel() const {
    return channel >= 0 && channelGeneration == AudioDevice::Instance().generation;
}

void AudioSource::ReleaseChannel() {
    if (HasChannel())
        AudioDevice::Instance().ReleaseChannel(channel);
    channel = -1;
    current.reset();
}

void AudioSource::Play() { PlayOneShot(clip); }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot) {
    if (!oneShot || !IsActiveAndEnabled())
        return;
    if (!oneShot->chunk) {
        Stop(); // a silent clip still replaces what played
        return;
    }
    if (!HasChannel()) {
        channel = AudioDevice::Instance().AcquireChannel();
        // Read after AcquireChannel, which may open the device and raise the generation; a value
        // read earlier would make the new channel stale at once.
        channelGeneration = AudioDevice::Instance().generation;
        if (channel < 0)
            return;
    }
    // No level equals -1, so ApplyVolume is sure to set the channel, which may still carry its
    // previous user's volume.
    appliedVolume = -1;
    ApplyVolume();
    // Playing on a channel cuts off what it was playing.
    if (Mix_PlayChannel(channel, oneShot->chunk, 0) < 0) {
        Log::Warning("AudioSource", std::string("cannot play ") + oneShot->Name() + ": " + Mix_GetError());
        current.reset();
        return;
    }
    // Replaced only now that the channel has left the old chunk, since this may drop the last
    // reference to the old clip and free it.
    current = std::move(oneShot);
}

void AudioSource::Stop() {
    if (HasChannel())
        Mix_HaltChannel(channel);
    current.reset();
}

bool AudioSource::IsPlaying() const { return HasChannel() && current && Mix_Playing(channel) != 0; }

const AudioClip* AudioSource::PlayingClip() const { return IsPlaying() ? current.get() : nullptr; }

void AudioSource::ApplyVolume() {
    // A volume of 0.5 gives 0.5 * 128 = 64; values outside 0 to 1 are clamped first.
    const int level = mute ? 0 : static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (level != appliedVolume && HasChannel()) {
        Mix_Volume(channel, level);
        appliedVolume = level;
    }
}

void AudioSource::LateUpdate() {
    ApplyVolume();
    // Let a finished clip go, so a source does not keep a large clip alive for nothing.
    if (current && !IsPlaying())
        current.reset();
}

void AudioSource::OnDisable() { ReleaseChannel(); }

void RegisterAudioComponents() {
    // The channel and the current clip are not declared, so a cloned source starts without a
    // channel instead of sharing the original's.
    ComponentTypes::Instance()
        .Declare<AudioSource>("AudioSource")
        .Field("volume", &AudioSource::volume)
        .Field("mute", &AudioSource::mute)
        .Copied(&AudioSource::clip);
}

} // namespace Engine
