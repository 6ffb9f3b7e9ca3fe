/*
 * Builds a picture catalogue in three stages: it settles the entries with their order and release
 * days, makes one folder of files per picture, then gathers those folders into the assets, content
 * and art trees. CatalogueEntries feeds ConvertShard and MergeCatalogue, which share nothing in
 * memory; they meet through the picture folders on disk and the key file in each. Both stages
 * compute that key from the entry and the options, so they must be given the same entries and the
 * same PictureOptions, or the merge finds no picture. BuildRecords derives the JSON records from
 * the entries alone, and BuildCatalogue runs the whole chain in one process. The helpers that
 * return a string use an empty one for success and a message for failure.
 */
#include "tools/studio/Catalogue.h"

#include "app/data/IOUtility.h"
#include "app/data/RecordJson.h"
#include "app/picture/LevelPackage.h"
#include "engine/core/Crypto.h"
#include "engine/net/Gzip.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/CatalogueArt.h"
#include "tools/studio/CatalogueCategories.h"
#include "tools/studio/Curate.h"
#include "tools/studio/Lint.h"
#include "tools/studio/Package.h"
#include "tools/studio/Picture.h"
#include "tools/studio/PictureFiles.h"
#include "tools/studio/Progress.h"
#include "tools/studio/Random.h"
#include "tools/studio/SourceImage.h"
#include "tools/studio/detail/ReproducibleZip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace Brimora::Studio {

namespace fs = std::filesystem;
using namespace Module;

namespace {

std::string Text(const auto& record) { return Utility::Serialize(record).value_or("{}"); }

// A text asset or server file: its name and JSON text.
struct Published {
    // Carries no extension; .json, .ck or .dat is appended where the file is written.
    std::string name;
    // Stays uncompressed here, because the check files are computed from this text; compression
    // happens at the moment of writing.
    std::string json;
};

// Writes one config tree and stops at the first failure, whose message is left in error. Files
// written before the failure stay on disk.
bool WriteConfigTree(const std::string& dir, const Published& game, const Published& categories,
                     const std::vector<Published>& lists, bool compressed, std::string& error) {
    auto data = [&](const std::string& json) { return compressed ? Engine::Gzip::Compress(json) : json; };
    // Hashes the plain text whatever the compressed flag says, so the gzipped and the plain tree
    // carry identical check files.
    auto check = [](const std::string& json) { return Utility::IOUtility::MD5(json).value_or(""); };
    bool ok = Engine::WriteFileAtomic(dir + "/gc/gc.dat", data(game.json), &error) &&
              Engine::WriteFileAtomic(dir + "/cc/cc.ck", check(categories.json), &error) &&
              Engine::WriteFileAtomic(dir + "/cc/cc.dat", data(categories.json), &error);
    // Once ok is false the && chain skips the remaining writes, so error keeps the message of the
    // write that failed.
    for (const Published& list : lists)
        ok = ok && Engine::WriteFileAtomic(dir + "/lc/" + list.name + ".ck", check(list.json), &error) &&
             Engine::WriteFileAtomic(dir + "/lc/" + list.name + ".dat", data(list.json), &error);
    return ok;
}

// A fixed start and ten years of days: every build ships the same list, and every install
// sees a new picture each day for years instead of one stuck on the list's last entry.
constexpr const char* DailyStart = "01/01/2024";
// 10 × 365 days plus the leap days of 2024, 2028 and 2032, which runs from the start date to the
// end of 2033.
constexpr int DailyDays = 3653;

// The categories take turns day by day, each walking through its own pictures, so the
// daily list draws from the whole catalogue.
DailyConfig DailyList(const std::vector<std::vector<const CatalogueEntry*>>& byCategory) {
    DailyConfig daily{DailyStart, {}};
    // The empty test also guards the modulo below against a division by zero.
    for (int day = 0; day < DailyDays && !byCategory.empty(); ++day) {
        // The remainder picks the category and the quotient the picture within it. With 3
        // categories, day 7 takes category 1 (7 % 3) and its picture at index 2 (7 / 3), wrapped
        // round when the category has fewer pictures.
        const auto& members = byCategory[size_t(day) % byCategory.size()];
        if (!members.empty())
            daily.data.push_back({members[size_t(day / int(byCategory.size())) % members.size()]->drawing.id, 0, 0});
    }
    return daily;
}

// A category keeps its first two thirds from the first day (at least two); the rest arrive
// one a day, the categories taking turns, so Home has something new every day for months.
constexpr int EarlyShareNumerator = 2, EarlyShareDenominator = 3, MinEarly = 2;

// The categories the promotion strip and the carousel show, in order, where the catalogue
// has them; free places go to the first other categories.
constexpr std::string_view PromotedCategories[] = {"mandala", "flowers", "vehicles", "fruit", "animals"};
constexpr std::string_view BannerCategories[] = {"birds", "ocean", "flowers", "fruit", "holidays", "animals", "plants", "sports"};
// PromotionSlots also decides which promotion gets the different last value in BuildRecords, so
// changing it moves that slot.
constexpr size_t PromotionSlots = 4, Banners = 4;

// Takes the wanted ids that are present, in wanted order, then fills up in the order of present.
// With birds, flowers and fruit present, the promoted list gives flowers, fruit, birds. The result
// is shorter than count when present is.
std::vector<std::string> Pick(std::span<const std::string_view> wanted, const std::vector<std::string>& present, size_t count) {
    std::vector<std::string> picked;
    // This pass does not look for repeats, so a wanted list must not name an id twice.
    for (std::string_view w : wanted)
        if (picked.size() < count && std::find(present.begin(), present.end(), w) != present.end())
            picked.emplace_back(w);
    for (const std::string& p : present)
        if (picked.size() < count && std::find(picked.begin(), picked.end(), p) == picked.end())
            picked.push_back(p);
    return picked;
}

// Splits the entries into runs of equal category, with groups[i] belonging to ids[i]. Entries of
// one category must be neighbours, as CatalogueEntries leaves them, or the category would appear
// twice. The ids vector must come in empty to stay in step with the groups. The groups point into
// entries, which must outlive them unchanged.
std::vector<std::vector<const CatalogueEntry*>> ByCategory(const std::vector<CatalogueEntry>& entries, std::vector<std::string>& ids) {
    std::vector<std::vector<const CatalogueEntry*>> groups;
    for (const CatalogueEntry& e : entries) {
        if (ids.empty() || ids.back() != e.drawing.category) {
            ids.push_back(e.drawing.category);
            groups.emplace_back();
        }
        groups.back().push_back(&e);
    }
    return groups;
}

// What a picture is made from, as one digest: its source's checksum (or the generator and
// its id), the options and the studio. The passwords enter as a digest of their own.
std::string PictureKey(const CatalogueEntry& e, const PictureOptions& o) {
    // Any change to this text, even to its fixed words, changes the keys and makes existing
    // pictures count as not made. Title, author and category are left out, so correcting a credit
    // does not convert the drawing again.
    std::string text = "brimora catalogue picture 1\n" + e.drawing.id + "\n";
    text += e.Drawn() ? "mandala\n" : "drawing " + e.drawing.sha256 + "\n";
    text += "size " + std::to_string(o.size) + "\nstudio " + o.studioVersion + "\n";
    text += "packages " + Engine::Crypto::Sha256Hex(o.settings.OutterPw + "\n" + o.settings.InnerPw) + "\n";
    return Engine::Crypto::Sha256Hex(text);
}

// Holds the bare digest with no newline, since HoldsPicture compares the whole content.
constexpr const char* KeyFile = "key";
std::string PackageFile(const std::string& id) { return GamePlay::LevelPackage::OuterName(id); }
std::string ThumbnailFile(const std::string& id) { return id + ".jpg"; }
std::string PreviewFile(const std::string& id) { return id + ".colour.jpg"; }

// Decides whether a folder can be reused: the key must match and the three files must exist. Their
// contents are not examined. A key file that cannot be read counts as empty text, which never
// equals a SHA-256 digest, and a file system error counts as a missing file rather than throwing.
bool HoldsPicture(const fs::path& folder, const std::string& id, const std::string& key) {
    std::error_code ec;
    return Engine::ReadWholeFile((folder / KeyFile).string()).value_or("") == key &&
           fs::is_regular_file(folder / PackageFile(id), ec) && fs::is_regular_file(folder / ThumbnailFile(id), ec) &&
           fs::is_regular_file(folder / PreviewFile(id), ec);
}

// Adds the source path for a drawing, so that an error message leads to the file; a mandala has no
// path to show.
std::string Named(const CatalogueEntry& e) { return e.Drawn() ? e.drawing.id : e.drawing.id + " (" + e.drawing.path + ")"; }

// Returns the generated mandala, or the converted drawing after its bytes pass the checksum test.
Engine::Result<Picture> MakePicture(const CatalogueEntry& e, int size, const std::string& sourceDir) {
    // The seed comes from the id alone, so the request for a mandala does not depend on the shard,
    // the thread or the other entries.
    if (e.Drawn())
        return GeneratePicture({Style::Mandala, size, Random::SeedOf(e.drawing.id), 0});
    const std::string path = (fs::path(sourceDir) / e.drawing.path).string();
    auto bytes = ReadSource(path);
    if (!bytes)
        return Engine::Error{Named(e) + ": " + bytes.ErrorMessage()};
    // The bytes that were hashed are the ones converted below; the file is not read a second time
    // in between.
    if (Engine::Crypto::Sha256Hex(*bytes) != e.drawing.sha256)
        return Engine::Error{Named(e) + ": " + path + " is not the file the manifest lists (its checksum differs)"};
    auto conversion = ConvertDrawing(*bytes, size, e.drawing.id);
    if (!conversion)
        return Engine::Error{Named(e) + ": refused: " + conversion.ErrorMessage()};
    return std::move(conversion->picture);
}

// Runs work(i) for every i below count on `jobs` threads; the first failure stops the rest
// and is returned.
std::string RunPool(size_t count, int jobs, const char* label, const std::function<std::string(size_t)>& work) {
    // Returns before any progress display or thread is created; MergeCatalogue passes 0 to skip
    // its checks.
    if (count == 0)
        return {};
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::string failure;
    Progress progress(label, int(count));
    auto worker = [&] {
        // The atomic increment hands an index to one thread alone. The work function runs on
        // several threads at once, so it must not write to anything shared between indices without
        // its own locking.
        for (size_t i; (i = next++) < count;) {
            std::string error = work(i);
            progress.Step();
            if (!error.empty()) {
                std::lock_guard lock(failureMutex);
                // Keeps the failure that took the lock first, which need not be the one with the
                // lowest index.
                if (failure.empty())
                    failure = std::move(error);
                // Pushes the counter to the end, so the other threads leave their loop at the next
                // fetch. Items already under way are still finished.
                next = count;
            }
        }
    };
    // Without a job count this is the hardware thread count, which the library may report as 0,
    // hence the minimum of 1. It never exceeds the number of items: 8 jobs for 3 items give 3
    // threads.
    const int threads = std::min<int>(jobs > 0 ? jobs : int(std::max(1u, std::thread::hardware_concurrency())), int(std::max<size_t>(count, 1)));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is itself one of the workers.
    for (int j = 1; j < threads; ++j)
        pool.emplace_back(worker);
    worker();
    // The workers refer to this function's locals, so they must have ended before it returns.
    // After the joins, failure can be read without the lock.
    for (auto& t : pool)
        t.join();
    return failure;
}

// Escapes text for element content and double-quoted attributes. A single quote passes through
// unchanged, so the result does not belong inside a single-quoted attribute.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Builds the page with one row per drawing; mandalas have no source to credit and get none. Text
// that comes from the manifest goes through Html first.
std::string CreditsPage(const std::vector<CatalogueEntry>& entries, bool withCopyright) {
    std::string rows;
    for (const CatalogueEntry& e : entries)
        if (!e.Drawn())
            rows += "<tr><td>" + Html(e.drawing.id) + "</td><td>" + Html(e.drawing.title) + "</td><td>" +
                    Html(e.drawing.author.empty() ? "unknown" : e.drawing.author) + "</td><td><code>" + Html(e.drawing.path) +
                    "</code></td></tr>\n";
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brimora: picture credits</title>\n"
                       "<link rel=\"stylesheet\" href=\"page.css\"></head><body>\n<h1>Picture credits</h1>\n"
                       "<p>The drawings of Brimora's pictures come from the Open Clip Art Library as Debian's "
                       "<code>openclipart-svg</code> package ships them. Their authors dedicated them to the public domain";
    page += withCopyright ? " (<a href=\"openclipart-svg.copyright\">the package's copyright file</a>)." : ".";
    page += " Each row names the picture, the drawing's title and author as the drawing gives them, and its file in the "
            "package. The mandalas are drawn by Brimora itself.</p>\n"
            "<table><tr><th>Picture</th><th>Title</th><th>Author</th><th>File</th></tr>\n" +
            rows + "</table>\n</body></html>\n";
    return page;
}

} // namespace

// Groups the manifest by category, lays the groups out in the order of CatalogueCategories, then
// hands out release days. Within a category the manifest's order is kept, and it matters: the
// first pictures are the early ones, and the very first may be shipped.
Engine::Result<std::vector<CatalogueEntry>> CatalogueEntries(const std::vector<ManifestEntry>& manifest, int mandalas) {
    std::map<std::string, std::vector<const ManifestEntry*>> byCategory;
    for (const ManifestEntry& m : manifest) {
        const CatalogueCategory* c = FindCatalogueCategory(m.category);
        // A procedural category is refused as well as an unknown one, because its members are
        // generated below and manifest drawings for it would never be picked up.
        if (!c || c->procedural)
            return Engine::Error{m.id + ": the manifest's category \"" + m.category + "\" is not one of the catalogue's"};
        byCategory[m.category].push_back(&m);
    }
    std::vector<CatalogueEntry> entries;
    std::vector<std::vector<size_t>> late;
    for (const CatalogueCategory& c : CatalogueCategories()) {
        std::vector<ManifestEntry> members;
        if (c.procedural) {
            // Mandalas are numbered from 1, with two digits up to 99 and three from 100. The other
            // fields stay empty, and the empty path is what makes Drawn() true.
            for (int i = 1; i <= mandalas; ++i) {
                // Room for 15 characters and the terminator; snprintf cuts a longer id, so
                // prefixes have to stay short.
                char id[16];
                std::snprintf(id, sizeof id, "%.*s%02d", int(c.prefix.size()), c.prefix.data(), i);
                members.push_back({id, std::string(c.id), {}, {}, {}, {}});
            }
        } else if (auto it = byCategory.find(std::string(c.id)); it != byCategory.end()) {
            for (const ManifestEntry* m : it->second)
                members.push_back(*m);
        }
        // Empty categories are dropped here, so they appear neither in the records nor in the
        // groups that ByCategory makes.
        if (members.empty())
            continue;
        // Integer arithmetic: 10 members give 6 early and 4 late, while 1 or 2 members give an
        // early count of 2 and nothing late.
        const size_t early = std::max<size_t>(MinEarly, members.size() * EarlyShareNumerator / EarlyShareDenominator);
        auto& mine = late.emplace_back();
        for (size_t i = 0; i < members.size(); ++i) {
            // Taken before the push, so the size is the index of the entry about to be added.
            // Indices are stored because growing the vector would invalidate pointers.
            if (i >= early)
                mine.push_back(entries.size());
            // The shipped picture is the first of its category and therefore an early one, with
            // release day 0.
            entries.push_back({std::move(members[i]), 0, i == 0 && c.shipped});
        }
    }
    int day = 0;
    // Each round takes one late picture from the categories that still have one. Late lists A of 3
    // and B of 1 give A1 day 1, B1 day 2, A2 day 3, A3 day 4. The loop ends with the first round
    // that places nothing; placed starts at 1 just to enter it.
    for (size_t round = 0, placed = 1; placed > 0; ++round) {
        placed = 0;
        for (const auto& mine : late)
            if (round < mine.size()) {
                entries[mine[round]].releaseDay = ++day;
                ++placed;
            }
    }
    return entries;
}

std::string DayMonthYear(const Engine::DateTime& date) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.Day(), date.Month(), date.Year());
    return text;
}

// Accepts exactly ten characters with both slashes in place, so "1/02/2024" is refused for its
// length. The date is validated before a DateTime is constructed.
std::optional<Engine::DateTime> ParseDayMonthYear(std::string_view text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    // Gives -1 for anything but digits, including signs and spaces, which the range tests below
    // turn into a refusal.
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

// Derives the records from the entries alone. It relies on the order and release days set by
// CatalogueEntries: grouped categories, distinct days for late pictures, and day 0 for the first
// two of a category.
CatalogueRecords BuildRecords(const std::vector<CatalogueEntry>& entries) {
    CatalogueRecords r;
    r.game.nc = {{9, 0, "NOTIFY_TITLE_MORNING", "NOTIFY_BODY_MORNING"}, {20, 30, "NOTIFY_TITLE_EVENING", "NOTIFY_BODY_EVENING"}};
    std::vector<std::string> ids;
    const auto byCategory = ByCategory(entries, ids);
    for (size_t c = 0; c < ids.size(); ++c) {
        r.categories.data.push_back({ids[c]});
        LevelConfig list{ids[c], {}};
        for (const CatalogueEntry* e : byCategory[c])
            list.data.push_back({e->drawing.id, 0, e->releaseDay});
        r.levelLists.push_back(std::move(list));
    }
    // The home list: the late arrivals newest first, so that each day's picture leads it on
    // its day, then the first two pictures of every category, taking turns.
    LevelConfig latest{Utility::DefineUtility::LatestLevelKey, {}};
    std::vector<const CatalogueEntry*> arrivals;
    for (const CatalogueEntry& e : entries)
        if (e.releaseDay > 0)
            arrivals.push_back(&e);
    // Release days above 0 are distinct, so the unstable sort still gives one fixed order.
    std::sort(arrivals.begin(), arrivals.end(), [](auto* a, auto* b) { return a->releaseDay > b->releaseDay; });
    for (const CatalogueEntry* e : arrivals)
        latest.data.push_back({e->drawing.id, 0, e->releaseDay});
    // MinEarly is 2, so the pictures taken here have release day 0 and cannot repeat one of the
    // arrivals already listed.
    for (size_t i = 0; i < 2; ++i)
        for (const auto& members : byCategory)
            if (i < members.size())
                latest.data.push_back({members[i]->drawing.id, 0, members[i]->releaseDay});
    r.levelLists.push_back(std::move(latest));

    r.daily = DailyList(byCategory);
    // Picks fewer than PromotionSlots when the catalogue has fewer categories; then no promotion
    // gets the value 0, as the test below compares with the slot count and not with the number
    // picked.
    const auto promoted = Pick(PromotedCategories, ids, PromotionSlots);
    for (size_t i = 0; i < promoted.size(); ++i)
        // The last slot switches to the gallery; the others open their category.
        r.promotions.data.push_back({promoted[i], i + 1 < PromotionSlots ? 1 : 0});
    // The first field names the banner's image file and the last its category; MergeCatalogue uses
    // both when it draws the banners.
    for (const std::string& c : Pick(BannerCategories, ids, Banners))
        r.topBar.data.push_back({"top_" + c, 2, c});
    return r;
}

// For a given count, the indices 0 to count - 1 together cover an entry exactly once: a seed of 17
// with 5 shards falls to shard 2. An index outside that range matches nothing. Changing the count
// reshuffles the shares, so the shards of one build must agree on it.
bool InShard(const CatalogueEntry& entry, const Shard& shard) {
    if (shard.count <= 1)
        return true;
    return Random::SeedOf(entry.drawing.id) % uint64_t(shard.count) == uint64_t(shard.index);
}

// Sorts the shard's entries into kept and to do, then makes the latter in a thread pool. Entry ids
// must be unique, because the working folder and the final folder are both named after the id.
// Kept pictures are not linted again.
Engine::Result<ShardResult> ConvertShard(const std::vector<CatalogueEntry>& entries, const PictureOptions& options,
                                         const ShardRequest& request) {
    const fs::path dir(request.dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return Engine::Error{"cannot create " + request.dir + ": " + ec.message()};
    std::vector<const CatalogueEntry*> todo;
    ShardResult result;
    for (const CatalogueEntry& e : entries) {
        if (!InShard(e, request.shard))
            continue;
        if (HoldsPicture(dir / e.drawing.id, e.drawing.id, PictureKey(e, options)))
            ++result.kept;
        else
            todo.push_back(&e);
    }
    OneThreadPerPicture();
    const std::string failure = RunPool(todo.size(), request.jobs, "pictures", [&](size_t i) -> std::string {
        const CatalogueEntry& e = *todo[i];
        const std::string& id = e.drawing.id;
        auto picture = MakePicture(e, options.size, request.sourceDir);
        if (!picture)
            return picture.ErrorMessage();
        // Made in a folder of its own and moved into place, so that a build stopped halfway
        // never leaves a picture that looks made.
        const fs::path work = dir / ("." + id + ".work-" + std::to_string(getpid()));
        // A separate error code for this picture; the outer ec would be shared between threads.
        std::error_code error;
        // Clears what an earlier stopped run with the same process id may have left.
        fs::remove_all(work, error);
        auto written = WritePackageAndThumbnail(work.string(), id, *picture, options.settings);
        if (!written)
            return Named(e) + ": " + written.ErrorMessage();
        // Runs before the folder is moved into place, so a refused package never becomes a picture
        // that a later run would keep.
        if (const auto problems = LintPackage(*written, options.settings); !problems.empty())
            return Named(e) + ": refused: the package breaks a rule the app relies on: " + Describe(problems.front());
        std::string writeError;
        if (!Engine::WriteFileAtomic((work / ThumbnailFile(id)).string(), EncodeDarkThumbnail(picture->lineArt), &writeError) ||
            !Engine::WriteFileAtomic((work / PreviewFile(id)).string(), EncodeColourPreview(picture->colour), &writeError) ||
            !Engine::WriteFileAtomic((work / KeyFile).string(), PictureKey(e, options), &writeError))
            return Named(e) + ": " + writeError;
        // The old folder has to go first, since a directory cannot be renamed onto one that is not
        // empty. If the removal fails, the rename reports it, as its result replaces this one.
        fs::remove_all(dir / id, error);
        // The working folder lies in the same parent directory, which keeps this a rename within
        // one file system.
        fs::rename(work, dir / id, error);
        if (error)
            return Named(e) + ": cannot move the picture into " + (dir / id).string() + ": " + error.message();
        return {};
    });
    // Pictures finished before the failure stay in place, so the next run keeps them and does only
    // the rest.
    if (!failure.empty())
        return Engine::Error{failure};
    result.converted = int(todo.size());
    return result;
}

// Locates and optionally lints the pictures before it touches the output, so a missing or doubled
// picture leaves the earlier output as it was. A failure after the clearing leaves a partial tree.
// Returns the number of entries.
Engine::Result<int> MergeCatalogue(const std::vector<CatalogueEntry>& entries, const PictureOptions& options,
                                   const MergeRequest& request) {
    // Every entry in exactly one of the folders, made from what the manifest says.
    std::vector<fs::path> found(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CatalogueEntry& e = entries[i];
        const std::string key = PictureKey(e, options);
        int copies = 0;
        for (const std::string& d : request.pictureDirs) {
            const fs::path folder = fs::path(d) / e.drawing.id;
            // A folder with an outdated key does not count as a copy, so a stale one beside a
            // current one is no conflict.
            if (HoldsPicture(folder, e.drawing.id, key)) {
                found[i] = folder;
                ++copies;
            }
        }
        if (copies == 0)
            return Engine::Error{Named(e) + ": no picture made from it with these options by this studio in " +
                                 (request.pictureDirs.empty() ? std::string("(no folder)") : request.pictureDirs.front()) +
                                 (request.pictureDirs.size() > 1 ? " and the other folders" : "")};
        if (copies > 1)
            return Engine::Error{Named(e) + ": made in more than one of the folders"};
    }
    // The bounds the app applies when it opens a picture.
    std::string failure = RunPool(request.checkPackages ? entries.size() : 0, request.jobs, "checks", [&](size_t i) -> std::string {
        // Called from several threads, which only read found and entries.
        const auto problems = LintPackage((found[i] / PackageFile(entries[i].drawing.id)).string(), options.settings);
        return problems.empty() ? std::string() : Named(entries[i]) + ": " + Describe(problems.front());
    });
    if (!failure.empty())
        return Engine::Error{failure};

    const fs::path out(request.outDir);
    const fs::path assets = out / "assets";
    const fs::path content = out / "content";
    std::error_code ec;
    // Cleared so that pictures dropped from the catalogue leave nothing behind. Other content of
    // outDir stays, and a path that does not exist is no error.
    for (const fs::path& stale : {assets / "Level", out / "art", content / "levels", content / "config", content / "config-plain"}) {
        fs::remove_all(stale, ec);
        if (ec)
            return Engine::Error{"cannot clear " + stale.string() + ": " + ec.message()};
    }

    const CatalogueRecords records = BuildRecords(entries);
    // The texts are made once and used for the bundle and both config trees, so the three always
    // agree.
    const Published game{"ga", Text(records.game)}, categories{"ka", Text(records.categories)};
    std::vector<Published> lists;
    for (const auto& list : records.levelLists)
        lists.push_back({list.cid, Text(list)});
    // The daily, promotion and banner records go into the bundle alone; the config trees get the
    // game, category and level lists.
    std::vector<detail::ZipEntry> bundle{{"ga.json", game.json},
                                           {"ka.json", categories.json},
                                           {"da.json", Text(records.daily)},
                                           {"pa.json", Text(records.promotions)},
                                           {"ta.json", Text(records.topBar)}};
    for (const auto& list : lists)
        bundle.push_back({list.name + ".json", list.json});
    fs::create_directories(assets / "Level", ec);
    // Not Engine::Zip::Write: its entries carry the time of the build.
    const std::string bundlePath = (assets / "kon.assetbundle").string();
    const auto archive = detail::ReproducibleZip(bundle, {});
    std::string error;
    // When the archive itself could not be made, error is still empty and the message carries no
    // detail.
    if (!archive || !Engine::WriteFileAtomic(bundlePath, *archive, &error))
        return Engine::Error{"cannot write " + bundlePath + (error.empty() ? "" : ": " + error)};
    if (!WriteConfigTree((content / "config").string(), game, categories, lists, true, error) ||
        !WriteConfigTree((content / "config-plain").string(), game, categories, lists, false, error))
        return Engine::Error{error};

    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& id = entries[i].drawing.id;
        const fs::path level = content / "levels" / id;
        fs::create_directories(level, ec);
        // The coloured preview and the key stay behind in the picture folder; they serve the build
        // and are not published.
        for (const std::string& file : {PackageFile(id), ThumbnailFile(id)}) {
            fs::copy_file(found[i] / file, level / file, fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Engine::Error{"cannot copy " + (found[i] / file).string() + ": " + ec.message()};
        }
        if (entries[i].shipped) {
            fs::copy_file(found[i] / PackageFile(id), assets / "Level" / PackageFile(id), fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Engine::Error{"cannot copy " + id + " into " + (assets / "Level").string() + ": " + ec.message()};
        }
    }

    // Banners and tiles from the categories' own coloured pictures.
    auto previewsOf = [&](const std::string& category) {
        std::vector<std::string> files;
        // Pictures with a later release day are left out, so the artwork does not show them ahead
        // of time. A category always has at least one day 0 picture, its first.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].drawing.category == category && entries[i].releaseDay == 0)
                files.push_back((found[i] / PreviewFile(entries[i].drawing.id)).string());
        return files;
    };
    for (const auto& banner : records.topBar.data)
        if (std::string failed = WriteBanner((out / "art" / (banner.n + ".png")).string(), previewsOf(banner.p)); !failed.empty())
            return Engine::Error{failed};
    // A promotion's name is both its image file and its category, unlike a banner, which has a
    // field for each.
    for (const auto& tile : records.promotions.data)
        if (std::string failed = WriteTile((out / "art" / (tile.n + ".png")).string(), previewsOf(tile.n)); !failed.empty())
            return Engine::Error{failed};

    const bool withCopyright = !request.copyrightFile.empty();
    if (withCopyright) {
        fs::create_directories(assets / "legal", ec);
        fs::copy_file(request.copyrightFile, assets / "legal" / "openclipart-svg.copyright", fs::copy_options::overwrite_existing, ec);
        if (ec)
            return Engine::Error{"cannot copy the copyright file " + request.copyrightFile + ": " + ec.message()};
    }
    if (!Engine::WriteFileAtomic((assets / "legal" / "credits.html").string(), CreditsPage(entries, withCopyright), &error))
        return Engine::Error{error};
    return int(entries.size());
}

// Runs the stages in order and passes on the first error. The cache may hold folders of pictures
// no longer in the catalogue; the merge looks folders up by entry id and ignores them.
Engine::Result<int> BuildCatalogue(const CatalogueRequest& request) {
    std::vector<ManifestEntry> manifest;
    if (!request.manifestPath.empty()) {
        auto loaded = LoadManifest(request.manifestPath);
        if (!loaded)
            return Engine::Error{loaded.ErrorMessage()};
        manifest = std::move(*loaded);
    }
    auto entries = CatalogueEntries(manifest, request.mandalas);
    if (!entries)
        return Engine::Error{entries.ErrorMessage()};
    // The empty braces are the default shard, 0 of 1, which takes in all entries. The cache folder
    // filled here is the single picture folder of the merge below, with the same options so that
    // the keys match.
    auto converted = ConvertShard(*entries, request.options, {request.cacheDir, request.sourceDir, {}, request.jobs});
    if (!converted)
        return Engine::Error{converted.ErrorMessage()};
    // Every picture of the cache was checked when it was made.
    return MergeCatalogue(*entries, request.options, {{request.cacheDir}, request.outDir, request.copyrightFile, request.jobs, false});
}

} // namespace Brimora::Studio
