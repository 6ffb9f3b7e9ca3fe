#include "app/boot/CommandLine.h"

#include <gtest/gtest.h>

using namespace Brimora;

TEST(CommandLineTest, ParsesEveryOption) {
    auto r = ParseCommandLine({"--data-dir", "/d", "--assets-dir", "/a", "--headless", "--frames", "30", "--device",
                               "tablet", "--offline", "--log-level", "error"});
    ASSERT_EQ(r.action, CommandLineResult::Action::Run);
    EXPECT_EQ(r.options.dataDir, "/d");
    EXPECT_EQ(r.options.assetsDir, "/a");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_EQ(r.options.device, DeviceProfile::Tablet);
    EXPECT_TRUE(r.options.offline);
    EXPECT_EQ(r.options.logLevel, Engine::LogLevel::Error);
    EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandLineResult::Action::Help);
}

TEST(CommandLineTest, RejectsUnknownOptionsAndBadValues) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--device", "watch"},
             {"--log-level", "loud"}, {"--data-dir"}}) {
        auto r = ParseCommandLine(args);
        EXPECT_EQ(r.action, CommandLineResult::Action::Error) << args[0];
        EXPECT_FALSE(r.error.empty());
    }
}
