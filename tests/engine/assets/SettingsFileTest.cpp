/*
 * Checks that settings are read as strings by key and that failures to read the file or a key name
 * the file they came from.
 */
#include "engine/assets/SettingsFile.h"

#include <gtest/gtest.h>

using Engine::SettingsFile;

TEST(SettingsFileTest, ErrorsNameTheFileAndTheKey) {
    auto ok = SettingsFile::Parse(R"({"A": "x", "N": 3})", "settings.json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok->Get("A"), "x");
    EXPECT_EQ(ok->Get("B").ErrorMessage(), "settings.json: missing setting \"B\"");
    EXPECT_EQ(ok->Get("N").ErrorMessage(), "settings.json: setting \"N\" must be a string, not number");

    auto broken = SettingsFile::Parse("{\"A\": ", "settings.json");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.ErrorMessage().find("settings.json: not valid JSON"), std::string::npos);
    // An array is valid JSON but has no keys to look up, so it is refused as well.
    EXPECT_FALSE(SettingsFile::Parse("[]", "s.json"));
    EXPECT_EQ(SettingsFile::Load("/nonexistent/settings.json").ErrorMessage(),
              "/nonexistent/settings.json: cannot read the settings file");
}
