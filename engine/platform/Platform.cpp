#include "engine/platform/Platform.h"

namespace Engine {

namespace {

struct Services {
    std::unique_ptr<DeviceInfo> device = std::make_unique<FakeDeviceInfo>();
    std::unique_ptr<PreferenceStore> prefs = std::make_unique<MemoryPreferenceStore>();
    std::unique_ptr<Analytics> analytics = std::make_unique<FakeAnalytics>();
    Paths paths;
};

Services& S() {
    static Services services;
    return services;
}

} // namespace

DeviceInfo& Platform::Device() { return *S().device; }
PreferenceStore& Platform::Prefs() { return *S().prefs; }
Analytics& Platform::GetAnalytics() { return *S().analytics; }
const Paths& Platform::GetPaths() { return S().paths; }

void Platform::SetDevice(std::unique_ptr<DeviceInfo> device) { S().device = std::move(device); }
void Platform::SetPrefs(std::unique_ptr<PreferenceStore> prefs) { S().prefs = std::move(prefs); }
void Platform::SetAnalytics(std::unique_ptr<Analytics> analytics) { S().analytics = std::move(analytics); }
void Platform::SetPaths(Paths paths) { S().paths = std::move(paths); }

void Platform::Reset() { S() = Services{}; }

} // namespace Engine
