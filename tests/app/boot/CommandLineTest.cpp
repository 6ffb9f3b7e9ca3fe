/*
 * Feeds argument lists to ParseCommandLine and checks the result it returns: the action, the
 * options filled in and, for a refused list, an error text. No scene or device is started. Most
 * tests are tables that pair arguments with the expected outcome, and the action is asserted
 * before the options are read, so a refused list fails with its own message rather than through a
 * wrong option value.
 */
#include "app/boot/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;

TEST(CommandLineTest, ParsesEveryOption) {
    auto r = ParseCommandLine({"--data-dir", "/d", "--assets-dir", "/a", "--headless", "--frames", "30", "--device",
                               "tablet", "--offline", "--log-level", "error", "--window", "1280x720", "--frame-stats"});
    ASSERT_EQ(r.action, CommandLineResult::Action::Run);
    EXPECT_EQ(r.options.dataDir, "/d");
    EXPECT_EQ(r.options.assetsDir, "/a");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_EQ(r.options.device, DeviceProfile::Tablet);
    EXPECT_TRUE(r.options.offline);
    EXPECT_EQ(r.options.windowWidth, 1280);
    EXPECT_EQ(r.options.windowHeight, 720);
    EXPECT_EQ(r.options.logLevel, Engine::LogLevel::Error);
    EXPECT_TRUE(r.options.frameStats);
    EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandLineResult::Action::Help);
    // Parsed apart from the long list above because these options do not combine freely: --import
    // next to --level is refused, and --zoom needs a --level.
    auto imported = ParseCommandLine({"--import", "/p/house.svg", "--autopaint"});
    ASSERT_EQ(imported.action, CommandLineResult::Action::Run) << imported.error;
    EXPECT_EQ(imported.options.importFile, "/p/house.svg");
    EXPECT_TRUE(imported.options.autopaint);
    auto zoomed = ParseCommandLine({"--level", "ma01", "--zoom", "1024,300"});
    ASSERT_EQ(zoomed.action, CommandLineResult::Action::Run) << zoomed.error;
    EXPECT_EQ(zoomed.options.zoomAt, (std::pair{1024, 300}));
}

TEST(CommandLineTest, DirectoriesAreMadeAbsolute) {
    const std::string here = std::filesystem::current_path().string();
    // Relative paths are resolved against the working directory by their text, and the folders are
    // not created first. With /w as the working directory, x/../y becomes /w/y; a trailing or
    // doubled slash goes too.
    const struct {
        const char* given;
        std::string taken;
    } cases[] = {{"rel/d", here + "/rel/d"}, {"./a/", here + "/a"}, {"x/../y", here + "/y"}, {"/abs//z/", "/abs/z"}};
    for (const auto& c : cases) {
        auto r = ParseCommandLine({"--data-dir", c.given, "--assets-dir", c.given});
        ASSERT_EQ(r.action, CommandLineResult::Action::Run) << c.given;
        EXPECT_EQ(r.options.dataDir, c.taken);
        EXPECT_EQ(r.options.assetsDir, c.taken);
    }
}

TEST(CommandLineTest, RejectsUnknownOptionsAndBadValues) {
    // Besides missing and malformed values, the table holds well-formed ones that are refused:
    // zero frames, a window 100 wide, --autopaint with no picture, --zoom with no level. Trailing
    // text such as the px in 1280x720px is refused, not ignored.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--device", "watch"},
             {"--log-level", "loud"}, {"--data-dir"}, {"--autopaint"}, {"--timelapse", "x.webp"},
             {"--timelapse"}, {"--import"}, {"--import", "a.png", "--level", "an01"}, {"--window", "1280"}, {"--window", "100x720"}, {"--window", "1280x720px"}, {"--window", "x720"},
             {"--zoom", "5,5"}, {"--level", "an01", "--zoom", "5"}, {"--level", "an01", "--zoom", "-1,5"},
             {"--level", "an01", "--zoom", "5,x"}}) {
        auto r = ParseCommandLine(args);
        EXPECT_EQ(r.action, CommandLineResult::Action::Error) << args[0];
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CommandLineTest, PanelAndCategoryChooseWhereTheLibraryOpens) {
    struct Case {
        std::vector<std::string> args;
        std::optional<Module::AlbumType> panel;
        std::string category;
    };
    // With no --panel the option stays nullopt, which is distinct from asking for Home.
    const Case accepted[] = {
        {{}, std::nullopt, ""},
        {{"--panel", "home"}, Module::AlbumType::Home, ""},
        {{"--panel", "gallery", "--category", "ocean"}, Module::AlbumType::Gallery, "ocean"},
        {{"--panel", "daily"}, Module::AlbumType::Daily, ""},
        {{"--panel", "works"}, Module::AlbumType::Works, ""},
    };
    for (const Case& c : accepted) {
        auto r = ParseCommandLine(c.args);
        ASSERT_EQ(r.action, CommandLineResult::Action::Run) << r.error;
        EXPECT_EQ(r.options.panel, c.panel);
        EXPECT_EQ(r.options.category, c.category);
    }
    // A category is accepted beside the gallery panel alone, and its name may not be a path such
    // as ../x.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--panel"}, {"--panel", "settings"}, {"--category", "ocean"}, {"--panel", "home", "--category", "ocean"},
             {"--panel", "gallery", "--category", "../x"}, {"--panel", "gallery", "--category"}}) {
        auto r = ParseCommandLine(args);
        EXPECT_EQ(r.action, CommandLineResult::Action::Error) << args.back();
        EXPECT_FALSE(r.error.empty());
    }
}
