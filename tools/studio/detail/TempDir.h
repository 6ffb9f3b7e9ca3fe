#pragma once

#include <filesystem>
#include <string>

namespace Brimora::Studio::detail {

// A private directory under the system's temporary directory, removed with everything in
// it when the object goes. Zip archives are read from files, so a package's inner archive
// passes through one of these.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Ok() const { return !path.empty(); }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

} // namespace Brimora::Studio::detail
