/*
 * Reads and writes the catalogue manifest, a text of tab-separated lines. LoadManifest bounds the
 * file size and hands the text to ParseManifest, which takes the lines from ListLines, checks
 * every field and stops at the first error, so a caller gets either all entries or none.
 * FormatManifest writes the same layout back.
 */
#include "tools/studio/Manifest.h"

#include "app/data/CatalogueRecords.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>
#include <set>

namespace Brimora::Studio {

namespace {

// The leading "#" makes this a comment line, so ListLines skips it when the output is read again.
constexpr const char* Header = "# id\tcategory\tpath\tsha256\tauthor\ttitle\n";

// Uppercase digits are refused, so a digest has just one accepted spelling.
bool IsHexDigest(std::string_view s) {
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Credits are free text from the drawings' metadata; tabs and line breaks would break the
// line format, so they become spaces.
std::string Flat(std::string_view text) {
    // Cut to the limit ParseManifest sets for a field, so a long credit cannot make the written
    // line unreadable.
    std::string out(text.substr(0, MaxManifestField));
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return out;
}

} // namespace

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty() || path.size() > MaxManifestField || path.front() == '/')
        return false;
    // Bytes above 0x7e are refused whether char is signed or not: as negative values they fall
    // below 0x20.
    for (char c : path)
        if (c < 0x20 || c > 0x7e || c == '\\')
            return false;
    size_t start = 0;
    // Running up to and including size() gives a trailing slash its own empty last step, so "a/"
    // is refused while "a/b" passes.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view step = path.substr(start, end - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::vector<std::pair<size_t, std::string_view>> ListLines(std::string_view text) {
    std::vector<std::pair<size_t, std::string_view>> lines;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.front() != '#')
            lines.emplace_back(number, line);
    }
    return lines;
}

Engine::Result<std::vector<ManifestEntry>> ParseManifest(std::string_view text) {
    if (text.size() > MaxManifestBytes)
        return Engine::Error{"the manifest is larger than " + std::to_string(MaxManifestBytes) + " bytes"};
    std::vector<ManifestEntry> entries;
    std::set<std::string, std::less<>> ids;
    for (const auto& numbered : ListLines(text)) {
        const size_t lineNumber = numbered.first; // named, not bound: a lambda below captures it
        const std::string_view line = numbered.second;
        auto fail = [&](const std::string& why) {
            return Engine::Error{"manifest line " + std::to_string(lineNumber) + ": " + why};
        };
        std::vector<std::string_view> fields;
        // A tab at the end yields an empty last field, so an empty title is accepted. Splitting
        // stops at seven fields, enough to know that the line is wrong without collecting
        // thousands.
        for (size_t f = 0; f <= line.size() && fields.size() <= 6;) {
            const size_t tab = std::min(line.find('\t', f), line.size());
            fields.push_back(line.substr(f, tab - f));
            f = tab + 1;
        }
        if (fields.size() != 6)
            return fail("needs six tab-separated fields");
        // Comes before the checks that quote a field, which keeps their messages short.
        for (std::string_view field : fields)
            if (field.size() > MaxManifestField)
                return fail("a field is longer than " + std::to_string(MaxManifestField) + " characters");
        ManifestEntry e{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                        std::string(fields[3]), std::string(fields[4]), std::string(fields[5])};
        if (!Module::IsSafeId(e.id))
            return fail("the id \"" + e.id + "\" is not letters, digits, \"_\" and \"-\"");
        if (!Module::IsSafeId(e.category))
            return fail(e.id + ": the category \"" + e.category + "\" is not letters, digits, \"_\" and \"-\"");
        if (!IsSafeRelativePath(e.path))
            return fail(e.id + ": the path \"" + e.path + "\" does not stay inside the source folder");
        if (!IsHexDigest(e.sha256))
            return fail(e.id + ": the checksum is not a SHA-256 in lowercase hexadecimal");
        if (!ids.insert(e.id).second)
            return fail(e.id + " is listed twice");
        // Tested before adding, so exactly MaxManifestEntries entries are still accepted.
        if (entries.size() >= MaxManifestEntries)
            return fail("more than " + std::to_string(MaxManifestEntries) + " entries");
        entries.push_back(std::move(e));
    }
    return entries;
}

Engine::Result<std::vector<ManifestEntry>> LoadManifest(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return Engine::Error{"cannot read the manifest " + path};
    // Checked before reading, so an oversized file is not loaded into memory. ParseManifest
    // repeats the test for text that comes from elsewhere.
    if (size > MaxManifestBytes)
        return Engine::Error{"the manifest " + path + " is larger than " + std::to_string(MaxManifestBytes) + " bytes"};
    auto text = Engine::ReadWholeFile(path);
    if (!text)
        return Engine::Error{"cannot read the manifest " + path};
    auto parsed = ParseManifest(*text);
    if (!parsed)
        return Engine::Error{path + ": " + parsed.ErrorMessage()};
    return parsed;
}

// Only author and title are flattened. The other fields are written as they are and must already
// meet the rules of ParseManifest.
std::string FormatManifest(const std::vector<ManifestEntry>& entries) {
    std::string out = Header;
    for (const auto& e : entries)
        out += e.id + '\t' + e.category + '\t' + e.path + '\t' + e.sha256 + '\t' + Flat(e.author) + '\t' + Flat(e.title) + '\n';
    return out;
}

} // namespace Brimora::Studio
