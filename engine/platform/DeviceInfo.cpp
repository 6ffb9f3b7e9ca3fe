#include "engine/platform/DeviceInfo.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace Engine {

bool DesktopDeviceInfo::IsNetworkReachable() const {
    if (cfg.offline)
        return false;
    if (!cfg.serverUrls.empty()) {
        bool allLocal = true;
        for (const auto& url : cfg.serverUrls)
            allLocal = allLocal && IsLocalUrl(url);
        if (allLocal)
            return true;
    }
    return AnyInterfaceUp();
}

bool DesktopDeviceInfo::AnyInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next)
        up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK) && i->ifa_addr;
    freeifaddrs(list);
    return up;
}

bool DesktopDeviceInfo::IsLocalUrl(const std::string& url) {
    if (url.rfind("file://", 0) == 0)
        return true;
    auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    std::string rest = url.substr(scheme + 3);
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    if (!host.empty() && host[0] == '[')
        host = host.substr(1, host.find(']') - 1);
    else if (auto colon = host.find(':'); colon != std::string::npos)
        host = host.substr(0, colon);
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string DesktopDeviceInfo::LanguageFromEnvironment() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value)
            continue;
        std::string v = value;
        v = v.substr(0, v.find(':'));   // LANGUAGE is a list
        v = v.substr(0, v.find('.'));   // encoding
        v = v.substr(0, v.find('@'));   // modifier
        if (v.empty() || v == "C" || v == "POSIX")
            continue;
        return v;
    }
    return "en";
}

std::string DesktopDeviceInfo::SystemLanguage() const { return LanguageFromEnvironment(); }

int DesktopDeviceInfo::SystemMemoryMB() const {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

} // namespace Engine
