#pragma once

#include "app/core/Singleton.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace Brimora::Module {

// Locale ids: the names of the tables in the locale archive.
struct LocaleType {
    static constexpr const char* English = "lang_en";
    static constexpr const char* Japanese = "lang_jp";
    static constexpr const char* TChinese = "lang_tw";
    static constexpr const char* SChinese = "lang_cn";
    static constexpr const char* Spainish = "lang_es";
    static constexpr const char* German = "lang_de";
    static constexpr const char* French = "lang_fr";
    static constexpr const char* Italian = "lang_it";
    static constexpr const char* Portuguese = "lang_pt";
};

// Every text the app shows, looked up by key in the table of the device's language, then
// in English, then the key itself.
class LocaleMgr final : public Singleton<LocaleMgr> {
public:
    using Table = std::unordered_map<std::string, std::string>;

    std::unordered_map<std::string, Table> localeDict;
    std::string curLocale;
    const std::vector<std::string> locales = {LocaleType::English, LocaleType::Japanese, LocaleType::SChinese,
                                              LocaleType::TChinese, LocaleType::Spainish, LocaleType::German,
                                              LocaleType::French,  LocaleType::Italian,  LocaleType::Portuguese};
    bool isInited = false;

    // Once per process: picks the locale from the system language and loads the tables.
    void Init();
    void LoadConfig();
    std::string Locale(const std::string& key) const;

    // "zh_TW" -> "lang_tw" and so on; English for anything unknown.
    static std::string LocaleForSystemLanguage(const std::string& systemLanguage);
};

// The one way code turns a text key into display text.
struct StringExtension {
    static std::string ToLocale(const std::string& key);
    // The text of key with its "{0}", "{1}"... replaced by args, which are not translated (an
    // id, a path, a number), so each language places them where its grammar wants them.
    static std::string ToLocale(const std::string& key, std::initializer_list<std::string> args);
};

} // namespace Brimora::Module
