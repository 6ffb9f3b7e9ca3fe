/*
 * Makes archives, some of them damaged on purpose, and compares what the zip code gets out of them
 * with what went in. They come from Zip::Write, from libzip called directly, from the zip tool
 * and, for zip64, from bytes put together by hand; the damage is done by patching header fields
 * afterwards. Each test works in its own directory with archive.zip and out below it, and ReadTree
 * turns an extraction into something that can be compared whole. The parameterised suites run one
 * body for each encryption method or storage form. Where a warning is expected, a LogCapture is
 * created before the call that should log it.
 */
#include "engine/assets/Zip.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Engine;
using Zip::Encryption;

namespace {

// The same size and seed give the same bytes on every run, so a failure can be repeated. Such
// bytes hardly compress, which keeps an entry about as large in the archive as it is here.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

// Regular files below dir by relative path, and the directories, so a test sees exactly
// what an extraction left behind.
struct Tree {
    // A map is ordered by name, so comparing two of them does not depend on the order in which the
    // file system lists files.
    std::map<std::string, std::string> files;
    std::vector<std::string> directories;
};

Tree ReadTree(const fs::path& dir) {
    Tree tree;
    // A directory that was never created reads as an empty tree, so a check for no files holds
    // whether or not the extraction made it.
    if (!fs::exists(dir))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Relative and with forward slashes, the way entries are named: out/images/colour.jpg
        // becomes images/colour.jpg.
        std::string relative = entry.path().lexically_relative(dir).generic_string();
        if (entry.is_directory())
            tree.directories.push_back(relative);
        else
            tree.files[relative] = ReadWholeFile(entry.path().string()).value_or("<unreadable>");
    }
    // The iterator's order is unspecified, so the list is sorted before anyone compares it.
    std::sort(tree.directories.begin(), tree.directories.end());
    return tree;
}

// Written with libzip directly, which takes any entry name as given.
void WriteRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                 zip_int32_t compression = ZIP_CM_DEFAULT, const char* zipCryptoPassword = nullptr) {
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even if an earlier round left one at this path.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        // The final 0 tells libzip not to free the buffer. It is read only in zip_close, so the
        // entries must stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
        ASSERT_GE(index, 0) << name;
        auto at = static_cast<zip_uint64_t>(index);
        ASSERT_EQ(zip_set_file_compression(archive, at, compression, 0), 0);
        if (zipCryptoPassword) {
            ASSERT_EQ(zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, zipCryptoPassword), 0);
        }
    }
    // The file is written here, so this is where failures to read, compress or encrypt an entry
    // show up.
    ASSERT_EQ(zip_close(archive), 0);
}

// The shell's "command -v" exits with 0 when it finds the tool; its output is thrown away.
bool HasTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

const std::string Password = "p4ss-w0rd";

class ZipTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's files.
    // What an earlier process with the same id may have left is removed first.
    ZipTest() : dir(fs::temp_directory_path() / ("zip-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ZipTest() override { fs::remove_all(dir); }

    std::string ArchivePath() const { return (dir / "archive.zip").string(); }
    // Not created by the fixture: the extraction has to make it, and a refused archive must leave
    // it missing.
    fs::path Out() const { return dir / "out"; }

    // Nested folders, an explicit directory entry, an empty file, and an incompressible
    // file larger than one read chunk.
    static const std::vector<Zip::Entry>& Package() {
        // Built once and shared. The order matters, as a test takes images/colour.jpg by its index
        // 3.
        static const std::vector<Zip::Entry> entries = {
            {"info.json", R"({"id":"p-1","zones":12})"},
            {"images/", ""},
            {"images/line/art.png", RandomBytes(1536 * 1024, 1)},
            {"images/colour.jpg", RandomBytes(5000, 2)},
            {"data/mark/empty.bin", ""},
        };
        return entries;
    }
    // Entries whose name ends in a slash are left out because ReadTree lists directories
    // separately, so the five entries give four files.
    static std::map<std::string, std::string> PackageFiles() {
        std::map<std::string, std::string> files;
        for (const auto& e : Package())
            if (e.name.back() != '/')
                files[e.name] = e.data;
        return files;
    }

    fs::path dir;
};

struct Method {
    const char* label;
    std::string password;
    // None together with a password still encrypts, with ZipCrypto, as the PasswordAlone case
    // expects.
    Encryption encryption;
    zip_uint16_t written; // what libzip reports for each file entry
};

class ZipEncryptionTest : public ZipTest, public ::testing::WithParamInterface<Method> {};

} // namespace

TEST_P(ZipEncryptionTest, WrittenArchivesExtractByteForByte) {
    const Method& method = GetParam();
    const std::string& password = method.password;
    // Whatever was there before is replaced, even when it is not an archive.
    ASSERT_TRUE(WriteFileAtomic(ArchivePath(), "not a zip"));
    ASSERT_TRUE(Zip::Write(ArchivePath(), Package(), password, method.encryption));

    auto result = Zip::ExtractAll(ArchivePath(), Out().string(), password);
    EXPECT_TRUE(result.opened);
    // The explicit "images/" entry counts as extracted along with the four files.
    EXPECT_EQ(result.extracted, 5);
    EXPECT_EQ(result.skipped, 0);
    Tree tree = ReadTree(Out());
    EXPECT_EQ(tree.files, PackageFiles());
    // Only "images/" has an entry of its own; the other three directories must come from the paths
    // of the files.
    EXPECT_EQ(tree.directories, (std::vector<std::string>{"data", "data/mark", "images", "images/line"}));

    std::vector<std::string> names;
    for (const auto& e : Package())
        names.push_back(e.name);
    // The names come back in the order they were written, not sorted.
    EXPECT_EQ(Zip::EntryNames(ArchivePath()), names);
    EXPECT_EQ(Zip::ReadEntry(ArchivePath(), "images/colour.jpg", password), Package()[3].data);
    EXPECT_EQ(Zip::ReadEntry(ArchivePath(), "missing.json", password), std::nullopt);

    // Every file entry carries the method asked for.
    int code = 0;
    // libzip is asked directly, so the check does not rest on the reader that belongs to the
    // writer being tested.
    zip_t* raw = zip_open(ArchivePath().c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(raw, nullptr);
    for (zip_uint64_t i = 0; i < names.size(); ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(raw, i, 0, &stat), 0);
        bool isDirectory = names[i].back() == '/';
        // Directory entries have no content and stay unencrypted even when a password is given.
        EXPECT_EQ(stat.encryption_method, isDirectory ? ZIP_EM_NONE : method.written) << names[i];
    }
    // Closes the archive without writing anything back.
    zip_discard(raw);
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Methods, ZipEncryptionTest,
                         ::testing::Values(Method{"Plain", "", Encryption::None, ZIP_EM_NONE},
                                           Method{"PasswordAlone", Password, Encryption::None, ZIP_EM_TRAD_PKWARE},
                                           Method{"ZipCrypto", Password, Encryption::ZipCrypto, ZIP_EM_TRAD_PKWARE},
                                           Method{"Aes256", Password, Encryption::Aes256, ZIP_EM_AES_256}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(ZipTest, APasswordThatPassesTheZipCryptoHeaderCheckIsStillRefused) {
    // ZipCrypto checks one byte of its header, so about one wrong password in 256 opens an
    // entry. Only reading it to the end shows it is wrong: inflate fails on a compressed
    // entry, and for a stored one nothing but the CRC at the very end notices. By then a
    // careless extractor has written part or all of the file.
    std::string data = RandomBytes(300 * 1024, 3);
    // Both ways a wrong password comes to light are covered: stored data has only its CRC,
    // deflated data usually breaks while it is inflated.
    for (zip_int32_t compression : {ZIP_CM_STORE, ZIP_CM_DEFLATE}) {
        WriteRawZip(ArchivePath(), {{"picture/art.png", data}}, compression, Password.c_str());
        int code = 0;
        zip_t* raw = zip_open(ArchivePath().c_str(), ZIP_RDONLY, &code);
        ASSERT_NE(raw, nullptr);
        std::string lucky;
        // With about one guess in 256 getting through, a hit is expected after a few hundred
        // tries; the limit only keeps the loop from running forever.
        for (int i = 0; i < 100000 && lucky.empty(); ++i) {
            std::string candidate = "guess" + std::to_string(i);
            // Opening checks just the encryption header, so success here does not mean that the
            // content can be read.
            if (zip_file_t* file = zip_fopen_index_encrypted(raw, 0, 0, candidate.c_str())) {
                zip_fclose(file);
                lucky = candidate;
            }
        }
        zip_discard(raw);
        ASSERT_FALSE(lucky.empty());
        // The right password reads the entry, so the refusals below are due to the lucky one and
        // not to a bad archive.
        ASSERT_EQ(Zip::ReadEntry(ArchivePath(), "picture/art.png", Password), data);

        LogCapture log;
        auto result = Zip::ExtractAll(ArchivePath(), Out().string(), lucky);
        EXPECT_EQ(result.extracted, 0) << compression;
        EXPECT_EQ(result.skipped, 1) << compression;
        EXPECT_TRUE(ReadTree(Out()).files.empty()) << compression;
        EXPECT_EQ(Zip::ReadEntry(ArchivePath(), "picture/art.png", lucky), std::nullopt) << compression;
    }
}

TEST_F(ZipTest, AWrongOrMissingPasswordWritesNoFiles) {
    std::vector<Zip::Entry> entries;
    // Forty files in four directories: entry 27 is level/3/file27.txt and holds a hundred times
    // 'b', since 27 % 26 is 1.
    for (int i = 0; i < 40; ++i)
        entries.push_back({"level/" + std::to_string(i % 4) + "/file" + std::to_string(i) + ".txt",
                           std::string(100, static_cast<char>('a' + i % 26))});
    for (Encryption encryption : {Encryption::ZipCrypto, Encryption::Aes256}) {
        ASSERT_TRUE(Zip::Write(ArchivePath(), entries, Password, encryption));
        // One password differs from the right one only in the case of its last letter; the empty
        // one stands for none given.
        for (const std::string& wrong : {std::string("p4ss-w0rD"), std::string()}) {
            LogCapture log;
            auto result = Zip::ExtractAll(ArchivePath(), Out().string(), wrong);
            EXPECT_TRUE(result.opened);
            EXPECT_EQ(result.extracted, 0);
            // With 40 ZipCrypto entries the chance that at least one passes the one-byte check is
            // about one in seven, and that entry must be skipped too.
            EXPECT_EQ(result.skipped, 40);
            EXPECT_TRUE(ReadTree(Out()).files.empty());
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Zip]"));
            EXPECT_EQ(Zip::ReadEntry(ArchivePath(), entries[0].name, wrong), std::nullopt);
        }
    }
}

TEST_F(ZipTest, EntriesNamedOutsideTheOutputDirectoryAreSkippedAndLogged) {
    // The process id makes it unlikely that a file of this name already exists, which would spoil
    // the check at the end.
    std::string absolute = "/brimora-zip-test-" + std::to_string(::getpid()) + ".txt";
    // The first nine leave the output directory, name the directory itself, or are absolute, with
    // either kind of slash or a drive letter. The last three look similar but must be kept: two
    // dots inside a name are harmless, and "./here.txt" ends up as here.txt.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"../evil.txt", "x"},
        {absolute, "x"},
        {"inner/../../evil2.txt", "x"},
        {"..", "x"},
        {"inner/..", "x"},
        {"..\\evil3.txt", "x"},
        {"inner\\..\\..\\evil4.txt", "x"},
        {"C:/evil5.txt", "x"},
        {"c:evil6.txt", "x"},
        {"fine/inner.txt", "kept"},
        {"fine/two..dots.txt", "kept too"},
        {"./here.txt", "and this"},
    };
    WriteRawZip(ArchivePath(), entries);
    LogCapture log;
    auto result = Zip::ExtractAll(ArchivePath(), Out().string());
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.skipped, 9);
    EXPECT_EQ(result.extracted, 3);
    const std::map<std::string, std::string> kept = {
        {"fine/inner.txt", "kept"}, {"fine/two..dots.txt", "kept too"}, {"here.txt", "and this"}};
    EXPECT_EQ(ReadTree(Out()).files, kept);
    // Nothing beside the output directory, and nothing at the root of the file system.
    std::vector<std::string> beside;
    // An entry such as "../evil.txt" would land right here, next to the archive, where ReadTree on
    // out would not see it.
    for (const auto& entry : fs::directory_iterator(dir))
        beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"archive.zip", "out"}));
    EXPECT_FALSE(fs::exists(absolute));
    // Clears the file away in case the expectation above failed; when nothing is there this does
    // nothing.
    fs::remove(absolute);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Zip]"));
    // The log quotes names as the archive gives them, so the entry in question can be found.
    EXPECT_TRUE(log.Contains("\"../evil.txt\""));
    EXPECT_TRUE(log.Contains("\"" + absolute + "\""));
}

TEST_F(ZipTest, EntriesWhoseDeclaredSizeDoesNotHoldAreSkipped) {
    // The central directory's uncompressed size (offset 24 of each record) is rewritten:
    // once to claim an absurd size, once to claim less than the entry holds.
    // Deflate goes through our reader, bzip2 through libzip: both hold the size.
    const std::string data(4000, 'z');
    std::vector<zip_int32_t> methods = {ZIP_CM_DEFLATE};
    // libzip can be built without bzip2; the test then runs with deflate alone.
    if (zip_compression_method_supported(ZIP_CM_BZIP2, 1))
        methods.push_back(ZIP_CM_BZIP2);
    // The entry really holds 4000 bytes. 0x30000000 claims 768 MiB, 100 claims too little, and
    // 4100 is only slightly too much, which shows up only when the data ends early.
    for (zip_int32_t method : methods)
    for (uint32_t declared : {0x30000000u, 100u, 4100u}) {
        SCOPED_TRACE(method);
        WriteRawZip(ArchivePath(), {{"big.bin", data}}, method);
        std::string bytes = ReadWholeFile(ArchivePath()).value();
        // Only the central record is changed; the local header keeps the true size, so the two now
        // disagree.
        size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        // Zip numbers are stored with the lowest byte first, so 100 becomes the bytes 64 00 00 00
        // in hex.
        for (int i = 0; i < 4; ++i)
            bytes[central + 24 + i] = static_cast<char>(declared >> (8 * i));
        ASSERT_TRUE(WriteFileAtomic(ArchivePath(), bytes));

        LogCapture log;
        auto result = Zip::ExtractAll(ArchivePath(), Out().string());
        EXPECT_TRUE(result.opened);
        EXPECT_EQ(result.extracted, 0) << declared;
        EXPECT_EQ(result.skipped, 1) << declared;
        EXPECT_TRUE(ReadTree(Out()).files.empty()) << declared;
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"big.bin\"")) << declared;
        EXPECT_EQ(Zip::ReadEntry(ArchivePath(), "big.bin"), std::nullopt);
    }
}

TEST_F(ZipTest, ExtractionReplacesOldFilesAndLeavesNoTemporaries) {
    // The old text has 37 bytes and the new one 23, so writing over it without cutting the file
    // would leave a tail of 14 bytes.
    ASSERT_TRUE(WriteFileAtomic((Out() / "info.json").string(), "old and much longer than the new text"));
    ASSERT_TRUE(Zip::Write(ArchivePath(), Package(), Password));
    auto result = Zip::ExtractAll(ArchivePath(), Out().string(), Password);
    EXPECT_EQ(result.skipped, 0);
    // The comparison covers the whole tree, so a temporary file left beside the results would fail
    // it as well.
    EXPECT_EQ(ReadTree(Out()).files, PackageFiles());
}

TEST_F(ZipTest, WhatIsNotAZipDoesNotOpen) {
    // Begins with the two letters of a zip signature, so looking at those alone would not be
    // enough to refuse it.
    ASSERT_TRUE(WriteFileAtomic((dir / "text.zip").string(), "PK but not really an archive"));
    ASSERT_TRUE(WriteFileAtomic((dir / "empty.zip").string(), ""));
    for (const char* name : {"text.zip", "empty.zip", "missing.zip"}) {
        std::string path = (dir / name).string();
        LogCapture log;
        auto result = Zip::ExtractAll(path, Out().string());
        EXPECT_FALSE(result.opened) << name;
        // An archive that does not open reports no entries at all, neither extracted nor skipped.
        EXPECT_EQ(result.extracted + result.skipped, 0);
        EXPECT_TRUE(Zip::EntryNames(path).empty());
        EXPECT_EQ(Zip::ReadEntry(path, "x"), std::nullopt);
        // The warning has to name the path, which is how the three cases are told apart in a log.
        EXPECT_TRUE(log.Contains(LogLevel::Warning, path));
    }
    // An archive of no entries is still an archive.
    ASSERT_TRUE(Zip::Write(ArchivePath(), {}));
    auto empty = Zip::ExtractAll(ArchivePath(), Out().string());
    EXPECT_TRUE(empty.opened);
    EXPECT_EQ(empty.extracted, 0);
}

TEST_F(ZipTest, ZipCryptoArchivesInteroperateWithInfoZip) {
    if (!HasTool("unzip") || !HasTool("zip"))
        GTEST_SKIP() << "unzip or zip is not installed";
    ASSERT_TRUE(Zip::Write(ArchivePath(), Package(), Password, Encryption::ZipCrypto));
    // Info-ZIP's unzip is an independent reader, so this shows that the ZipCrypto output is more
    // than something our own code can read back.
    std::string command = "unzip -qq -P " + Password + " " + ArchivePath() + " -d " + Out().string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadTree(Out()).files, PackageFiles());

    // And the other way: Info-ZIP's own encryption, read back here.
    fs::path theirs = dir / "theirs.zip";
    // Run from inside the extracted directory, so the names are relative to it and match those of
    // the package.
    command = "cd " + Out().string() + " && zip -qr -P " + Password + " " + theirs.string() + " .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::path again = dir / "again";
    auto result = Zip::ExtractAll(theirs.string(), again.string(), Password);
    // Only the skipped count is compared, as the zip tool adds directory entries of its own and
    // the extracted count would differ from the package's.
    EXPECT_EQ(result.skipped, 0);
    EXPECT_EQ(ReadTree(again).files, PackageFiles());
}

namespace {

// Sets bits of the general-purpose flags of every local and central header.
void SetFlagBits(const std::string& path, uint16_t bits) {
    std::string bytes = ReadWholeFile(path).value();
    // The flags are at offset 6 of a local header and at 8 of a central record, which has one more
    // two-byte version field before them. Both copies are changed so that they agree.
    for (auto [signature, offset] : {std::pair{std::string_view("PK\x03\x04"), 6}, std::pair{std::string_view("PK\x01\x02"), 8}})
        for (size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 4)) {
            // The bits are added with OR, so those already set stay, such as the one that marks
            // the entry as encrypted. The low byte comes first, the high byte after it.
            bytes[at + size_t(offset)] = static_cast<char>(static_cast<uint8_t>(bytes[at + size_t(offset)]) | (bits & 0xFF));
            bytes[at + size_t(offset) + 1] =
                static_cast<char>(static_cast<uint8_t>(bytes[at + size_t(offset) + 1]) | (bits >> 8));
        }
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
}

// Rewrites the uncompressed size every central record declares.
void DeclareSizes(const std::string& path, uint32_t declared) {
    // Local headers are left alone. A size of 400u << 20 is 0x19000000 and is stored as the bytes
    // 00 00 00 19.
    std::string bytes = ReadWholeFile(path).value();
    for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + size_t(i)] = static_cast<char>(declared >> (8 * i));
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
}

} // namespace

TEST_F(ZipTest, AnEntryWithAnUnsupportedEncryptionMethodIsSkippedWithoutLeaking) {
    // The strong-encryption flag makes libzip report a method it cannot decrypt.
    WriteRawZip(ArchivePath(), {{"a.bin", std::string(3000, 'a')}}, ZIP_CM_DEFAULT, Password.c_str());
    // 0x40 is bit 6 of the flags, so it goes into the low byte.
    SetFlagBits(ArchivePath(), 0x40);
    {
        LogCapture log;
        auto result = Zip::ExtractAll(ArchivePath(), Out().string(), Password);
        EXPECT_EQ(result.extracted, 0);
        EXPECT_EQ(result.skipped, 1);
        // On a failure the last captured line is printed, to show which reason was logged instead.
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "encryption method")) << (log.Lines().empty() ? "" : log.Lines().back().text);
    }
    EXPECT_TRUE(ReadTree(Out()).files.empty());
    // Each refused entry used to leave about half a kilobyte behind in libzip.
    const size_t before = mallinfo2().uordblks;
    // Keeps 2000 rounds of the expected warning out of the output; the level goes back to Info
    // after the loop.
    Log::SetLevel(LogLevel::Error);
    // At half a kilobyte each, 2000 leaked entries would come to about 1 MB, ten times the 100 KiB
    // of growth allowed below. The extraction above has already made any allocations that happen
    // just once.
    for (int i = 0; i < 2000; ++i)
        (void)Zip::ExtractAll(ArchivePath(), Out().string(), Password);
    Log::SetLevel(LogLevel::Info);
    EXPECT_LT(mallinfo2().uordblks, before + 100 * 1024);
}

TEST_F(ZipTest, AnArchiveDeclaringMoreThanItsTotalLimitIsRefusedBeforeWriting) {
    struct Case {
        const char* name;
        // Each case writes its own archive, as the first needs false sizes and the others a real
        // package.
        std::function<void(const std::string&)> write;
        uint64_t limit;
        bool refused;
    };
    // The sum is 23 + 1572864 + 5000 = 1577887 bytes, so a limit of 1577886 must refuse the
    // package and 1577887 must let it through.
    uint64_t packageTotal = 0;
    for (const auto& e : Package())
        packageTotal += e.data.size();
    const std::vector<Case> cases = {
        // Three small entries claiming 400 MiB each: a zip bomb's shape, over the default limit.
        {"three entries claiming 400 MiB each",
         [](const std::string& path) {
             WriteRawZip(path, {{"a.bin", std::string(4000, 'a')}, {"b.bin", std::string(4000, 'b')}, {"c.bin", "c"}});
             DeclareSizes(path, 400u << 20);
         },
         Zip::DefaultMaxTotalSize, true},
        {"one byte over a stated limit", [](const std::string& path) { ASSERT_TRUE(Zip::Write(path, Package())); },
         packageTotal - 1, true},
        {"exactly at a stated limit", [](const std::string& path) { ASSERT_TRUE(Zip::Write(path, Package())); },
         packageTotal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output of an earlier case has to go, as a refused archive is expected to leave no
        // directory at all.
        fs::remove_all(Out());
        c.write(ArchivePath());
        LogCapture log;
        // An empty password, since none of these archives is encrypted.
        auto result = Zip::ExtractAll(ArchivePath(), Out().string(), {}, c.limit);
        EXPECT_EQ(result.tooLarge, c.refused);
        EXPECT_EQ(log.Contains(LogLevel::Warning, "more than the limit"), c.refused);
        if (c.refused) {
            EXPECT_EQ(result.extracted, 0);
            // Checks for the directory itself and not just for files, because the refusal must
            // come before anything is created.
            EXPECT_FALSE(fs::exists(Out()));
        } else {
            EXPECT_EQ(ReadTree(Out()).files, PackageFiles());
        }
    }
}

namespace {

// What the reader must take from any writer: text that deflates well and spans several read
// chunks, incompressible bytes, an empty file and a tiny one.
const std::vector<std::pair<std::string, std::string>>& MixedEntries() {
    // Built on first use and then shared by all forms, as making several megabytes for each test
    // would be slow.
    static const std::vector<std::pair<std::string, std::string>> entries = [] {
        std::string text;
        // Lines are added until the text reaches 2,600,000 bytes. The remainders of 977 and 31
        // vary the lines, yet they repeat enough to deflate well.
        for (int i = 0; text.size() < 2'600'000; ++i)
            text += "zone " + std::to_string(i % 977) + " takes colour " + std::to_string(i % 31) + "\n";
        return std::vector<std::pair<std::string, std::string>>{
            {"pic/pic_mark.json", text}, {"pic/pic_color.jpg", RandomBytes(1'300'000, 9)}, {"pic/empty", ""}, {"pic/one", "1"}};
    }();
    return entries;
}

// One way of storing entries; each form is run through the same test body.
struct Form {
    const char* label;
    zip_int32_t compression;
    const char* password; // ZipCrypto when set
};

class ZipReaderTest : public ZipTest, public ::testing::WithParamInterface<Form> {};

} // namespace

TEST_P(ZipReaderTest, ReadsWhatLibzipWritesFromFileAndFromMemory) {
    const Form& form = GetParam();
    WriteRawZip(ArchivePath(), MixedEntries(), form.compression, form.password);
    const std::string password = form.password ? form.password : "";
    // The same archive is opened from the file and from memory, and both must give the same
    // answers.
    auto fromFile = Zip::Archive::Open(ArchivePath());
    auto fromMemory = Zip::Archive::FromBytes(ReadWholeFile(ArchivePath()).value(), "archive in memory");
    for (const auto* archive : {fromFile.get(), fromMemory.get()}) {
        ASSERT_NE(archive, nullptr);
        ASSERT_EQ(archive->Count(), MixedEntries().size());
        for (size_t i = 0; i < MixedEntries().size(); ++i) {
            const auto& [name, data] = MixedEntries()[i];
            EXPECT_EQ(archive->Name(i), name);
            EXPECT_EQ(archive->Find(name), i);
            EXPECT_EQ(archive->DeclaredSize(i), data.size());
            // The whole entry comes first, then prefixes of it. A prefix longer than the entry
            // gives all there is, since substr stops at the end: 16 bytes of "1" are just "1", and
            // 3,000,000 exceeds every entry.
            EXPECT_EQ(archive->Read(i, password), data) << name;
            // A look at the first bytes gives just those, however the entry is stored.
            for (size_t n : {size_t{0}, size_t{16}, size_t{20'000}, size_t{3'000'000}})
                EXPECT_EQ(archive->ReadPrefix(i, password, n), data.substr(0, n)) << name << ", " << n;
        }
    }
    std::map<std::string, std::string> expected(MixedEntries().begin(), MixedEntries().end());
    auto result = Zip::ExtractAll(ArchivePath(), Out().string(), password);
    // The empty file counts as extracted and must exist afterwards.
    EXPECT_EQ(result.extracted, int(expected.size()));
    EXPECT_EQ(ReadTree(Out()).files, expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, ZipReaderTest,
                         ::testing::Values(Form{"StoredPlain", ZIP_CM_STORE, nullptr},
                                           Form{"DeflatedPlain", ZIP_CM_DEFLATE, nullptr},
                                           Form{"StoredZipCrypto", ZIP_CM_STORE, "p4ss-w0rd"},
                                           Form{"DeflatedZipCrypto", ZIP_CM_DEFLATE, "p4ss-w0rd"}),
                         [](const auto& test) { return std::string(test.param.label); });

namespace {

// Position of the nth occurrence counted from 0, or npos when there are fewer. The search goes on
// 4 bytes further, past the signature just found.
size_t Find(const std::string& bytes, std::string_view signature, int nth = 0) {
    size_t at = bytes.find(signature);
    while (nth-- > 0 && at != std::string::npos)
        at = bytes.find(signature, at + 4);
    return at;
}

// Where the first entry's data begins, after its local header's name and extra field.
size_t FirstData(const std::string& bytes) {
    // A local header has 30 fixed bytes, with the length of the name at offset 26 and of the extra
    // field at 28. For "a.txt" without an extra field the data starts 30 + 5 = 35 bytes after the
    // header's start.
    const size_t at = Find(bytes, "PK\x03\x04");
    // The cast to uint8_t comes first because char may be signed, and a byte such as 0xFF would
    // otherwise widen to a huge value.
    const auto get16 = [&](size_t i) { return size_t(uint8_t(bytes[i])) | size_t(uint8_t(bytes[i + 1])) << 8; };
    return at + 30 + get16(at + 26) + get16(at + 28);
}

// Overwrites four bytes in place, lowest first: 200 becomes C8 00 00 00. The string must reach at
// least to at + 4.
void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<char>(value >> (8 * i));
}

} // namespace

TEST_F(ZipTest, DamagedArchivesAreRefusedAndTheSoundEntriesStillRead) {
    // Two entries: the first is damaged where a case says so, the second must stay readable
    // unless the damage is to the archive as a whole.
    const std::vector<std::pair<std::string, std::string>> entries = {{"a.txt", std::string(300'000, 'a') + RandomBytes(3000, 4)},
                                                                      {"b.txt", "the sound one"}};
    struct Case {
        const char* name;
        zip_int32_t compression;
        // Changes the archive's bytes in memory, before they are written back to the file.
        std::function<void(std::string&)> damage;
        // False for damage to the archive as a whole; true where only the first entry suffers and
        // the second must still be read.
        bool opens;
    };
    // Find takes the first match, so the edits to headers and records hit a.txt. In a central
    // record the method is at offset 10, the CRC at 16, the compressed size at 20 and the local
    // header's offset at 42; in the end record the directory's place is at 16.
    const Case cases[] = {
        {"cut in the middle", ZIP_CM_DEFLATE, [](std::string& b) { b.resize(b.size() / 2); }, false},
        {"no end record", ZIP_CM_DEFLATE, [](std::string& b) { b[Find(b, "PK\x05\x06")] = 'X'; }, false},
        {"the end record declares 60000 entries", ZIP_CM_DEFLATE,
         [](std::string& b) {
             const size_t end = Find(b, "PK\x05\x06");
             // The end record counts the entries twice, for this disk at offset 8 and in total at
             // 10. Both become 0xEA60, which is 60000, low byte first, so the refusal cannot come
             // from the two disagreeing.
             b[end + 8] = b[end + 10] = char(0x60), b[end + 9] = b[end + 11] = char(0xEA);
         },
         false},
        {"the directory lies past the file", ZIP_CM_DEFLATE, [](std::string& b) { Put32(b, Find(b, "PK\x05\x06") + 16, 0x7FFFFFF0); },
         false},
        {"a flipped byte in deflated data", ZIP_CM_DEFLATE, [](std::string& b) { b[FirstData(b) + 40] ^= 0x55; }, true},
        {"a flipped byte in stored data", ZIP_CM_STORE, [](std::string& b) { b[FirstData(b) + 4000] ^= 0x01; }, true},
        {"the local header is gone", ZIP_CM_STORE, [](std::string& b) { b[Find(b, "PK\x03\x04")] = 'X'; }, true},
        {"its local offset lies past the file", ZIP_CM_STORE, [](std::string& b) { Put32(b, Find(b, "PK\x01\x02") + 42, 0x7FFFFFF0); },
         true},
        {"its compressed size reaches past the file", ZIP_CM_DEFLATE,
         [](std::string& b) { Put32(b, Find(b, "PK\x01\x02") + 20, 0x7FFFFFF0); }, true},
        {"deflated data declared shorter than it is", ZIP_CM_DEFLATE,
         [](std::string& b) { Put32(b, Find(b, "PK\x01\x02") + 20, 200); }, true},
        {"stored data declared shorter than it is", ZIP_CM_STORE, [](std::string& b) { Put32(b, Find(b, "PK\x01\x02") + 20, 2000); },
         true},
        {"a CRC that does not match", ZIP_CM_STORE, [](std::string& b) { Put32(b, Find(b, "PK\x01\x02") + 16, 0x12345678); }, true},
        {"an unknown compression method", ZIP_CM_STORE, [](std::string& b) { b[Find(b, "PK\x01\x02") + 10] = char(77); }, true},
    };
    for (const Case& c : cases) {
        // Every damage is tried plain and encrypted, because an encrypted entry is decrypted
        // before its content can be checked.
        for (const char* password : {static_cast<const char*>(nullptr), "p4ss-w0rd"}) {
            SCOPED_TRACE(std::string(c.name) + (password ? ", ZipCrypto" : ", plain"));
            fs::remove_all(Out());
            // Written afresh for each round, so no damage carries over to the next.
            WriteRawZip(ArchivePath(), entries, c.compression, password);
            std::string bytes = ReadWholeFile(ArchivePath()).value();
            c.damage(bytes);
            ASSERT_TRUE(WriteFileAtomic(ArchivePath(), bytes));
            const std::string pw = password ? password : "";
            LogCapture log;
            auto fromMemory = Zip::Archive::FromBytes(bytes, "damaged");
            // Opening from memory and, below, from the file must come to the same verdict.
            ASSERT_EQ(fromMemory != nullptr, c.opens);
            auto result = Zip::ExtractAll(ArchivePath(), Out().string(), pw);
            EXPECT_EQ(result.opened, c.opens);
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Zip]"));
            if (!c.opens) {
                // The output directory may exist after an archive failed to open, but it must hold
                // no file.
                EXPECT_FALSE(fs::exists(Out()) && !ReadTree(Out()).files.empty());
                continue;
            }
            EXPECT_EQ(fromMemory->Read(0, pw), std::nullopt);
            // Damage to the first entry must not spread: the second is still found through its own
            // central record.
            EXPECT_EQ(fromMemory->Read(1, pw), entries[1].second);
            EXPECT_EQ(result.extracted, 1);
            EXPECT_EQ(result.skipped, 1);
            EXPECT_EQ(ReadTree(Out()).files, (std::map<std::string, std::string>{entries[1]}));
        }
    }
}

TEST_F(ZipTest, EntriesOfOneArchiveReadOnSeveralThreadsAtOnce) {
    // AES entries go through libzip, whose handle the threads share.
    for (Encryption encryption : {Encryption::ZipCrypto, Encryption::Aes256}) {
        ASSERT_TRUE(Zip::Write(ArchivePath(), Package(), Password, encryption));
        auto archive = Zip::Archive::FromBytes(ReadWholeFile(ArchivePath()).value(), "package");
        ASSERT_NE(archive, nullptr);
        // One map per thread, so the threads write to separate objects and need no lock. The
        // vector has its full size before they start and is not resized.
        std::vector<std::map<std::string, std::string>> seen(4);
        {
            // Each thread gets its own copy of t, as the loop goes on changing the variable while
            // the threads run.
            std::vector<std::thread> threads;
            for (size_t t = 0; t < seen.size(); ++t)
                threads.emplace_back([&, t] {
                    for (size_t k = 0; k < archive->Count(); ++k) {
                        // Each thread starts at another entry and wraps around: with five entries
                        // thread 2 reads 2, 3, 4, 0, 1. Different entries are thus likely to be
                        // read at the same moment.
                        const size_t i = (k + t) % archive->Count();
                        // A read that fails leaves "<failed>" in the map, so it shows up in the
                        // comparison after the threads are done.
                        if (archive->Name(i).back() != '/')
                            seen[t][archive->Name(i)] = archive->Read(i, Password).value_or("<failed>");
                    }
                });
            // All threads must have finished before seen is read below and before the archive is
            // destroyed at the end of the round.
            for (auto& thread : threads)
                thread.join();
        }
        for (const auto& files : seen)
            EXPECT_EQ(files, PackageFiles());
    }
}

namespace {

// Appends the low bytes of value, lowest first: Put(out, 45, 2) adds 2D 00.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// One stored entry whose sizes and offset, and the directory's count, size and place, are all
// given only in their zip64 forms, as a writer must for archives past 4 GB.
std::string Zip64Archive(const std::string& name, const std::string& data) {
    // The CRC covers the uncompressed data and goes into both the local header and the central
    // record.
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    std::string out;
    // The local header: version 45 is the one zip64 needs, and method 0 means stored, so both
    // sizes are the length of the data.
    Put(out, 0x04034B50, 4), Put(out, 45, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4), Put(out, crc, 4);
    // 0xFFFFFFFF in a size field says that the real value is in the zip64 extra field. That field
    // takes 20 bytes, 4 for its id and length and 16 for two sizes.
    Put(out, 0xFFFFFFFF, 4), Put(out, 0xFFFFFFFF, 4), Put(out, name.size(), 2), Put(out, 20, 2);
    out += name;
    Put(out, 1, 2), Put(out, 16, 2), Put(out, data.size(), 8), Put(out, data.size(), 8);
    out += data;
    // Noted before the central record is appended, as the end records must point to where it
    // starts.
    const uint64_t directory = out.size();
    Put(out, 0x02014B50, 4), Put(out, 45, 2), Put(out, 45, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4);
    Put(out, crc, 4), Put(out, 0xFFFFFFFF, 4), Put(out, 0xFFFFFFFF, 4), Put(out, name.size(), 2), Put(out, 28, 2);
    // The local header's offset is also given as 0xFFFFFFFF, so the extra field below carries a
    // third value, the offset 0, and takes 4 + 24 = 28 bytes.
    Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 4), Put(out, 0xFFFFFFFF, 4);
    out += name;
    Put(out, 1, 2), Put(out, 24, 2), Put(out, data.size(), 8), Put(out, data.size(), 8), Put(out, 0, 8);
    // Both values are fixed before the zip64 end record is added: the directory's size must not
    // include it, and the locator needs its position.
    const uint64_t directorySize = out.size() - directory, record = out.size();
    // The 44 is the size of the rest of the zip64 end record: 56 bytes in all, less the 12 of its
    // signature and of this size field.
    Put(out, 0x06064B50, 4), Put(out, 44, 8), Put(out, 45, 2), Put(out, 45, 2), Put(out, 0, 4), Put(out, 0, 4);
    Put(out, 1, 8), Put(out, 1, 8), Put(out, directorySize, 8), Put(out, directory, 8);
    // The locator says where the zip64 end record starts. A reader finds the ordinary end record
    // first and looks for the locator directly in front of it.
    Put(out, 0x07064B50, 4), Put(out, 0, 4), Put(out, record, 8), Put(out, 1, 4);
    // The ordinary end record, with the counts, size and offset all at their largest values, which
    // sends the reader to the zip64 record.
    Put(out, 0x06054B50, 4), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0xFFFF, 2), Put(out, 0xFFFF, 2);
    Put(out, 0xFFFFFFFF, 4), Put(out, 0xFFFFFFFF, 4), Put(out, 0, 2);
    return out;
}

} // namespace

TEST_F(ZipTest, Zip64SizesAndDirectoryAreRead) {
    const std::string data = RandomBytes(5000, 7);
    const std::string bytes = Zip64Archive("big/part.bin", data);
    ASSERT_TRUE(WriteFileAtomic(ArchivePath(), bytes));
    // libzip reads the archive the same way, so it is a sound one.
    int code = 0;
    zip_t* raw = zip_open(ArchivePath().c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(raw, nullptr) << code;
    zip_stat_t stat;
    ASSERT_EQ(zip_stat_index(raw, 0, 0, &stat), 0);
    // The size libzip reports can only come from the extra field, as the ordinary field holds
    // 0xFFFFFFFF.
    EXPECT_EQ(stat.size, data.size());
    zip_discard(raw);

    auto archive = Zip::Archive::FromBytes(bytes, "zip64");
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->Count(), 1u);
    EXPECT_EQ(archive->Name(0), "big/part.bin");
    EXPECT_EQ(archive->Read(0, {}), data);
    // Without its zip64 extra field the record's sizes cannot be known.
    std::string cut = bytes;
    const size_t central = cut.find("PK\x01\x02");
    // Offset 30 is the low byte of the extra field's length. It held 28 and the high byte is
    // already 0, so the record now claims no extra field while its sizes still point to one.
    cut[central + 30] = 0;
    LogCapture log;
    // With the only record unreadable the archive as a whole is refused, instead of opening with
    // an entry of unknown size.
    EXPECT_EQ(Zip::Archive::FromBytes(cut, "zip64 without its sizes"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "zip64"));
}
