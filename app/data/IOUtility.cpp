/*
 * Reads and writes the app's record files, optionally enciphered, and gathers the path, file,
 * digest and package helpers around them. WriteRecord enciphers, encodes as Base64 and replaces
 * the file atomically; ReadRecord undoes this and reports what became of the file. The two share
 * HeldFiles: a read that fails marks the path, and the next save must move that file aside before
 * it may write. SalvageIds is the fallback that pulls picture ids out of bytes that no longer
 * parse.
 */
#include "app/data/IOUtility.h"

#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/CatalogueRecords.h"
#include "engine/assets/Zip.h"
#include "engine/core/Crypto.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>
#include <mutex>
#include <unordered_set>

namespace Brimora::Utility {

namespace fs = std::filesystem;

namespace {

// Both halves are 8 bytes, the DES block size: one is the key, the other the CBC initial vector.
struct CipherKey {
    std::string key;
    std::string vector;
};

// Derived anew on every call by design: records are small and saved at discrete moments.
CipherKey Derive(std::string_view recordKey) {
    // The salt comes from the record key itself, so the same key gives the same pair in every run.
    // Changing the salt, the 1000 rounds or the split below would make existing records
    // unreadable.
    std::string salt = Engine::Crypto::Md5Hex(recordKey);
    std::string derived = Engine::Crypto::Pbkdf2HmacSha1(recordKey, salt, 1000, 16);
    return {derived.substr(0, 8), derived.substr(8, 8)};
}

// Records are written as one line, but an editor or a copy tool may add a final newline or
// wrap the text; losing the player's data over that would be worse than reading it.
std::string WithoutWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            out += c;
    return out;
}

// None covers both text that is not Base64 and bytes that do not decrypt; callers cannot tell
// which it was.
std::optional<std::string> TryDecipher(std::string_view input, std::string_view key) {
    auto bytes = Engine::Crypto::Base64Decode(WithoutWhitespace(input));
    if (!bytes)
        return std::nullopt;
    CipherKey k = Derive(key);
    return Engine::Crypto::DesCbcDecrypt(k.key, k.vector, *bytes);
}

// Record files that could not be read this run, by normal path. Records are read and saved on
// the main thread; the lock only keeps a save moved to a worker from corrupting the set.
class HeldFiles {
public:
    static void Hold(const std::string& path) {
        std::lock_guard lock(mutex);
        paths.insert(Key(path));
    }
    static void Release(const std::string& path) {
        std::lock_guard lock(mutex);
        paths.erase(Key(path));
    }
    static bool IsHeld(const std::string& path) {
        std::lock_guard lock(mutex);
        return paths.contains(Key(path));
    }

private:
    // Normalising makes "save/./a.dat" and "save/a.dat" one entry. It works on the text alone, so
    // a relative and an absolute path to one file stay two entries.
    static std::string Key(const std::string& path) { return fs::path(path).lexically_normal().string(); }
    static inline std::mutex mutex;
    static inline std::unordered_set<std::string> paths;
};

} // namespace

// An absolute name ignores dir, and a slash is added only when dir lacks one: "save" and "a.dat"
// give "save/a.dat".
std::string IOUtility::Join(const std::string& dir, const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return name;
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// True for regular files only; a folder, or a path that cannot be examined, counts as absent.
bool IOUtility::Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IOUtility::WriteRecord(const std::optional<std::string>& json, const std::string& dir, const std::string& archive,
                            bool encryp) {
    if (!json)
        return false;
    std::error_code ec;
    // The error is not looked at here: if the folder is still missing, the write below fails and
    // returns false.
    fs::create_directories(dir, ec);
    std::string text = *json;
    if (encryp) {
        CipherKey k = Derive(DefineUtility::RecordKey());
        auto cipher = Engine::Crypto::DesCbcEncrypt(k.key, k.vector, text);
        if (!cipher)
            return false;
        text = Engine::Crypto::Base64Encode(*cipher);
    }
    const std::string path = Join(dir, archive);
    // Comes after enciphering, so a cipher failure leaves the old file under its own name.
    if (!KeepHeldFile(path))
        return false;
    return Engine::WriteFileAtomic(path, text);
}

// A file this run could not read may still hold the player's data: it is renamed aside
// before the first save replaces it, and the save is refused when that fails.
bool IOUtility::KeepHeldFile(const std::string& path) {
    if (!HeldFiles::IsHeld(path))
        return true;
    // The unread file has since gone, so there is nothing to keep and the hold is lifted.
    if (!Exists(path)) {
        HeldFiles::Release(path);
        return true;
    }
    auto kept = Engine::MoveAside(path, "kept");
    if (!kept) {
        Engine::Log::Warning("IOUtility", "not replacing " + path + ": it could not be read and cannot be kept aside");
        return false;
    }
    Engine::Log::Warning("IOUtility", path + " could not be read when loaded; kept as " + *kept + " before it is replaced");
    // Released only once the rename has worked. After a failed one the path stays held, and each
    // later save tries again.
    HeldFiles::Release(path);
    return true;
}

RecordLoad<std::string> IOUtility::ReadRecord(const std::string& path, bool encryp) {
    Engine::FileRead file = Engine::ReadFile(path, MaxRecordBytes);
    RecordLoad<std::string> load;
    // Failed means the file may be intact but could not be read, so it is held against being
    // overwritten. A damaged file is not held: its bytes were reachable.
    if (file.outcome == Engine::ReadOutcome::Failed) {
        HeldFiles::Hold(path);
        load.state = RecordState::Unreadable;
        load.error = std::move(file.error);
        return load;
    }
    // A later read that gets through, or finds no file, cancels an earlier hold.
    HeldFiles::Release(path);
    if (file.outcome == Engine::ReadOutcome::Missing)
        return load;
    // An outcome other than Read leaves the record empty, and so ends as Damaged below, as does a
    // failed decipher.
    if (file.outcome == Engine::ReadOutcome::Read)
        load.record = encryp ? TryDecipher(file.bytes, DefineUtility::RecordKey()) : std::move(file.bytes);
    load.state = load.record ? RecordState::Loaded : RecordState::Damaged;
    return load;
}

std::vector<std::string> IOUtility::SalvageIds(std::string_view bytes, bool encryp) {
    std::string plain;
    if (encryp) {
        std::string text = WithoutWhitespace(bytes);
        // Base64 works in groups of four characters, so a cut-off tail is dropped: 4098 characters
        // become 4096, which decode to 3072 bytes.
        text.resize(text.size() - text.size() % 4);
        auto raw = Engine::Crypto::Base64Decode(text);
        CipherKey k = Derive(DefineUtility::RecordKey());
        // In CBC a damaged block spoils its own text and part of the next one; the blocks after
        // that still decrypt, so their ids can be recovered.
        auto blocks = raw ? Engine::Crypto::DesCbcDecryptBlocks(k.key, k.vector, *raw) : std::nullopt;
        if (!blocks)
            return {};
        plain = std::move(*blocks);
    } else {
        plain = std::string(bytes);
    }
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    // Between every two quotes, not only paired ones: a garbled block may have eaten one,
    // and what lies between two ids ("," and the like) is never an id.
    for (size_t open = plain.find('"'); open != std::string::npos;) {
        const size_t close = plain.find('"', open + 1);
        if (close == std::string::npos)
            break;
        std::string id = plain.substr(open + 1, close - open - 1);
        // Keeps the first occurrence of each id, in file order. JSON member names also look like
        // ids, so the result can contain them.
        if (Module::IsSafeId(id) && seen.insert(id).second)
            ids.push_back(std::move(id));
        // The closing quote opens the next candidate: "a1","b2" tries a1, then the comma, which is
        // refused, then b2.
        open = close;
    }
    return ids;
}

void IOUtility::ReportDiskFailure() {
    Engine::Log::Warning("IOUtility", "a record could not be saved");
    auto* bus = Module::EventMgr::Instance();
    // Without a bus the log line above is the only report.
    if (!bus)
        return;
    bus->PostMessage(Module::Msg::WarningDialog, nullptr, Module::OneEventArgs(Module::StringExtension::ToLocale("DISK_WARNING")));
}

void IOUtility::SaveString(const std::string& dir, const std::string& archive, const std::string& data) {
    Engine::WriteFileAtomic(Join(dir, archive), data);
}

// A file that cannot be read and an empty one both give an empty string.
std::string IOUtility::LoadString(const std::string& path) { return Engine::ReadWholeFile(path).value_or(""); }

bool IOUtility::SaveImage(std::string_view itemBGBytes, const std::string& dir, const std::string& file) {
    // Empty image data is refused, so it cannot replace a picture already stored; SaveFile has no
    // such test.
    if (itemBGBytes.empty())
        return false;
    std::string error;
    if (Engine::WriteFileAtomic(Join(dir, file), itemBGBytes, &error))
        return true;
    Engine::Log::Warning("IOUtility", "SavePng, e = " + error);
    return false;
}

bool IOUtility::SaveFile(std::string_view bytes, const std::string& dir, const std::string& zipPath) {
    std::string error;
    if (Engine::WriteFileAtomic(Join(dir, zipPath), bytes, &error))
        return true;
    Engine::Log::Error("IOUtility", "SaveZip failed. e = " + error);
    return false;
}

void IOUtility::DelFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

void IOUtility::DelDir(const std::string& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return;
    fs::remove_all(dir, ec);
    if (ec)
        Engine::Log::Warning("IOUtility", "DelDir e = " + ec.message());
}

void IOUtility::MoveFile(const std::string& src, const std::string& destDir, const std::string& destFile) {
    std::error_code ec;
    if (!fs::exists(src, ec))
        return;
    const std::string dest = Join(destDir, destFile);
    fs::create_directories(destDir, ec);
    fs::remove(dest, ec);
    ec.clear();
    fs::rename(src, dest, ec);
    if (ec) {
        // Across file systems a rename cannot work: copy, then remove the source.
        std::error_code copyError;
        fs::copy_file(src, dest, fs::copy_options::overwrite_existing, copyError);
        // The source goes only after a complete copy, so a failed copy leaves it in place. If only
        // the removal fails, both files exist and the warning is logged.
        if (!copyError)
            fs::remove(src, copyError);
        if (copyError) {
            Engine::Log::Warning("IOUtility", "TryMoveFile e = " + copyError.message());
            return;
        }
    }
    // The moved file's new name only survives a power cut once its folder is flushed.
    if (!Engine::SyncParentDirectory(dest))
        Engine::Log::Warning("IOUtility", "TryMoveFile e = cannot flush the folder of " + dest);
}

std::optional<std::string> IOUtility::MD5(std::string_view input) {
    if (input.empty())
        return std::nullopt;
    return Engine::Crypto::Md5Hex(input);
}

std::string IOUtility::DESEncryp(std::string_view input, std::string_view key) {
    CipherKey k = Derive(key);
    auto cipher = Engine::Crypto::DesCbcEncrypt(k.key, k.vector, input);
    // Throws where WriteRecord returns false for the same failure, so callers of this pair must
    // expect CipherError.
    if (!cipher)
        throw CipherError("[IOUtility] the record key gives an unusable DES key");
    return Engine::Crypto::Base64Encode(*cipher);
}

std::string IOUtility::DESDecryp(std::string_view input, std::string_view key) {
    auto plain = TryDecipher(input, key);
    if (!plain)
        throw CipherError("[IOUtility] cannot decipher: bad Base64, wrong key or broken padding");
    return *plain;
}

// Each level has its own folder: level "cat" gives "cat/cat.jpg" appended to PDFUrl(), which must
// itself end with a slash.
std::string IOUtility::PdfJpgUrl(const std::string& level) { return DefineUtility::PDFUrl() + level + "/" + level + ".jpg"; }
std::string IOUtility::PdfDataUrl(const std::string& level) { return DefineUtility::PDFUrl() + level + "/" + level + ".pdf"; }

void IOUtility::DeZip(const std::string& input, const std::string& output, const std::string& pw) {
    Engine::Zip::ExtractAll(input, output, pw, DefineUtility::PackageUnpackedLimit);
}

} // namespace Brimora::Utility
