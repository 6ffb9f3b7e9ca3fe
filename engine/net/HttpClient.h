#pragma once

#include "engine/core/Runtime.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

struct HttpResponse {
    bool ok = false;      // a 2xx status, or a file read in full
    long status = 0;      // HTTP status; 0 for file URLs and transport failures
    std::string body;     // raw bytes, never decoded (no content-encoding handling)
    std::string error;    // why it failed, for logs; empty on success
    // A 304 answer to a conditional request: what the caller holds is still current. Not a
    // success (there is no body) and not logged as a failure.
    bool notModified = false;
    // The answer's validators, for a later conditional request; empty when absent or not
    // fit to be sent back (too long, or with control characters).
    std::string etag;
    std::string lastModified;
};

// What a request may receive unless it says otherwise: every body is held in memory, so none
// is unbounded.
inline constexpr size_t DefaultBodyLimit = size_t{4} << 20;

// One GET. Awaitable in a Task (it is Pollable): `co_await request;`.
class HttpRequest {
public:
    explicit HttpRequest(std::string url) : url(std::move(url)) {}
    const std::string& Url() const { return url; }
    bool IsDone() const { return done; }
    bool Succeeded() const { return done && response.ok; }
    bool NotModified() const { return done && response.notModified; }
    const HttpResponse& Response() const { return response; }
    const std::string& Body() const { return response.body; }

private:
    friend class HttpClient;
    std::string url;
    bool done = false;
    HttpResponse response;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A value that may go out as a request header as it is: short, without control characters
// (a line break would start a header of its own). What a server sent is checked with it
// before it is sent back.
bool IsSendableHeaderValue(std::string_view value);

// HTTP(S) GET on libcurl's multi interface, driven from the frame loop: a request never
// blocks a frame. "file://" URLs and absolute file paths go through the same request type.
// TLS certificates are verified as the system does. Bodies are delivered as sent: a
// gzip-encoded body stays compressed. Every request has a byte limit: a body (or file) that
// would pass it ends the transfer there, and the request fails with no body.
//
// Mirrors are bases that serve the same content (a CDN and its origin, a second host). A
// request under one that finds no server there (no connection, a 5xx answer, a stall or a
// timeout) is retried once, with the same path, under the next; a base that fails that way
// MirrorSkipAfter times in a row is left out for the rest of the run while another is left.
// An answer from the server (a 404, a 304, a body over its limit) is final: another base
// would say the same.
class HttpClient final : public Subsystem {
public:
    HttpClient();
    ~HttpClient() override;

    // The current runtime's client, created on first use.
    static HttpClient& Instance();

    std::shared_ptr<HttpRequest> Get(const std::string& url, const HttpHeaders& headers = {},
                                     size_t maxBodyBytes = DefaultBodyLimit);

    // Whole-request limit; 15 s unless set.
    void SetTimeoutSeconds(double seconds) { timeoutSeconds = seconds; }
    double TimeoutSeconds() const { return timeoutSeconds; }
    // A request whose rate stays under one byte a second for this long fails, however long
    // its timeout (curl's low-speed limit; the rate is averaged over the last five seconds or
    // so). 5 s unless set: a server that accepts and never answers costs that, one that stops
    // midway up to five seconds more, never the whole timeout.
    void SetStallSeconds(double seconds) { stallSeconds = seconds; }
    double StallSeconds() const { return stallSeconds; }
    size_t InFlight() const;

    static constexpr int MirrorSkipAfter = 2;
    // One group of interchangeable bases, most preferred first; a base is a URL prefix
    // ("https://cdn.example/levels/"). Fewer than two bases is no group.
    void AddMirrors(std::vector<std::string> bases);

    // Moves finished transfers into their requests.
    void EarlyUpdate() override;
    void Shutdown() override;

private:
    struct Transfer;
    struct Mirror {
        std::string base;
        int failuresInARow = 0;
    };
    void Finish(Transfer& t, int curlCode);
    void Complete(Transfer& t, HttpResponse response);
    // Where a URL under a mirror group goes: the first base not left out, from `after` on
    // (the one after it, cyclically, when given). -1 when no other base is there.
    int PickMirror(const std::vector<Mirror>& group, int after) const;
    bool Retry(Transfer& t, const std::string& failure);
    void NoteMirrorOutcome(Transfer& t, bool failed);

    void* multi = nullptr;
    std::vector<std::vector<Mirror>> mirrorGroups;
    std::vector<std::unique_ptr<Transfer>> transfers;
    double timeoutSeconds = 15;
    double stallSeconds = 5;
};

} // namespace Engine
