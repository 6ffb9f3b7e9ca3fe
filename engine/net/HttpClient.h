#pragma once

#include "engine/core/Runtime.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Engine {

struct HttpResponse {
    bool ok = false;      // a 2xx status, or a file read in full
    long status = 0;      // HTTP status; 0 for file URLs and transport failures
    std::string body;     // raw bytes, never decoded (no content-encoding handling)
    std::string error;    // why it failed, for logs; empty on success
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
    const HttpResponse& Response() const { return response; }
    const std::string& Body() const { return response.body; }

private:
    friend class HttpClient;
    std::string url;
    bool done = false;
    HttpResponse response;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// HTTP(S) GET on libcurl's multi interface, driven from the frame loop: a request never
// blocks a frame. "file://" URLs and absolute file paths go through the same request type.
// TLS certificates are verified as the system does. Bodies are delivered as sent: a
// gzip-encoded body stays compressed. Every request has a byte limit: a body (or file) that
// would pass it ends the transfer there, and the request fails with no body.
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

    // Moves finished transfers into their requests.
    void EarlyUpdate() override;
    void Shutdown() override;

private:
    struct Transfer;
    void Finish(Transfer& t, int curlCode);
    void Complete(Transfer& t, HttpResponse response);

    void* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;
    double timeoutSeconds = 15;
    double stallSeconds = 5;
};

} // namespace Engine
