#pragma once

#include "engine/core/Result.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct zip zip_t;

namespace Engine {

// A read-only archive of named assets shipped with the app: a plain zip file whose entries
// are named by asset name. A text asset "ga" is the entry "ga", "ga.json" or "ga.txt"
// (looked up in that order); other assets are read by their full entry name.
class AssetArchive {
public:
    static Result<std::unique_ptr<AssetArchive>> Open(const std::string& path);
    ~AssetArchive();
    AssetArchive(const AssetArchive&) = delete;
    AssetArchive& operator=(const AssetArchive&) = delete;

    std::optional<std::string> ReadText(std::string_view name) const;
    std::optional<std::string> ReadBytes(std::string_view entryName) const;
    bool Contains(std::string_view entryName) const;
    std::vector<std::string> EntryNames() const;
    const std::string& Path() const { return path; }

private:
    AssetArchive() = default;
    // libzip handles are not safe to share between threads; reads may come from a loader thread.
    mutable std::mutex mutex;
    zip_t* archive = nullptr;
    std::string path;
};

} // namespace Engine
