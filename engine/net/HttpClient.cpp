// Transfers live in the client, requests with their callers: a transfer holds its request
// weakly, so a caller that drops a request aborts its download at the next frame, and a
// client that goes away fails every request still waiting on it.
//
// Local files (file:// URLs, absolute paths) bypass curl: curl reports a directory as an
// empty successful body, and a file request must only succeed when a regular file was read
// in full. They are read at the next EarlyUpdate, so a caller sees the same timing as for a
// network request.

#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/core/Result.h"
#include "engine/net/BoundedBody.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

namespace Engine {

namespace {

constexpr long MaxRedirects = 5;
constexpr long MaxConnectTimeoutMs = 10'000;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
    void operator()(char* text) const { curl_free(text); }
};

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsLocal(std::string_view url) { return url.starts_with('/') || StartsWithNoCase(url, "file://"); }

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// The file path a local URL names: an absolute path as is, or a file URL on this host.
Result<std::string> LocalPath(std::string_view url) {
    if (url.starts_with('/'))
        return std::string(url);
    std::string_view rest = url.substr(std::string_view("file://").size());
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return Error{"file URL without a path"};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost")))
        return Error{"file URL names another host"};
    auto path = PercentDecode(rest.substr(slash));
    if (!path)
        return Error{"malformed file URL"};
    return std::move(*path);
}

HttpResponse ReadLocalFile(const std::string& path, size_t maxBytes) {
    HttpResponse response;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        response.error = "file not found";
        return response;
    }
    if (!std::filesystem::is_regular_file(status)) {
        response.error = "not a regular file";
        return response;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        response.error = "cannot open file";
        return response;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) {
        response.error = "the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        return response;
    }
    BoundedBody body(maxBytes);
    char buffer[64 * 1024];
    // The size may change while the file is read: the limit holds for what is read.
    while ((in.read(buffer, sizeof buffer) || in.gcount() > 0) && body.Append(buffer, static_cast<size_t>(in.gcount()))) {
    }
    if (body.Failed()) {
        response.error = body.Failure();
        return response;
    }
    if (in.bad()) {
        response.error = "read error";
        return response;
    }
    response.body = body.Take();
    response.ok = true;
    return response;
}

std::string CurlPart(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw)
        return {};
    std::unique_ptr<char, CurlFree> owned(raw);
    return owned.get();
}

// Scheme, host, port and path only: user names, passwords, query strings and fragments may
// carry credentials and never reach a log.
std::string LoggableUrl(const std::string& url) {
    if (url.starts_with('/'))
        return url;
    if (StartsWithNoCase(url, "file://"))
        return url.substr(0, url.find_first_of("?#"));
    std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return "(malformed URL)";
    std::string out = CurlPart(parsed.get(), CURLUPART_SCHEME) + "://" + CurlPart(parsed.get(), CURLUPART_HOST);
    if (std::string port = CurlPart(parsed.get(), CURLUPART_PORT); !port.empty())
        out += ":" + port;
    return out + CurlPart(parsed.get(), CURLUPART_PATH);
}

// A response header fit to be sent back in a later request, or empty.
std::string ValidatorHeader(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    // -1: the last request of a transfer that followed redirects.
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK || !header || !header->value)
        return {};
    const std::string_view value = header->value;
    return IsSendableHeaderValue(value) ? std::string(value) : std::string();
}

// Called by curl: must not throw. Answering less than it was given ends the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user) noexcept {
    const size_t bytes = size * count;
    return static_cast<BoundedBody*>(user)->Append(data, bytes) ? bytes : 0;
}

} // namespace

bool IsSendableHeaderValue(std::string_view value) {
    return value.size() <= 256 &&
           std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

struct HttpClient::Transfer {
    enum class Kind { Network, LocalFile, Failed };

    Kind kind = Kind::Failed;
    std::weak_ptr<HttpRequest> request;
    std::string loggableUrl;
    std::string localPath; // LocalFile
    std::string failure;   // Failed: why it never started
    CURLM* multi = nullptr;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_slist, SlistFree> headers;
    BoundedBody body{DefaultBodyLimit};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool finished = false;
    // Under a mirror group: which group and base, and the URL's part after the base.
    int group = -1;
    int mirror = -1;
    std::string rest;
    bool retried = false;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // An easy handle still attached to the multi handle must leave it before cleanup.
        if (easy && multi)
            curl_multi_remove_handle(multi, easy.get());
    }
};

HttpClient::HttpClient() {
    InitCurlOnce();
    multi = curl_multi_init();
    if (!multi)
        Log::Error("HttpClient", "curl_multi_init failed; every request will fail");
}

HttpClient::~HttpClient() { Shutdown(); }

HttpClient& HttpClient::Instance() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<HttpClient>())
        return *existing;
    return rt.AddSystem(std::make_unique<HttpClient>());
}

size_t HttpClient::InFlight() const { return transfers.size(); }

void HttpClient::AddMirrors(std::vector<std::string> bases) {
    // Local files are read directly, never through a mirror.
    std::erase_if(bases, [](const std::string& base) { return base.empty() || IsLocal(base); });
    if (bases.size() < 2)
        return;
    std::vector<Mirror> group;
    for (auto& base : bases)
        group.push_back({std::move(base)});
    mirrorGroups.push_back(std::move(group));
}

int HttpClient::PickMirror(const std::vector<Mirror>& group, int after) const {
    const int n = static_cast<int>(group.size());
    auto usable = [&](int i) { return group[size_t(i)].failuresInARow < MirrorSkipAfter; };
    if (after < 0) {
        for (int i = 0; i < n; ++i)
            if (usable(i))
                return i;
        return 0; // every base is failing: keep asking, in order
    }
    for (int k = 1; k < n; ++k)
        if (usable((after + k) % n))
            return (after + k) % n;
    return n > 1 ? (after + 1) % n : -1;
}

void HttpClient::NoteMirrorOutcome(Transfer& t, bool failed) {
    Mirror& m = mirrorGroups[size_t(t.group)][size_t(t.mirror)];
    if (!failed) {
        m.failuresInARow = 0;
        return;
    }
    if (++m.failuresInARow == MirrorSkipAfter)
        Log::Warning("HttpClient", LoggableUrl(m.base) + " failed " + std::to_string(MirrorSkipAfter) +
                                       " times in a row; left out for the rest of the run");
}

bool HttpClient::Retry(Transfer& t, const std::string& failure) {
    if (t.retried)
        return false;
    const auto& group = mirrorGroups[size_t(t.group)];
    const int next = PickMirror(group, t.mirror);
    if (next < 0)
        return false;
    const std::string url = group[size_t(next)].base + t.rest;
    CURL* easy = t.easy.get();
    curl_multi_remove_handle(t.multi, easy);
    t.body = BoundedBody(t.body.Limit());
    t.errorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (curl_multi_add_handle(t.multi, easy) != CURLM_OK)
        return false;
    Log::Info("HttpClient", "GET " + t.loggableUrl + " failed: " + failure + "; trying " + LoggableUrl(url));
    t.loggableUrl = LoggableUrl(url);
    t.mirror = next;
    t.retried = true;
    return true;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, const HttpHeaders& headers, size_t maxBodyBytes) {
    auto request = std::make_shared<HttpRequest>(url);
    if (!multi) {
        request->done = true;
        request->response.error = "client shut down";
        return request;
    }

    auto t = std::make_unique<Transfer>();
    t->request = request;
    std::string target = url;
    if (!IsLocal(url)) {
        size_t matched = 0;
        for (size_t g = 0; g < mirrorGroups.size(); ++g)
            for (const Mirror& m : mirrorGroups[g])
                if (m.base.size() > matched && url.starts_with(m.base)) {
                    matched = m.base.size();
                    t->group = static_cast<int>(g);
                    t->rest = url.substr(matched);
                }
        if (t->group >= 0) {
            const auto& group = mirrorGroups[size_t(t->group)];
            t->mirror = PickMirror(group, -1);
            target = group[size_t(t->mirror)].base + t->rest;
        }
    }
    t->loggableUrl = LoggableUrl(target);
    t->multi = static_cast<CURLM*>(multi);
    t->body = BoundedBody(maxBodyBytes);

    if (IsLocal(url)) {
        if (auto path = LocalPath(url)) {
            t->kind = Transfer::Kind::LocalFile;
            t->localPath = std::move(*path);
        } else {
            t->failure = path.ErrorMessage();
        }
        transfers.push_back(std::move(t));
        return request;
    }

    t->easy.reset(curl_easy_init());
    if (!t->easy) {
        t->failure = "cannot create a transfer";
        transfers.push_back(std::move(t));
        return request;
    }
    CURL* easy = t->easy.get();

    for (const auto& [name, value] : headers) {
        // "Name;" is how curl sends a header with an empty value ("Name:" would remove it).
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* head = IsSendableHeaderValue(name) && IsSendableHeaderValue(value) ? curl_slist_append(t->headers.get(), line.c_str()) : nullptr;
        if (!head) {
            t->failure = "cannot build request headers";
            t->easy.reset();
            transfers.push_back(std::move(t));
            return request;
        }
        // The same list, whose head is new only when it was empty.
        (void)t->headers.release();
        t->headers.reset(head);
    }

    const double seconds = timeoutSeconds > 0 ? timeoutSeconds : 15.0;
    const long timeoutMs = std::max(1L, std::lround(seconds * 1000));

    curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, MaxConnectTimeoutMs));
    // Under one byte a second for the stall time ends the transfer: a server that accepts the
    // connection and never answers as well as one that stops midway.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, std::lround(stallSeconds > 0 ? stallSeconds : 5.0)));
    // Signals would interrupt the frame loop's thread; the threaded resolver needs none.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t->body);
    // Refuses a declared length over the limit before any byte; the callback stops the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<size_t>(maxBodyBytes, INT64_MAX)));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    if (t->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers.get());

    if (curl_multi_add_handle(t->multi, easy) != CURLM_OK) {
        t->failure = "cannot start the transfer";
        t->easy.reset();
        transfers.push_back(std::move(t));
        return request;
    }
    t->kind = Transfer::Kind::Network;
    transfers.push_back(std::move(t));
    // Starts resolving and connecting now rather than a frame later; never waits.
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi), &running);
    return request;
}

void HttpClient::EarlyUpdate() {
    if (!multi)
        return;

    // A request nobody holds any more is not worth finishing.
    std::erase_if(transfers, [](const auto& t) { return t->request.expired(); });

    // Only transfers queued before this frame: none can be added while the loop runs.
    for (auto& t : transfers) {
        if (t->kind == Transfer::Kind::LocalFile) {
            Complete(*t, ReadLocalFile(t->localPath, t->body.Limit()));
        } else if (t->kind == Transfer::Kind::Failed) {
            HttpResponse failed;
            failed.error = t->failure;
            Complete(*t, std::move(failed));
        }
    }

    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi), &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner)
            Finish(*reinterpret_cast<Transfer*>(owner), static_cast<int>(message->data.result));
    }

    std::erase_if(transfers, [](const auto& t) { return t->finished; });
}

void HttpClient::Finish(Transfer& t, int curlCode) {
    HttpResponse response;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    const auto code = static_cast<CURLcode>(curlCode);
    bool noServer = false; // nobody answered for the base: another one may
    if (t.body.Failed()) {
        response.error = t.body.Failure();
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        response.error = "the declared length is larger than the limit of " + std::to_string(t.body.Limit()) + " bytes";
    } else if (code != CURLE_OK) {
        // A partial body must never pass for a whole one.
        response.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
        noServer = true;
    } else if (response.status == 304) {
        response.notModified = true;
        response.error = "not modified";
    } else if (response.status < 200 || response.status > 299) {
        response.body = t.body.Take();
        response.error = "HTTP " + std::to_string(response.status);
        noServer = response.status >= 500;
    } else {
        response.body = t.body.Take();
        response.ok = true;
    }
    if (t.group >= 0) {
        NoteMirrorOutcome(t, noServer);
        if (noServer && Retry(t, response.error))
            return;
    }
    if (response.ok || response.notModified) {
        response.etag = ValidatorHeader(t.easy.get(), "ETag");
        response.lastModified = ValidatorHeader(t.easy.get(), "Last-Modified");
    }
    Complete(t, std::move(response));
}

void HttpClient::Complete(Transfer& t, HttpResponse response) {
    t.finished = true;
    if (!response.ok && !response.notModified)
        Log::Info("HttpClient", "GET " + t.loggableUrl + " failed: " + response.error);
    if (auto request = t.request.lock()) {
        request->response = std::move(response);
        request->done = true;
    }
}

void HttpClient::Shutdown() {
    if (!multi)
        return;
    for (auto& t : transfers) {
        if (auto request = t->request.lock()) {
            request->response = HttpResponse{};
            request->response.error = "client shut down";
            request->done = true;
        }
    }
    transfers.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi));
    multi = nullptr;
}

} // namespace Engine
