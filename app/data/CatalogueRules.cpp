#include "app/data/CatalogueRules.h"

#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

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

// Counts values and nesting of a catalogue text without building it: a list of hundreds of
// thousands of entries costs a hundred megabytes as a tree, and is refused here instead.
class ShapeCounter final : public nlohmann::json_sax<Utility::Json> {
public:
    // A level list entry is an object of a few members: sixteen values an entry is ample.
    static constexpr size_t MaxValues = 16 * MaxListPictures;
    static constexpr size_t MaxDepth = 8;
    std::string refusal;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_array() override { return Close(); }
    bool key(string_t&) override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        refusal = "it is not JSON";
        return false;
    }

private:
    bool Value() {
        if (++values <= MaxValues)
            return true;
        refusal = "it holds more than " + std::to_string(MaxValues) + " values";
        return false;
    }
    bool Open() {
        if (!Value())
            return false;
        if (++depth <= MaxDepth)
            return true;
        refusal = "it nests deeper than " + std::to_string(MaxDepth);
        return false;
    }
    bool Close() {
        --depth;
        return true;
    }
    size_t values = 0, depth = 0;
};

} // namespace

std::optional<std::string> CatalogueShapeRefusal(std::string_view text) {
    ShapeCounter counter;
    if (Utility::Json::sax_parse(text, &counter))
        return std::nullopt;
    Engine::Log::Warning("PlayerMgr", "refused a catalogue text of " + std::to_string(text.size()) + " bytes: " + counter.refusal);
    return counter.refusal;
}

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
