/*
 * Copies finished image files into an album folder under the user's pictures directory, under a
 * name found unused there. SaveImage checks both names, resolves the folder through PicturesDir,
 * reads the source, picks the name and writes the copy through WriteFileAtomic. Each failure on
 * the way logs a warning and answers false. The folder is looked up afresh on every call, so a
 * changed setting takes effect at once.
 */
#include "engine/platform/Gallery.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace Engine {

namespace fs = std::filesystem;

namespace {

// Unset and empty variables both come back as an empty string, so one IsAbsolute test covers them.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// One plain path component: nothing that could climb out of the folder or confuse a listing.
bool IsSafeName(std::string_view name) {
    // Two dots in a row are refused anywhere in the name, so "a..b.jpg" fails too.
    if (name.empty() || name == "." || name.find("..") != std::string_view::npos)
        return false;
    // As unsigned char, UTF-8 bytes above 0x7f pass; as signed ones they would be negative and
    // fail the c < 0x20 test.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: shell-style assignments, the path
// in double quotes, "$HOME" allowed at its start. The last assignment wins, as in the shell.
std::optional<std::string> PicturesDirFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    if (!in)
        return std::nullopt;
    std::optional<std::string> found;
    std::string line;
    constexpr std::string_view key = "XDG_PICTURES_DIR";
    while (std::getline(in, line)) {
        std::string_view rest(line);
        // On a blank line the search gives npos; min turns that into removing all that is left,
        // since remove_prefix must not go past the end.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        if (!rest.starts_with(key))
            continue;
        rest.remove_prefix(key.size());
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        // With only blanks allowed before the '=', a longer variable name that starts with the key
        // is skipped.
        if (!rest.starts_with('='))
            continue;
        rest.remove_prefix(1);
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        std::string value;
        if (rest.starts_with('"')) {
            bool closed = false;
            for (size_t i = 1; i < rest.size(); ++i) {
                // A backslash keeps the next character as it is, so an escaped quote does not end
                // the value.
                if (rest[i] == '\\' && i + 1 < rest.size()) {
                    value += rest[++i];
                } else if (rest[i] == '"') {
                    closed = true;
                    break;
                } else {
                    value += rest[i];
                }
            }
            // A line whose quote never closes is ignored, and an earlier assignment stands.
            if (!closed)
                continue;
        } else {
            value = std::string(rest.substr(0, rest.find_first_of(" \t#")));
        }
        // The variable must end at a slash or at the end of the value. With home "/home/u",
        // "$HOME/Pics" becomes "/home/u/Pics", while "$HOMER/Pics" stays unexpanded and then fails
        // the absolute test.
        for (std::string_view var : {std::string_view("${HOME}"), std::string_view("$HOME")}) {
            if (value.starts_with(var) && (value.size() == var.size() || value[var.size()] == '/')) {
                value = home + value.substr(var.size());
                break;
            }
        }
        // A relative value does not undo an absolute one found earlier.
        if (IsAbsolute(value))
            found = value;
    }
    return found;
}

// fileName, or "stem (n).ext" for the first n from 2 that names nothing in dir.
std::optional<fs::path> FreeName(const fs::path& dir, const std::string& fileName) {
    const fs::path name(fileName);
    const std::string stem = name.stem().string();
    const std::string ext = name.extension().string();
    // The first round tries the name as given; if "a.jpg" is taken, the next tries "a (2).jpg".
    // The bound ends the search after 9999 names.
    for (int n = 1; n < 10000; ++n) {
        fs::path candidate = dir / (n == 1 ? fileName : stem + " (" + std::to_string(n) + ")" + ext);
        std::error_code ec;
        // symlink_status: a dangling link is a taken name too. Any other error (no access)
        // counts as taken, so the loop never guesses its way over a file it cannot see.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

std::string DesktopGallery::PicturesDir() {
    // A relative path here counts as unset, and the search goes on to the next source.
    if (std::string dir = Env("XDG_PICTURES_DIR"); IsAbsolute(dir))
        return dir;
    const std::string home = Env("HOME");
    if (!IsAbsolute(home))
        return {};
    std::string configHome = Env("XDG_CONFIG_HOME");
    if (!IsAbsolute(configHome))
        configHome = home + "/.config";
    if (auto dir = PicturesDirFromUserDirs(configHome + "/user-dirs.dirs", home))
        return *dir;
    return home + "/Pictures";
}

std::string DesktopGallery::Where(const std::string& album) const {
    const std::string pictures = PicturesDir();
    // Without a pictures folder the bare album name is all there is to show.
    return pictures.empty() ? album : (fs::path(pictures) / album).string();
}

bool DesktopGallery::SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) {
    auto fail = [](const std::string& why) {
        Log::Warning("DesktopGallery", why);
        return false;
    };
    if (!IsSafeName(album))
        return fail("refused album name \"" + album + "\"");
    if (!IsSafeName(fileName))
        return fail("refused file name \"" + fileName + "\"");
    std::error_code ec;
    if (!fs::is_regular_file(imagePath, ec))
        return fail("no image file at " + imagePath);
    const std::string pictures = PicturesDir();
    if (pictures.empty())
        return fail("no pictures folder: neither XDG_PICTURES_DIR nor HOME is set");
    const fs::path albumDir = fs::path(pictures) / album;
    // An album that does not exist yet passes; only something else under its name, such as a plain
    // file, is refused.
    if (fs::exists(albumDir, ec) && !fs::is_directory(albumDir, ec))
        return fail(albumDir.string() + " is not a folder");
    auto bytes = ReadWholeFile(imagePath);
    if (!bytes)
        return fail("cannot read " + imagePath);
    if (bytes->empty())
        return fail("empty image file " + imagePath);
    auto target = FreeName(albumDir, fileName);
    if (!target)
        return fail("no free file name for " + fileName + " in " + albumDir.string());
    if (!WriteFileAtomic(target->string(), *bytes))
        return fail("cannot save " + imagePath + " to " + target->string());
    Log::Info("DesktopGallery", "saved " + target->string());
    return true;
}

} // namespace Engine
