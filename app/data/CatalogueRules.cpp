#include "app/data/CatalogueRules.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Brimora::Module {

namespace {

template <class List, class Bad>
void LeaveOut(List& list, Bad bad, const char* what) {
    size_t removed = std::erase_if(list, bad);
    if (removed > 0)
        Engine::Log::Warning("PlayerMgr", "left out " + std::to_string(removed) + " " + what +
                                              " whose ids are not letters, digits, \"_\" or \"-\"");
}

// More entries than any real catalogue has: such a list is refused whole (and what was there
// stays), so a server cannot make every boot read and keep megabytes of it.
template <class List>
bool WithinBound(const List& list, size_t bound, const char* what) {
    if (list.size() <= bound)
        return true;
    Engine::Log::Warning("PlayerMgr", std::string("refused a list of ") + std::to_string(list.size()) + " " + what +
                                          ", more than the " + std::to_string(bound) + " allowed");
    return false;
}

} // namespace

void LogRefusedCatalogueText(size_t bytes) {
    Engine::Log::Warning("PlayerMgr", "refused a catalogue text of " + std::to_string(bytes) +
                                          " bytes: not JSON, or a value of the wrong type");
}

bool Sanitize(GameConfig&) { return true; }

bool Sanitize(CategoryConfig& record) {
    if (!WithinBound(record.data, MaxCatalogueCategories, "categories"))
        return false;
    LeaveOut(record.data, [](const CategoryConfigEntity& e) { return !IsLevelListId(e.n); }, "categories");
    return true;
}

bool Sanitize(LevelConfig& record) {
    if (!IsLevelListId(record.cid)) {
        Engine::Log::Warning("PlayerMgr", "refused a level list whose category id is not a level list id");
        return false;
    }
    if (!WithinBound(record.data, MaxListPictures, "pictures"))
        return false;
    LeaveOut(record.data, [](const LevelData& e) { return !IsSafeId(e.n); }, "pictures");
    return true;
}

bool Sanitize(DailyConfig& record) {
    if (!WithinBound(record.data, MaxListPictures, "daily pictures"))
        return false;
    // Entry k is the picture of start date + k: an unsafe one is emptied in place, since
    // leaving it out would move every later day's picture one day earlier.
    size_t emptied = 0;
    for (LevelData& e : record.data)
        if (!e.n.empty() && !IsSafeId(e.n)) {
            e = LevelData{};
            ++emptied;
        }
    if (emptied > 0)
        Engine::Log::Warning("PlayerMgr", "emptied " + std::to_string(emptied) +
                                              " daily pictures whose ids are not letters, digits, \"_\" or \"-\"");
    return true;
}

bool Sanitize(PromoteConfig& record) {
    if (!WithinBound(record.data, MaxCatalogueCategories, "promotions"))
        return false;
    LeaveOut(record.data, [](const PromoteConfigEntity& e) { return !IsSafeId(e.n); }, "promotions");
    return true;
}

bool Sanitize(TopConfig& record) {
    if (!WithinBound(record.data, MaxCatalogueCategories, "top bar entries"))
        return false;
    LeaveOut(record.data, [](const TopConfigEntity& e) { return !IsSafeId(e.n) || (e.t == 2 && !IsSafeId(e.p)); },
             "top bar entries");
    return true;
}

} // namespace Brimora::Module
