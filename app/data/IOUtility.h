#pragma once

#include "app/data/RecordJson.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Brimora::Utility {

// Raised by DESDecryp for a text that is not Base64, a wrong key or broken padding.
class CipherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What loading a record file found. Unreadable is an I/O error (permission denied, EIO): the
// file may be intact and must not be taken for damage. Damaged: its bytes were read and do not
// decipher or parse, or it is too large to be a record.
enum class RecordState { Loaded, Missing, Unreadable, Damaged };

template <class T>
struct RecordLoad {
    RecordState state = RecordState::Missing;
    std::optional<T> record; // when Loaded
    std::string error;       // when Unreadable: the system's error text
};

// The app's file system access: records as plain or DES-enciphered JSON, text and binary
// files, digests, the package URLs and zip extraction. Every record and string file is
// written whole or not at all (temporary file, flush, rename), so an interrupted write
// leaves the previous file.
class IOUtility {
public:
    // A name that is already an absolute path is used as is and the directory is ignored.
    static std::string Join(const std::string& dir, const std::string& name);

    // Writes the record; on failure posts "WarningDialog" with the "DISK_WARNING" text and
    // returns false, so an owner can keep its change for the next save point.
    template <class T>
    static bool SaveT(const T& data, const std::string& dir, const std::string& archive, bool encryp) {
        if (WriteRecord(Serialize(data), dir, archive, encryp))
            return true;
        ReportDiskFailure();
        return false;
    }
    // None when the file is missing or cannot be read, deciphered or parsed.
    template <class T>
    static std::optional<T> LoadT(const std::string& archiveFilePath, bool encryp) {
        return ReadT<T>(archiveFilePath, encryp).record;
    }
    // As LoadT, telling why there is no record. A file that cannot be read is held: the first
    // save over it moves it aside to "<name>.kept" (numbered) instead of destroying it.
    template <class T>
    static RecordLoad<T> ReadT(const std::string& archiveFilePath, bool encryp) {
        RecordLoad<std::string> text = ReadRecord(archiveFilePath, encryp);
        RecordLoad<T> load{text.state, std::nullopt, std::move(text.error)};
        if (text.record) {
            load.record = Deserialize<T>(*text.record);
            if (!load.record)
                load.state = RecordState::Damaged;
        }
        return load;
    }
    // Larger record files are damage: the biggest the app writes is a few hundred kilobytes.
    static constexpr size_t MaxRecordBytes = size_t{16} << 20;
    // The picture ids still legible in a damaged record's bytes (deciphered as far as whole
    // blocks go when encrypted), in order, each once: what a list of ids can be read back from.
    static std::vector<std::string> SalvageIds(std::string_view bytes, bool encryp);
    // As SaveT, enciphered, and silent on failure.
    template <class T>
    static void SaveJson(const T& data, const std::string& dir, const std::string& archive) {
        WriteRecord(Serialize(data), dir, archive, true);
    }
    template <class T>
    static std::optional<T> LoadJson(const std::string& path) {
        return LoadT<T>(path, true);
    }
    // Whether a record file is present on disk (readable or not).
    static bool Exists(const std::string& path);

    static void SaveString(const std::string& dir, const std::string& archive, const std::string& data);
    // "" when the file is missing or unreadable.
    static std::string LoadString(const std::string& path);
    // False when the bytes were not written (nothing to write, or an I/O failure, logged).
    static bool SaveImage(std::string_view itemBGBytes, const std::string& dir, const std::string& file);
    static bool SaveFile(std::string_view bytes, const std::string& dir, const std::string& zipPath);
    static void DelFile(const std::string& path);
    static void DelDir(const std::string& dir);
    static void MoveFile(const std::string& src, const std::string& destDir, const std::string& destFile);

    // 32 lowercase hex characters of the MD5 of the text; none for an empty text.
    static std::optional<std::string> MD5(std::string_view input);
    static std::string DESEncryp(std::string_view input, std::string_view key);
    static std::string DESDecryp(std::string_view input, std::string_view key); // throws CipherError

    static std::string PdfJpgUrl(const std::string& level);
    static std::string PdfDataUrl(const std::string& level);

    // Logs and posts "WarningDialog" with the "DISK_WARNING" text.
    static void ReportDiskFailure();

    // Unpacks the whole password-protected archive into output; what it returns is not used.
    static void DeZip(const std::string& input, const std::string& output, const std::string& pw);

private:
    static bool WriteRecord(const std::optional<std::string>& json, const std::string& dir, const std::string& archive,
                            bool encryp);
    static RecordLoad<std::string> ReadRecord(const std::string& path, bool encryp);
    static bool KeepHeldFile(const std::string& path);
};

} // namespace Brimora::Utility
