/*
 * Checks how DesktopDeviceInfo judges URLs, reports reachability and finds a language. URL and
 * reachability cases work from values handed in, while the language test edits locale variables
 * that the whole process shares. It therefore ends by putting neutral values in place for later
 * tests.
 */
#include "engine/platform/DeviceInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Engine::DesktopDeviceInfo;

TEST(DeviceInfoTest, LocalServersAreFileUrlsAndLoopbackHosts) {
    struct Case {
        const char* url;
        bool local;
    } cases[] = {
        {"file:///tmp/content/", true},          {"http://127.0.0.1:8080/cfg", true}, {"http://localhost/x", true},
        {"https://[::1]:9000/", true},           {"http://user@127.0.0.2/", true},    {"https://cdn.example.org/", false},
        {"http://127.0.0.1.example.org/", false}, {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopDeviceInfo::IsLocalUrl(c.url), c.local) << c.url;
}

TEST(DeviceInfoTest, OfflineWinsAndLocalServersCountAsReachable) {
    Engine::DesktopDeviceConfig cfg;
    cfg.serverUrls = {"file:///a/", "http://127.0.0.1:1/"};
    EXPECT_TRUE(DesktopDeviceInfo(cfg).IsNetworkReachable());
    // The config is handed over afresh, so this flag alone turns the same two local servers
    // unreachable.
    cfg.offline = true;
    EXPECT_FALSE(DesktopDeviceInfo(cfg).IsNetworkReachable());
}

TEST(DeviceInfoTest, LanguageComesFromTheFirstUsableLocaleVariable) {
    struct Case {
        const char *language, *lcAll, *lang, *expected;
    } cases[] = {
        {"zh_TW:en", "", "en_US.UTF-8", "zh_TW"},
        {"", "fr_FR.UTF-8@euro", "en_US.UTF-8", "fr_FR"},
        {"", "C", "de_DE.UTF-8", "de_DE"},
        {"", "", "POSIX", "en"},
    };
    for (const auto& c : cases) {
        setenv("LANGUAGE", c.language, 1);
        setenv("LC_ALL", c.lcAll, 1);
        // Unset so that a value inherited from the shell cannot decide the result instead of the
        // table's variables.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(DesktopDeviceInfo::LanguageFromEnvironment(), c.expected);
    }
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    setenv("LANG", "C.UTF-8", 1);
}
