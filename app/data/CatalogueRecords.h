#pragma once

#include "app/data/RecordJson.h"

#include <string>
#include <vector>

namespace Brimora::Module {

using Utility::Field;

struct NotifyContent {
    int h = 0;     // hour of day
    int m = 0;     // minute
    std::string t; // text key of the title
    std::string b; // text key of the body
    static constexpr auto Fields() {
        return std::make_tuple(Field("h", &NotifyContent::h), Field("m", &NotifyContent::m), Field("t", &NotifyContent::t),
                               Field("b", &NotifyContent::b));
    }
};

struct GameConfig {
    std::vector<NotifyContent> nc;
    static constexpr auto Fields() { return std::make_tuple(Field("nc", &GameConfig::nc)); }
};

struct CategoryConfigEntity {
    std::string n; // category id
    static constexpr auto Fields() { return std::make_tuple(Field("n", &CategoryConfigEntity::n)); }
};

struct CategoryConfig {
    std::vector<CategoryConfigEntity> data;
    static constexpr auto Fields() { return std::make_tuple(Field("data", &CategoryConfig::data)); }
};

struct LevelData {
    std::string n; // picture id
    int b = 0;
    int u = 0; // release day, counted from the first launch; 0 or less: always listed
    static constexpr auto Fields() {
        return std::make_tuple(Field("n", &LevelData::n), Field("b", &LevelData::b), Field("u", &LevelData::u));
    }
};

struct LevelConfig {
    std::string cid;
    std::vector<LevelData> data;
    static constexpr auto Fields() { return std::make_tuple(Field("cid", &LevelConfig::cid), Field("data", &LevelConfig::data)); }
};

struct DailyConfig {
    std::string sd; // first day, "dd/MM/yyyy"
    std::vector<LevelData> data;
    static constexpr auto Fields() { return std::make_tuple(Field("sd", &DailyConfig::sd), Field("data", &DailyConfig::data)); }
};

struct PromoteConfigEntity {
    std::string n; // category id, title key and image name
    int t = 0;     // 1: opens the category's list dialog; otherwise switches to the gallery
    static constexpr auto Fields() { return std::make_tuple(Field("n", &PromoteConfigEntity::n), Field("t", &PromoteConfigEntity::t)); }
};

struct PromoteConfig {
    std::vector<PromoteConfigEntity> data;
    static constexpr auto Fields() { return std::make_tuple(Field("data", &PromoteConfig::data)); }
};

struct TopConfigEntity {
    std::string n; // image name
    int t = 0;     // 2: opens the list dialog of category p; 3: opens the link p
    std::string p;
    static constexpr auto Fields() {
        return std::make_tuple(Field("n", &TopConfigEntity::n), Field("t", &TopConfigEntity::t), Field("p", &TopConfigEntity::p));
    }
};

struct TopConfig {
    std::vector<TopConfigEntity> data;
    static constexpr auto Fields() { return std::make_tuple(Field("data", &TopConfig::data)); }
};

// One row of the daily panel: today's picture, a month heading (l = 10000 + month) or up to
// three earlier days. Indexes below 0 are empty slots.
struct DailyLevelData {
    int l = -1, ld = -1, m = -1, md = -1, r = -1, rd = -1;
    bool operator==(const DailyLevelData&) const = default;
};

// Ids that come from content servers become parts of paths and URLs: only letters, digits,
// "_" and "-" are accepted.
bool IsSafeId(std::string_view id);
// A safe id that is not one of the catalogue's own file names ("ga", "ka", "da"): a level
// list is stored under its category id beside them.
bool IsLevelListId(std::string_view id);

} // namespace Brimora::Module
