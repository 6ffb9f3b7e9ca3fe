/*
 * Filters freshly parsed catalogue records in place before the rest of the app sees them.
 * ParseCatalogue and ReadCatalogue pick the overload by record type right after deserializing, and
 * a false result makes them drop the record. Entries whose ids fail IsSafeId go through one shared
 * removal helper, except daily entries, whose position carries meaning. Only a level list can be
 * refused as a whole.
 */
#include "app/data/CatalogueRules.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Brimora::Module {

namespace {

// bad returns true for an entry to drop; the entries that stay keep their relative order.
template <class List, class Bad>
void LeaveOut(List& list, Bad bad, const char* what) {
    size_t removed = std::erase_if(list, bad);
    if (removed > 0)
        Engine::Log::Warning("PlayerMgr", "left out " + std::to_string(removed) + " " + what +
                                              " whose ids are not letters, digits, \"_\" or \"-\"");
}

} // namespace

bool Sanitize(GameConfig&) { return true; }

bool Sanitize(CategoryConfig& record) {
    LeaveOut(record.data, [](const CategoryConfigEntity& e) { return !IsSafeId(e.n); }, "categories");
    return true;
}

bool Sanitize(LevelConfig& record) {
    if (!IsSafeId(record.cid)) {
        Engine::Log::Warning("PlayerMgr", "refused a level list whose category id is not a safe id");
        return false;
    }
    LeaveOut(record.data, [](const LevelData& e) { return !IsSafeId(e.n); }, "pictures");
    return true;
}

bool Sanitize(DailyConfig& record) {
    // Entry k is the picture of start date + k: an unsafe one is emptied in place, since
    // leaving it out would move every later day's picture one day earlier.
    size_t emptied = 0;
    // Ids that are already empty are skipped, so the count covers only entries this pass changed.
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
    LeaveOut(record.data, [](const PromoteConfigEntity& e) { return !IsSafeId(e.n); }, "promotions");
    return true;
}

bool Sanitize(TopConfig& record) {
    // p is checked only when t is 2: an entry with t 1 and an unsafe p stays as long as its n is
    // safe.
    LeaveOut(record.data, [](const TopConfigEntity& e) { return !IsSafeId(e.n) || (e.t == 2 && !IsSafeId(e.p)); },
             "top bar entries");
    return true;
}

} // namespace Brimora::Module
