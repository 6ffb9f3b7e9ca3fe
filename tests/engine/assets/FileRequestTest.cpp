/*
 * Checks requests that read files, decode images or run a job on a worker thread. The tests ask
 * for the outcome straight after starting the work, so the request has to do the waiting, and
 * failures show up as a result rather than an exception.
 */
#include "engine/assets/FileRequest.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <thread>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

class FileRequestTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("brimora-filerequest-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    // Waiting on a poll is a process-wide switch, so it is turned off again here for the tests
    // that follow.
    void TearDown() override {
        FileRequest::SetWaitOnPoll(false);
        fs::remove_all(dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(WriteFileAtomic(path, bytes));
        return path;
    }
};

} // namespace

TEST_F(FileRequestTest, ReadsAndDecodesOnAWorkerAndReportsWhatFailed) {
    // Two ARGB pixels in one row, so the row order cannot matter. The second has alpha 128 and
    // must come back with its colours unchanged.
    const uint8_t argb[] = {255, 10, 20, 30, 128, 40, 50, 60};
    auto image = FileRequest::ReadImage("file://" + Write("a.png", EncodePng(argb, 2, 1, PixelLayout::ARGB, RowOrder::BottomUp)));
    auto text = FileRequest::ReadText(Write("a.json", "{\"a\":1}"));
    auto missing = FileRequest::ReadImage((dir / "none.png").string());
    auto broken = FileRequest::ReadImage(Write("b.png", "\x89PNG broken"));
    // Bytes unpacked into memory take the same decode and the same failure.
    const std::string png = EncodePng(argb, 2, 1, PixelLayout::ARGB, RowOrder::BottomUp);
    // The reader runs on a worker, so it carries its own copy of the bytes.
    auto held = FileRequest::DecodeImage([png] { return std::optional(png); }, "in memory");
    auto heldBroken = FileRequest::DecodeImage([] { return std::optional<std::string>("\x89PNG broken"); }, "in memory");
    auto none = FileRequest::DecodeImage([] { return std::optional<std::string>(); }, "in memory");
    ASSERT_TRUE(image->Succeeded());
    EXPECT_EQ(image->Image().width, 2);
    EXPECT_EQ(image->Image().argb, std::vector<uint8_t>(std::begin(argb), std::end(argb)));
    ASSERT_TRUE(text->Succeeded());
    EXPECT_EQ(text->Text(), "{\"a\":1}");
    EXPECT_FALSE(missing->Succeeded());
    EXPECT_FALSE(broken->Succeeded());
    // A failed request counts as done too, so code that polls for completion does not hang on a
    // missing file.
    EXPECT_TRUE(missing->IsDone());
    ASSERT_TRUE(held->Succeeded());
    EXPECT_EQ(held->Image().argb, image->Image().argb);
    EXPECT_FALSE(heldBroken->Succeeded());
    EXPECT_FALSE(none->Succeeded());
}

TEST_F(FileRequestTest, AJobSucceedsWhenItSaysSoAndAPollCanWaitForIt) {
    EXPECT_FALSE(FileRequest::RunJob([] { return false; })->Succeeded());
    FileRequest::SetWaitOnPoll(true);
    // Written here and read on the worker, hence atomic. The job holds a reference to it and must
    // end before this test returns, which the waiting poll ensures.
    std::atomic<bool> polled{false};
    auto job = FileRequest::RunJob([&polled] {
        while (!polled)
            std::this_thread::yield();
        return true;
    });
    polled = true;
    EXPECT_TRUE(job->IsDone()); // the worker was still going: the poll waited for it
    EXPECT_TRUE(job->Succeeded());
}
