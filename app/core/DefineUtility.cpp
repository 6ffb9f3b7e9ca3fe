/*
 * Turns the text of a settings file into a checked DeploymentSettings record and holds the one
 * record that the static accessors read. LoadSettings and ParseSettings differ in where the text
 * comes from; both hand the parsed file to FromFile, which stops at the first setting that breaks
 * its rule and returns an error instead of a partly filled record. Neither installs its result:
 * the caller passes it to SetSettings, and until then the accessors see empty texts and the
 * default timeout.
 */
#include "app/core/DefineUtility.h"

#include "engine/assets/SettingsFile.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace Brimora::Utility {

namespace {

// Built on the first call, so it can be used during static initialisation whatever the order of
// the source files. SetSettings writes through this reference; Settings hands it out as const.
DeploymentSettings& Current() {
    static DeploymentSettings settings;
    return settings;
}

bool IsAbsoluteUrl(const std::string& v) {
    auto scheme = v.find("://");
    return scheme != std::string::npos && scheme > 0 && scheme + 3 < v.size();
}

// An hour: longer is no timeout at all, and the transfer code works in milliseconds.
constexpr double MaxRequestTimeoutSeconds = 3600;

// The parameter is unsigned char because std::isalnum is undefined for negative values, which a
// plain char may hold for non-ASCII bytes. An empty text passes, so callers check the length as
// well.
bool IsAlnum(const std::string& v) {
    return std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

Engine::Result<DeploymentSettings> FromFile(const Engine::SettingsFile& file) {
    DeploymentSettings s;
    struct Field {
        const char* key;
        std::string DeploymentSettings::*member;
        const char* rule; // nullptr: any non-empty text
        bool (*check)(const std::string&);
    };
    // The required settings, in the order they are checked, so the first broken row is the one
    // reported. IsAbsoluteUrl comes first in the URL rules: it refuses an empty text, on which
    // back() would be undefined.
    static const Field fields[] = {
        {"PDFUrl", &DeploymentSettings::PDFUrl, "an absolute URL ending in \"/\"",
         [](const std::string& v) { return IsAbsoluteUrl(v) && v.back() == '/'; }},
        {"CfgUrl", &DeploymentSettings::CfgUrl, "an absolute URL without a trailing \"/\"",
         [](const std::string& v) { return IsAbsoluteUrl(v) && v.back() != '/'; }},
        {"PrivacyUrl", &DeploymentSettings::PrivacyUrl, "an absolute URL", [](const std::string& v) { return IsAbsoluteUrl(v); }},
        {"TermUrl", &DeploymentSettings::TermUrl, "an absolute URL", [](const std::string& v) { return IsAbsoluteUrl(v); }},
        {"InnerPw", &DeploymentSettings::InnerPw, "20 letters and digits",
         [](const std::string& v) { return v.size() == 20 && IsAlnum(v); }},
        {"OutterPw", &DeploymentSettings::OutterPw, "16 letters and digits",
         [](const std::string& v) { return v.size() == 16 && IsAlnum(v); }},
        {"RecordKey", &DeploymentSettings::RecordKey, "16 letters and digits",
         [](const std::string& v) { return v.size() == 16 && IsAlnum(v); }},
        {"FeedbackMail", &DeploymentSettings::FeedbackMail, "a mail address",
         [](const std::string& v) { return v.find('@') != std::string::npos; }},
        {"PackageId", &DeploymentSettings::PackageId, "a non-empty text", [](const std::string& v) { return !v.empty(); }},
    };
    for (const Field& f : fields) {
        auto value = file.Get(f.key);
        if (!value)
            return Engine::Error{value.ErrorMessage()};
        // The value itself is not quoted: it may be a secret.
        if (!f.check(*value))
            return Engine::Error{file.Path() + ": setting \"" + f.key + "\" must be " + f.rule};
        s.*f.member = *value;
    }
    // Absent, the setting leaves CreditsUrl empty. Once the key is there its value must pass, so
    // an empty text is an error rather than a way to switch it off.
    if (file.Has("CreditsUrl")) {
        auto credits = file.Get("CreditsUrl");
        if (!credits || !IsAbsoluteUrl(*credits))
            return Engine::Error{file.Path() + ": setting \"CreditsUrl\" must be an absolute URL"};
        s.CreditsUrl = *credits;
    }
    struct Fallbacks {
        const char* key;
        std::vector<std::string> DeploymentSettings::*member;
        const char* primary;
    };
    for (const Fallbacks& f : {Fallbacks{"PDFFallbackUrls", &DeploymentSettings::PDFFallbackUrls, "PDFUrl"},
                               Fallbacks{"CfgFallbackUrls", &DeploymentSettings::CfgFallbackUrls, "CfgUrl"}}) {
        auto list = file.GetList(f.key);
        if (!list)
            return Engine::Error{list.ErrorMessage()};
        if (list->size() > DefineUtility::FallbackUrlLimit)
            return Engine::Error{file.Path() + ": setting \"" + f.key + "\" may name at most " +
                                 std::to_string(DefineUtility::FallbackUrlLimit) + " URLs"};
        // The fallbacks reuse the check and wording of their primary's row, so both follow one
        // rule. The result is dereferenced without a test for the end: each primary named above
        // must stay a key of the table.
        const Field& rule = *std::find_if(std::begin(fields), std::end(fields),
                                          [&](const Field& field) { return std::string_view(field.key) == f.primary; });
        for (const std::string& url : *list)
            if (!rule.check(url))
                return Engine::Error{file.Path() + ": every URL of setting \"" + f.key + "\" must be " + rule.rule};
        s.*f.member = std::move(*list);
    }
    auto timeout = file.GetNumber("RequestTimeoutSeconds", s.RequestTimeoutSeconds);
    if (!timeout)
        return Engine::Error{timeout.ErrorMessage()};
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    // Together with the next check it accepts 0.5 and 3600 but neither 0 nor 3600.5.
    if (!(*timeout > 0))
        return Engine::Error{file.Path() + ": setting \"RequestTimeoutSeconds\" must be more than 0"};
    if (*timeout > MaxRequestTimeoutSeconds)
        return Engine::Error{file.Path() + ": setting \"RequestTimeoutSeconds\" must be at most " +
                             std::to_string(int(MaxRequestTimeoutSeconds))};
    s.RequestTimeoutSeconds = *timeout;
    return s;
}

} // namespace

const DeploymentSettings& DefineUtility::Settings() { return Current(); }
void DefineUtility::SetSettings(DeploymentSettings settings) { Current() = std::move(settings); }

Engine::Result<DeploymentSettings> DefineUtility::LoadSettings(const std::string& assetsDir) {
    auto file = Engine::SettingsFile::Load(assetsDir + "/" + SettingsFileName);
    if (!file)
        return Engine::Error{file.ErrorMessage()};
    return FromFile(*file);
}

Engine::Result<DeploymentSettings> DefineUtility::ParseSettings(const std::string& text, const std::string& fileName) {
    auto file = Engine::SettingsFile::Parse(text, fileName);
    if (!file)
        return Engine::Error{file.ErrorMessage()};
    return FromFile(*file);
}

} // namespace Brimora::Utility
