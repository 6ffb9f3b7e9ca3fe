// Unpacking an archive, with each of the package passwords: nothing is written outside the
// output folder, and no part file is left anywhere. The same bytes are read into memory,
// entry by entry and by their first bytes, as a picture's package is.

#include "FuzzSupport.h"

#include "app/core/DefineUtility.h"
#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <cstdint>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = Fuzz::Scratch();
    const fs::path archive = root / "in.zip", out = root / "out";
    Engine::WriteFileAtomic(archive.string(), std::string_view(reinterpret_cast<const char*>(data), size));
    using Brimora::Utility::DefineUtility;
    const auto inMemory = Engine::Zip::Archive::FromBytes(std::string(reinterpret_cast<const char*>(data), size), "input");
    for (const std::string& password : {std::string(), DefineUtility::OutterPw(), DefineUtility::InnerPw()}) {
        (void)Engine::Zip::ExtractAll(archive.string(), out.string(), password, uint64_t{64} << 20);
        if (inMemory && inMemory->DeclaredTotal() <= uint64_t{64} << 20)
            for (size_t i = 0; i < inMemory->Count(); ++i)
                if (const auto bytes = inMemory->Read(i, password)) {
                    Fuzz::Check(bytes->size() == inMemory->DeclaredSize(i), "an entry read whole has its declared size");
                    const auto head = inMemory->ReadPrefix(i, password, 100);
                    Fuzz::Check(head && *head == bytes->substr(0, 100), "a prefix is the start of the whole");
                }
    }
    // A part file is an entry's path with ".tmp<pid>" added; an entry may carry such a name itself.
    const std::string partSuffix = ".tmp" + std::to_string(::getpid());
    std::set<std::string> entries;
    // The folders an entry's path makes are named by it too ("p1.tmp<pid>/p1_mark.json").
    for (const std::string& name : Engine::Zip::EntryNames(archive.string()))
        for (fs::path p = fs::path(name).lexically_normal(); !p.empty() && p != p.root_path(); p = p.parent_path())
            entries.insert(p.generic_string());
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::none, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        Fuzz::Check(p == archive || p == out || p.string().starts_with(out.string() + "/"), "nothing outside the folder");
        Fuzz::Check(!name.ends_with(partSuffix) || entries.contains(p.lexically_relative(out).generic_string()),
                    "no part file left");
        Fuzz::Check(!it->is_symlink(), "no link written");
    }
    fs::remove_all(out, ec);
    return 0;
}
