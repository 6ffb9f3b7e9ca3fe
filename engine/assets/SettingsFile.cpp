/*
 * Sorts the members of one JSON object by the type of their value into separate maps, which the
 * getters then read without going back to the JSON. Load only reads the file and leaves the rest
 * to Parse. A value of an unexpected type does not fail the parse: its type name is kept, so the
 * error comes from the getter that asks for that key.
 */
#include "engine/assets/SettingsFile.h"

#include "engine/platform/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Engine {

Result<SettingsFile> SettingsFile::Load(const std::string& path) {
    auto text = ReadWholeFile(path);
    if (!text)
        return Error{path + ": cannot read the settings file"};
    return Parse(*text, path);
}

Result<SettingsFile> SettingsFile::Parse(const std::string& text, const std::string& name) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // A parse error, and also a number beyond double range (nlohmann's out_of_range).
        return Error{name + ": not valid JSON (" + e.what() + ")"};
    }
    if (!json.is_object())
        return Error{name + ": the settings must be one JSON object"};
    SettingsFile file;
    file.path = name;
    for (auto it = json.begin(); it != json.end(); ++it) {
        // all_of is true for an empty array, so [] counts as a list of no strings. One element of
        // another type, as in ["a", 1], sends the key to wrongType as "array".
        const bool strings = it->is_array() && std::all_of(it->begin(), it->end(), [](const auto& e) { return e.is_string(); });
        if (it->is_string())
            file.values[it.key()] = it->get<std::string>();
        else if (strings)
            file.lists[it.key()] = it->get<std::vector<std::string>>();
        else
            file.wrongType[it.key()] = it->type_name();
        // A number is held twice: here for GetNumber, and in wrongType as "number" so that Get can
        // refuse it. GetNumber must therefore look in numbers before wrongType.
        if (it->is_number())
            file.numbers[it.key()] = it->get<double>();
    }
    return file;
}

Result<std::string> SettingsFile::Get(const std::string& key) const {
    if (auto it = values.find(key); it != values.end())
        return it->second;
    if (auto it = wrongType.find(key); it != wrongType.end())
        return Error{path + ": setting \"" + key + "\" must be a string, not " + it->second};
    if (lists.contains(key))
        return Error{path + ": setting \"" + key + "\" must be a string, not array"};
    return Error{path + ": missing setting \"" + key + "\""};
}

Result<double> SettingsFile::GetNumber(const std::string& key, double fallback) const {
    if (auto it = numbers.find(key); it != numbers.end())
        return it->second;
    if (values.contains(key) || wrongType.contains(key) || lists.contains(key))
        return Error{path + ": setting \"" + key + "\" must be a number"};
    return fallback;
}

Result<std::vector<std::string>> SettingsFile::GetList(const std::string& key) const {
    if (auto it = lists.find(key); it != lists.end())
        return it->second;
    if (values.contains(key) || wrongType.contains(key))
        return Error{path + ": setting \"" + key + "\" must be a list of strings"};
    return std::vector<std::string>{};
}

// A value of another type also gives the fallback, without an error: a key set to 5 reads as if it
// were absent.
std::string SettingsFile::GetOr(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

} // namespace Engine
