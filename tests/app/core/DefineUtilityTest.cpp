/*
 * Feeds settings text to DefineUtility::ParseSettings and checks the record or the error message
 * that comes back. The parsing tests start from GoodSettings, a JSON object that is accepted as it
 * stands, and change its keys or its serialized text, so a refusal can be traced to that change.
 * The last test reads the real settings through LoadSettings and follows their page links to files
 * on disk. Results are tested for success before their fields are read in most places, because a
 * refused text yields a message instead of a record.
 */
#include "app/boot/AppHost.h"
#include "app/core/DefineUtility.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using Brimora::Utility::DefineUtility;

namespace {

// Holds just the required keys, so a test can add an optional one and see its effect against the
// default. The lengths matter: InnerPw has 20 characters, OutterPw and RecordKey have 16, which
// are the exact lengths the error messages below demand. A new object is built on each call, so a
// test may change its copy freely.
nlohmann::json GoodSettings() {
    return {{"PDFUrl", "https://cdn.test/levels/"}, {"CfgUrl", "https://cfg.test/v1"},
            {"PrivacyUrl", "https://www.test/privacy"}, {"TermUrl", "https://www.test/terms"},
            {"InnerPw", "abcdefghij0123456789"}, {"OutterPw", "ABCDEFGH12345678"},
            {"RecordKey", "ABCDEFGH12345678"}, {"FeedbackMail", "help@test"}, {"PackageId", "app.test"}};
}

} // namespace

TEST(DefineUtilityTest, ReadsEveryDeploymentSetting) {
    auto s = DefineUtility::ParseSettings(GoodSettings().dump(), "settings.json");
    ASSERT_TRUE(s) << s.ErrorMessage();
    EXPECT_EQ(s->PDFUrl, "https://cdn.test/levels/");
    EXPECT_EQ(s->OutterPw, "ABCDEFGH12345678");
    EXPECT_EQ(s->RecordKey, "ABCDEFGH12345678");
    // GoodSettings has no such key, so 15 is the default that the parser fills in.
    EXPECT_EQ(s->RequestTimeoutSeconds, 15) << "optional";
    EXPECT_EQ(s->CreditsUrl, "") << "optional";
    auto json = GoodSettings();
    // A fraction must survive: 2.5 read as an integer would come back as 2. The key stays in this
    // object for the mirrored parse further down.
    json["RequestTimeoutSeconds"] = 2.5;
    EXPECT_EQ(DefineUtility::ParseSettings(json.dump(), "settings.json")->RequestTimeoutSeconds, 2.5);
    EXPECT_TRUE(s->PDFFallbackUrls.empty() && s->CfgFallbackUrls.empty()) << "optional: one server each";
    // A braced list of strings becomes a JSON array. The second URL shows that plain http, an IP
    // address and a port are accepted too.
    json["PDFFallbackUrls"] = {"https://origin.test/levels/", "http://127.0.0.1:8080/levels/"};
    json["CfgFallbackUrls"] = {"https://origin.test/v1"};
    auto mirrored = DefineUtility::ParseSettings(json.dump(), "settings.json");
    ASSERT_TRUE(mirrored) << mirrored.ErrorMessage();
    // Naming fallbacks must leave the main URL as it was; they are kept in their own lists, in the
    // order given.
    EXPECT_EQ(mirrored->PDFUrl, "https://cdn.test/levels/");
    EXPECT_EQ(mirrored->PDFFallbackUrls, (std::vector<std::string>{"https://origin.test/levels/", "http://127.0.0.1:8080/levels/"}));
    EXPECT_EQ(mirrored->CfgFallbackUrls, std::vector<std::string>{"https://origin.test/v1"});
}

TEST(DefineUtilityTest, MissingOrMalformedSettingsNameTheFileAndKeyButNeverTheSecret) {
    struct Case {
        const char* key;
        nlohmann::json value; // null: removed
        const char* message;
    } cases[] = {
        {"PDFUrl", nullptr, "settings.json: missing setting \"PDFUrl\""},
        {"PDFUrl", "https://cdn.test/levels", "settings.json: setting \"PDFUrl\" must be an absolute URL ending in \"/\""},
        {"CfgUrl", "https://cfg.test/", "settings.json: setting \"CfgUrl\" must be an absolute URL without a trailing \"/\""},
        {"InnerPw", "short-secret", "settings.json: setting \"InnerPw\" must be 20 letters and digits"},
        {"OutterPw", 1234, "settings.json: setting \"OutterPw\" must be a string, not number"},
        {"RecordKey", "", "settings.json: setting \"RecordKey\" must be 16 letters and digits"},
        {"RequestTimeoutSeconds", "soon", "settings.json: setting \"RequestTimeoutSeconds\" must be a number"},
        {"RequestTimeoutSeconds", -1, "settings.json: setting \"RequestTimeoutSeconds\" must be more than 0"},
        {"RequestTimeoutSeconds", 1e300, "settings.json: setting \"RequestTimeoutSeconds\" must be at most 3600"},
        {"CreditsUrl", "credits.html", "settings.json: setting \"CreditsUrl\" must be an absolute URL"},
        {"PDFFallbackUrls", "https://b.test/levels/", "settings.json: setting \"PDFFallbackUrls\" must be a list of strings"},
        {"CfgFallbackUrls", {"https://b.test/v1", 2}, "settings.json: setting \"CfgFallbackUrls\" must be a list of strings"},
        {"PDFFallbackUrls", {"https://b.test/levels"},
         "settings.json: every URL of setting \"PDFFallbackUrls\" must be an absolute URL ending in \"/\""},
        {"CfgFallbackUrls", {"/v1"}, "settings.json: every URL of setting \"CfgFallbackUrls\" must be an absolute URL without a trailing \"/\""},
        {"CfgFallbackUrls", std::vector<std::string>(9, "https://b.test/v1"),
         "settings.json: setting \"CfgFallbackUrls\" may name at most 8 URLs"},
    };
    for (const auto& c : cases) {
        // Starting from good settings again keeps the cases apart; otherwise the first bad key
        // would go on causing the refusal in later ones.
        auto json = GoodSettings();
        // A null value stands for "remove the key", so this table cannot express a key that is
        // present with the JSON value null.
        if (c.value.is_null())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        auto s = DefineUtility::ParseSettings(json.dump(), "settings.json");
        ASSERT_FALSE(s) << c.key;
        EXPECT_EQ(s.ErrorMessage(), c.message);
        // Only the InnerPw case puts this text into the input. A message that quoted the refused
        // value would be caught here.
        EXPECT_EQ(s.ErrorMessage().find("short-secret"), std::string::npos);
    }
}

TEST(DefineUtilityTest, AnyJsonErrorIsTheSettingsError) {
    // Numbers beyond double range, nesting, stray bytes: each is the ordinary error, never a throw.
    const std::string good = GoodSettings().dump();
    // The first two bodies drop the closing brace of the good text and append one more key with a
    // new brace. "X" is not among the settings used here, yet its number must still make the whole
    // text fail, since -1e999 does not fit a double.
    const std::string bodies[] = {
        good.substr(0, good.size() - 1) + R"(,"RequestTimeoutSeconds": 1e400})",
        good.substr(0, good.size() - 1) + R"(,"X": -1e999})",
        std::string(5000, '[') + std::string(5000, ']'),
        "{\"PDFUrl\": \"\xff\xfe\"}",
        "",
    };
    for (const std::string& body : bodies) {
        auto s = DefineUtility::ParseSettings(body, "settings.json");
        // The nested body is 10000 characters long, so only its start is printed on failure.
        ASSERT_FALSE(s) << body.substr(0, 60);
        // Only the file name prefix is compared, which leaves the wording of the parser's own
        // complaint free to change.
        EXPECT_TRUE(s.ErrorMessage().starts_with("settings.json: ")) << s.ErrorMessage();
    }
}

TEST(DefineUtilityTest, TheBuildsTermsPrivacyAndCreditsPagesAreThere) {
    const std::string assets = Brimora::FindAssetsDir("");
    // Stops here because the settings path and the prefix check below are both built from this
    // directory.
    ASSERT_FALSE(assets.empty());
    auto settings = DefineUtility::LoadSettings(assets);
    ASSERT_TRUE(settings) << settings.ErrorMessage();
    for (const std::string& url : {settings->TermUrl, settings->PrivacyUrl, settings->CreditsUrl}) {
        ASSERT_TRUE(url.starts_with("file://")) << url;
        const std::string path = url.substr(7);
        // The added slash keeps a sibling such as "/x/assets2/terms.html" from passing as part of
        // "/x/assets".
        EXPECT_TRUE(path.starts_with(assets + "/")) << url << " lies in the shipped assets";
        // An unreadable page turns into empty text, which then fails both searches below with its
        // URL in the message.
        const std::string page = Engine::ReadWholeFile(path).value_or("");
        EXPECT_NE(page.find("<!DOCTYPE html>"), std::string::npos) << url;
        EXPECT_NE(page.find("Brimora"), std::string::npos) << url;
    }
    // The loop would also pass if both settings named the same page, so the difference is checked
    // on its own.
    EXPECT_NE(settings->TermUrl, settings->PrivacyUrl);
}
