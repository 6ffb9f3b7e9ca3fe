#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

// The device's vibration motor.
class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual void Vibrate(int64_t milliseconds) = 0;
    // Alternating off and on durations in milliseconds, starting with a pause. repeat is the
    // index the pattern loops back to, or -1 to play it once.
    virtual void VibratePattern(const std::vector<int64_t>& pattern, int repeat) = 0;
    virtual void Cancel() = 0;
    virtual bool HasVibrator() const = 0;
    // A short buzz of the platform's usual length.
    virtual void VibrateDefault() = 0;

    static constexpr int64_t DefaultMilliseconds = 300;
};

// The desktop has no motor: requests go to the log.
class DesktopVibrator final : public Vibrator {
public:
    void Vibrate(int64_t milliseconds) override;
    void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    bool HasVibrator() const override { return false; }
    void VibrateDefault() override;
};

#ifdef __ANDROID__
// android.os.Vibrator through SDL's JNI environment; needs the VIBRATE permission.
class AndroidVibrator final : public Vibrator {
public:
    void Vibrate(int64_t milliseconds) override;
    void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override;
    bool HasVibrator() const override;
    void VibrateDefault() override { Vibrate(DefaultMilliseconds); }
};
#endif

// The motor of the platform the build targets (Android's, else the desktop log).
std::unique_ptr<Vibrator> CreateDeviceVibrator();

// Records every call as text, for example "Vibrate(100)" or "VibratePattern([0,100,50],-1)".
class FakeVibrator final : public Vibrator {
public:
    bool hasVibrator = true;
    mutable std::vector<std::string> calls;

    void Vibrate(int64_t milliseconds) override { calls.push_back("Vibrate(" + std::to_string(milliseconds) + ")"); }
    void VibratePattern(const std::vector<int64_t>& pattern, int repeat) override;
    void Cancel() override { calls.emplace_back("Cancel()"); }
    bool HasVibrator() const override {
        calls.emplace_back("HasVibrator()");
        return hasVibrator;
    }
    void VibrateDefault() override { calls.emplace_back("VibrateDefault()"); }
};

} // namespace Engine
