#include "app/data/IOUtility.h"

#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/LocaleMgr.h"
#include "engine/assets/Zip.h"
#include "engine/core/Crypto.h"
#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <filesystem>

namespace Brimora::Utility {

namespace fs = std::filesystem;

namespace {

struct CipherKey {
    std::string key;
    std::string vector;
};

// Derived anew on every call by design: records are small and saved at discrete moments.
CipherKey Derive(std::string_view recordKey) {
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

std::optional<std::string> TryDecipher(std::string_view input, std::string_view key) {
    auto bytes = Engine::Crypto::Base64Decode(WithoutWhitespace(input));
    if (!bytes)
        return std::nullopt;
    CipherKey k = Derive(key);
    return Engine::Crypto::DesCbcDecrypt(k.key, k.vector, *bytes);
}

} // namespace

std::string IOUtility::Join(const std::string& dir, const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return name;
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IOUtility::Exists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool IOUtility::WriteRecord(const std::optional<std::string>& json, const std::string& dir, const std::string& archive,
                            bool encryp) {
    if (!json)
        return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string text = *json;
    if (encryp) {
        CipherKey k = Derive(DefineUtility::RecordKey());
        auto cipher = Engine::Crypto::DesCbcEncrypt(k.key, k.vector, text);
        if (!cipher)
            return false;
        text = Engine::Crypto::Base64Encode(*cipher);
    }
    return Engine::WriteFileAtomic(Join(dir, archive), text);
}

std::optional<std::string> IOUtility::ReadRecord(const std::string& path, bool encryp) {
    auto text = Engine::ReadWholeFile(path);
    if (!text || !encryp)
        return text;
    return TryDecipher(*text, DefineUtility::RecordKey());
}

void IOUtility::ReportDiskFailure() {
    Engine::Log::Warning("IOUtility", "a record could not be saved");
    auto* bus = Module::EventMgr::Instance();
    if (!bus)
        return;
    bus->PostMessage(Module::Msg::WarningDialog, nullptr, Module::OneEventArgs(Module::StringExtension::ToLocale("DISK_WARNING")));
}

void IOUtility::SaveString(const std::string& dir, const std::string& archive, const std::string& data) {
    Engine::WriteFileAtomic(Join(dir, archive), data);
}

std::string IOUtility::LoadString(const std::string& path) { return Engine::ReadWholeFile(path).value_or(""); }

bool IOUtility::SaveImage(std::string_view itemBGBytes, const std::string& dir, const std::string& file) {
    if (itemBGBytes.empty())
        return false;
    std::string error;
    if (Engine::WriteFileAtomic(Join(dir, file), itemBGBytes, &error))
        return true;
    Engine::Log::Warning("IOUtility", "SavePng, e = " + error);
    return false;
}

void IOUtility::SaveFile(std::string_view bytes, const std::string& dir, const std::string& zipPath) {
    std::string error;
    if (!Engine::WriteFileAtomic(Join(dir, zipPath), bytes, &error))
        Engine::Log::Error("IOUtility", "SaveZip failed. e = " + error);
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
        if (!copyError)
            fs::remove(src, copyError);
        if (copyError)
            Engine::Log::Warning("IOUtility", "TryMoveFile e = " + copyError.message());
    }
}

std::optional<std::string> IOUtility::MD5(std::string_view input) {
    if (input.empty())
        return std::nullopt;
    return Engine::Crypto::Md5Hex(input);
}

std::string IOUtility::DESEncryp(std::string_view input, std::string_view key) {
    CipherKey k = Derive(key);
    auto cipher = Engine::Crypto::DesCbcEncrypt(k.key, k.vector, input);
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

std::string IOUtility::PdfJpgUrl(const std::string& level) { return DefineUtility::PDFUrl() + level + "/" + level + ".jpg"; }
std::string IOUtility::PdfDataUrl(const std::string& level) { return DefineUtility::PDFUrl() + level + "/" + level + ".pdf"; }

void IOUtility::DeZip(const std::string& input, const std::string& output, const std::string& pw) {
    Engine::Zip::ExtractAll(input, output, pw, DefineUtility::PackageUnpackedLimit);
}

} // namespace Brimora::Utility
