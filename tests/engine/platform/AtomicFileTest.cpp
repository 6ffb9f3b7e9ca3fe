#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every fsync of this process passes through here while a test watches: what was flushed,
// and whether the watched file already had its final name at that moment.
struct FsyncWatch {
    struct Call {
        std::string path;
        bool directory;
        bool targetInPlace;
    };
    std::vector<Call> calls;
    std::string target;
};
FsyncWatch* watch = nullptr;

std::string PathOfFd(int fd) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

} // namespace

extern "C" int fsync(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    if (watch) {
        struct stat st {};
        const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        std::error_code ec;
        watch->calls.push_back({PathOfFd(fd), directory, fs::exists(watch->target, ec)});
    }
    return real(fd);
}

namespace {

class DurableRenameTest : public ::testing::Test {
protected:
    DurableRenameTest() : dir(fs::canonical(fs::temp_directory_path()) / ("durable-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir / "in");
    }
    ~DurableRenameTest() override {
        watch = nullptr;
        fs::remove_all(dir);
    }

    // Whether the folder of target was flushed after target got its name.
    bool FolderFlushedAfterRename(const fs::path& target, const std::function<void()>& write) {
        FsyncWatch w;
        w.target = target.string();
        watch = &w;
        write();
        watch = nullptr;
        for (const auto& call : w.calls)
            if (call.directory && call.path == target.parent_path().string() && call.targetInPlace)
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
