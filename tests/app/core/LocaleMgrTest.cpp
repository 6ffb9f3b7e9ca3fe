/*
 * Checks how the system language selects a string table and how lookups and the Locale component
 * use it. Boot writes an archive of small JSON tables, sets the device language and runs
 * LocaleMgr::Init, which must happen before a lookup. A key goes from the chosen table to English
 * and then to the key itself, but a chosen table that could not be loaded gives a not-found text
 * instead. The component applies the same lookup to the text element on its node.
 */
#include "support/AppFixture.h"

#include "app/core/Locale.h"
#include "app/core/LocaleMgr.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

using namespace Brimora::Module;

namespace {

class LocaleMgrTest : public TestSupport::AppFixture {
protected:
    void Boot(const std::string& language, bool withGerman = true) {
        // The tables are uneven on purpose: ONLY_EN exists in English alone, and the French table
        // has a number where a string belongs, which makes loading it fail.
        std::vector<Engine::Zip::Entry> entries = {
            {"lang_en.json", R"({"SAVED":"Saved","ONLY_EN":"English only","HELLO":"Hello"})"},
            {"lang_tw.json", R"({"SAVED":"已儲存"})"},
            {"lang_fr.json", R"({"SAVED": 3})"},
        };
        if (withGerman)
            entries.push_back({"lang_de.json", R"({"SAVED":"Gespeichert","HELLO":"Hallo"})"});
        WriteArchive("roke.assetbundle", entries);
        // Init reads the language, so it is set first.
        device->language = language;
        LocaleMgr::Instance()->Init();
    }
};

} // namespace

// Chinese splits by region or script: TW, HK and Hant lead to the traditional table, the other
// forms listed to the simplified one. For the other languages the region does not matter, and an
// unsupported or empty language gives English. The mapping is static, so no fixture is needed.
TEST(LocaleChoiceTest, SystemLanguagesMapToTheirTables) {
    struct Case {
        const char *system, *locale;
    } cases[] = {
        {"zh_CN", "lang_cn"}, {"zh", "lang_cn"},   {"zh_SG", "lang_cn"}, {"zh_TW", "lang_tw"}, {"zh_HK", "lang_tw"},
        {"zh-Hant", "lang_tw"}, {"ja_JP", "lang_jp"}, {"fr_CA", "lang_fr"}, {"de", "lang_de"}, {"it_IT", "lang_it"},
        {"pt_BR", "lang_pt"}, {"es_MX", "lang_es"}, {"ko_KR", "lang_en"}, {"en_GB", "lang_en"}, {"", "lang_en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocaleMgr::LocaleForSystemLanguage(c.system), c.locale) << c.system;
}

TEST_F(LocaleMgrTest, LookupsFallBackToEnglishThenToTheKey) {
    Boot("de_DE");
    // HELLO is in the German table, ONLY_EN only in the English one, and NOWHERE in neither, so
    // the key itself comes back.
    EXPECT_EQ(StringExtension::ToLocale("HELLO"), "Hallo");
    EXPECT_EQ(StringExtension::ToLocale("ONLY_EN"), "English only");
    EXPECT_EQ(StringExtension::ToLocale("NOWHERE"), "NOWHERE");
}

TEST_F(LocaleMgrTest, AMissingOrBrokenTableIsLoggedAndItsLookupsSayNotFound) {
    // The capture must start before Boot, because the load errors are logged during Init.
    Engine::LogCapture log;
    Boot("de_DE", false);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[LocaleMgr] LoadAllString : load lang_de failed!"));
    // French is reported although German is the chosen language, so Init loads tables beyond the
    // current one.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[LocaleMgr] LoadAllString : load lang_fr failed!"));
    // The English table does have SAVED, yet it is not consulted: the fallback covers a missing
    // key, not a missing table.
    EXPECT_EQ(StringExtension::ToLocale("SAVED"), "lang_de String Not Found - SAVED");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[LocaleMgr] GetLocale : lang_de Locale Not Found"));
}

TEST_F(LocaleMgrTest, TheLocaleIsChosenOncePerProcess) {
    Boot("zh_TW");
    device->language = "en_US";
    // The second Init sees English on the device but must keep the first choice, along with its
    // strings.
    LocaleMgr::Instance()->Init();
    EXPECT_EQ(LocaleMgr::Instance()->curLocale, "lang_tw");
    EXPECT_EQ(StringExtension::ToLocale("SAVED"), "已儲存");
}

TEST_F(LocaleMgrTest, TheLocaleComponentFillsItsTextWhenItWakesAndWhenItsKeyChanges) {
    Boot("en_US");
    auto node = Engine::Node::Create("label");
    auto* text = node->AddComponent<Engine::Text>();
    text->SetText("placeholder");
    auto* locale = node->AddComponent<Brimora::UI::Locale>();
    // Joining the active scene wakes the components. The move hands over ownership of the node
    // without relocating it, so the raw component pointers taken above remain valid.
    ActiveScene().Root().AddChild(std::move(node));
    EXPECT_EQ(text->GetText(), "placeholder") << "an empty key leaves the text alone";
    EXPECT_FALSE(locale->localizedText());
    // The component is awake by now, so a new key changes the text at once, without another frame.
    locale->key("SAVED");
    EXPECT_EQ(text->GetText(), "Saved");

    auto keyed = Engine::Node::Create("keyed");
    auto* keyedText = keyed->AddComponent<Engine::Text>();
    keyed->AddComponent<Brimora::UI::Locale>()->key("HELLO"); // set before waking: no text element yet
    ActiveScene().Root().AddChild(std::move(keyed));
    EXPECT_EQ(keyedText->GetText(), "Hello");
}
