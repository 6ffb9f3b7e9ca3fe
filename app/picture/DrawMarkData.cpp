/*
 * Reads a picture's mark data from JSON text and answers lookups by zone uid and palette id. Parse
 * runs a counting pass over the text before anything is built, then deserializes it and holds the
 * zone centres against the largest image side. CentreOutside is the tighter centre check, for when
 * the real picture size is known. GetZone, GetPalette and GetPaletteZones hand out pointers into
 * the two vectors, valid only until those vectors change or Clear runs.
 */
#include "app/picture/DrawMarkData.h"

#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

#include <cstdint>
#include <limits>

namespace Brimora::GamePlay {

namespace {

// Counts the zones, palettes and palette entries of a mark data text without building
// anything, and stops as soon as one passes its limit, the text holds more values than
// mark data of that many zones has (seven a zone and a few more), or the nesting gets
// deeper than any mark data is.
class MarkCounter final : public nlohmann::json_sax<Utility::Json> {
public:
    // These run over the whole text and are not reset per list, so a repeated key adds to the same
    // count.
    size_t zones = 0, palettes = 0, entries = 0, values = 0;
    std::string refusal;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open('{'); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open('['); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override {
        lastKey = name;
        return true;
    }
    // Leaves refusal empty, which is how Parse tells broken syntax from a passed limit.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    static constexpr size_t MaxDepth = 8;

    // Containers count too: a zone makes six values, its palette entry one, a palette six. With
    // all three counts at 5592 that is 13 * 5592 + 3 = 72,699, under the 89,472 allowed.
    static constexpr size_t MaxValues = 16 * DrawMarkData::MaxZoneCount;

    // What the value about to start is, from the keys of the containers it sits in.
    bool Value() {
        if (++values > MaxValues) {
            refusal = "it holds more than " + std::to_string(MaxValues) + " values";
            return false;
        }
        // path still shows only the parents here, since Open adds its own character after calling
        // this.
        if (path == "{[" && zoneList)
            return Count(zones, "zones");
        if (path == "{[{[" && entryList)
            return Count(entries, "palette entries");
        return true;
    }
    bool Open(char kind) {
        if (!Value())
            return false;
        if (kind == '[') {
            // lastKey is the array's own name at this point, so it has to be read before the clear
            // below.
            if (path == "{")
                zoneList = lastKey == "zones", sketchList = lastKey == "sketches";
            else if (path == "{[{")
                entryList = sketchList && lastKey == "zones";
        }
        if (kind == '{' && path == "{[" && sketchList && !Count(palettes, "palettes"))
            return false;
        path += kind;
        lastKey.clear();
        // Real mark data goes four deep, "{[{["; the ninth open container is refused.
        if (path.size() > MaxDepth) {
            refusal = "it nests deeper than mark data does";
            return false;
        }
        return true;
    }
    bool Close() {
        path.pop_back();
        return true;
    }
    bool Count(size_t& n, const char* what) {
        if (++n <= DrawMarkData::MaxZoneCount)
            return true;
        refusal = std::string("it lists more than ") + std::to_string(DrawMarkData::MaxZoneCount) + " " + what;
        return false;
    }

    std::string path; // one character per open container
    std::string lastKey;
    bool zoneList = false, sketchList = false, entryList = false;
};

bool InsideLargestPicture(int v) { return v >= 0 && v < Engine::MaxImageSide; }

} // namespace

std::optional<DrawMarkData> DrawMarkData::Parse(std::string_view json) {
    auto refuse = [](const std::string& why) -> std::optional<DrawMarkData> {
        Engine::Log::Warning("DrawMarkData", "refusing mark data: " + why);
        return std::nullopt;
    };
    if (json.size() > MaxBytes)
        return refuse("its " + std::to_string(json.size()) + " bytes are more than the limit of " + std::to_string(MaxBytes));
    MarkCounter counter;
    if (!Utility::Json::sax_parse(json, &counter))
        return refuse(counter.refusal.empty() ? std::string("it is not JSON") : counter.refusal);
    auto data = Utility::Deserialize<DrawMarkData>(json);
    if (!data)
        return refuse("it is not mark data (a value of the wrong type or a missing list)");
    // Only centerX has the -1 exception: (-1, 0) is kept, (-1, -1) is refused.
    for (const DrawZone& z : data->zones)
        if (!(InsideLargestPicture(z.centerX) || z.centerX == -1) || !InsideLargestPicture(z.centerY))
            return refuse("the centre (" + std::to_string(z.centerX) + ", " + std::to_string(z.centerY) + ") of zone " +
                          std::to_string(z.uid) + " lies outside any picture");
    return data;
}

std::optional<std::string> DrawMarkData::CentreOutside(int w, int h) const {
    for (const DrawZone& z : zones) {
        const bool neverFilled = z.centerX == -1;
        // In a 1000 x 800 picture (999, 799) fits, (1000, 0) does not, and (-1, 800) fails on its
        // row although the zone is never filled.
        if ((neverFilled || (z.centerX >= 0 && z.centerX < w)) && z.centerY >= 0 && z.centerY < h)
            continue;
        return "the centre (" + std::to_string(z.centerX) + ", " + std::to_string(z.centerY) + ") of zone " +
               std::to_string(z.uid) + " lies outside the " + std::to_string(w) + " x " + std::to_string(h) + " picture";
    }
    return std::nullopt;
}

const DrawZone* DrawMarkData::GetZone(int uid) const {
    for (const auto& z : zones)
        if (z.uid == uid)
            return &z;
    return nullptr;
}

std::pair<int, int> DrawMarkData::GetZonePoint(int uid, int texHeight) const {
    const DrawZone* z = GetZone(uid);
    if (!z)
        return {-1, -1};
    // Worked out in 64 bits because extreme inputs would overflow an int. Height 800 and centerY
    // 10 give row 789; nothing is clipped to the raster, so centerY 900 gives -101.
    const int64_t row = int64_t(texHeight) - 1 - int64_t(z->centerY);
    if (row < std::numeric_limits<int>::min() || row > std::numeric_limits<int>::max())
        return {-1, -1};
    return {z->centerX, int(row)};
}

const PaletteMarkData* DrawMarkData::GetPalette(int id) const {
    for (const auto& p : sketches)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Null means no such palette; a palette without zones gives an empty list.
const std::vector<int>* DrawMarkData::GetPaletteZones(int pId) const {
    const PaletteMarkData* p = GetPalette(pId);
    return p ? &p->zones : nullptr;
}

// Zones with uid 0 are left out and repeated uids merge, so the set can be smaller than ZoneCount.
std::unordered_set<int> DrawMarkData::GetZoneIds() const {
    std::unordered_set<int> ids;
    for (const auto& z : zones)
        if (z.uid != 0)
            ids.insert(z.uid);
    return ids;
}

std::vector<int> DrawMarkData::GetZones() const {
    std::vector<int> ids;
    for (const auto& z : zones)
        if (z.uid != 0)
            ids.push_back(z.uid);
    return ids;
}

// Swapping with empty temporaries gives the memory back, which clear() need not do.
void DrawMarkData::Clear() {
    std::vector<DrawZone>().swap(zones);
    std::vector<PaletteMarkData>().swap(sketches);
}

} // namespace Brimora::GamePlay
