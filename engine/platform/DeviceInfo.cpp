/*
 * Answers what the app asks about the desktop machine: whether a network is usable, which language
 * the user prefers and how much memory is installed. IsNetworkReachable weighs the configuration
 * first and looks at the interfaces last. The language comes from environment variables and the
 * memory size from sysconf. Nothing is cached here, so a later call sees a changed system.
 */
#include "engine/platform/DeviceInfo.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace Engine {

bool DesktopDeviceInfo::IsNetworkReachable() const {
    if (cfg.offline)
        return false;
    // Without this check an empty list would leave allLocal true and report a network on a machine
    // that has none.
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
    // IFF_UP is only the administrative state; IFF_RUNNING also asks for a working link. The loop
    // ends at the first match.
    for (ifaddrs* i = list; i && !up; i = i->ifa_next)
        up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK) && i->ifa_addr;
    freeifaddrs(list);
    return up;
}

namespace {

// 127.x.y.z written as a dotted quad, nothing else.
bool IsLoopbackIpv4(const std::string& host) {
    int parts = 0, value = -1;
    // The added dot closes the last number, so all four pass the same check. "127.1" ends with two
    // parts and fails; "127..0.1" fails because value is still -1 at the second dot.
    for (char c : host + ".") {
        if (c == '.') {
            if (value < 0 || value > 255)
                return false;
            if (parts == 0 && value != 127)
                return false;
            ++parts;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255)
                return false;
        } else {
            return false;
        }
    }
    return parts == 4;
}

} // namespace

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
    // An IPv6 address contains colons itself, so the brackets must be handled before the port is
    // cut: "[::1]:8080" gives "::1", and "me@localhost:8080" has become "localhost:8080" by now
    // and gives "localhost".
    if (!host.empty() && host[0] == '[')
        host = host.substr(1, host.find(']') - 1);
    else if (auto colon = host.find(':'); colon != std::string::npos)
        host = host.substr(0, colon);
    return host == "localhost" || host == "::1" || IsLoopbackIpv4(host);
}

std::string DesktopDeviceInfo::LanguageFromEnvironment() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value)
            continue;
        // "de_DE.UTF-8:fr" becomes "de_DE". "C.UTF-8" becomes "C", which names no language, so the
        // next variable is tried.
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
    // Widened before multiplying, as the byte count can exceed a 32-bit long: 4194304 pages of
    // 4096 bytes give 16384 MB.
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

} // namespace Engine
