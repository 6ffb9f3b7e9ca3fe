/*
 * Creates a uniquely named directory and deletes it again; a failure throws nothing but leaves the
 * path empty, which Ok() reports and the destructor respects.
 */
#include "tools/studio/detail/TempDir.h"

#include <cstdlib>
#include <system_error>

namespace Brimora::Studio::detail {

TempDir::TempDir() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "brimora-studio-XXXXXX").string();
    if (ec)
        return;
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()))
        path = pattern;
}

TempDir::~TempDir() {
    if (path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace Brimora::Studio::detail
