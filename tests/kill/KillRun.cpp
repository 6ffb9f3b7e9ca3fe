// The real app, killed with SIGKILL at random moments while it opens, colours and finishes
// the shipped pictures, a few hundred times over one data directory. After every kill the
// player's data must read as a boot reads it: every record deciphers and parses, nothing was
// moved aside as damaged, a finished picture has its whole progress and its 400 x 400
// thumbnail, a picture's saved progress never shrinks, the archive never claims more than its
// progress file holds, and no completion is counted twice. Some runs import an image instead:
// a kill then leaves the player's own picture whole or not at all, and the next boot clears
// what the import left and lists every picture made.
//
//     brimora_kill_run EXE [--seconds N] [--kills N] [--seed N]   (or BRIMORA_KILL_SEED=N)
//
// Exit 0 when every check held, 1 with the failing check and the seed otherwise.

#include "app/core/DefineUtility.h"
#include "app/data/IOUtility.h"
#include "app/data/StatArchive.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/core/OrderedMap.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Brimora;
using Clock = std::chrono::steady_clock;

namespace {

// The run stops at whichever limit comes first, seconds or kills. The seeded flag is separate from
// the seed because 0 is itself a usable seed.
struct Options {
    std::string exe;
    double seconds = 180;
    int kills = 300;
    unsigned seed = 0;
    bool seeded = false;
};

// Expects the executable first and then name and value pairs. No executable or an unknown name
// gives nullopt, which main answers with the usage text and exit code 2.
std::optional<Options> ParseArgs(int argc, char** argv) {
    if (argc < 2)
        return std::nullopt;
    Options o;
    o.exe = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--seconds")
            o.seconds = std::stod(value);
        else if (name == "--kills")
            o.kills = std::stoi(value);
        else if (name == "--seed")
            o.seed = unsigned(std::stoul(value)), o.seeded = true;
        else
            return std::nullopt;
    }
    return o;
}

// The zone count of each shipped picture, from its own package.
std::map<std::string, int> ShippedPictures(const fs::path& assets, const fs::path& scratch) {
    std::map<std::string, int> zones;
    for (const auto& entry : fs::directory_iterator(assets / "Level")) {
        if (entry.path().extension() != ".pdf")
            continue;
        const std::string id = entry.path().stem().string();
        const fs::path dir = scratch / id;
        // A package is an archive within an archive, each with its own password. The outer one
        // must be unpacked first, since it puts the inner one into the same scratch directory.
        Engine::Zip::ExtractAll(entry.path().string(), dir.string(), Utility::DefineUtility::OutterPw());
        Engine::Zip::ExtractAll((dir / GamePlay::LevelPackage::InnerName(id)).string(), dir.string(),
                                Utility::DefineUtility::InnerPw());
        auto text = Engine::ReadWholeFile((dir / id / GamePlay::LevelPackage::MarkName(id)).string());
        auto mark = text ? GamePlay::DrawMarkData::Parse(*text) : std::nullopt;
        // A picture whose mark data cannot be read or parsed is left out of the map, so it is
        // neither picked for a run nor checked.
        if (mark)
            zones[id] = mark->ZoneCount();
    }
    return zones;
}

enum class Moment { Opening, Colouring, Finishing, Quitting, Importing };

const char* Name(Moment m) {
    switch (m) {
    case Moment::Opening: return "opening";
    case Moment::Colouring: return "colouring";
    case Moment::Finishing: return "finishing";
    case Moment::Quitting: return "quitting";
    case Moment::Importing: return "importing";
    }
    return "";
}

struct RunResult {
    bool killed = false;
    int status = 0; // of a run that ended by itself
    bool sawOpened = false;
    bool sawFinished = false;
    bool sawBoot = false; // the player data was read: the import leftovers were cleared
    std::string log;
};

// Starts the app on one picture and kills it at the moment asked for: a delay after launch
// (opening), after the picture opened (colouring) or after it reported its completion
// (finishing). Quitting runs are left to end by their frame count, which saves as a quit does.
RunResult RunOnce(const Options& o, const fs::path& data, const std::string& level, Moment moment, double delay, int frames,
                  const std::string& image) {
    int out[2];
    RunResult r;
    if (pipe(out) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string framesText = std::to_string(frames), dataText = data.string();
        if (moment == Moment::Importing)
            execl(o.exe.c_str(), o.exe.c_str(), "--headless", "--log-level", "info", "--data-dir", dataText.c_str(), "--import",
                  image.c_str(), "--frames", framesText.c_str(), static_cast<char*>(nullptr));
        else
            execl(o.exe.c_str(), o.exe.c_str(), "--headless", "--log-level", "info", "--data-dir", dataText.c_str(), "--level",
                  level.c_str(), "--autopaint", "--frames", framesText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    const auto start = Clock::now();
    std::optional<Clock::time_point> deadline;
    if (moment == Moment::Opening || moment == Moment::Importing)
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    std::string pending;
    for (;;) {
        int wait = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                kill(pid, SIGKILL);
                r.killed = true;
                break;
            }
            wait = int(left);
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, wait) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // the app has ended
        r.log.append(buffer, size_t(n));
        const auto now = Clock::now();
        const auto after = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
        if (!r.sawBoot && (r.log.find("[Scenes] library scene loaded") != std::string::npos ||
                           r.log.find("[Scenes] colouring scene loaded") != std::string::npos))
            r.sawBoot = true;
        if (!r.sawOpened && r.log.find("[DrawCtrl] opened " + level) != std::string::npos) {
            r.sawOpened = true;
            if (moment == Moment::Colouring)
                deadline = now + after;
        }
        if (!r.sawFinished && r.log.find("[DrawCtrl] picture " + level + " finished") != std::string::npos) {
            r.sawFinished = true;
            if (moment == Moment::Finishing)
                deadline = now + after;
        }
    }
    close(out[0]);
    waitpid(pid, &r.status, 0);
    return r;
}

struct Paths {
    fs::path archive, saves, thumbs, created;
    explicit Paths(const fs::path& data)
        : archive(data / "data" / "puro"), saves(data / "data" / "sv"), thumbs(data / "data" / "thumb"),
          created(data / "data" / "mine") {}
};

// What the checks found so far, to compare the next one with. A completion can be counted
// once per episode of a picture: from a blank start (or a repaint) to its finish.
struct Seen {
    // The largest number of distinct zones read so far for each picture; a later file with fewer
    // is a fault. Records likewise remembers the files that have existed once and may not vanish.
    std::map<std::string, size_t> savedZones;
    std::set<std::string> records;
    // Pictures already counted since their last blank start. Repainting takes a picture out, so
    // that its next finish counts again, while episodesFinished only grows.
    std::set<std::string> finishedThisEpisode;
    int episodesFinished = 0;
};

// A missing or unreadable archive, or a picture without an entry, counts as not finished.
bool Finished(const Paths& paths, const std::string& id) {
    auto progress = Utility::IOUtility::LoadT<Engine::OrderedMap<std::string, int>>((paths.archive / "pa.dat").string(), true);
    const int* value = progress ? progress->Find(id) : nullptr;
    return value && *value == 100;
}

// What the level dialog's repaint does to a picture's records, so that it can be coloured
// and finished again.
void Repaint(const Paths& paths, const std::string& id, Seen& seen) {
    const std::string archive = (paths.archive / "pa.dat").string();
    if (auto progress = Utility::IOUtility::LoadT<Engine::OrderedMap<std::string, int>>(archive, true); progress && progress->Remove(id))
        Utility::IOUtility::SaveT(*progress, paths.archive.string(), "pa.dat", true);
    fs::remove(paths.saves / GamePlay::DrawProgress::FileName(id));
    fs::remove(paths.thumbs / GamePlay::LevelPackage::ThumbnailName(id));
    // The remembered state has to be reset with the files. Otherwise the fresh start would look
    // like lost progress, and the next finish would not raise the limit on counted completions.
    seen.savedZones[id] = 0;
    seen.finishedThisEpisode.erase(id);
}

// Reads a record the way boot does; a file that is there must read.
template <class T>
std::optional<T> Record(const fs::path& path, bool encrypted, const char* name, Seen& seen, std::vector<std::string>& faults) {
    // A missing file is no fault until it has been seen once, because a kill can come before the
    // app first writes it.
    if (!fs::exists(path)) {
        if (seen.records.contains(name))
            faults.push_back(std::string(name) + " disappeared");
        return std::nullopt;
    }
    seen.records.insert(name);
    auto record = Utility::IOUtility::LoadT<T>(path.string(), encrypted);
    if (!record)
        faults.push_back(std::string(name) + " exists but does not read as a record");
    return record;
}

// The player's own pictures, by id.
std::set<std::string> CreatedPictures(const Paths& paths) {
    std::set<std::string> ids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(paths.created, ec))
        if (entry.path().extension() == ".pdf")
            ids.insert(entry.path().stem().string());
    return ids;
}

// Every package among the player's own pictures is whole: both zips open with the deployment
// passwords and hold the four files, the mark data parses. A boot lists each one made before
// it among the works, and after a boot that imported nothing, nothing else is there (an
// unfinished import's folder, a thumbnail without its package).
struct CreatedCheck {
    bool booted = false;
    bool imported = false;
    std::set<std::string> before;
};

void CheckCreated(const Paths& paths, const CreatedCheck& run, const Engine::OrderedMap<std::string, int>* progress,
                  std::vector<std::string>& faults) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(paths.created, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string id = entry.path().stem().string();
        if (entry.path().extension() == ".pdf") {
            const auto opened = GamePlay::LevelPackage::Open(entry.path().string(), id, Utility::DefineUtility::OutterPw(),
                                                             Utility::DefineUtility::InnerPw(), Utility::DefineUtility::PackageUnpackedLimit);
            using File = GamePlay::LevelPackage::Opened::File;
            bool whole = opened != nullptr;
            for (File f : {File::Colour, File::Zone, File::Grey})
                whole = whole && opened->Read(f).has_value();
            const auto mark = whole ? opened->Read(File::Mark) : std::nullopt;
            if (!mark || !GamePlay::DrawMarkData::Parse(*mark))
                faults.push_back("the player's picture " + name + " is not whole");
            else if (run.booted && run.before.contains(id) && (!progress || !progress->Find(id)))
                faults.push_back("the player's picture " + id + " is not among the works after a boot");
        } else if (run.booted && !run.imported && (name.starts_with(".") || !fs::exists(paths.created / (id + ".pdf")))) {
            faults.push_back("a boot left " + name + " of an unfinished import");
        }
    }
}

std::vector<std::string> Check(const Paths& paths, const std::map<std::string, int>& zones, Seen& seen, const std::string& log,
                               const CreatedCheck& created) {
    std::vector<std::string> faults;
    for (const char* damaged : {"unreadable archive", "moved aside"})
        if (log.find(damaged) != std::string::npos)
            faults.push_back(std::string("the app found a damaged record (\"") + damaged + "\" in its log)");
    std::error_code ec;
    for (const fs::path& dir : {paths.archive, paths.saves, paths.thumbs})
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().string().find(".bad") != std::string::npos)
                faults.push_back(entry.path().filename().string() + " was moved aside as damaged");

    auto stat = Record<Module::StatArchive>(paths.archive / "sa.dat", true, "sa.dat", seen, faults);
    auto progress = Record<Engine::OrderedMap<std::string, int>>(paths.archive / "pa.dat", true, "pa.dat", seen, faults);
    Record<std::vector<std::string>>(paths.archive / "fa.dat", true, "fa.dat", seen, faults);
    Record<Engine::OrderedMap<std::string, Engine::DateTime>>(paths.archive / "ua.dat", false, "ua.dat", seen, faults);

    std::map<std::string, GamePlay::DrawProgress> saved;
    for (const auto& [id, count] : zones) {
        const fs::path path = paths.saves / GamePlay::DrawProgress::FileName(id);
        if (!fs::exists(path))
            continue;
        auto record = Utility::IOUtility::LoadT<GamePlay::DrawProgress>(path.string(), true);
        if (!record) {
            faults.push_back(path.filename().string() + " exists but does not read as a record");
            continue;
        }
        record->ToHash();
        const size_t distinct = record->hashZones.size();
        if (distinct < seen.savedZones[id])
            faults.push_back(id + ": saved progress went back from " + std::to_string(seen.savedZones[id]) + " to " +
                             std::to_string(distinct) + " zones");
        seen.savedZones[id] = std::max(seen.savedZones[id], distinct);
        saved[id] = std::move(*record);
    }
    CheckCreated(paths, created, progress ? &*progress : nullptr, faults);
    if (!progress)
        return faults;
    int finished = 0;
    for (const auto& [id, value] : *progress) {
        auto zoneCount = zones.find(id);
        if (zoneCount == zones.end())
            continue;
        auto file = saved.find(id);
        const size_t distinct = file == saved.end() ? 0 : file->second.hashZones.size();
        if (value == 100) {
            ++finished;
            if (distinct < size_t(zoneCount->second))
                faults.push_back(id + " is finished in pa.dat but its progress file holds " + std::to_string(distinct) + " of " +
                                 std::to_string(zoneCount->second) + " zones");
            auto thumb = Engine::ReadWholeFile((paths.thumbs / GamePlay::LevelPackage::ThumbnailName(id)).string());
            auto image = Engine::DecodeImage(thumb.value_or(""));
            if (!image || image->width != Utility::DefineUtility::PngBig || image->height != Utility::DefineUtility::PngBig)
                faults.push_back(id + " is finished in pa.dat but has no finished thumbnail");
            continue;
        }
        const int filePercent = std::max(int(distinct * 100 / size_t(zoneCount->second)), 1);
        if (value > filePercent)
            faults.push_back(id + " is at " + std::to_string(value) + "% in pa.dat but its progress file holds " +
                             std::to_string(filePercent) + "%");
    }
    if (stat && stat->fc > seen.episodesFinished)
        faults.push_back("fc = " + std::to_string(stat->fc) + " completions counted for " + std::to_string(seen.episodesFinished) +
                         " pictures finished (" + std::to_string(finished) + " finished now)");
    return faults;
}

} // namespace

int main(int argc, char** argv) {
    auto options = ParseArgs(argc, argv);
    if (!options) {
        std::cerr << "usage: brimora_kill_run EXE [--seconds N] [--kills N] [--seed N]\n";
        return 2;
    }
    Options& o = *options;
    if (const char* env = std::getenv("BRIMORA_KILL_SEED"); env && !o.seeded)
        o.seed = unsigned(std::strtoul(env, nullptr, 10)), o.seeded = true;
    if (!o.seeded)
        o.seed = std::random_device{}();
    std::cout << "kill run: seed " << o.seed << " (repeat with --seed " << o.seed << ")" << std::endl;

    const fs::path assets = fs::path(o.exe).parent_path() / "assets";
    auto settings = Utility::DefineUtility::LoadSettings(assets.string());
    if (!settings) {
        std::cerr << settings.ErrorMessage() << "\n";
        return 1;
    }
    Utility::DefineUtility::SetSettings(*settings);
    const fs::path work = fs::temp_directory_path() / ("brimora-kill-" + std::to_string(getpid()));
    fs::remove_all(work);
    const auto zones = ShippedPictures(assets, work / "packages");
    if (zones.empty()) {
        std::cerr << "no shipped pictures under " << (assets / "Level") << "\n";
        return 1;
    }
    const fs::path data = work / "data";
    const Paths paths(data);
    std::mt19937 random(o.seed);
    std::vector<std::string> ids;
    for (const auto& [id, count] : zones)
        ids.push_back(id);
    // A small drawing, so an import takes about as long as an opening.
    const fs::path image = work / "drawing.svg";
    Engine::WriteFileAtomic(image.string(), R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="200">)"
                                            R"(<rect width="300" height="200" fill="#8ecae6"/>)"
                                            R"(<circle cx="90" cy="100" r="60" fill="#ffb703" stroke="#222" stroke-width="5"/>)"
                                            R"(<rect x="170" y="40" width="100" height="120" fill="#fb8500" stroke="#222" stroke-width="5"/></svg>)");

    Seen seen;
    std::map<Moment, int> kills;
    int runs = 0, killed = 0, finishes = 0;
    double openSeconds = 0.5; // learnt from the runs: how long boot and opening take
    double importSeconds = 1; // and how long boot and an import take, learnt the same way
    const auto start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    while (killed < o.kills && elapsed() < o.seconds) {
        const std::string level = ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(random)];
        const Moment moment = Moment(std::discrete_distribution<int>({3, 3, 5, 1, 2})(random));
        double delay = 0;
        int frames = 100000;
        switch (moment) {
        case Moment::Opening: delay = std::uniform_real_distribution<double>(0, openSeconds)(random); break;
        case Moment::Colouring: delay = std::uniform_real_distribution<double>(0, 1.5)(random); break;
        case Moment::Finishing: delay = std::uniform_real_distribution<double>(0, 0.08)(random); break;
        case Moment::Quitting: frames = std::uniform_int_distribution<int>(30, 1200)(random); break;
        case Moment::Importing: delay = std::uniform_real_distribution<double>(0, importSeconds)(random); break;
        }
        if (moment != Moment::Opening && moment != Moment::Importing && Finished(paths, level))
            Repaint(paths, level, seen);
        const CreatedCheck createdBefore{false, moment == Moment::Importing, CreatedPictures(paths)};
        const auto began = Clock::now();
        RunResult r = RunOnce(o, data, level, moment, delay, frames, image.string());
        ++runs;
        // Kills should fall on both sides of the package's move into place: the window grows
        // until some imports finish before their kill.
        if (moment == Moment::Importing && r.log.find("[PictureImport] created") == std::string::npos)
            importSeconds = std::min(importSeconds * 1.1, 10.0);
        if (r.sawOpened && moment != Moment::Opening)
            openSeconds = std::max(openSeconds, std::chrono::duration<double>(Clock::now() - began).count() * 0.5);
        finishes += r.sawFinished;
        if (r.sawFinished && seen.finishedThisEpisode.insert(level).second)
            ++seen.episodesFinished;
        if (r.killed) {
            ++killed;
            ++kills[moment];
        }
        CreatedCheck created = createdBefore;
        created.booted = r.sawBoot;
        auto faults = Check(paths, zones, seen, r.log, created);
        if (!r.killed && !(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0)) {
            const size_t tail = std::min<size_t>(r.log.size(), 4000);
            faults.push_back("the app ended by itself with status " + std::to_string(r.status) + ":\n" +
                             r.log.substr(r.log.size() - tail));
        }
        if (!faults.empty()) {
            std::cout << "run " << runs << " (" << level << ", " << Name(moment) << (r.killed ? ", killed" : ", ended")
                      << " after " << delay << " s):\n";
            for (const auto& f : faults)
                std::cout << "  " << f << "\n";
            std::cout << "kill run FAILED with seed " << o.seed << "; data left in " << data << std::endl;
            return 1;
        }
    }
    std::cout << "kill run passed: " << runs << " runs, " << killed << " kills (";
    for (const auto& [moment, n] : kills)
        std::cout << Name(moment) << " " << n << " ";
    std::cout << "), " << finishes << " completions seen, " << CreatedPictures(paths).size() << " pictures imported, " << elapsed()
              << " s" << std::endl;
    fs::remove_all(work);
    return 0;
}
