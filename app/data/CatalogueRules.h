#pragma once

#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"

#include <optional>
#include <string>
#include <string_view>

namespace Brimora::Module {

// A catalogue of several thousand pictures in a few dozen categories fits with room to spare.
inline constexpr size_t MaxCatalogueCategories = 1000; // categories, promotions, top bar entries
inline constexpr size_t MaxListPictures = 20000;       // one level list, or the daily list's days

void LogRefusedCatalogueText(size_t bytes);
// Why a catalogue text is refused before any of it is built, or none: more values than the
// largest list allowed holds, or deeper nesting than any catalogue record has. Logged.
std::optional<std::string> CatalogueShapeRefusal(std::string_view text);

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
    if (CatalogueShapeRefusal(text))
        return std::nullopt;
    auto record = Utility::Deserialize<T>(text);
    if (!record)
        LogRefusedCatalogueText(text.size());
    if (record && !Sanitize(*record))
        return std::nullopt;
    return record;
}

// A local catalogue file; one that reads but is refused counts as damaged.
template <class T>
Utility::RecordLoad<T> ReadCatalogue(const std::string& path) {
    auto load = Utility::IOUtility::ReadT<T>(path, true);
    if (load.record && !Sanitize(*load.record)) {
        load.record.reset();
        load.state = Utility::RecordState::Damaged;
    }
    return load;
}

template <class T>
std::optional<T> LoadCatalogue(const std::string& path) {
    return ReadCatalogue<T>(path).record;
}

} // namespace Brimora::Module
