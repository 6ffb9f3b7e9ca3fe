#pragma once

#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"

#include <optional>
#include <string>
#include <string_view>

namespace Brimora::Module {

// Catalogue records come from servers; entries whose ids could steer a path or a URL are
// left out here, where they enter (a daily entry is emptied instead: its place is its day).
// A level list whose own category id is unsafe is refused.
bool Sanitize(GameConfig& record);
bool Sanitize(CategoryConfig& record);
bool Sanitize(LevelConfig& record);
bool Sanitize(DailyConfig& record);
bool Sanitize(PromoteConfig& record);
bool Sanitize(TopConfig& record);

template <class T>
std::optional<T> ParseCatalogue(std::string_view text) {
    auto record = Utility::Deserialize<T>(text);
    if (record && !Sanitize(*record))
        return std::nullopt;
    return record;
}

template <class T>
std::optional<T> LoadCatalogue(const std::string& path) {
    auto record = Utility::IOUtility::LoadJson<T>(path);
    if (record && !Sanitize(*record))
        return std::nullopt;
    return record;
}

} // namespace Brimora::Module
