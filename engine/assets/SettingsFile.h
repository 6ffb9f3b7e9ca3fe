#pragma once

#include "engine/core/Result.h"

#include <map>
#include <string>
#include <vector>

namespace Engine {

// A flat JSON object of string settings (deployment settings shipped beside the assets).
// Every error names the file and, where there is one, the key.
class SettingsFile {
public:
    static Result<SettingsFile> Load(const std::string& path);
    static Result<SettingsFile> Parse(const std::string& text, const std::string& nameForErrors);

    const std::string& Path() const { return path; }
    bool Has(const std::string& key) const { return values.contains(key); }
    // The value, or an error when the key is missing or its value is not a string.
    Result<std::string> Get(const std::string& key) const;
    // Present values only; missing ones fall back to the default.
    std::string GetOr(const std::string& key, const std::string& fallback) const;
    // A numeric setting: the fallback when absent, an error when present but not a number.
    Result<double> GetNumber(const std::string& key, double fallback) const;
    // A list of strings: empty when absent, an error when present but anything else.
    Result<std::vector<std::string>> GetList(const std::string& key) const;

private:
    std::string path;
    std::map<std::string, std::string> values;
    std::map<std::string, std::string> wrongType;
    std::map<std::string, double> numbers;
    std::map<std::string, std::vector<std::string>> lists;
};

} // namespace Engine
