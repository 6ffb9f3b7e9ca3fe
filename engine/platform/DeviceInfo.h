#pragma once

#include <string>
#include <vector>

namespace Engine {

struct ScreenMetrics {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
};

// Facts about the device the app runs on.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual bool IsNetworkReachable() const = 0;
    // A POSIX-style locale name without encoding, for example "en_US", "zh_TW", "fr".
    virtual std::string SystemLanguage() const = 0;
    virtual int SystemMemoryMB() const = 0;
    virtual ScreenMetrics Screen() const = 0;
    virtual std::string AppVersion() const = 0;
    virtual std::string ProductName() const = 0;
    virtual std::string PackageId() const = 0;
};

struct DesktopDeviceConfig {
    ScreenMetrics screen;
    bool offline = false;
    // Servers the app talks to; when all are local (file URLs, loopback hosts) the network
    // counts as reachable even without an interface.
    std::vector<std::string> serverUrls;
    std::string appVersion = "1.0.0";
    std::string productName;
    std::string packageId;
};

class DesktopDeviceInfo final : public DeviceInfo {
public:
    explicit DesktopDeviceInfo(DesktopDeviceConfig config) : cfg(std::move(config)) {}
    bool IsNetworkReachable() const override;
    std::string SystemLanguage() const override;
    int SystemMemoryMB() const override;
    ScreenMetrics Screen() const override { return cfg.screen; }
    std::string AppVersion() const override { return cfg.appVersion; }
    std::string ProductName() const override { return cfg.productName; }
    std::string PackageId() const override { return cfg.packageId; }

    // The first usable name from LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "en" when none is set.
    static std::string LanguageFromEnvironment();
    static bool AnyInterfaceUp();
    static bool IsLocalUrl(const std::string& url);

private:
    DesktopDeviceConfig cfg;
};

// A device whose facts tests set directly; every query is recorded by name.
class FakeDeviceInfo final : public DeviceInfo {
public:
    bool reachable = true;
    std::string language = "en_US";
    int memoryMB = 4096;
    ScreenMetrics screen;
    std::string appVersion = "1.0.0";
    std::string productName = "Test";
    std::string packageId = "test.package";
    mutable std::vector<std::string> queries;

    bool IsNetworkReachable() const override { return Record("IsNetworkReachable"), reachable; }
    std::string SystemLanguage() const override { return Record("SystemLanguage"), language; }
    int SystemMemoryMB() const override { return Record("SystemMemoryMB"), memoryMB; }
    ScreenMetrics Screen() const override { return Record("Screen"), screen; }
    std::string AppVersion() const override { return Record("AppVersion"), appVersion; }
    std::string ProductName() const override { return Record("ProductName"), productName; }
    std::string PackageId() const override { return Record("PackageId"), packageId; }

private:
    void Record(const char* name) const { queries.emplace_back(name); }
};

} // namespace Engine
