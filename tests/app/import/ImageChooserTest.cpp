/*
 * Checks how a chooser program's exit status and output become an answer, and how a program is
 * found in a colon-separated list of folders. The first test feeds fixed pairs of status and
 * output. The second puts a real executable in a temporary folder and changes the process's
 * working directory, which it restores before deleting the folder.
 */
#include "app/import/ImageChooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using Brimora::UI::ChooserAnswer;
using Kind = ChooserAnswer::Kind;

TEST(ImageChooserTest, TheChoosersAnswerIsAPathOnlyWhenItSaysSo) {
    const struct {
        int status;
        const char* output;
        Kind kind;
        const char* path;
    } cases[] = {
        {0, "/home/p/cat.jpg\n", Kind::Chosen, "/home/p/cat.jpg"},
        {0, "/home/p/my cat.png", Kind::Chosen, "/home/p/my cat.png"},
        {1, "", Kind::Dismissed, ""},
        {0, "", Kind::Unavailable, ""},                      // nothing chosen, yet "OK"
        {0, "/a.png\n/b.png\n", Kind::Unavailable, ""},       // more than one line is not one path
        {255, "cannot open display\n", Kind::Unavailable, ""}, // no desktop to show it on
    };
    for (const auto& c : cases) {
        const ChooserAnswer answer = Brimora::UI::ChooserAnswerOf(c.status, c.output);
        EXPECT_EQ(answer.kind, c.kind) << c.output;
        EXPECT_EQ(answer.path, c.path) << c.output;
    }
}

TEST(ImageChooserTest, OnlyAbsolutePathFoldersAreSearched) {
    const fs::path dir = fs::temp_directory_path() / ("brimora-path-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    const fs::path program = dir / "bin" / "chooser";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    const std::string absolute = (dir / "bin").string();
    EXPECT_EQ(Brimora::UI::FindOnPath("chooser", ("/nonexistent:" + absolute).c_str()), program.string());
    const fs::path before = fs::current_path();
    // From here the relative entry "bin" really does lead to the program, so the nullopt below
    // shows that the entry was passed over, not that nothing was there.
    fs::current_path(dir);
    EXPECT_EQ(Brimora::UI::FindOnPath("chooser", "bin:/nonexistent"), std::nullopt);
    EXPECT_EQ(Brimora::UI::FindOnPath("chooser", nullptr), std::nullopt);
    fs::current_path(before);
    fs::remove_all(dir);
}
