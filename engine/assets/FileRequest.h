#pragma once

#include "engine/gfx/ImageCodec.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace Engine {

// A local file read, and for images decoded, on a worker thread; the main thread polls it
// (co_await works on it) and takes the result. Several requests decode in parallel, which is
// what keeps opening a large picture close to the cost of its slowest image. "file://" URLs
// and plain paths are both taken. Dropping a request waits for its worker to finish.
class FileRequest {
public:
    enum class Kind { Text, Image, Job };
    static std::shared_ptr<FileRequest> ReadText(std::string url);
    static std::shared_ptr<FileRequest> ReadImage(std::string url);
    // Image bytes that `bytes` produces on the worker (a file unpacked from an archive, say),
    // decoded there; none fails the request. label names them in the log.
    static std::shared_ptr<FileRequest> DecodeImage(std::function<std::optional<std::string>()> bytes, std::string label);
    // Other file work (unpacking an archive, say) on a worker; it succeeds when job says so.
    // The job must not touch the engine's objects: only files and what it captured.
    static std::shared_ptr<FileRequest> RunJob(std::function<bool()> job);

    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;
    ~FileRequest();

    bool IsDone() const;
    // Headless runs step frames on a manual clock, as fast as they go: there a poll waits for
    // the worker, so a file takes the same number of frames however fast the machine is.
    // The workers of requests made together still run side by side.
    static void SetWaitOnPoll(bool wait);
    // Blocks until the worker is done; true when the file was read (and decoded).
    bool Succeeded();
    // Valid after Succeeded(); move from them to take the data.
    std::string& Text() { return text; }
    DecodedImage& Image() { return image; }
    const std::string& Path() const { return path; }

private:
    FileRequest(std::string path, Kind kind);
    static std::shared_ptr<FileRequest> Start(std::shared_ptr<FileRequest> request);
    void Run();

    std::string path;
    Kind kind;
    bool ok = false;
    std::string text;
    std::function<std::optional<std::string>()> produce; // DecodeImage's bytes, instead of a file
    DecodedImage image;
    std::function<bool()> job;
    std::future<void> work;
};

} // namespace Engine
