/*
 * Exercises record storage, file moves, URL building and archive unpacking on real files in a
 * folder below the fixture's data folder. The record tests save a StatArchive, change the file or
 * its surroundings, then load it and check both the result and what is left on disk. Failures are
 * provoked by a folder standing where a file must be written, or by a scope object that makes
 * reads of named files fail with a chosen errno. IOUtility remembers a failed read between calls
 * and treats the next save of that file differently, so the order of loads and saves inside a test
 * matters.
 */
#include "support/AppFixture.h"
#include "support/FlushWatch.h"
#include "support/ReadFault.h"

#include "app/data/IOUtility.h"
#include "app/data/StatArchive.h"
#include "engine/core/Log.h"

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora::Module;
using Brimora::Utility::IOUtility;

namespace {

class IOUtilityTest : public TestSupport::AppFixture {
protected:
    std::string Dir() const { return DataDir() + "/records"; }
};

// Collects the text of every message it is registered for. The reference cast and std::get both
// throw when the payload is of another type, so a changed event argument cannot pass unnoticed as
// an empty list.
struct WarningProbe {
    std::vector<std::string> texts;
    void On(const Engine::Object*, const EventArgs& e) {
        texts.push_back(std::get<std::string>(dynamic_cast<const OneEventArgs&>(e).arg));
    }
};

} // namespace

TEST_F(IOUtilityTest, RecordCipherMatchesIndependentImplementations) {
    // Computed outside the project with Python's hashlib, nettle and the openssl tool.
    EXPECT_EQ(*IOUtility::MD5("ABCDEFGH12345678"), "07819f972522bcdd51eb26a0bbddd4e2");
    // The seven bytes of this JSON are padded to one 8 byte block, which base64 turns into 12
    // characters. Stored records depend on this exact output, so a change here would make existing
    // files unreadable.
    EXPECT_EQ(IOUtility::DESEncryp(R"({"a":1})", "ABCDEFGH12345678"), "ggrNnhHnkcA=");
    EXPECT_EQ(IOUtility::DESDecryp("ggrNnhHnkcA=", "ABCDEFGH12345678"), R"({"a":1})");
    // openssl enc -des-cbc -provider legacy -provider default -K d8111f0f6e522f4c -iv 01b6a710559cba38 -base64 -A
    const std::string longer = R"({"flt":"03/05/2024 14:07:09","lrt":"01/01/0001 00:00:00","fc":12,"oc":3,"note":"ünïcödé"})";
    const std::string longerCipher = "yBtqG6OBdRLmPB8BbJ70DG1RVbaWe6N1VM/OyKFuBzxv2Uf6hHU/ycnpBIPSnx8p7i6PnqF6hRpVY1Zg4zVFWFRDhtGjs0szhU/LXZpmFXIs6RDt3hLSK5bw9uLnu+fc";
    EXPECT_EQ(IOUtility::DESEncryp(longer, "ABCDEFGH12345678"), longerCipher);
    EXPECT_EQ(IOUtility::DESDecryp(longerCipher, "ABCDEFGH12345678"), longer);
    // Three different failures end in the same exception: a key that differs in its last
    // character, base64 that decodes to 6 bytes and so is no whole block, and text with a
    // character outside the base64 alphabet.
    EXPECT_THROW(IOUtility::DESDecryp("ggrNnhHnkcA=", "ABCDEFGH12345679"), Brimora::Utility::CipherError);
    EXPECT_THROW(IOUtility::DESDecryp("ggrNnhHn", "ABCDEFGH12345678"), Brimora::Utility::CipherError);
    EXPECT_THROW(IOUtility::DESDecryp("not base64!", "ABCDEFGH12345678"), Brimora::Utility::CipherError);
    EXPECT_FALSE(IOUtility::MD5(""));
}

TEST_F(IOUtilityTest, RecordsRoundTripPlainAndEnciphered) {
    StatArchive s;
    s.fc = 7;
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    IOUtility::SaveT(s, Dir(), "plain.dat", false);
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(Dir() + "/sa.dat", true)->fc, 7);
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(Dir() + "/plain.dat", false)->fc, 7);
    // The file holds the serialized JSON and nothing else, and the enciphered file holds just the
    // base64 text of the same JSON. No header or version marks which is which, so the flag given
    // to the load must match the one given to the save.
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/plain.dat"), *Brimora::Utility::Serialize(s));
    EXPECT_EQ(IOUtility::DESDecryp(IOUtility::LoadString(Dir() + "/sa.dat"), "ABCDEFGH12345678"),
              *Brimora::Utility::Serialize(s));
    for (const auto& entry : fs::directory_iterator(Dir()))
        EXPECT_EQ(entry.path().extension(), ".dat") << "no temporary file is left behind";
}

// The load has to give an empty optional for each kind of bad content instead of letting
// CipherError or a parse failure reach the caller. "foreign key" and "not JSON inside" fail at
// different stages: the first is well-formed cipher text under another key, the second deciphers
// properly to text that is no JSON.
TEST_F(IOUtilityTest, DamagedOrForeignRecordFilesReadAsNone) {
    StatArchive s;
    IOUtility::SaveT(s, Dir(), "good.dat", true);
    const std::string good = IOUtility::LoadString(Dir() + "/good.dat");
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"foreign key", IOUtility::DESEncryp(*Brimora::Utility::Serialize(s), "ZZZZZZZZ12345678")},
        {"not JSON inside", IOUtility::DESEncryp("hello", "ABCDEFGH12345678")},
        {"plain JSON", *Brimora::Utility::Serialize(s)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // The same file name is used for each case, so a result remembered from an earlier content
        // would show up here.
        Write(Dir() + "/bad.dat", c.content);
        EXPECT_FALSE(IOUtility::LoadT<StatArchive>(Dir() + "/bad.dat", true)) << c.name;
    }
    EXPECT_FALSE(IOUtility::LoadT<StatArchive>(Dir() + "/missing.dat", true));
    // This is valid JSON with a string where a number belongs, so the failure comes from the
    // field's type and the whole record is refused.
    Write(Dir() + "/wrong.dat", R"({"fc":"many"})");
    EXPECT_FALSE(IOUtility::LoadT<StatArchive>(Dir() + "/wrong.dat", false));
}

TEST_F(IOUtilityTest, AnEncipheredRecordReadsThroughWhitespaceAndIsWrittenWithout) {
    StatArchive s;
    s.fc = 7;
    s.flt = Engine::DateTime(2024, 3, 5, 14, 7, 9); // long enough to wrap
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    const std::string exact = IOUtility::LoadString(Dir() + "/sa.dat");
    ASSERT_EQ(exact, IOUtility::DESEncryp(*Brimora::Utility::Serialize(s), "ABCDEFGH12345678"));
    // Guarantees that both widths below, 76 and 64, really split the text into at least two lines.
    ASSERT_GT(exact.size(), 76u);
    // Ends every piece with the line ending, the last one included. A text of 100 characters at
    // width 76 becomes lines of 76 and 24.
    auto wrapped = [&](size_t width, const std::string& eol) {
        std::string out;
        for (size_t at = 0; at < exact.size(); at += width)
            out += exact.substr(at, width) + eol;
        return out;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"a trailing newline", exact + "\n"},
        {"a trailing CRLF", exact + "\r\n"},
        {"blank lines and spaces around", "\n  " + exact + " \t\n\n"},
        {"lines of 76", wrapped(76, "\n")},
        {"lines of 64 with CRLF", wrapped(64, "\r\n")},
    };
    for (const auto& [name, content] : cases) {
        Write(Dir() + "/edited.dat", content);
        auto read = IOUtility::LoadT<StatArchive>(Dir() + "/edited.dat", true);
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->fc, 7) << name;
    }
    // The last four base64 characters carry one to three bytes, so without them the cipher text is
    // no longer a multiple of 8 bytes.
    Write(Dir() + "/edited.dat", exact.substr(0, exact.size() - 4) + "\n");
    EXPECT_FALSE(IOUtility::LoadT<StatArchive>(Dir() + "/edited.dat", true)) << "whitespace does not mend a cut record";
    Write(Dir() + "/edited.dat", exact.substr(0, 8) + "." + exact.substr(8));
    EXPECT_FALSE(IOUtility::LoadT<StatArchive>(Dir() + "/edited.dat", true)) << "only whitespace is passed over";
}

TEST_F(IOUtilityTest, AFailedSavePostsTheDiskWarningAndLeavesTheOldFile) {
    WarningProbe probe;
    EventMgr::Instance()->AddMessageHandler(Msg::WarningDialog, EventHandler::Of(&probe, &WarningProbe::On));
    StatArchive s;
    s.fc = 1;
    // This save must come before the folders are made, since it creates the old file that has to
    // survive.
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    // A directory where the temporary file must go makes the write fail, even for root.
    fs::create_directories(Dir() + "/sa.dat.tmp" + std::to_string(::getpid()));
    // The folder names repeat the temporary name used by the save: target name, ".tmp" and the
    // process id. If that naming changes, the saves below succeed and no warning arrives.
    fs::create_directories(Dir() + "/silent.dat.tmp" + std::to_string(::getpid()));
    s.fc = 2;
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    IOUtility::SaveJson(s, Dir(), "silent.dat");
    ASSERT_EQ(probe.texts.size(), 1u) << "SaveJson stays silent";
    EXPECT_NE(probe.texts[0].find("DISK_WARNING"), std::string::npos) << "the localised text of the key (no tables here)";
    // The new bytes go to the temporary name first, so a write that fails there never touches the
    // record with fc 1.
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(Dir() + "/sa.dat", true)->fc, 1);
}

// ReadT separates a file that is absent, one whose content is bad and one that the system would
// not let it read. Callers need the difference because only bad content may be set aside as
// damaged; an unreadable file may still be perfectly good.
TEST_F(IOUtilityTest, ALoadTellsWhyThereIsNoRecord) {
    using Brimora::Utility::RecordState;
    StatArchive s;
    s.fc = 4;
    IOUtility::SaveT(s, Dir(), "good.dat", true);
    Write(Dir() + "/garbage.dat", "not a record");
    Write(Dir() + "/foreign.dat", IOUtility::DESEncryp(R"({"fc":"four"})", "ABCDEFGH12345678"));
    // One byte over the limit is enough. Such a file counts as damaged content, not as a failed
    // read.
    Write(Dir() + "/huge.dat", std::string(IOUtility::MaxRecordBytes + 1, 'A'));
    IOUtility::SaveT(s, Dir(), "denied.dat", true);
    // The record was saved intact before the fault begins, so the state comes from the read alone.
    // The scope lasts to the end of the test, and the check of the error text after the loop
    // relies on that.
    TestSupport::ReadFaultScope fault({"denied.dat"}, EACCES);
    const std::pair<const char*, RecordState> cases[] = {
        {"good.dat", RecordState::Loaded},      {"missing.dat", RecordState::Missing}, {"garbage.dat", RecordState::Damaged},
        {"foreign.dat", RecordState::Damaged},  {"huge.dat", RecordState::Damaged},    {"denied.dat", RecordState::Unreadable},
    };
    for (const auto& [name, state] : cases) {
        auto load = IOUtility::ReadT<StatArchive>(Dir() + "/" + name, true);
        EXPECT_EQ(load.state, state) << name;
        EXPECT_EQ(load.record.has_value(), state == RecordState::Loaded) << name;
    }
    EXPECT_EQ(IOUtility::ReadT<StatArchive>(Dir() + "/denied.dat", true).error, std::strerror(EACCES));
}

TEST_F(IOUtilityTest, AFileThatCouldNotBeReadIsKeptAsideBeforeItIsReplaced) {
    StatArchive s;
    s.fc = 7;
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    // Raw file text, compared later with the kept copy byte for byte.
    const std::string intact = IOUtility::LoadString(Dir() + "/sa.dat");
    {
        // The fault ends with this block, before the next save. What makes that save keep the old
        // file is therefore the remembered failure, not a read error at the time of saving.
        TestSupport::ReadFaultScope fault({"sa.dat"}, EIO);
        EXPECT_EQ(IOUtility::ReadT<StatArchive>(Dir() + "/sa.dat", true).state, Brimora::Utility::RecordState::Unreadable);
    }
    s.fc = 1;
    Engine::LogCapture log;
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/sa.dat.kept"), intact);
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(Dir() + "/sa.dat", true)->fc, 1);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "could not be read when loaded; kept as"));
    // The first save has used up the remembered failure, so this one simply replaces the file. A
    // second copy would have been named "sa.dat.kept1".
    s.fc = 2;
    IOUtility::SaveT(s, Dir(), "sa.dat", true);
    EXPECT_FALSE(fs::exists(Dir() + "/sa.dat.kept1")) << "only the first save after the failed read keeps the old file";
    EXPECT_EQ(IOUtility::LoadT<StatArchive>(Dir() + "/sa.dat.kept", true)->fc, 7);

    // Read again without a fault, a file is replaced as usual.
    IOUtility::SaveT(s, Dir(), "ua.dat", true);
    EXPECT_TRUE(IOUtility::LoadT<StatArchive>(Dir() + "/ua.dat", true));
    IOUtility::SaveT(s, Dir(), "ua.dat", true);
    EXPECT_FALSE(fs::exists(Dir() + "/ua.dat.kept"));
}

// On POSIX systems a rename is sure to survive a power cut only after the folder holding the new
// name has been flushed too, so the order of rename and flush is what counts.
TEST_F(IOUtilityTest, AMovedFileHasADurableName) {
    const std::string src = Dir() + "/from/colour.jpg";
    Write(src, "jpeg");
    EXPECT_TRUE(TestSupport::FolderFlushedAfterRename(Dir() + "/to/tmp.jpg", [&] { IOUtility::MoveFile(src, Dir() + "/to", "tmp.jpg"); }));
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/to/tmp.jpg"), "jpeg");
}

TEST_F(IOUtilityTest, FilesPathsAndUrls) {
    IOUtility::SaveImage("", Dir() + "/img", "x.jpg");
    EXPECT_FALSE(fs::exists(Dir() + "/img"));
    IOUtility::SaveImage("png", Dir() + "/img", "x.jpg");
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/img/x.jpg"), "png");
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/none.txt"), "");

    const std::string absolute = DataDir() + "/elsewhere/abs.txt";
    // The name is an absolute path, so the folder argument is ignored. This follows from Join,
    // where a second part with a leading slash replaces the first, while "/a/b/" and "c" meet with
    // a single slash.
    IOUtility::SaveString(Dir(), absolute, "here");
    EXPECT_EQ(IOUtility::LoadString(absolute), "here");
    EXPECT_EQ(IOUtility::Join("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(IOUtility::Join("/a/b", "/c"), "/c");

    // The target folder does not exist yet; MoveFile creates it.
    IOUtility::MoveFile(absolute, Dir() + "/moved", "m.txt");
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/moved/m.txt"), "here");
    IOUtility::MoveFile(absolute, Dir() + "/moved", "m.txt"); // a missing source changes nothing
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/moved/m.txt"), "here");
    IOUtility::DelFile(Dir() + "/moved/m.txt");
    // The folder is empty by now. The next call names a folder that was never made and must return
    // quietly.
    IOUtility::DelDir(Dir() + "/moved");
    IOUtility::DelDir(Dir() + "/never");
    EXPECT_FALSE(fs::exists(Dir() + "/moved"));

    std::string server = "file://" + ServerDir();
    // The id appears twice, as the folder and as the file name, and the two URLs differ only in
    // the extension.
    EXPECT_EQ(IOUtility::PdfDataUrl("j04242"), server + "/levels/j04242/j04242.pdf");
    EXPECT_EQ(IOUtility::PdfJpgUrl("j04242"), server + "/levels/j04242/j04242.jpg");
}

TEST_F(IOUtilityTest, DeZipUnpacksPasswordArchivesAndNothingEscapesTheOutput) {
    const std::string zip = Dir() + "/p.pdf";
    fs::create_directories(Dir());
    // The second entry would resolve from "out" to a file beside it, and the third names the root
    // of the disk. Both sit next to a good entry, which must still be unpacked.
    ASSERT_TRUE(Engine::Zip::Write(zip, {{"j1/j1_mark.json", "{}"}, {"../escape.txt", "x"}, {"/abs.txt", "y"}}, "pw12"));
    Engine::LogCapture log;
    IOUtility::DeZip(zip, Dir() + "/out", "pw12");
    EXPECT_EQ(IOUtility::LoadString(Dir() + "/out/j1/j1_mark.json"), "{}");
    EXPECT_FALSE(fs::exists(Dir() + "/escape.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_TRUE(log.Contains("[Zip]"));
}
