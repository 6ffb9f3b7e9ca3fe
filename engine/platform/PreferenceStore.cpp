/*
 * Keeps integer and string preferences in two maps and, for the file-backed store, in a JSON file.
 * The mutators change the maps, record the call in writes and call Changed last, so that hook sees
 * the finished state. FilePreferenceStore reads its file once, in the constructor, and its Changed
 * writes both maps out again in full.
 */
#include "engine/platform/PreferenceStore.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <nlohmann/json.hpp>

namespace Engine {

bool MemoryPreferenceStore::HasKey(const std::string& key) const { return ints.contains(key) || strings.contains(key); }

int MemoryPreferenceStore::GetInt(const std::string& key, int defaultValue) const {
    auto it = ints.find(key);
    return it == ints.end() ? defaultValue : it->second;
}

std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = strings.find(key);
    return it == strings.end() ? defaultValue : it->second;
}

void MemoryPreferenceStore::SetInt(const std::string& key, int value) {
    // A key holds one type at a time: after SetInt, GetString on the same key returns its default.
    // SetString does the reverse.
    strings.erase(key);
    ints[key] = value;
    writes.push_back("SetInt " + key + "=" + std::to_string(value));
    Changed();
}

void MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
    ints.erase(key);
    strings[key] = value;
    writes.push_back("SetString " + key + "=" + value);
    Changed();
}

void MemoryPreferenceStore::DeleteKey(const std::string& key) {
    ints.erase(key);
    strings.erase(key);
    writes.push_back("DeleteKey " + key);
    Changed();
}

void MemoryPreferenceStore::DeleteAll() {
    ints.clear();
    strings.clear();
    writes.push_back("DeleteAll");
    Changed();
}

FilePreferenceStore::FilePreferenceStore(std::string filePath) : path(std::move(filePath)) { Load(); }

void FilePreferenceStore::Load() {
    auto text = ReadWholeFile(path);
    if (!text)
        return;
    // {"ints": {key: int}, "strings": {key: string}}; anything else is damage.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    // With exceptions turned off, a parse error yields a discarded value, which is not an object,
    // so broken JSON fails here as well.
    bool ok = json.is_object();
    // Filled apart from the members, so damage found halfway, such as good ints followed by a
    // number among the strings, leaves no partial load.
    std::map<std::string, int> loadedInts;
    std::map<std::string, std::string> loadedStrings;
    if (ok && json.contains("ints")) {
        ok = json["ints"].is_object();
        // When ok is false, json.end() is only a placeholder: the condition tests ok first, so it
        // is never compared with an iterator of another container.
        for (auto it = ok ? json["ints"].begin() : json.end(); ok && it != json["ints"].end(); ++it) {
            if (!it->is_number_integer())
                ok = false;
            else
                loadedInts[it.key()] = it->get<int>();
        }
    }
    if (ok && json.contains("strings")) {
        ok = json["strings"].is_object();
        for (auto it = ok ? json["strings"].begin() : json.end(); ok && it != json["strings"].end(); ++it) {
            if (!it->is_string())
                ok = false;
            else
                loadedStrings[it.key()] = it->get<std::string>();
        }
    }
    if (!ok) {
        Log::Warning("PreferenceStore", "damaged preference file " + path + "; starting from defaults");
        // Moved away now because the next change writes to this same path and would replace the
        // damaged file.
        MoveAsideDamaged(path);
        return;
    }
    ints = std::move(loadedInts);
    strings = std::move(loadedStrings);
}

// Every single change rewrites the whole file, so a run of setters costs one write each.
void FilePreferenceStore::Changed() {
    nlohmann::json json = {{"ints", ints}, {"strings", strings}};
    WriteFileAtomic(path, json.dump(1));
}

} // namespace Engine
