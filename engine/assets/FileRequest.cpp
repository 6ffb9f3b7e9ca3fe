/*
 * Runs local file reads, image decoding and other jobs on worker threads and hands the results
 * back through one polled object. The factories fill in a request and pass it to Start, which
 * launches Run; Run leaves its outcome in ok, text or image. Those fields carry no lock: the
 * caller may read them only after Succeeded, whose wait on the future orders the worker's writes
 * before the caller's reads.
 */
#include "engine/assets/FileRequest.h"

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

#include <atomic>
#include <chrono>
#include <filesystem>

namespace Engine {

namespace {

std::atomic<bool> waitOnPoll{false};

// Every file is read whole into memory first: a picture's image or text is far smaller.
constexpr uintmax_t MaxImageFileBytes = uintmax_t{64} << 20;
constexpr uintmax_t MaxTextFileBytes = uintmax_t{16} << 20;

std::string PathOf(std::string url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() >= scheme.size() && url.compare(0, scheme.size(), scheme) == 0)
        url.erase(0, scheme.size());
    return url;
}

} // namespace

// The worker gets a raw pointer, not the shared one: if it held the last reference, the destructor
// would run on the worker and wait for itself. The destructor's wait keeps the pointer valid.
std::shared_ptr<FileRequest> FileRequest::Start(std::shared_ptr<FileRequest> request) {
    request->work = std::async(std::launch::async, [raw = request.get()] { raw->Run(); });
    return request;
}

std::shared_ptr<FileRequest> FileRequest::ReadText(std::string url) {
    return Start(std::shared_ptr<FileRequest>(new FileRequest(PathOf(std::move(url)), Kind::Text)));
}

std::shared_ptr<FileRequest> FileRequest::ReadImage(std::string url) {
    return Start(std::shared_ptr<FileRequest>(new FileRequest(PathOf(std::move(url)), Kind::Image)));
}

std::shared_ptr<FileRequest> FileRequest::DecodeImage(std::function<std::optional<std::string>()> bytes, std::string label) {
    std::shared_ptr<FileRequest> r(new FileRequest(std::move(label), Kind::Image));
    r->produce = std::move(bytes);
    return Start(std::move(r));
}

std::shared_ptr<FileRequest> FileRequest::RunJob(std::function<bool()> job) {
    std::shared_ptr<FileRequest> r(new FileRequest({}, Kind::Job));
    r->job = std::move(job);
    return Start(std::move(r));
}

FileRequest::FileRequest(std::string p, Kind k) : path(std::move(p)), kind(k) {}

FileRequest::~FileRequest() {
    if (work.valid())
        work.wait();
}

void FileRequest::Run() {
    if (kind == Kind::Job) {
        ok = job && job();
        return;
    }
    std::error_code ec;
    const uintmax_t limit = kind == Kind::Text ? MaxTextFileBytes : MaxImageFileBytes;
    std::optional<std::string> bytes = produce ? produce() : std::nullopt;
    // Produced bytes are measured in memory, a file by its size on disk. If that size cannot be
    // had, ec skips the limit and the read below settles the outcome.
    if (const auto size = produce ? (bytes ? bytes->size() : 0) : std::filesystem::file_size(path, ec); !ec && size > limit) {
        Log::Warning("FileRequest", "not reading " + path + ": its " + std::to_string(size) +
                                        " bytes are more than the limit of " + std::to_string(limit));
        return;
    }
    if (!produce)
        bytes = ReadWholeFile(path);
    if (!bytes)
        return;
    if (kind == Kind::Text) {
        text = std::move(*bytes);
        ok = true;
        return;
    }
    // Qualified because the static member of the same name hides the free function.
    auto decoded = Engine::DecodeImage(*bytes);
    if (!decoded) {
        Log::Warning("FileRequest", "cannot decode " + path + ": " + decoded.ErrorMessage());
        return;
    }
    if (decoded->width <= 0 || decoded->height <= 0)
        return;
    image = std::move(*decoded);
    ok = true;
}

void FileRequest::SetWaitOnPoll(bool wait) { waitOnPoll = wait; }

bool FileRequest::IsDone() const {
    if (waitOnPoll && work.valid())
        work.wait();
    return !work.valid() || work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// get() also rethrows what the worker threw, and leaves the future invalid, so a later call goes
// straight to ok.
bool FileRequest::Succeeded() {
    if (work.valid())
        work.get();
    return ok;
}

} // namespace Engine
