/*
 * Checks on the real file system how the engine's file functions name, read and clean up files.
 * The tests work in a folder named after the process id, which the fixture empties before a test
 * and removes after it. Put and Content go through the engine's own WriteFileAtomic and
 * ReadWholeFile, so a break in those two shows up across the recovery tests as well. The flush
 * tests run the write inside a callback, so that the helper can watch what happens while it runs.
 */
#include "support/FlushWatch.h"
#include "support/ReadFault.h"

#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DurableRenameTest : public ::testing::Test {
protected:
    // The canonical form resolves links in the temporary path, so dir is the real path of the
    // folder. A folder left by an earlier process with the same id is removed first, and "in" is
    // made here so that a test can write into it at once.
    DurableRenameTest() : dir(fs::canonical(fs::temp_directory_path()) / ("durable-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
    }
    ~DurableRenameTest() override { fs::remove_all(dir); }

    fs::path dir;
};

} // namespace

TEST_F(DurableRenameTest, TheFolderIsFlushedOnceAWrittenFileHasItsName) {
    const fs::path record = dir / "in" / "pa.dat";
    // The ASSERT inside the lambda leaves only the lambda when it fails; the outer EXPECT still
    // runs and judges the flush.
    EXPECT_TRUE(TestSupport::FolderFlushedAfterRename(record, [&] { ASSERT_TRUE(Engine::WriteFileAtomic(record.string(), "new")); }));

    // An unpacked entry lands the same way, in the folder of its own path.
    const fs::path archive = dir / "a.zip";
    // The archive is written before the watch starts and lies in dir itself, so the flush looked
    // for below can only belong to the unpacked entry in out/pic.
    ASSERT_TRUE(Engine::Zip::Write(archive.string(), {{"pic/pic_mark.json", "{}"}}));
    const fs::path unpacked = dir / "out" / "pic" / "pic_mark.json";
    EXPECT_TRUE(TestSupport::FolderFlushedAfterRename(unpacked, [&] {
        EXPECT_EQ(Engine::Zip::ExtractAll(archive.string(), (dir / "out").string()).extracted, 1);
    }));
}

namespace {

using FileRecoveryTest = DurableRenameTest;

// A failed write records a fatal failure but returns only from this function, so the test that
// called it goes on.
void Put(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(Engine::WriteFileAtomic(path.string(), bytes)); }

// The placeholder keeps a file that gave no value apart from an empty one and makes a failed
// comparison readable.
std::string Content(const fs::path& path) { return Engine::ReadWholeFile(path.string()).value_or("<none>"); }

// Pids that no process can have (above the kernel's limit), so their files count as left by a kill.
const std::string DeadPid = "999999999";
// Differs from DeadPid so that two temporaries of the same target can lie side by side.
const std::string OtherDeadPid = "999999998";

} // namespace

// The four outcomes must stay distinct: a caller may replace a missing file, but a failed read
// says nothing about whether the data is still there.
TEST_F(FileRecoveryTest, AReadTellsAnIOErrorFromAMissingOrOversizedFile) {
    Put(dir / "in" / "rec", "0123456789");
    fs::create_directories(dir / "in" / "folder");
    // The fault lasts to the end of the test. The file "faulty" is written while it is in place,
    // and Put requires that to succeed, so only the read is hit and its bytes on disk are whole.
    TestSupport::ReadFaultScope fault({"faulty"}, EIO);
    Put(dir / "in" / "faulty", "intact");
    struct Case {
        const char* name;
        // The limit is inclusive: the ten bytes of "rec" are read with a limit of 10 and refused
        // as too large with 9, in which case no part of them is handed back.
        size_t limit;
        Engine::ReadOutcome outcome;
        const char* bytes;
    } cases[] = {
        {"rec", 100, Engine::ReadOutcome::Read, "0123456789"},
        {"rec", 10, Engine::ReadOutcome::Read, "0123456789"},
        {"rec", 9, Engine::ReadOutcome::TooLarge, ""},
        {"missing", 100, Engine::ReadOutcome::Missing, ""},
        {"folder", 100, Engine::ReadOutcome::Failed, ""},
        {"faulty", 100, Engine::ReadOutcome::Failed, ""},
    };
    for (const Case& c : cases) {
        const Engine::FileRead read = Engine::ReadFile((dir / "in" / c.name).string(), c.limit);
        EXPECT_EQ(read.outcome, c.outcome) << c.name << " " << c.limit;
        EXPECT_EQ(read.bytes, c.bytes) << c.name << " " << c.limit;
        // The error text is set for a failed read alone; a missing or too large file is told by
        // its outcome and leaves the text empty.
        EXPECT_EQ(read.error.empty(), c.outcome != Engine::ReadOutcome::Failed) << c.name;
    }
    EXPECT_EQ(Engine::ReadFile((dir / "in" / "faulty").string()).error, std::strerror(EIO));
}

TEST_F(FileRecoveryTest, EveryCopyMovedAsideIsKeptUpToTheBound) {
    const fs::path file = dir / "in" / "pa.dat";
    // The first copy takes the bare suffix and later ones a number from 1: pa.dat.bad,
    // pa.dat.bad1, pa.dat.bad2. Each round writes the file anew, because the move before it took
    // it away.
    for (int n = 0; n < Engine::MaxAsideCopies; ++n) {
        Put(file, "damage " + std::to_string(n));
        const auto aside = Engine::MoveAside(file.string(), "bad");
        ASSERT_TRUE(aside) << n;
        EXPECT_EQ(*aside, file.string() + ".bad" + (n ? std::to_string(n) : ""));
        EXPECT_FALSE(fs::exists(file));
    }
    // A second pass once all moves are done, since a later move that replaced an earlier copy
    // would go unseen in the first loop.
    for (int n = 0; n < Engine::MaxAsideCopies; ++n)
        EXPECT_EQ(Content(file.string() + ".bad" + (n ? std::to_string(n) : "")), "damage " + std::to_string(n));

    // All names taken: the file stays where it is and no older copy is replaced.
    Put(file, "one too many");
    EXPECT_FALSE(Engine::MoveAsideDamaged(file.string()));
    EXPECT_EQ(Content(file), "one too many");
    EXPECT_EQ(Content(file.string() + ".bad"), "damage 0");
    EXPECT_FALSE(fs::exists(file.string() + ".bad10"));
}

TEST_F(FileRecoveryTest, LeftoverTemporariesAreKeptOnlyAsTheOnlyUsableCopy) {
    const fs::path in = dir / "in";
    const std::string own = std::to_string(::getpid());
    // The parent id names a process that runs during the test and is not this one, which a made-up
    // number could not promise.
    const std::string running = std::to_string(::getppid());
    struct Leftover {
        std::string name;
        std::string bytes;
    } leftovers[] = {
        {"only.dat.tmp" + DeadPid, "good"},         // target missing, usable: renamed into place
        {"broken.dat.tmp" + DeadPid, "cut"},        // target missing, unusable: deleted
        {"kept.dat.tmp" + DeadPid, "good"},         // target present: deleted, the target stays
        {"twice.dat.tmp" + OtherDeadPid, "good old"}, // older of two: deleted once the newer is in place
        {"twice.dat.tmp" + DeadPid, "good new"},
        {"mine.dat.tmp" + own, "cut"},              // this process may be writing it
        {"live.dat.tmp" + running, "cut"},          // so may a process that still runs
        {"notes.tmpx", "x"},                        // not a temporary name
        {"notes.tmp", "x"},
    };
    for (const Leftover& l : leftovers)
        Put(in / l.name, l.bytes);
    Put(in / "kept.dat", "target");
    // Both temporaries of twice.dat were written moments apart, so the older one is set back an
    // hour to make their order certain.
    fs::last_write_time(in / ("twice.dat.tmp" + OtherDeadPid), fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::create_directories(in / "sub");
    // This one would qualify for promotion by its name and bytes, so its survival shows that the
    // sweep does not go down into subfolders.
    Put(in / "sub" / ("deep.dat.tmp" + DeadPid), "good");

    std::vector<std::string> asked;
    Engine::SweepResult result;
    EXPECT_TRUE(TestSupport::FolderFlushedAfterRename(in / "only.dat", [&] {
        // The callback decides whether a temporary is usable, here by how its bytes begin. The
        // targets it is asked about are collected to check below which files were put to it.
        result = Engine::SweepTemporaryFiles(in.string(), [&](const std::string& temporary, const std::string& target) {
            asked.push_back(target);
            return Content(temporary).starts_with("good");
        });
    }));
    // Promoted are only.dat and the newer twice.dat; removed are the temporaries of broken.dat and
    // kept.dat and the older one of twice.dat.
    EXPECT_EQ(result.promoted, 2);
    EXPECT_EQ(result.removed, 3);
    EXPECT_EQ(Content(in / "only.dat"), "good");
    EXPECT_EQ(Content(in / "twice.dat"), "good new");
    EXPECT_EQ(Content(in / "kept.dat"), "target");
    EXPECT_FALSE(fs::exists(in / "broken.dat"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(in))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"kept.dat", "live.dat.tmp" + running, "mine.dat.tmp" + own, "notes.tmp",
                                              "notes.tmpx", "only.dat", "sub", "twice.dat"}));
    EXPECT_TRUE(fs::exists(in / "sub" / ("deep.dat.tmp" + DeadPid)));
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "kept.dat"), 0) << "a temporary beside its target is never used";
}
