/*
 * Turns the device language into a locale id, loads one key-to-text table per locale from the
 * language archive, and answers key lookups from them. Init picks the locale and then calls
 * LoadConfig, which fills localeDict; Locale reads only that map and curLocale, so both must be
 * set before texts are asked for. The ToLocale helpers reach the tables through the singleton and
 * add placeholder filling.
 */
#include "app/core/LocaleMgr.h"

#include "app/core/DefineUtility.h"
#include "engine/assets/AssetArchive.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace Brimora::Module {

namespace {

// The unsigned char parameter matters: tolower is undefined for the negative values a plain char
// can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::optional<LocaleMgr::Table> ParseTable(const std::string& text) {
    // With exceptions off, bad JSON comes back as a discarded value, which is not an object and so
    // fails the next test.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    LocaleMgr::Table table;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // One value that is not a string rejects the whole table, so a locale is loaded complete
        // or not at all.
        if (!it->is_string())
            return std::nullopt;
        table[it.key()] = it->get<std::string>();
    }
    return table;
}

} // namespace

std::string LocaleMgr::LocaleForSystemLanguage(const std::string& systemLanguage) {
    std::string lang = Lower(systemLanguage);
    std::replace(lang.begin(), lang.end(), '-', '_');
    // Without a '_' find gives npos and substr keeps the whole string. "pt-BR" becomes "pt_br",
    // base "pt", and ends as "lang_pt".
    std::string base = lang.substr(0, lang.find('_'));
    if (base == "zh") {
        // Traditional script by region or by an explicit script tag; everything else simplified.
        bool traditional = lang.find("hant") != std::string::npos || lang.find("_tw") != std::string::npos ||
                           lang.find("_hk") != std::string::npos || lang.find("_mo") != std::string::npos;
        return traditional ? LocaleType::TChinese : LocaleType::SChinese;
    }
    if (base == "fr") return LocaleType::French;
    if (base == "de") return LocaleType::German;
    if (base == "it") return LocaleType::Italian;
    if (base == "ja") return LocaleType::Japanese;
    if (base == "pt") return LocaleType::Portuguese;
    if (base == "es") return LocaleType::Spainish;
    return LocaleType::English;
}

void LocaleMgr::Init() {
    if (isInited)
        return;
    curLocale = LocaleForSystemLanguage(Engine::Platform::Device().SystemLanguage());
    LoadConfig();
}

void LocaleMgr::LoadConfig() {
    localeDict.clear();
    auto archive = Engine::AssetArchive::Open(Engine::Platform::GetPaths().assetsDir + Utility::DefineUtility::LangBundle);
    if (!archive)
        Engine::Log::Error("LocaleMgr", archive.ErrorMessage());
    for (const auto& id : locales) {
        std::optional<Table> table;
        if (archive)
            if (auto text = (*archive)->ReadText(id))
                table = ParseTable(*text);
        if (!table) {
            Engine::Log::Error("LocaleMgr", "LoadAllString : load " + id + " failed!");
            continue;
        }
        localeDict[id] = std::move(*table);
    }
    // Set even when tables failed to load, so Init does not try again; a direct LoadConfig call
    // does.
    isInited = true;
}

std::string LocaleMgr::Locale(const std::string& key) const {
    auto current = localeDict.find(curLocale);
    // Without a table for the current locale the caller gets a marker text. English is tried only
    // when that table exists but lacks the key.
    if (current == localeDict.end()) {
        Engine::Log::Warning("LocaleMgr", "GetLocale : " + curLocale + " Locale Not Found");
        return curLocale + " String Not Found - " + key;
    }
    if (auto it = current->second.find(key); it != current->second.end())
        return it->second;
    if (auto english = localeDict.find(LocaleType::English); english != localeDict.end())
        if (auto it = english->second.find(key); it != english->second.end())
            return it->second;
    return key;
}

std::string StringExtension::ToLocale(const std::string& key) {
    LocaleMgr* mgr = LocaleMgr::Instance();
    return mgr ? mgr->Locale(key) : key;
}

std::string StringExtension::ToLocale(const std::string& key, std::initializer_list<std::string> args) {
    std::string text = ToLocale(key);
    size_t index = 0;
    for (const std::string& arg : args) {
        const std::string mark = "{" + std::to_string(index++) + "}";
        // Only the first occurrence of each mark is replaced, and an argument without a mark is
        // dropped.
        if (auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), arg);
    }
    return text;
}

} // namespace Brimora::Module
