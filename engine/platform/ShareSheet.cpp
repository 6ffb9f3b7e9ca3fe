/*
 * Shares an image on the desktop by turning its path into a file URL and passing that to the
 * platform's URL opener. A missing file or a refused URL is logged and reported as false.
 */
#include "engine/platform/ShareSheet.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

#include <filesystem>

namespace Engine {

namespace fs = std::filesystem;

std::string FileUrlFromPath(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // When the absolute path cannot be determined, the path is used as given.
    if (ec)
        absolute = path;
    const std::string full = absolute.lexically_normal().string();
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are read unsigned so that values from 0x80 up index Hex correctly. A space, 0x20,
    // becomes "%20".
    for (unsigned char c : full) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += Hex[c >> 4];
            url += Hex[c & 0xF];
        }
    }
    return url;
}

bool DesktopShareSheet::ShareImage(const std::string& imagePath, const std::string&, const std::string&) {
    std::error_code ec;
    // The error code overload reports a failed lookup as false instead of throwing.
    if (imagePath.empty() || !fs::is_regular_file(imagePath, ec)) {
        Log::Warning("DesktopShareSheet", "no image file at " + imagePath);
        return false;
    }
    const std::string url = FileUrlFromPath(imagePath);
    if (!Platform::Urls().Open(url)) {
        Log::Warning("DesktopShareSheet", "cannot open " + url);
        return false;
    }
    Log::Info("DesktopShareSheet", "opened " + url);
    return true;
}

} // namespace Engine
