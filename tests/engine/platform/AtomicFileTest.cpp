#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders flushed while a test watches, and whether the watched file already had its
// final name at that moment.
struct FlushWatch {
    struct Flush {
        std::string directory;
        bool targetInPlace;
    };
    std::vector<Flush> flushes;
    std::string target;
};
FlushWatch* watch = nullptr;

void Observe(const std::string& directory) {
    std::error_code ec;
    if (watch)
        watch->flushes.push_back({directory, fs::exists(watch->target, ec)});
}

class DurableRenameTest : public ::testing::Test {
protected:
    DurableRenameTest() : dir(fs::canonical(fs::temp_directory_path()) / ("durable-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
        Engine::SetDirectorySyncObserver(&Observe);
    }
    ~DurableRenameTest() override {
        Engine::SetDirectorySyncObserver(nullptr);
        watch = nullptr;
        fs::remove_all(dir);
    }

    // Whether the folder of target was flushed after target got its name.
    bool FolderFlushedAfterRename(const fs::path& target, const std::function<void()>& write) {
        FlushWatch w;
        w.target = target.string();
        watch = &w;
        write();
        watch = nullptr;
        for (const auto& flush : w.flushes)
            if (flush.directory == target.parent_path().string() && flush.targetInPlace)
                return true;
        return false;
    }

    fs::path dir;
};

} // namespace

TEST_F(DurableRenameTest, TheFolderIsFlushedOnceAWrittenFileHasItsName) {
    const fs::path record = dir / "in" / "pa.dat";
    EXPECT_TRUE(FolderFlushedAfterRename(record, [&] { ASSERT_TRUE(Engine::WriteFileAtomic(record.string(), "new")); }));

    // An unpacked entry lands the same way, in the folder of its own path.
    const fs::path archive = dir / "a.zip";
    ASSERT_TRUE(Engine::Zip::Write(archive.string(), {{"pic/pic_mark.json", "{}"}}));
    const fs::path unpacked = dir / "out" / "pic" / "pic_mark.json";
    EXPECT_TRUE(FolderFlushedAfterRename(unpacked, [&] {
        EXPECT_EQ(Engine::Zip::ExtractAll(archive.string(), (dir / "out").string()).extracted, 1);
    }));
}
