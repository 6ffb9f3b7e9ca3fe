/*
 * The command line of the content tool: the first argument picks a command and the rest goes to
 * that command's function. These functions share one course: parse the options, answer a request
 * for help, note usage errors while fetching values, stop if there was one, and only then load
 * settings, do the work and write files. A usage error prints the command's help text and returns
 * ExitUsage, while work that fails prints one message and returns ExitFailed. Between the commands
 * nothing is shared but the helpers and a digest of the program worked out once.
 */
#include "tools/studio/Cli.h"

#include "app/core/AppFont.h"
#include "app/core/DefineUtility.h"
#include "app/data/CatalogueRecords.h"
#include "app/picture/LevelPackage.h"
#include "engine/core/Crypto.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Catalogue.h"
#include "tools/studio/ColourVision.h"
#include "tools/studio/Convert.h"
#include "tools/studio/Curate.h"
#include "tools/studio/Lint.h"
#include "tools/studio/Paintability.h"
#include "tools/studio/Package.h"
#include "tools/studio/Picture.h"
#include "tools/studio/PictureFiles.h"
#include "tools/studio/Preview.h"
#include "tools/studio/Progress.h"
#include "tools/studio/SourceImage.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace Brimora::Studio {

namespace fs = std::filesystem;
using Utility::DeploymentSettings;

namespace {

// RunStudio compares the command names itself, so a new command needs a line here and a branch
// there.
const char* const MainUsage = "usage: brimora-studio COMMAND [options]\n"
                              "Brimora's content tool: picture packages, the sample catalogue and a package linter.\n"
                              "  generate    draw a colouring page from a seed and package it\n"
                              "  convert     turn a PNG, JPEG or SVG picture into a colouring page and package it\n"
                              "  pack        package existing picture files\n"
                              "  lint        check a package against the rules the app relies on\n"
                              "  curate      propose the catalogue's manifest from a folder of drawings\n"
                              "  catalogue   build the sample catalogue, the shipped pictures and the server tree\n"
                              "  font-atlas  bake the glyph atlas of the shipped faces into the shipped assets\n"
                              "  simulate    show a PNG or JPEG as a colour-vision deficiency sees it\n"
                              "Run \"brimora-studio COMMAND --help\" for the options of a command.\n";

// Added to the help of the commands that call LoadSettings; curate, simulate and font-atlas work
// without settings and leave it out.
const char* const SettingsHelp = "  --settings FILE   deployment settings holding the package passwords\n"
                                 "                    (default: assets/settings.json beside this program)\n";

// Limits and defaults are spelled out in these texts, while the checks use constants such as
// MinPictureSize. When a constant changes, the help and the "must be" texts passed to Number have
// to follow by hand.
std::string GenerateUsage() {
    return std::string("usage: brimora-studio generate --id ID --size N --seed S --out DIR [options]\n"
                       "Draws a colouring page from a seed and writes its package DIR/ID.pdf and its server\n"
                       "thumbnail DIR/ID.jpg (the line art, 400 x 400). A seed always gives the same picture.\n"
                       "  --id ID           picture id: letters, digits, \"_\" and \"-\"\n"
                       "  --size N          width and height in pixels, 48 to 4096\n"
                       "  --seed S          a whole number, 0 to 18446744073709551615\n"
                       "  --style NAME      stained-glass (default), mandala, waves, flowers or butterfly\n"
                       "  --palette K       number of colours, 8 to 40 (default: chosen for the size)\n"
                       "  --out DIR         where to write; created when missing\n"
                       "  --keep-files      also write the four picture files to DIR/ID/\n") +
           SettingsHelp;
}

std::string ConvertUsage() {
    return std::string("usage: brimora-studio convert INPUT --id ID --out DIR [options]\n"
                       "Turns a picture (PNG, JPEG or SVG; transparent areas count as white paper) into a colouring\n"
                       "page and writes its package DIR/ID.pdf and its server thumbnail DIR/ID.jpg. The same input\n"
                       "and options always give the same bytes.\n"
                       "  --id ID           picture id: letters, digits, \"_\" and \"-\"\n"
                       "  --out DIR         where to write; created when missing\n"
                       "  --size N          long side of the picture in pixels, 48 to 4096 (default: 2048)\n"
                       "  --colours K       palette size, 8 to 40 (default: chosen from the image)\n"
                       "  --detail LEVEL    low, medium (default) or high: how small a region may be\n"
                       "  --seed S          seed of the palette's k-means, 0 to 18446744073709551615 (default: 1)\n"
                       "  --preview FILE    write a PNG: input, line art with numbers, coloured, regions by size\n"
                       "                    with the drawing's ink and the paper apart\n"
                       "  --report FILE     write a JSON report: zones, palette, colour difference, the drawing's\n"
                       "                    ink kept, the smallest zone, the closest palette colours, timings\n") +
           SettingsHelp;
}

std::string PackUsage() {
    return std::string("usage: brimora-studio pack --id ID --color F --zone F --grey F --mark F --out DIR [--settings FILE]\n"
                       "Packages existing picture files as DIR/ID.pdf and writes the thumbnail DIR/ID.jpg from the\n"
                       "line art. The files are taken as they are; run lint on the result.\n"
                       "  --id ID           picture id: letters, digits, \"_\" and \"-\"\n"
                       "  --color F         the colour picture (JPEG)\n"
                       "  --zone F          the zone map (PNG, lossless: zone ids are colour-coded)\n"
                       "  --grey F          the line art\n"
                       "  --mark F          the mark data (JSON)\n"
                       "  --out DIR         where to write; created when missing\n") +
           SettingsHelp;
}

std::string LintUsage() {
    return std::string("usage: brimora-studio lint PACKAGE.pdf [--settings FILE]\n"
                       "Opens the package with the deployment passwords and checks every rule the app relies on.\n"
                       "Prints each problem with its zone and a pixel (x, y from the top); the exit status is 0\n"
                       "only for a sound package. Zones too small to tap at the closest zoom on a phone (7 mm at\n"
                       "420 dpi) and numbers that do not fit their zone are warnings.\n") +
           SettingsHelp;
}

std::string CatalogueUsage() {
    return std::string("usage: brimora-studio catalogue --out DIR [--manifest FILE] [options]\n"
                       "       brimora-studio catalogue --manifest FILE --shard I/N --out DIR [options]\n"
                       "       brimora-studio catalogue merge DIR... --out DIR [options]\n"
                       "Builds the catalogue below DIR: the shipped catalogue archive assets/kon.assetbundle, the\n"
                       "shipped pictures assets/Level/ID.pdf, the credits assets/legal/credits.html, the banners and\n"
                       "tiles art/ for the UI archive, and the server tree content/levels/ID/ with content/config/\n"
                       "(gzipped data files) and content/config-plain/ (plain data files). Its pictures are the\n"
                       "manifest's drawings (see curate) and the mandalas the studio draws.\n"
                       "Every picture is made once into a folder of its own, kept while its source, the options\n"
                       "and this studio stay the same, so a rebuild converts only what changed.\n"
                       "With --shard, only the share I of N of the pictures is made, into DIR (by a stable hash of\n"
                       "each id); \"--shard env\" takes I and N from a Slurm array job (SLURM_ARRAY_TASK_ID less\n"
                       "SLURM_ARRAY_TASK_MIN, SLURM_ARRAY_TASK_COUNT) and \"--shard env/N\" takes I from\n"
                       "JOB_COMPLETION_INDEX (a Kubernetes indexed Job) or SLURM_ARRAY_TASK_ID. \"merge\" joins the\n"
                       "shards' folders into the catalogue, checking that every picture is there exactly once,\n"
                       "made with these options by this studio, and sound; the result is byte for byte the\n"
                       "one-process build's. Each shard's folder records the manifest and options it was made\n"
                       "with, so a merge needs only the folders (a --manifest, --size or --mandalas given to it\n"
                       "overrides the record, and then the pictures must match it).\n"
                       "\"--write-sample-manifest FILE [--count N] [--size N] [--source DIR]\" writes a small manifest\n"
                       "of N (default 32) drawings that convert at that size (default 256), spread over the\n"
                       "categories, for trying a build.\n"
                       "  --out DIR         the build tree to write into (with --shard: the shard's folder)\n"
                       "  --manifest FILE   the drawings (default: none, the mandalas alone)\n"
                       "  --source DIR      the folder the manifest's paths are below\n"
                       "                    (default: /usr/share/openclipart/svg)\n"
                       "  --cache DIR       where the one-process build keeps its pictures (default: DIR/cache)\n"
                       "  --copyright FILE  the drawings' licence, shipped beside the credits\n"
                       "  --size N          picture size in pixels, 48 to 4096 (default: 1024)\n"
                       "  --mandalas N      mandalas drawn, 0 to 99 (default: 24)\n"
                       "  --jobs N          pictures made at once (default: one per processor)\n") +
           SettingsHelp;
}

// Of the defaults named here, 36 drawings a category is set in the Curate function below. Those
// for size, zones, colours, ink and distance are the starting values of CurateRequest, so a change
// there has to be repeated in this text.
const char* const CurateUsage =
    "usage: brimora-studio curate --source DIR --out MANIFEST [options]\n"
    "Looks at every SVG drawing below DIR that a category of the catalogue takes (by folder and\n"
    "file name), converts it and keeps those worth colouring: 40 to 1,500 zones, 6 to 40 colours,\n"
    "at least half of the drawing's ink kept as line art, no text (nor lettering drawn as shapes),\n"
    "not named like a sign or logo, not on the exclusion list, no near copy (by a perceptual hash\n"
    "of the line art) of a drawing kept in its category and no second copy of a drawing's bytes.\n"
    "Writes the manifest the catalogue is built from: id, category, path below DIR, SHA-256,\n"
    "author and title from the drawing's metadata.\n"
    "  --source DIR      the drawings (Debian's openclipart-svg: /usr/share/openclipart/svg)\n"
    "  --out MANIFEST    where to write the manifest\n"
    "  --per-category N  at most N drawings a category, 1 to 99 (default: 36)\n"
    "  --size N          size of the trial conversion, 256 to 4096 (default: 2048, the catalogue's)\n"
    "  --jobs N          drawings converted at once (default: one per processor)\n"
    "  --min-zones N     fewest zones a drawing may have, 1 to 1500 (default: 40)\n"
    "  --min-colours N   fewest colours, 1 to 40 (default: 6)\n"
    "  --min-ink PERCENT least share of the ink kept, 0 to 100 (default: 50)\n"
    "  --distance N      closest two drawings of a category may be, in bits of the 256-bit\n"
    "                    line-art hash, 0 to 128 (default: 40)\n"
    "  --exclude FILE    drawings left out by hand: \"path<TAB>reason\" a line (assets/catalogue/exclude.tsv)\n"
    "  --report FILE     one line per drawing looked at: its measures and why it was left out\n";

const char* const FontAtlasUsage = "usage: brimora-studio font-atlas --assets DIR\n"
                                   "Rasterises printable ASCII and the boot screen's title with the faces the app finds for DIR\n"
                                   "and writes the atlas to DIR/fonts/atlas.bin, where the app's first start takes it from.\n"
                                   "  --assets DIR      the shipped-assets directory\n";

struct Usage {
    std::string message;
};

// Options of one command: names that take a value, names that are flags, and how many
// bare arguments it takes.
class Options {
public:
    // Reads the arguments from left to right and stops at the first error. Commands look at help
    // before error, so "--help --bogus" prints the help, while "--bogus --help" reports the
    // unknown option because parsing never got to the second argument.
    Options(const std::vector<std::string>& args, std::set<std::string> valued, std::set<std::string> flagNames,
            size_t positionalCount)
        : flagSet(std::move(flagNames)) {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (a == "--help" || a == "-h") {
                help = true;
            } else if (valued.contains(a)) {
                if (i + 1 >= args.size()) {
                    Fail(a + " needs a value");
                    return;
                }
                // A second value is refused rather than letting one of the two win silently. A
                // repeated flag does no harm and is accepted.
                if (values.contains(a)) {
                    Fail(a + " is given twice");
                    return;
                }
                // Takes the next argument whatever it looks like and moves the loop past it, so
                // "--out --help" names a directory called --help and does not ask for help.
                values[a] = args[++i];
            } else if (flagSet.contains(a)) {
                flags.insert(a);
            } else if (a.starts_with("-")) {
                // Anything else with a leading dash ends up here, a lone "-" included. A file
                // whose name starts with a dash has to be given as ./-name.
                Fail("unknown option " + a);
                return;
            } else if (positional.size() < positionalCount) {
                positional.push_back(a);
            } else {
                Fail("unexpected argument " + a);
                return;
            }
        }
    }

    bool help = false;
    // The first usage error, if there was one. Commands fetch their options first and test this
    // once, before they load settings or write a file.
    std::optional<Usage> error;
    std::vector<std::string> positional;

    bool Has(const std::string& name) const { return values.contains(name); }
    bool Flag(const std::string& name) const { return flags.contains(name); }
    // Null when the option was not given. The pointer leads into this object and is good for as
    // long as the object lives.
    const std::string* Get(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? nullptr : &it->second;
    }
    // Requires the option: a missing one becomes a usage error.
    std::string Need(const std::string& name) {
        // An option given as an empty string counts as missing. The empty result lets the command
        // go on fetching its other options; it must not be used before error has been tested.
        if (const std::string* v = Get(name); v && !v->empty())
            return *v;
        Fail("missing " + name);
        return {};
    }
    // Reads a whole number between lo and hi, both included. Nothing comes back for an absent
    // option and for a bad one alike, but a bad one also sets error. The value_or defaults of the
    // callers therefore take effect just for options that were left out.
    template <class T>
    std::optional<T> Number(const std::string& name, T lo, T hi, const std::string& what) {
        const std::string* v = Get(name);
        if (!v)
            return std::nullopt;
        T n{};
        auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
        // The number has to fill the whole text: "12px" stops at the "p" and is refused, as is a
        // value too large for T. "4097" reads well but fails the upper bound of a picture size.
        if (ec != std::errc() || end != v->data() + v->size() || n < lo || n > hi) {
            Fail(name + " must be " + what);
            return std::nullopt;
        }
        return n;
    }
    // Parses the option, when given, into target; a value parse rejects is a usage error.
    template <class T, class Parse>
    void Parsed(const std::string& name, Parse parse, const std::string& failure, T& target) {
        if (const std::string* v = Get(name)) {
            if (auto parsed = parse(*v))
                target = *parsed;
            else
                Fail(failure);
        }
    }
    // The first message stays, because later ones may be mere consequences. After an unknown
    // option the parsing has stopped, and Need would go on to call options missing that were in
    // fact given further right.
    void Fail(std::string message) {
        if (!error)
            error = Usage{std::move(message)};
    }

private:
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::set<std::string> flagSet;
};

// Prints the help text after the message, as the caller has to change the command line. Failure
// below leaves it out: there the options were in order and the work went wrong.
int UsageError(const std::string& message, const std::string& usage) {
    std::fprintf(stderr, "brimora-studio: %s\n%s", message.c_str(), usage.c_str());
    return ExitUsage;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "brimora-studio: %s\n", message.c_str());
    return ExitFailed;
}

Engine::Result<DeploymentSettings> LoadSettings(const Options& options, const std::string& executablePath) {
    // A file named by the user is the only one tried; if it cannot be read, there is no falling
    // back to the default place.
    if (const std::string* file = options.Get("--settings")) {
        auto text = Engine::ReadWholeFile(*file);
        if (!text)
            return Engine::Error{"cannot read the settings file " + *file};
        return Utility::DefineUtility::ParseSettings(*text, *file);
    }
    std::error_code ec;
    // The link leads to the program's real file, so the assets folder is found when the tool was
    // started through PATH or a symbolic link. Where it cannot be resolved, the path the program
    // was called with is used, relative to the working directory.
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(executablePath, ec);
    auto settings = Utility::DefineUtility::LoadSettings((exe.parent_path() / "assets").string());
    if (!settings)
        return Engine::Error{settings.ErrorMessage() + " (pass --settings FILE)"};
    return settings;
}

// The id becomes part of file names, hence the narrow set of characters. An empty id passes,
// because Need has already reported it. The callers ignore the result: Fail has noted the error
// and they test that later.
bool ValidId(Options& options, const std::string& id) {
    if (!id.empty() && !Module::IsSafeId(id)) {
        options.Fail("--id must be letters, digits, \"_\" and \"-\"");
        return false;
    }
    return true;
}

std::string Summary(const Picture& picture) {
    return std::to_string(picture.zones.width) + " x " + std::to_string(picture.zones.height) + ", " +
           std::to_string(picture.mark.zones.size()) + " zones, " + std::to_string(picture.mark.sketches.size()) + " colours";
}

int Generate(const std::vector<std::string>& args, const std::string& exe) {
    Options o(args, {"--id", "--size", "--seed", "--style", "--palette", "--out", "--settings"}, {"--keep-files"}, 0);
    if (o.help) {
        std::fputs(GenerateUsage().c_str(), stdout);
        return ExitOk;
    }
    PictureRequest request;
    const std::string id = o.Need("--id");
    ValidId(o, id);
    const std::string out = o.Need("--out");
    // Fetched here just to report a missing option, since Number stays silent about one. This way
    // the 0 that stands in for an absent size or seed below never reaches the generator.
    o.Need("--size");
    o.Need("--seed");
    request.size = o.Number<int>("--size", MinPictureSize, MaxPictureSize, "48 to 4096").value_or(0);
    request.seed = o.Number<uint64_t>("--seed", 0, UINT64_MAX, "a whole number, 0 to 18446744073709551615").value_or(0);
    request.paletteSize = o.Number<int>("--palette", MinPaletteSize, MaxPaletteSize, "8 to 40").value_or(0);
    if (const std::string* style = o.Get("--style")) {
        if (auto parsed = ParseStyle(*style))
            request.style = *parsed;
        else
            o.Fail("unknown style " + *style);
    }
    if (o.error)
        return UsageError(o.error->message, GenerateUsage());

    auto settings = LoadSettings(o, exe);
    if (!settings)
        return Failure(settings.ErrorMessage());
    auto picture = GeneratePicture(request);
    if (!picture)
        return Failure(picture.ErrorMessage());
    // The generator may end up with fewer colours than asked for. That is a note on stderr, not a
    // failure: the package is still written and the status is ExitOk.
    if (request.paletteSize && int(picture->mark.sketches.size()) < request.paletteSize)
        std::fprintf(stderr, "brimora-studio: the picture has room for %zu colours only\n", picture->mark.sketches.size());
    auto written = WritePackageAndThumbnail(out, id, *picture, *settings);
    if (!written)
        return Failure(written.ErrorMessage());
    std::string error;
    if (o.Flag("--keep-files")) {
        using GamePlay::LevelPackage;
        const PictureFiles files = EncodePicture(*picture);
        const std::string dir = out + "/" + id + "/";
        // The && chain stops at the first write that fails, so error holds that file's message.
        // The package and the files written before it stay where they are.
        const bool ok = Engine::WriteFileAtomic(dir + LevelPackage::ColorName(id), files.colour, &error) &&
                        Engine::WriteFileAtomic(dir + LevelPackage::ZoneName(id), files.zoneMap, &error) &&
                        Engine::WriteFileAtomic(dir + LevelPackage::GreyName(id), files.lineArt, &error) &&
                        Engine::WriteFileAtomic(dir + LevelPackage::MarkName(id), files.mark, &error);
        if (!ok)
            return Failure(error);
    }
    std::printf("wrote %s (%s)\n", written->c_str(), Summary(*picture).c_str());
    return ExitOk;
}

// Input that cannot be converted is a usage error: the caller has to pass another file.
int RefusedInput(const std::string& input, const std::string& why) {
    std::fprintf(stderr, "brimora-studio: %s: %s\n", input.c_str(), why.c_str());
    return ExitUsage;
}

// Builds the text for --report. The ordered JSON type keeps keys in the order they are added, so
// the steps read in the order they are listed. Fractions are rounded by scaling, rounding and
// dividing: 12.345 ms becomes 123 and then 12.3.
std::string ReportJson(const Conversion& c, const std::string& id, double decodeMs, double packageMs) {
    using Json = nlohmann::ordered_json;
    const ConvertStats& s = c.stats;
    Json palette = Json::array();
    for (const auto& p : c.picture.mark.sketches)
        palette.push_back({{"id", p.id}, {"r", p.r}, {"g", p.g}, {"b", p.b}, {"zones", p.zones.size()}});
    Json steps = Json::object();
    steps["decode"] = std::lround(decodeMs * 10) / 10.0;
    // Adds up the exact times and is rounded once at the end, so the total can differ slightly
    // from the sum of the rounded steps.
    double total = decodeMs + packageMs;
    for (const auto& [name, ms] : s.stepMs) {
        steps[name] = std::lround(ms * 10) / 10.0;
        total += ms;
    }
    steps["package"] = std::lround(packageMs * 10) / 10.0;
    // A braced list becomes a JSON object when each element is a pair that starts with a string,
    // so an entry of another shape would turn the whole report into an array. A negative
    // closestPaletteDeltaE is written as null, so that a reader cannot take it for a real
    // distance.
    Json report = {
        {"id", id},
        {"width", c.picture.zones.width},
        {"height", c.picture.zones.height},
        {"flatColours", s.flatColours},
        {"zones", c.picture.mark.zones.size()},
        {"colours", c.picture.mark.sketches.size()},
        {"palette", palette},
        {"touchTargetMm", TouchTargetMm},
        {"touchTargetPixels", std::lround(s.minTouchPixels * 100) / 100.0},
        {"detailDiameterPixels", std::lround(s.minDiameter * 10) / 10.0},
        {"lineWidthPixels", std::lround(s.lineWidth * 100) / 100.0},
        {"smallestZone", {{"uid", s.smallestZone}, {"diameter", s.smallestDiameter}, {"area", s.smallestArea}}},
        {"deltaE", {{"mean", std::lround(s.meanDeltaE * 100) / 100.0}, {"p95", std::lround(s.p95DeltaE * 100) / 100.0},
                    {"paletteMean", std::lround(s.paletteDeltaE * 100) / 100.0}}},
        {"lineDrawing", s.lineDrawing},
        {"ink",
         {{"keptShare", std::lround(s.inkKept * 1000) / 1000.0},
          {"sourceShare", std::lround(s.sourceInkShare * 10000) / 10000.0},
          {"pixelShare", std::lround(s.inkShare * 10000) / 10000.0}}},
        {"paperShare", std::lround(s.paperShare * 1000) / 1000.0},
        {"smallestZoneMm", std::lround(s.smallestZoneMm * 10) / 10.0},
        {"closestPaletteDeltaE", s.closestPaletteDeltaE < 0 ? Json(nullptr) : Json(std::lround(s.closestPaletteDeltaE * 10) / 10.0)},
        {"thumbnailDarkShare", std::lround(ThumbnailDarkShare(ToRgb(c.picture.lineArt)) * 10000) / 10000.0},
        {"threads", s.threads},
        {"stepsMs", steps},
        {"totalMs", std::lround(total * 10) / 10.0},
    };
    return report.dump(2) + "\n";
}

int Convert(const std::vector<std::string>& args, const std::string& exe) {
    Options o(args, {"--id", "--out", "--size", "--colours", "--detail", "--seed", "--preview", "--report", "--settings"}, {}, 1);
    if (o.help) {
        std::fputs(ConvertUsage().c_str(), stdout);
        return ExitOk;
    }
    if (!o.error && o.positional.empty())
        o.Fail("missing the picture to convert");
    const std::string id = o.Need("--id");
    ValidId(o, id);
    const std::string out = o.Need("--out");
    ConvertRequest request;
    request.size = o.Number<int>("--size", MinPictureSize, MaxPictureSize, "48 to 4096").value_or(2048);
    request.colours = o.Number<int>("--colours", MinPaletteSize, MaxPaletteSize, "8 to 40").value_or(0);
    request.seed = o.Number<uint64_t>("--seed", 0, UINT64_MAX, "a whole number, 0 to 18446744073709551615").value_or(1);
    // Without --detail the request keeps the level it was created with.
    o.Parsed("--detail", ParseDetail, "--detail must be low, medium or high", request.detail);
    if (o.error)
        return UsageError(o.error->message, ConvertUsage());
    const std::string& input = o.positional.front();
    auto settings = LoadSettings(o, exe);
    if (!settings)
        return Failure(settings.ErrorMessage());

    // The bar's line ends before any message is printed.
    std::optional<Progress> progress(std::in_place, "converting", ConvertSteps + 2);
    // Input that cannot be read, decoded or converted leaves through here with ExitUsage. A
    // package, preview or report that cannot be written returns ExitFailed instead, so a script
    // can tell a bad picture from a full disk.
    auto refuse = [&](const std::string& why) {
        progress.reset();
        return RefusedInput(input, why);
    };
    // The decode time in the report includes reading the file.
    const auto started = std::chrono::steady_clock::now();
    auto bytes = ReadSource(input);
    if (!bytes)
        return refuse(bytes.ErrorMessage());
    auto source = DecodeSource(*bytes, request.size);
    if (!source)
        return refuse(source.ErrorMessage());
    const double decodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // One step for the decoding just done and one for the packaging further down are the two added
    // to ConvertSteps; the callback moves the bar for the steps in between.
    progress->Step();
    auto conversion = ConvertImage(*source, request, [&] { progress->Step(); });
    if (!conversion)
        return refuse(conversion.ErrorMessage());

    const auto packing = std::chrono::steady_clock::now();
    auto written = WritePackageAndThumbnail(out, id, conversion->picture, *settings);
    const double packageMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - packing).count();
    progress->Step();
    progress.reset();
    if (!written)
        return Failure(written.ErrorMessage());
    // Preview and report come after the package. If one of them cannot be written the status is
    // ExitFailed, although the package and thumbnail are already in place.
    std::string error;
    if (const std::string* preview = o.Get("--preview"))
        if (!Engine::WriteFileAtomic(*preview, EncodePreview(*conversion), &error))
            return Failure(error);
    if (const std::string* report = o.Get("--report"))
        if (!Engine::WriteFileAtomic(*report, ReportJson(*conversion, id, decodeMs, packageMs), &error))
            return Failure(error);
    std::printf("wrote %s (%s)\n", written->c_str(), Summary(conversion->picture).c_str());
    return ExitOk;
}

int Pack(const std::vector<std::string>& args, const std::string& exe) {
    Options o(args, {"--id", "--color", "--zone", "--grey", "--mark", "--out", "--settings"}, {}, 0);
    if (o.help) {
        std::fputs(PackUsage().c_str(), stdout);
        return ExitOk;
    }
    const std::string id = o.Need("--id");
    ValidId(o, id);
    // A braced list is evaluated from left to right, so of several missing files the first in this
    // order is reported. PictureFiles is filled in the same order below, and paths[2] is named
    // there as the line art; the three places must change together.
    const std::string paths[4] = {o.Need("--color"), o.Need("--zone"), o.Need("--grey"), o.Need("--mark")};
    const std::string out = o.Need("--out");
    if (o.error)
        return UsageError(o.error->message, PackUsage());

    auto settings = LoadSettings(o, exe);
    if (!settings)
        return Failure(settings.ErrorMessage());
    std::string bytes[4];
    for (int i = 0; i < 4; ++i) {
        auto read = Engine::ReadWholeFile(paths[i]);
        if (!read)
            return Failure("cannot read " + paths[i]);
        bytes[i] = std::move(*read);
    }
    PictureFiles files{bytes[0], bytes[1], bytes[2], bytes[3]};
    // Decoded for the thumbnail, and before anything is written, so line art that does not decode
    // leaves no package behind. The other three files are packed without being looked into here.
    auto grey = Engine::DecodeImage(files.lineArt);
    if (!grey)
        return Failure("the line art " + paths[2] + " does not decode: " + grey.ErrorMessage());
    Raster<Rgb> lineArt(grey->width, grey->height);
    for (int y = 0; y < grey->height; ++y)
        for (int x = 0; x < grey->width; ++x) {
            // Decoded rows come bottom first with alpha in byte 0, the raster wants the top row
            // first. In a picture 3 pixels high, y = 0 reads stored row 2.
            const uint8_t* p = &grey->argb[(size_t(grey->height - 1 - y) * size_t(grey->width) + size_t(x)) * 4];
            lineArt.At(x, y) = {p[1], p[2], p[3]};
        }
    // The package goes first; should the thumbnail fail after it, the package stays.
    auto written = WritePackage(out, id, files, *settings);
    if (!written)
        return Failure(written.ErrorMessage());
    std::string error;
    if (!Engine::WriteFileAtomic(out + "/" + id + ".jpg", EncodeThumbnail(lineArt), &error))
        return Failure(error);
    std::printf("wrote %s\n", written->c_str());
    return ExitOk;
}

int Lint(const std::vector<std::string>& args, const std::string& exe) {
    Options o(args, {"--settings"}, {}, 1);
    if (o.help) {
        std::fputs(LintUsage().c_str(), stdout);
        return ExitOk;
    }
    if (!o.error && o.positional.empty())
        o.Fail("missing the package to check");
    if (o.error)
        return UsageError(o.error->message, LintUsage());
    auto settings = LoadSettings(o, exe);
    if (!settings)
        return Failure(settings.ErrorMessage());

    const std::string& path = o.positional.front();
    const auto found = LintPackage(path, *settings, PaintabilityCheck::Warn);
    // A broken zone map can break a rule at every zone; a screenful per rule is enough.
    constexpr int PerRule = 20;
    // Counts every finding by its rule, printed or not. With 27 findings of one rule the loop
    // prints 20 and the summary after it says 7 more.
    std::map<std::string, int> shown;
    size_t errors = 0;
    for (const Violation& v : found) {
        // Adds 1 for a problem and 0 for a warning, so warnings alone do not make the check fail.
        errors += !v.warning;
        if (++shown[v.rule] <= PerRule)
            std::printf("%s: %s\n", path.c_str(), Describe(v).c_str());
    }
    for (const auto& [rule, count] : shown)
        if (count > PerRule)
            std::printf("%s: %s: %d more like this\n", path.c_str(), rule.c_str(), count - PerRule);
    if (errors > 0) {
        std::fprintf(stderr, "brimora-studio: %s has %zu problem%s\n", path.c_str(), errors, errors == 1 ? "" : "s");
        return ExitFailed;
    }
    // No errors are left at this point, so everything found is a warning and the size of the list
    // is their number.
    const size_t warnings = found.size();
    if (warnings > 0)
        std::printf("%s: sound, with %zu paintability warning%s\n", path.c_str(), warnings, warnings == 1 ? "" : "s");
    else
        std::printf("%s: sound\n", path.c_str());
    return ExitOk;
}

// A digest of this program: pictures made by another studio are made again.
std::string StudioVersion() {
    // Reads and hashes the running program on the first call; later calls return the stored text.
    // The digest goes into PictureOptions with the size and the settings.
    static const std::string version = [] {
        auto bytes = Engine::ReadWholeFile("/proc/self/exe");
        return bytes ? Engine::Crypto::Sha256Hex(*bytes) : std::string("unknown");
    }();
    return version;
}

// A variable that is unset, empty, negative or not a number throughout counts as absent, so
// ParseShard has one case to handle instead of four.
std::optional<int> EnvNumber(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        return std::nullopt;
    int n = 0;
    auto [end, ec] = std::from_chars(v, v + std::strlen(v), n);
    if (ec != std::errc() || *end != '\0' || n < 0)
        return std::nullopt;
    return n;
}

// "I/N", "env" or "env/N".
std::optional<Shard> ParseShard(const std::string& text) {
    // The whole text must be a number: "3x" and an empty string give nothing. A minus sign is read
    // here and refused by the range check at the end.
    auto number = [](std::string_view s) -> std::optional<int> {
        int n = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        if (s.empty() || ec != std::errc() || end != s.data() + s.size())
            return std::nullopt;
        return n;
    };
    const size_t slash = text.find('/');
    // Without a slash the position is npos, and the view then covers the whole text, so "env" is
    // recognised in both of its forms.
    const std::string_view first = std::string_view(text).substr(0, slash);
    std::optional<int> index, count;
    if (first == "env") {
        if (slash == std::string::npos) {
            const auto id = EnvNumber("SLURM_ARRAY_TASK_ID");
            count = EnvNumber("SLURM_ARRAY_TASK_COUNT");
            // Slurm arrays may start at any number, so the lowest one is taken off: in an array
            // 5-8, task 6 becomes index 1 of 4. Without a minimum the id is used as it is.
            if (id)
                index = *id - EnvNumber("SLURM_ARRAY_TASK_MIN").value_or(0);
        } else {
            // The Kubernetes index goes first and counts from 0. A Slurm id used in its place is
            // not shifted, so with "env/N" the array has to be numbered from 0: with env/4, task 4
            // of an array 1-4 is refused below.
            index = EnvNumber("JOB_COMPLETION_INDEX");
            if (!index)
                index = EnvNumber("SLURM_ARRAY_TASK_ID");
            count = number(std::string_view(text).substr(slash + 1));
        }
    } else if (slash != std::string::npos) {
        index = number(first);
        count = number(std::string_view(text).substr(slash + 1));
    }
    // One check for all three forms, also catching a missing variable or a bad number. "0/1" is
    // the whole build as one shard, "3/3" is refused because the index must stay below the count.
    if (!index || !count || *count < 1 || *count > 100000 || *index < 0 || *index >= *count)
        return std::nullopt;
    return Shard{*index, *count};
}

// What a shard folder records of the build it belongs to, so that a merge needs nothing but
// the folders: the manifest as the shard read it, and the options every picture depends on.
constexpr const char* ShardManifestFile = "manifest.tsv";
constexpr const char* ShardOptionsFile = "options";

// Two lines, such as "size 1024" and "mandalas 24". ParseOptionsRecord accepts exactly this form,
// so the two functions have to change together.
std::string OptionsRecord(int size, int mandalas) {
    return "size " + std::to_string(size) + "\nmandalas " + std::to_string(mandalas) + "\n";
}

std::optional<std::pair<int, int>> ParseOptionsRecord(std::string_view text) {
    int size = 0, mandalas = 0;
    // sscanf is lenient about spaces, leading zeros and text after the numbers. Writing the record
    // again and comparing closes that gap: "size 0256" reads as 256 but does not match and is
    // refused.
    if (std::sscanf(std::string(text).c_str(), "size %d\nmandalas %d", &size, &mandalas) != 2 || size < MinPictureSize ||
        size > MaxPictureSize || mandalas < 0 || mandalas > 99 || text != OptionsRecord(size, mandalas))
        return std::nullopt;
    return std::pair{size, mandalas};
}

// The same file in every folder, or an error naming the first that differs.
Engine::Result<std::string> SameInEvery(const std::vector<std::string>& dirs, const char* name, size_t limit) {
    // Needs at least one folder, as the value is taken out at the end without a test. Catalogue
    // makes sure of that by refusing a merge without folders before it calls this.
    std::optional<std::string> first;
    for (const std::string& d : dirs) {
        const std::string path = d + "/" + name;
        std::error_code ec;
        // The size is looked at before reading, so a huge file that happens to bear the name is
        // not loaded into memory.
        const auto bytes = fs::file_size(path, ec);
        auto text = !ec && bytes <= limit ? Engine::ReadWholeFile(path) : std::nullopt;
        if (!text)
            return Engine::Error{"cannot read " + path + ": is " + d + " a shard's folder?"};
        // first holds the text of the folder before, which matched all earlier ones, so comparing
        // with it is the same as comparing with the first folder.
        if (first && *text != *first)
            return Engine::Error{path + " differs from " + dirs.front() + "/" + name + ": the shards come from different builds"};
        first = std::move(*text);
    }
    return *first;
}

// Does four jobs: write a sample manifest, build everything in one process, make one shard, or
// merge shards. The sample returns first, then the merge gathers what the shards recorded, and the
// one-process build leaves before the manifest is parsed here. Shard and merge share the rest up
// to the list of entries.
int Catalogue(const std::vector<std::string>& allArgs, const std::string& exe) {
    // "merge" is recognised as the first argument and taken off before parsing. Folders are
    // accepted as bare arguments in a merge, up to 1000; elsewhere a bare argument is an error.
    const bool merge = !allArgs.empty() && allArgs.front() == "merge";
    const std::vector<std::string> args(allArgs.begin() + (merge ? 1 : 0), allArgs.end());
    Options o(args, {"--out", "--manifest", "--source", "--cache", "--copyright", "--shard", "--size", "--mandalas", "--jobs", "--settings",
                     "--write-sample-manifest", "--count"},
              {}, merge ? 1000 : 0);
    if (o.help) {
        std::fputs(CatalogueUsage().c_str(), stdout);
        return ExitOk;
    }
    const std::string source = o.Get("--source") ? *o.Get("--source") : std::string("/usr/share/openclipart/svg");
    // Handled before --out is required, since the sample goes to the file named by this option.
    // --size is read on its own here because its default is 256 rather than the build's 1024.
    if (const std::string* sample = o.Get("--write-sample-manifest")) {
        const int count = o.Number<int>("--count", 1, 1000, "1 to 1000").value_or(32);
        const int trial = o.Number<int>("--size", MinPictureSize, MaxPictureSize, "48 to 4096").value_or(256);
        if (o.error)
            return UsageError(o.error->message, CatalogueUsage());
        auto manifest = SampleManifest(source, count, trial);
        if (!manifest)
            return Failure(manifest.ErrorMessage());
        std::string error;
        if (!Engine::WriteFileAtomic(*sample, FormatManifest(*manifest), &error))
            return Failure(error);
        std::printf("wrote %s: %zu drawings\n", sample->c_str(), manifest->size());
        return ExitOk;
    }
    const std::string out = o.Need("--out");
    // Not const, like mandalas below: a merge may replace both with the values the shards
    // recorded.
    int size = o.Number<int>("--size", MinPictureSize, MaxPictureSize, "48 to 4096").value_or(1024);
    // 0 cannot be entered by the user and stands for an option left out.
    const int jobs = o.Number<int>("--jobs", 1, 256, "1 to 256").value_or(0);
    int mandalas = o.Number<int>("--mandalas", 0, 99, "0 to 99").value_or(DefaultMandalas);
    const std::string manifestPath = o.Get("--manifest") ? *o.Get("--manifest") : std::string();
    const std::string copyright = o.Get("--copyright") ? *o.Get("--copyright") : std::string();
    std::optional<Shard> shard;
    if (const std::string* text = o.Get("--shard")) {
        // "env" outside an array job finds no variables and is reported as a usage error, the same
        // as a malformed I/N.
        shard = ParseShard(*text);
        if (!shard)
            o.Fail("--shard must be I/N with 0 <= I < N, \"env\" or \"env/N\" in an array job");
        if (merge)
            o.Fail("merge takes no --shard");
    }
    // A shard cannot go without a manifest, while the one-process build can and then makes the
    // mandalas alone.
    if (shard && manifestPath.empty())
        o.Fail("missing --manifest");
    if (merge && o.positional.empty())
        o.Fail("merge needs the shards' folders");
    if (o.error)
        return UsageError(o.error->message, CatalogueUsage());
    // A merge takes the manifest and options the shards recorded, unless told otherwise.
    std::string manifestText;
    if (merge) {
        // All shards must have been made with the same options. The limit of 256 bytes is ample
        // for the two short lines of a record.
        auto recorded = SameInEvery(o.positional, ShardOptionsFile, 256);
        if (!recorded)
            return Failure(recorded.ErrorMessage());
        const auto parsed = ParseOptionsRecord(*recorded);
        if (!parsed)
            return Failure(o.positional.front() + "/" + ShardOptionsFile + " is not a shard's options record");
        // Has is asked because size already holds 1024 when the option is absent, and the number
        // alone would not tell whether the user gave it.
        size = o.Has("--size") ? size : parsed->first;
        mandalas = o.Has("--mandalas") ? mandalas : parsed->second;
        // With a --manifest the recorded copies are not read, and so not compared with each other
        // here either.
        if (manifestPath.empty()) {
            auto text = SameInEvery(o.positional, ShardManifestFile, MaxManifestBytes);
            if (!text)
                return Failure(text.ErrorMessage());
            manifestText = std::move(*text);
        }
    }
    auto settings = LoadSettings(o, exe);
    if (!settings)
        return Failure(settings.ErrorMessage());
    const PictureOptions options{size, StudioVersion(), *settings};

    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Neither merge nor shard: the whole build in one process. It gets the manifest's path,
    // perhaps empty, and not the parsed entries, so it returns before the loading below.
    if (!merge && !shard) {
        CatalogueRequest request{out, o.Get("--cache") ? *o.Get("--cache") : out + "/cache", manifestPath, source, copyright,
                                 mandalas, jobs, options};
        auto built = BuildCatalogue(request);
        if (!built)
            return Failure(built.ErrorMessage());
        std::printf("wrote %d pictures and the catalogue below %s in %.1f s\n", *built, out.c_str(), elapsed());
        return ExitOk;
    }
    // The path can be empty here in a merge alone, because a shard without one was refused above;
    // manifestText then holds what the shards recorded.
    auto manifest = manifestPath.empty() ? ParseManifest(manifestText) : LoadManifest(manifestPath);
    if (!manifest)
        return Failure(manifest.ErrorMessage());
    // Shard and merge derive their list of pictures from the same two things, the manifest and the
    // number of mandalas. That is why both are recorded in the shard's folder.
    auto entries = CatalogueEntries(*manifest, mandalas);
    if (!entries)
        return Failure(entries.ErrorMessage());
    if (shard) {
        auto made = ConvertShard(*entries, options, {out, source, *shard, jobs});
        if (!made)
            return Failure(made.ErrorMessage());
        // The records are written after the pictures. A shard that fails in a new folder leaves
        // none, and a merge then stops because it cannot read them.
        std::string error;
        // The manifest is formatted from the parsed entries, not copied from the file. SameInEvery
        // later compares these bytes, so a difference in them makes the merge refuse the shards.
        if (!Engine::WriteFileAtomic(out + "/" + ShardManifestFile, FormatManifest(*manifest), &error) ||
            !Engine::WriteFileAtomic(out + "/" + ShardOptionsFile, OptionsRecord(size, mandalas), &error))
            return Failure(error);
        std::printf("shard %d/%d: made %d pictures, kept %d, below %s in %.1f s\n", shard->index, shard->count, made->converted,
                    made->kept, out.c_str(), elapsed());
        return ExitOk;
    }
    auto merged = MergeCatalogue(*entries, options, {o.positional, out, copyright, jobs});
    if (!merged)
        return Failure(merged.ErrorMessage());
    std::printf("merged %d pictures from %zu folders into %s in %.1f s\n", *merged, o.positional.size(), out.c_str(), elapsed());
    return ExitOk;
}

int Curate(const std::vector<std::string>& args) {
    Options o(args, {"--source", "--out", "--per-category", "--size", "--jobs", "--min-zones", "--min-colours", "--min-ink", "--distance", "--exclude", "--report"}, {}, 0);
    if (o.help) {
        std::fputs(CurateUsage, stdout);
        return ExitOk;
    }
    CurateRequest request;
    request.sourceDir = o.Need("--source");
    const std::string out = o.Need("--out");
    request.perCategory = o.Number<int>("--per-category", 1, 99, "1 to 99").value_or(36);
    // The request's own starting values serve as defaults here and in the lines below, so they are
    // kept in one place. The text for a bad --min-zones or --min-colours still names its upper
    // limit as a fixed number.
    request.size = o.Number<int>("--size", 256, MaxPictureSize, "256 to 4096").value_or(request.size);
    request.jobs = o.Number<int>("--jobs", 1, 256, "1 to 256").value_or(0);
    request.rules.minZones = o.Number<int>("--min-zones", 1, request.rules.maxZones, "1 to 1500").value_or(request.rules.minZones);
    request.rules.minColours = o.Number<int>("--min-colours", 1, request.rules.maxColours, "1 to 40").value_or(request.rules.minColours);
    // The option is a percentage and the rule a fraction: 50 becomes 0.5. The default makes the
    // same trip and is rounded to a whole percent on the way, so a starting value of 0.333 would
    // turn into 0.33.
    request.rules.minInkKept = o.Number<int>("--min-ink", 0, 100, "0 to 100").value_or(int(std::lround(request.rules.minInkKept * 100))) / 100.0;
    request.duplicateDistance = o.Number<int>("--distance", 0, 128, "0 to 128").value_or(request.duplicateDistance);
    if (const std::string* report = o.Get("--report"))
        request.reportPath = *report;
    if (o.error)
        return UsageError(o.error->message, CurateUsage);
    // Read after the test for usage errors, because a missing or malformed list is reported as a
    // failure without the help text.
    if (const std::string* exclude = o.Get("--exclude")) {
        std::error_code ec;
        // When the size cannot be found out the check is passed over, and the read that follows
        // reports a file that is not there.
        if (const auto size = std::filesystem::file_size(*exclude, ec); !ec && size > MaxExclusionBytes)
            return Failure(*exclude + " is larger than " + std::to_string(MaxExclusionBytes) + " bytes");
        auto text = Engine::ReadWholeFile(*exclude);
        if (!text)
            return Failure("cannot read " + *exclude);
        auto excluded = ParseExclusions(*text);
        if (!excluded)
            return Failure(excluded.ErrorMessage());
        request.excluded = std::move(*excluded);
    }
    // The namespace has to be named: inside this function a plain Curate would find the function
    // itself, which hides the one of the enclosing namespace that takes a request.
    auto manifest = Studio::Curate(request);
    if (!manifest)
        return Failure(manifest.ErrorMessage());
    std::string error;
    if (!Engine::WriteFileAtomic(out, FormatManifest(*manifest), &error))
        return Failure(error);
    // Holds just the categories that got a drawing, so one left empty is missing from the count
    // and the list. The map sorts them by name for printing.
    std::map<std::string, int> perCategory;
    for (const auto& e : *manifest)
        ++perCategory[e.category];
    std::printf("wrote %s: %zu drawings in %zu categories\n", out.c_str(), manifest->size(), perCategory.size());
    for (const auto& [category, count] : perCategory)
        std::printf("  %-12s %d\n", category.c_str(), count);
    return ExitOk;
}

const char* const SimulateUsage =
    "usage: brimora-studio simulate INPUT --as DEFICIENCY --out FILE\n"
    "Writes a PNG of the picture (a screenshot, say) as seen with protanopia, deuteranopia or\n"
    "tritanopia: the simulation of Machado et al. 2009 at full severity, in linear sRGB.\n"
    "  --as NAME         protanopia, deuteranopia or tritanopia\n"
    "  --out FILE        the PNG to write\n";

int Simulate(const std::vector<std::string>& args) {
    Options o(args, {"--as", "--out"}, {}, 1);
    if (o.help) {
        std::fputs(SimulateUsage, stdout);
        return ExitOk;
    }
    if (!o.error && o.positional.empty())
        o.Fail("missing the picture to show");
    const std::string name = o.Need("--as");
    const std::string out = o.Need("--out");
    const std::optional<Deficiency> deficiency = ParseDeficiency(name);
    // An unknown name has to become an error, because deficiency is used below without another
    // test. For a missing --as, Need has already set one and its message stays.
    if (!o.error && !deficiency)
        o.Fail("--as takes protanopia, deuteranopia or tritanopia, not " + name);
    if (o.error)
        return UsageError(o.error->message, SimulateUsage);
    const std::string& input = o.positional.front();
    // A screenshot is a few MiB; the decoder refuses more than 4096 px a side anyway.
    constexpr std::uintmax_t MaxInputBytes = std::uintmax_t{64} << 20;
    std::error_code ec;
    if (const std::uintmax_t size = fs::file_size(input, ec); !ec && size > MaxInputBytes)
        return Failure(input + " is over 64 MiB");
    const auto bytes = Engine::ReadWholeFile(input);
    if (!bytes)
        return Failure("cannot read " + input);
    auto image = Engine::DecodeImage(*bytes);
    if (!image)
        return Failure(input + ": " + image.ErrorMessage());
    // Changes the decoded pixels in place; the original colours are gone after this.
    SimulateArgb(*deficiency, image->argb);
    std::string error;
    // The pixels are still laid out as the decoder left them, alpha first and bottom row first.
    // The encoder is told so, and no rows need turning over.
    const std::string png = Engine::EncodePng(image->argb.data(), image->width, image->height, Engine::PixelLayout::ARGB,
                                              Engine::RowOrder::BottomUp);
    if (!Engine::WriteFileAtomic(out, png, &error))
        return Failure(error);
    std::printf("wrote %s\n", out.c_str());
    return ExitOk;
}

int FontAtlas(const std::vector<std::string>& args) {
    Options o(args, {"--assets"}, {}, 0);
    if (o.help) {
        std::fputs(FontAtlasUsage, stdout);
        return ExitOk;
    }
    // There is no default directory, unlike the settings, which are looked for beside the program:
    // this command writes into the folder it is given.
    const std::string assets = o.Need("--assets");
    if (o.error)
        return UsageError(o.error->message, FontAtlasUsage);
    // Bake reports no more than success or failure, so the message can name the directory but not
    // the cause.
    if (!AppFont::Bake(assets))
        return Failure("cannot bake the glyph atlas into " + assets);
    std::printf("wrote %s\n", AppFont::ShippedAtlasFile(assets).c_str());
    return ExitOk;
}

} // namespace

// The entry point of the tool: args starts with the command, without the program's name, and the
// result is the exit status. executablePath goes to the commands that load settings, which use it
// as a second choice for finding their default file.
int RunStudio(const std::vector<std::string>& args, const std::string& executablePath) {
    // No command at all is a mistake: the help goes to stderr with ExitUsage. Asked for by name,
    // the same text goes to stdout with ExitOk.
    if (args.empty())
        return UsageError("missing the command", MainUsage);
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(MainUsage, stdout);
        return ExitOk;
    }
    if (command == "generate")
        return Generate(rest, executablePath);
    if (command == "convert")
        return Convert(rest, executablePath);
    if (command == "pack")
        return Pack(rest, executablePath);
    if (command == "lint")
        return Lint(rest, executablePath);
    if (command == "curate")
        return Curate(rest);
    if (command == "catalogue")
        return Catalogue(rest, executablePath);
    if (command == "font-atlas")
        return FontAtlas(rest);
    if (command == "simulate")
        return Simulate(rest);
    // Names are compared exactly, so "Lint" or an abbreviation ends here as well.
    return UsageError("unknown command " + command, MainUsage);
}

} // namespace Brimora::Studio
