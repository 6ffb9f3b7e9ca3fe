#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

// The key-value store of user settings: integer and string values.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual int GetInt(const std::string& key, int defaultValue = 0) const = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = {}) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
};

// Values in memory only. Also the test fake: it records every write.
class MemoryPreferenceStore : public PreferenceStore {
public:
    bool HasKey(const std::string& key) const override;
    int GetInt(const std::string& key, int defaultValue = 0) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const override;
    void SetInt(const std::string& key, int value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

    // "SetInt key=value", "SetString key=value", "DeleteKey key", "DeleteAll".
    std::vector<std::string> writes;

protected:
    virtual void Changed() {}
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
};

// One JSON file in the persistent data directory, rewritten atomically on every change.
// A damaged file reads as empty and is kept beside the new one as "<name>.bad".
class FilePreferenceStore final : public MemoryPreferenceStore {
public:
    explicit FilePreferenceStore(std::string path);
    const std::string& Path() const { return path; }

protected:
    void Changed() override;

private:
    void Load();
    std::string path;
};

} // namespace Engine
