/*
 * Turns a fixed table of categories into the sample catalogue: entries first, then the records
 * that list them by id, then the files. BuildCatalogue clears earlier output, derives every record
 * from one SampleEntries list, writes the archive and both config trees, and only then makes the
 * pictures. A build that fails during the pictures therefore leaves the records already on disk.
 * The workers read the entries without a lock and share an atomic index, the first failure's text
 * under a mutex, and the progress display.
 */
#include "tools/studio/Catalogue.h"

#include "app/data/IOUtility.h"
#include "app/data/RecordJson.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/net/Gzip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/ConvertedCategory.h"
#include "tools/studio/Package.h"
#include "tools/studio/Picture.h"
#include "tools/studio/PictureFiles.h"
#include "tools/studio/Progress.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace Brimora::Studio {

namespace fs = std::filesystem;
using namespace Module;

namespace {

// One row of the table that drives everything below. Row order is also the order of the category
// records, of the daily turns and of the home list.
struct Category {
    const char* id;
    // Start of each picture id; the picture's number follows in two digits, as in "an01".
    const char* prefix;
    std::array<Style, 2> styles; // taken in turn, so a category is not all one look
    bool shipped;                // its first picture ships with the app
};

// The ids the shipped locale tables have texts for.
constexpr Category Categories[] = {
    {"animals", "an", {Style::Butterfly, Style::Butterfly}, true},
    {"flowers", "fl", {Style::Flowers, Style::Flowers}, true},
    {"mandala", "ma", {Style::Mandala, Style::Mandala}, true},
    {"ocean", "oc", {Style::Waves, Style::Waves}, true},
    {"glass", "gl", {Style::StainedGlass, Style::StainedGlass}, false},
    {"garden", "ga", {Style::Flowers, Style::Butterfly}, false},
    {"patterns", "pt", {Style::Mandala, Style::StainedGlass}, false},
    {"dreams", "dr", {Style::Waves, Style::Mandala}, false},
};
// Ids have two digits for the number. Eight rows of sixteen give 128 drawn pictures before the
// converted ones are added.
constexpr int PicturesPerCategory = 16;
constexpr int LateArrivals = 3;

// A record that fails to serialize becomes an empty JSON object, so callers always have text to
// write.
std::string Text(const auto& record) { return Utility::Serialize(record).value_or("{}"); }

// A text asset or server file: its name and JSON text.
struct Published {
    std::string name;
    std::string json;
};

// Writes one config tree. The && chain stops at the first failed write, so error keeps the message
// of that write.
bool WriteConfigTree(const std::string& dir, const Published& game, const Published& categories,
                     const std::vector<Published>& lists, bool compressed, std::string& error) {
    auto data = [&](const std::string& json) { return compressed ? Engine::Gzip::Compress(json) : json; };
    // Taken from the plain text in both trees, so a list has the same check value whether or not
    // its data file is gzipped.
    auto check = [](const std::string& json) { return Utility::IOUtility::MD5(json).value_or(""); };
    bool ok = Engine::WriteFileAtomic(dir + "/gc/gc.dat", data(game.json), &error) &&
              Engine::WriteFileAtomic(dir + "/cc/cc.ck", check(categories.json), &error) &&
              Engine::WriteFileAtomic(dir + "/cc/cc.dat", data(categories.json), &error);
    for (const Published& list : lists)
        ok = ok && Engine::WriteFileAtomic(dir + "/lc/" + list.name + ".ck", check(list.json), &error) &&
             Engine::WriteFileAtomic(dir + "/lc/" + list.name + ".dat", data(list.json), &error);
    return ok;
}

// A fixed start and ten years of days: every build ships the same list, and every install
// sees a new picture each day for years instead of one stuck on the list's last entry.
constexpr const char* DailyStart = "01/01/2024";
// Ten years from the start date, 3650 days plus the leap days of 2024, 2028 and 2032.
constexpr int DailyDays = 3653;

// The categories take turns day by day, each walking through its own pictures.
DailyConfig SampleDailyList(const std::vector<std::vector<const CatalogueEntry*>>& byCategory) {
    DailyConfig daily{DailyStart, {}};
    for (int day = 0; day < DailyDays; ++day) {
        // With eight categories, day 0 gives the first category's picture 0, day 1 the second
        // category's, and day 8 the first category's picture 1. Sixteen pictures each make the
        // list repeat after 128 days. The remainder needs at least one category; an empty one adds
        // nothing on its day.
        const auto& members = byCategory[size_t(day) % byCategory.size()];
        if (!members.empty())
            daily.data.push_back({members[size_t(day / int(byCategory.size())) % members.size()]->id, 0, 0});
    }
    return daily;
}

} // namespace

std::vector<CatalogueEntry> SampleEntries() {
    std::vector<CatalogueEntry> entries;
    for (const Category& c : Categories)
        for (int i = 1; i <= PicturesPerCategory; ++i) {
            char id[16];
            std::snprintf(id, sizeof id, "%s%02d", c.prefix, i);
            // Most pictures are there from the first day; the last three of each category
            // arrive on days 3, 6 and 9 and carry the new-picture tag for a week.
            const int release = i > PicturesPerCategory - LateArrivals ? 3 * (i - (PicturesPerCategory - LateArrivals)) : 0;
            // Sizes take turns too: full, three quarters, half of the requested size.
            constexpr int Quarters[] = {4, 3, 2};
            // The style index starts from i and the size index from i - 1: "ga01" takes styles[1]
            // at full size, "ga02" takes styles[0] at three quarters, and "ga04" is full size
            // again.
            entries.push_back({id, c.id, c.styles[size_t(i) % c.styles.size()], release, Quarters[(i - 1) % 3], i == 1 && c.shipped, {}});
        }
    AddConvertedEntries(entries);
    return entries;
}

std::string DayMonthYear(const Engine::DateTime& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.Day(), date.Month(), date.Year());
    return text;
}

std::optional<Engine::DateTime> ParseDayMonthYear(std::string_view text) {
    // The length test comes first, which keeps the fixed positions read below inside the text.
    // "1/2/2024" is refused because its zeros are missing.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    // Reads n digits and gives -1 at the first character that is not one, so signs and spaces are
    // refused too.
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    if (day < 0 || month < 0 || year < 1 || !Engine::DateTime::IsValidDate(year, month, day))
        return std::nullopt;
    return Engine::DateTime(year, month, day);
}

CatalogueRecords SampleRecords(const std::vector<CatalogueEntry>& entries) {
    CatalogueRecords r;
    r.game.nc = {{9, 0, "NOTIFY_TITLE_MORNING", "NOTIFY_BODY_MORNING"}, {20, 30, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"}};
    // Holds pointers into entries, in the table's order; they are used only while this function
    // runs, and entries must not change meanwhile.
    std::vector<std::vector<const CatalogueEntry*>> byCategory;
    for (const Category& c : Categories) {
        r.categories.data.push_back({c.id});
        LevelConfig list{c.id, {}};
        auto& members = byCategory.emplace_back();
        for (const auto& e : entries)
            if (e.category == c.id) {
                list.data.push_back({e.id, 0, e.releaseDay});
                members.push_back(&e);
            }
        r.levelLists.push_back(std::move(list));
    }
    // The home list leads with each category's first late arrival, then the first two
    // pictures of every category, taking turns.
    LevelConfig latest{Utility::DefineUtility::LatestLevelKey, {}};
    // Adds the picture at one index from each category in turn, passing over categories too short
    // to have it.
    auto take = [&](size_t index) {
        for (const auto& members : byCategory)
            if (index < members.size())
                latest.data.push_back({members[index]->id, 0, members[index]->releaseDay});
    };
    // Index 13 is the fourteenth picture, such as "an14", which is released on day 3.
    take(PicturesPerCategory - LateArrivals);
    for (size_t i = 0; i < 3; ++i)
        take(i);
    r.levelLists.push_back(std::move(latest));
    AddConvertedCategory(r, entries);

    // Built from the table's categories alone, after the converted category has been added to the
    // other records.
    r.daily = SampleDailyList(byCategory);
    r.promotions.data = {{"mandala", 1}, {"garden", 1}, {"glass", 1}, {"animals", 0}};
    r.topBar.data = {{"top_flowers", 2, "flowers"}, {"top_ocean", 2, "ocean"}, {"top_mandala", 2, "mandala"}, {"top_glass", 2, "glass"}};
    return r;
}

Engine::Result<int> BuildCatalogue(const CatalogueRequest& request) {
    const fs::path out(request.outDir);
    const fs::path assets = out / "assets";
    const fs::path content = out / "content";
    std::error_code ec;
    // Only these directories are emptied; the rest of outDir stays. A directory that does not
    // exist yet is no error for remove_all, so a first build passes.
    for (const fs::path& stale : {assets / "Level", content / "levels", content / "config", content / "config-plain"}) {
        fs::remove_all(stale, ec);
        if (ec)
            return Engine::Error{"cannot clear " + stale.string() + ": " + ec.message()};
    }

    const auto entries = SampleEntries();
    const CatalogueRecords records = SampleRecords(entries);
    const Published game{"ga", Text(records.game)}, categories{"ka", Text(records.categories)};
    std::vector<Published> lists;
    for (const auto& list : records.levelLists)
        lists.push_back({list.cid, Text(list)});

    std::vector<Engine::Zip::Entry> bundle{{"ga.json", game.json},
                                           {"ka.json", categories.json},
                                           {"da.json", Text(records.daily)},
                                           {"pa.json", Text(records.promotions)},
                                           {"ta.json", Text(records.topBar)}};
    for (const auto& list : lists)
        bundle.push_back({list.name + ".json", list.json});
    // Made before the archive and the workers, since copy_file does not create a missing
    // directory.
    fs::create_directories(assets / "Level", ec);
    const std::string bundlePath = (assets / "kon.assetbundle").string();
    if (!Engine::Zip::Write(bundlePath, bundle))
        return Engine::Error{"cannot write " + bundlePath};
    std::string error;
    if (!WriteConfigTree((content / "config").string(), game, categories, lists, true, error) ||
        !WriteConfigTree((content / "config-plain").string(), game, categories, lists, false, error))
        return Engine::Error{error};

    // Pictures are independent and each is made from its own seed, so the pool's order of
    // work does not change a byte of any image.
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    Progress progress("pictures", int(entries.size()));
    auto work = [&] {
        // Each fetch-and-add hands an index to exactly one thread, so no picture is made twice.
        for (size_t i; (i = next++) < entries.size();) {
            const CatalogueEntry& e = entries[i];
            // Multiplying before dividing keeps the quarters exact: 1024 at three quarters is 768.
            // A request of 48 at half size would be 24 and is raised to the minimum.
            auto picture = CataloguePicture(e, std::max(MinPictureSize, request.size * e.sizeQuarters / 4));
            // Starts as an error because nothing is written yet; when the picture itself fails,
            // its own message is reported instead.
            Engine::Result<std::string> written = Engine::Error{};
            if (picture) {
                written = WritePackageAndThumbnail((content / "levels" / e.id).string(), e.id, *picture, request.settings);
                // Copies the finished package, so the shipped file and the server file are the
                // same bytes. A failed copy is turned into a failed write and handled below.
                if (written && e.shipped) {
                    std::error_code copyError;
                    fs::copy_file(*written, assets / "Level" / GamePlay::LevelPackage::OuterName(e.id),
                                  fs::copy_options::overwrite_existing, copyError);
                    if (copyError)
                        written = Engine::Error{"cannot copy " + *written + " into " + (assets / "Level").string()};
                }
            }
            if (!picture || !written) {
                // Several workers can fail at once; the first to take the lock decides the
                // message.
                std::lock_guard lock(failureMutex);
                if (failure.empty())
                    failure = e.id + ": " + (picture ? written.ErrorMessage() : picture.ErrorMessage());
                // Moves the index to the end so that the other workers find no further picture;
                // those already being made are finished.
                next = entries.size();
            }
            progress.Step();
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of one.
    const int jobs = request.jobs > 0 ? request.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works as well: eight jobs mean seven extra threads.
    // There are never more workers than pictures.
    for (int j = 1; j < std::min<int>(jobs, int(entries.size())); ++j)
        pool.emplace_back(work);
    work();
    // After the joins no worker is left, so failure can be read without the lock.
    for (auto& t : pool)
        t.join();
    if (!failure.empty())
        return Engine::Error{failure};
    return int(entries.size());
}

} // namespace Brimora::Studio
