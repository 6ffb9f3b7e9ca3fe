#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Engine {

// The analytics service: the app only initialises it and reports activations.
class Analytics {
public:
    virtual ~Analytics() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual void ReportAppActivation() = 0;
};

// Nothing leaves the machine on the desktop: events go to the log.
class DesktopAnalytics final : public Analytics {
public:
    bool IsInitialized() const override { return initialized; }
    void Initialize(std::function<void()> onInitialized) override;
    void ReportAppActivation() override;

private:
    bool initialized = false;
};

class FakeAnalytics final : public Analytics {
public:
    bool initialized = false;
    // Initialize keeps the callback here; a test completes it with FinishInitialize.
    std::function<void()> pendingCallback;
    std::vector<std::string> calls;

    bool IsInitialized() const override { return initialized; }
    void Initialize(std::function<void()> onInitialized) override {
        calls.emplace_back("Initialize");
        pendingCallback = std::move(onInitialized);
    }
    void ReportAppActivation() override { calls.emplace_back("ReportAppActivation"); }
    void FinishInitialize() {
        initialized = true;
        if (auto cb = std::move(pendingCallback))
            cb();
    }
};

} // namespace Engine
