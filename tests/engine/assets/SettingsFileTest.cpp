/*
 * Parses small JSON texts and compares the values, or the exact error messages, that the settings
 * getters return for right, wrong and missing keys.
 */
#include "engine/assets/SettingsFile.h"

#include <gtest/gtest.h>

using Engine::SettingsFile;

TEST(SettingsFileTest, ErrorsNameTheFileAndTheKey) {
    // Holds a string, a number, a good list and a mixed one, so each getter can meet a wrong type.
    auto ok = SettingsFile::Parse(R"({"A": "x", "N": 3, "L": ["a", "b"], "M": ["a", 1]})", "settings.json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok->Get("A"), "x");
    EXPECT_EQ(*ok->GetList("L"), (std::vector<std::string>{"a", "b"}));
    // A missing list counts as empty, while a missing string below is an error.
    EXPECT_TRUE(ok->GetList("absent")->empty());
    EXPECT_EQ(ok->GetList("M").ErrorMessage(), "settings.json: setting \"M\" must be a list of strings");
    EXPECT_EQ(ok->GetList("A").ErrorMessage(), "settings.json: setting \"A\" must be a list of strings");
    EXPECT_EQ(ok->Get("L").ErrorMessage(), "settings.json: setting \"L\" must be a string, not array");
    EXPECT_EQ(ok->Get("B").ErrorMessage(), "settings.json: missing setting \"B\"");
    EXPECT_EQ(ok->Get("N").ErrorMessage(), "settings.json: setting \"N\" must be a string, not number");

    auto broken = SettingsFile::Parse("{\"A\": ", "settings.json");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.ErrorMessage().find("settings.json: not valid JSON"), std::string::npos);
    // Valid JSON, but the top level must be an object.
    EXPECT_FALSE(SettingsFile::Parse("[]", "s.json"));
    EXPECT_EQ(SettingsFile::Load("/nonexistent/settings.json").ErrorMessage(),
              "/nonexistent/settings.json: cannot read the settings file");
}
