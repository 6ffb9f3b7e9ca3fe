/*
 * Turns the argument list into options, a request for help, or one error message. ParseCommandLine
 * goes through the arguments from left to right, checking each value as it reads it, and stops at
 * the first mistake. Checks on options that need or exclude each other come after the loop, when
 * all of them are known. Defaults come from CommandLineOptions, and an empty directory stays empty
 * here for RunApp to fill in. Nothing is printed or started from here.
 */
#include "app/boot/CommandLine.h"

#include "app/data/CatalogueRecords.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

namespace Brimora {

namespace {

// "1280x720" as its two numbers, each within what a desktop window can be.
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
    // Splits at the first x. A second one, as in 1280x720x2, ends up in the height part and is
    // refused there as not a number.
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    auto number = [](std::string_view part) -> std::optional<int> {
        int n = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
        // from_chars stops at the first character that is not part of a number, so the end is
        // compared too: 720p parses as 720 but leaves the p over and is refused. The limits are
        // inclusive, so 200 and 16384 pass.
        if (ec != std::errc() || end != part.data() + part.size() || n < 200 || n > 16384)
            return std::nullopt;
        return n;
    };
    auto w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return std::pair{*w, *h};
}

} // namespace

// Nothing ties this text to the parser. A new option, default or limit has to be changed in both,
// and the limits appear in the error messages as well.
std::string Usage() {
    return "usage: brimora [options]\n"
           "  --data-dir DIR       where the player's data is kept (default: $XDG_DATA_HOME/brimora)\n"
           "  --assets-dir DIR     the shipped assets (default: found beside the executable)\n"
           "  --headless           no window; the clock advances 1/60 s per frame\n"
           "  --frames N           stop after N frames\n"
           "  --device KIND        phone, tablet or desktop: the simulated screen (default: phone)\n"
           "  --window WxH         the window's first size, e.g. 1280x720 (the picture keeps the device's shape)\n"
           "  --offline            the network reads as unreachable\n"
           "  --log-level LEVEL    info, warning, error or none (default: info)\n"
           "  --screenshot FILE    write the last frame drawn as a PNG when the app exits\n"
           "  --ui-gallery         show every dialog and toast in turn instead of the app\n"
           "  --level ID           open picture ID after boot (leaving it goes to the library)\n"
           "  --autopaint          with --level or --import: colour the picture by itself once it has loaded\n"
           "  --import FILE        make a picture of your own from an image (PNG, JPEG or SVG) and open it\n"
           "  --undo-every N       with --autopaint: take back every Nth fill (N from 2 to 100)\n"
           "  --zoom X,Y           with --level: open at the closest zoom over pixel X,Y (from the top left)\n"
           "  --timelapse FILE     with --level: write that finished picture's time-lapse (animated WebP) and exit\n"
           "  --panel NAME         home, gallery, daily or works: the library's first panel (default: home)\n"
           "  --category ID        with --panel gallery: the category the gallery opens on\n"
           "  --frame-stats        on exit, log frame-time percentiles and the longest frames\n"
           "  --help               this text\n";
}

// The arguments must not include the program's name, which would be refused as an unknown option.
// An option given twice keeps its last value. Help wins over mistakes that come after it, but not
// over one before it.
CommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineResult r;
    // Returns a copy of the result, which still holds the options read so far. The caller has to
    // look at the action before using them.
    auto fail = [&](std::string message) {
        r.action = CommandLineResult::Action::Error;
        r.error = std::move(message);
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the loop's index past it, so that it is not read again
        // as an option. At the end of the list it returns null and leaves the index alone. Each
        // branch has to test for null before it reads the value, and must call this just once.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            r.action = CommandLineResult::Action::Help;
            return r;
        } else if (a == "--headless") {
            r.options.headless = true;
        } else if (a == "--ui-gallery") {
            r.options.uiGallery = true;
        } else if (a == "--frame-stats") {
            r.options.frameStats = true;
        } else if (a == "--autopaint") {
            r.options.autopaint = true;
        } else if (a == "--level") {
            const std::string* v = value();
            // The null test has to come first, since the id is read through the pointer.
            if (!v || !Module::IsSafeId(*v))
                return fail("--level needs a picture id (letters, digits, '_' and '-')");
            r.options.level = *v;
        } else if (a == "--panel") {
            const std::string* v = value();
            constexpr std::pair<const char*, Module::AlbumType> panels[] = {{"home", Module::AlbumType::Home},
                                                                           {"gallery", Module::AlbumType::Gallery},
                                                                           {"daily", Module::AlbumType::Daily},
                                                                           {"works", Module::AlbumType::Works}};
            // A missing value matches no entry, so it gets the same message as a wrong name. The
            // names are compared exactly, in lower case.
            const auto* found = std::find_if(std::begin(panels), std::end(panels), [&](const auto& p) { return v && *v == p.first; });
            if (found == std::end(panels))
                return fail("--panel must be home, gallery, daily or works");
            r.options.panel = found->second;
        } else if (a == "--category") {
            const std::string* v = value();
            if (!v || !Module::IsSafeId(*v))
                return fail("--category needs a category id (letters, digits, '_' and '-')");
            r.options.category = *v;
        } else if (a == "--import") {
            const std::string* v = value();
            if (!v || v->empty())
                return fail("--import needs an image file (PNG, JPEG or SVG)");
            r.options.importFile = *v;
        } else if (a == "--timelapse") {
            const std::string* v = value();
            if (!v || v->empty())
                return fail("--timelapse needs a file name");
            r.options.timelapse = *v;
        } else if (a == "--offline") {
            r.options.offline = true;
        } else if (a == "--data-dir" || a == "--assets-dir") {
            const std::string* v = value();
            if (!v || v->empty())
                return fail(a + " needs a directory");
            // Absolute from the start: the paths made from it become file URLs and are used
            // after the working directory might have changed.
            std::error_code ec;
            // Started in /srv/app, the value ../data/ becomes /srv/app/../data/ and then
            // /srv/data/.
            std::filesystem::path dir = std::filesystem::absolute(*v, ec).lexically_normal();
            if (ec)
                return fail(a + ": " + ec.message());
            std::string text = dir.string();
            // Drops the slash left at the end, so /srv/data/ becomes /srv/data and later joins
            // such as "/preferences.json" have a single slash. The size test keeps the root
            // directory itself from becoming empty.
            while (text.size() > 1 && text.back() == '/')
                text.pop_back();
            (a == "--data-dir" ? r.options.dataDir : r.options.assetsDir) = text;
        } else if (a == "--screenshot") {
            const std::string* v = value();
            if (!v || v->empty())
                return fail("--screenshot needs a file name");
            r.options.screenshot = *v;
        } else if (a == "--undo-every") {
            const std::string* v = value();
            int n = 0;
            // The lowest value is 2 because taking back every single fill would never get the
            // picture coloured. The option's default of 0 stands for no undoing and cannot be
            // given here.
            if (!v || std::from_chars(v->data(), v->data() + v->size(), n).ec != std::errc() || n < 2 || n > 100)
                return fail("--undo-every needs a number from 2 to 100");
            r.options.undoEvery = n;
        } else if (a == "--zoom") {
            const std::string* v = value();
            // A missing value is treated as one without a comma, so the first test below covers
            // both and the later ones can read through the pointer. For 120,45 the comma is at 3,
            // and the parts give x = 120 and y = 45.
            const size_t comma = v ? v->find(',') : std::string::npos;
            // Starting at -1 is outside the accepted range. No upper limit is checked, as the
            // picture's size is not known here.
            int x = -1, y = -1;
            if (comma == std::string::npos ||
                std::from_chars(v->data(), v->data() + comma, x).ec != std::errc() ||
                std::from_chars(v->data() + comma + 1, v->data() + v->size(), y).ec != std::errc() || x < 0 || y < 0)
                return fail("--zoom needs X,Y, two pixel numbers");
            r.options.zoomAt = std::pair{x, y};
        } else if (a == "--frames") {
            const std::string* v = value();
            int n = 0;
            // Zero is refused because in the options it means no limit.
            if (!v || std::from_chars(v->data(), v->data() + v->size(), n).ec != std::errc() || n <= 0)
                return fail("--frames needs a positive number");
            r.options.frames = n;
        } else if (a == "--window") {
            const std::string* v = value();
            // A missing value and a badly formed one both end as an empty size and share the
            // message below.
            auto size = v ? ParseWindowSize(*v) : std::nullopt;
            if (!size)
                return fail("--window needs WIDTHxHEIGHT, each from 200 to 16384");
            std::tie(r.options.windowWidth, r.options.windowHeight) = *size;
        } else if (a == "--device") {
            const std::string* v = value();
            if (v && *v == "phone")
                r.options.device = DeviceProfile::Phone;
            else if (v && *v == "tablet")
                r.options.device = DeviceProfile::Tablet;
            else if (v && *v == "desktop")
                r.options.device = DeviceProfile::Desktop;
            else
                return fail("--device must be phone, tablet or desktop");
        } else if (a == "--log-level") {
            const std::string* v = value();
            auto level = v ? Engine::Log::ParseLevel(*v) : std::nullopt;
            if (!level)
                return fail("--log-level must be info, warning, error or none");
            r.options.logLevel = *level;
        } else {
            // Arguments without dashes land here too, so a bare file name is refused and not taken
            // as a picture to open.
            return fail("unknown option " + a);
        }
    }
    // These checks stand after the loop so that the order of options does not matter: --category
    // may come before --panel gallery. With no --panel at all the panel is empty, which also
    // differs from Gallery, so the category is refused.
    if (!r.options.category.empty() && r.options.panel != Module::AlbumType::Gallery)
        return fail("--category goes with --panel gallery");
    if (r.options.autopaint && r.options.level.empty() && r.options.importFile.empty())
        return fail("--autopaint goes with --level or --import");
    // From here on at most one of the two is set. The options below that ask for a level therefore
    // cannot be combined with an import.
    if (!r.options.importFile.empty() && !r.options.level.empty())
        return fail("--import and --level open different pictures; give one");
    if (r.options.zoomAt && r.options.level.empty())
        return fail("--zoom goes with --level");
    // Above 0 means that the option was given, as the loop accepts nothing below 2. Since
    // autopaint itself needs a picture, this one does too.
    if (r.options.undoEvery > 0 && !r.options.autopaint)
        return fail("--undo-every goes with --autopaint");
    // RunApp hands the level to the time-lapse writer without testing it, so this check is what
    // makes sure there is one.
    if (!r.options.timelapse.empty() && r.options.level.empty())
        return fail("--timelapse goes with --level");
    return r;
}

} // namespace Brimora
