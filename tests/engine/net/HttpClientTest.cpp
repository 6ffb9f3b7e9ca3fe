#include "support/HttpTestServer.h"
#include "support/RefusingPort.h"
#include "support/RuntimeFixture.h"
#include "support/StalledServer.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/net/Gzip.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace Engine;
using Requests = std::vector<std::shared_ptr<HttpRequest>>;

namespace {

using WallClock = std::chrono::steady_clock;

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path FreshDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Pumps the client as the frame loop would until every request is done or the wall-clock
// limit passes; returns the seconds it took.
double PumpUntilDone(HttpClient& client, const Requests& requests, double limitSeconds = 5) {
    const auto start = WallClock::now();
    auto allDone = [&] { return std::all_of(requests.begin(), requests.end(), [](auto& r) { return r->IsDone(); }); };
    while (!allDone() && WallClock::now() - start < std::chrono::duration<double>(limitSeconds)) {
        client.EarlyUpdate();
        std::this_thread::yield();
    }
    return std::chrono::duration<double>(WallClock::now() - start).count();
}

// A served file tree and the server, shared by a suite: starting python is the slow part.
struct ServedTree {
    fs::path dir;
    std::string picture = RandomBytes(300 * 1024, 7); // binary, with NUL bytes
    std::unique_ptr<TestSupport::HttpTestServer> server;
    std::string error;

    explicit ServedTree(const std::string& name) : dir(FreshDir(name)) {
        WriteFile(dir / "picture" / "lines.bin", picture);
        server = TestSupport::HttpTestServer::Start(dir, error);
    }
    ~ServedTree() {
        server.reset();
        fs::remove_all(dir);
    }
    std::string Url(std::string_view path) const { return server->Url(path); }
};

class HttpServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree = new ServedTree("httpclient"); }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(tree->server) << tree->error; }

    std::shared_ptr<HttpRequest> GetAndWait(const std::string& path, const HttpHeaders& headers = {}) {
        auto request = client.Get(tree->Url(path), headers);
        PumpUntilDone(client, {request});
        EXPECT_TRUE(request->IsDone()) << path;
        return request;
    }

    static ServedTree* tree;
    HttpClient client;
};

ServedTree* HttpServerTest::tree = nullptr;

} // namespace

TEST_F(HttpServerTest, OutcomeFollowsStatusAndTransport) {
    constexpr long AnyStatus = -1;
    struct Case {
        std::string path;
        bool ok;
        long status;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"/picture/lines.bin", true, 200, tree->picture},
        {"/status/204", true, 204, ""},
        {"/redirect/2", true, 200, "arrived"},
        {"/picture/missing.bin", false, 404, std::nullopt},
        {"/status/404", false, 404, "status 404"},
        {"/status/500", false, 500, "status 500"},
        {"/redirect/8", false, AnyStatus, std::nullopt}, // beyond the redirect limit
        {"/truncated", false, AnyStatus, ""},            // a partial body is dropped
    };
    Requests requests;
    for (const auto& c : cases)
        requests.push_back(client.Get(tree->Url(c.path)));
    PumpUntilDone(client, requests);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HttpRequest& r = *requests[i];
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(r.IsDone());
        EXPECT_EQ(r.Succeeded(), c.ok);
        EXPECT_EQ(r.Response().ok, c.ok);
        EXPECT_EQ(r.Response().error.empty(), c.ok) << r.Response().error;
        if (c.status != AnyStatus) {
            EXPECT_EQ(r.Response().status, c.status);
        }
        if (c.body) {
            EXPECT_EQ(r.Body(), *c.body);
        }
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpServerTest, HeadersGoOutAsGivenAndBodiesArriveUndecoded) {
    const HttpHeaders headers = {{"accept-encoding", "gzip"}, {"user-agent", "gzip"}, {"x-empty", ""}};
    auto echo = GetAndWait("/echo-headers", headers);
    ASSERT_TRUE(echo->Succeeded()) << echo->Response().error;
    EXPECT_NE(echo->Body().find("accept-encoding: gzip\n"), std::string::npos) << echo->Body();
    EXPECT_NE(echo->Body().find("user-agent: gzip\n"), std::string::npos) << echo->Body();
    EXPECT_NE(echo->Body().find("x-empty: \n"), std::string::npos) << echo->Body();

    const std::string text = R"({"pictures":[1,2,3],"name":"gzip stays gzip"})";
    auto zipped = GetAndWait("/gzip?text=" + PercentEncode(text), headers);
    ASSERT_TRUE(zipped->Succeeded()) << zipped->Response().error;
    EXPECT_TRUE(Gzip::LooksCompressed(zipped->Body()));
    EXPECT_EQ(Gzip::Decompress(zipped->Body()), text);
}

TEST_F(HttpServerTest, AHeaderValueThatWouldStartAnotherHeaderIsNeverSent) {
    auto request = GetAndWait("/echo-headers", {{"if-none-match", "\"v1\"\r\nx-injected: 1"}});
    EXPECT_FALSE(request->Succeeded());
    EXPECT_EQ(request->Response().status, 0) << "refused before anything went out";
}

TEST_F(HttpServerTest, TimeoutEndsASlowRequest) {
    client.SetTimeoutSeconds(1);
    auto request = client.Get(tree->Url("/slow?seconds=5"));
    const double took = PumpUntilDone(client, {request});
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    EXPECT_FALSE(request->Response().error.empty());
    EXPECT_LT(took, 3.0);
}

TEST_F(HttpServerTest, RequestsRunConcurrently) {
    Requests requests;
    for (int i = 0; i < 3; ++i)
        requests.push_back(client.Get(tree->Url("/slow?seconds=0.3")));
    EXPECT_EQ(client.InFlight(), 3u);
    const double took = PumpUntilDone(client, requests);
    for (auto& r : requests)
        EXPECT_TRUE(r->Succeeded()) << r->Response().error;
    EXPECT_LT(took, 0.8) << "three 0.3 s requests in sequence would take 0.9 s";
}

TEST_F(HttpServerTest, FailureLogNamesTheResourceButNoCredentials) {
    LogCapture log;
    const std::string url = "http://scott:hunter2@127.0.0.1:" + std::to_string(tree->server->Port()) +
                            "/status/404?token=s3cret#part";
    auto request = client.Get(url, {{"authorization", "Bearer h3ader"}});
    PumpUntilDone(client, {request});
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());

    EXPECT_TRUE(log.Contains(LogLevel::Info, "[HttpClient]"));
    EXPECT_TRUE(log.Contains("http://127.0.0.1:" + std::to_string(tree->server->Port()) + "/status/404"));
    for (const char* secret : {"scott", "hunter2", "s3cret", "token", "h3ader", "part"})
        EXPECT_FALSE(log.Contains(secret)) << secret;
}

TEST_F(HttpServerTest, AbandonedRequestIsDropped) {
    auto request = client.Get(tree->Url("/slow?seconds=5"));
    EXPECT_EQ(client.InFlight(), 1u);
    request.reset();
    client.EarlyUpdate();
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpServerTest, RequestsOutliveTheirClientAsFailures) {
    std::shared_ptr<HttpRequest> pending;
    {
        HttpClient shortLived;
        pending = shortLived.Get(tree->Url("/slow?seconds=5"));
        shortLived.EarlyUpdate();
        EXPECT_FALSE(pending->IsDone());
    }
    ASSERT_TRUE(pending->IsDone());
    EXPECT_FALSE(pending->Succeeded());

    client.Shutdown();
    auto late = client.Get(tree->Url("/picture/lines.bin"));
    EXPECT_TRUE(late->IsDone());
    EXPECT_FALSE(late->Succeeded());
}

TEST(HttpClientTest, ConnectionRefusedFails) {
    TestSupport::RefusingPort refusing;
    ASSERT_GT(refusing.Port(), 0);
    HttpClient client;
    auto request = client.Get(refusing.Url("/catalogue.json"));
    PumpUntilDone(client, {request});
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    EXPECT_EQ(request->Response().status, 0);
    EXPECT_FALSE(request->Response().error.empty());
}

TEST_F(HttpServerTest, AServerThatStopsSendingIsGivenUpAfterTheStallTimeNotTheTimeout) {
    TestSupport::StalledServer stalled; // accepts, never answers
    ASSERT_GT(stalled.Port(), 0);
    client.SetTimeoutSeconds(600);
    client.SetStallSeconds(1);
    const Requests requests = {client.Get(stalled.Url("/gc/gc.dat")), client.Get(tree->Url("/pause?after=4000&seconds=30"))};
    EXPECT_EQ(client.InFlight(), 2u);
    // Far below both the timeout and the pause: only the stall limit can end these.
    PumpUntilDone(client, requests, 20);
    for (const auto& request : requests) {
        SCOPED_TRACE(request->Url());
        ASSERT_TRUE(request->IsDone());
        EXPECT_FALSE(request->Succeeded());
        EXPECT_TRUE(request->Body().empty()) << "the bytes before the stall are dropped";
    }
}

namespace {

class HttpLocalFileTest : public ::testing::Test {
protected:
    HttpLocalFileTest() : dir(FreshDir(std::string("httpfile-") + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
    ~HttpLocalFileTest() override { fs::remove_all(dir); }
    fs::path dir;
    HttpClient client;
};

} // namespace

TEST_F(HttpLocalFileTest, FilesAreReadAtTheNextUpdate) {
    const std::string picture = RandomBytes(100 * 1024, 3);
    WriteFile(dir / "picture.bin", picture);
    WriteFile(dir / "a b#1.txt", "odd name");
    WriteFile(dir / "empty.txt", "");
    fs::create_directories(dir / "folder");
    const std::string d = dir.string();

    struct Case {
        std::string url;
        std::optional<std::string> body; // none: the request fails
    };
    const Case cases[] = {
        {"file://" + d + "/picture.bin", picture},
        {"file://localhost" + d + "/picture.bin", picture},
        {d + "/picture.bin", picture},
        {d + "/a b#1.txt", "odd name"},
        {"file://" + d + "/a%20b%231.txt", "odd name"},
        {"file://" + d + "/picture.bin?v=2", picture},
        {d + "/empty.txt", ""},
        {"file://" + d + "/missing.bin", std::nullopt},
        {d + "/missing.bin", std::nullopt},
        {d + "/folder", std::nullopt},
        {"file://elsewhere" + d + "/picture.bin", std::nullopt},
    };
    Requests requests;
    for (const auto& c : cases)
        requests.push_back(client.Get(c.url));
    for (auto& r : requests)
        EXPECT_FALSE(r->IsDone()) << r->Url();

    client.EarlyUpdate();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HttpRequest& r = *requests[i];
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(r.IsDone());
        EXPECT_EQ(r.Succeeded(), c.body.has_value());
        EXPECT_EQ(r.Response().status, 0);
        if (c.body) {
            EXPECT_EQ(r.Body(), *c.body);
        } else {
            EXPECT_FALSE(r.Response().error.empty());
        }
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

namespace {

struct Fetcher : Component {
    std::string url;
    std::optional<std::string> body;
    bool finished = false;

    Task<> Fetch() {
        auto request = HttpClient::Instance().Get(url);
        co_await request;
        if (request->Succeeded())
            body = request->Body();
        finished = true;
    }
};

class HttpRuntimeTest : public TestSupport::RuntimeFixture {
protected:
    static void SetUpTestSuite() { tree = new ServedTree("httpruntime"); }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(tree->server) << tree->error; }

    // Frames until the condition holds; real I/O sets the pace, so the limit is wall time.
    bool FramesUntil(const std::function<bool()>& condition, double limitSeconds = 5) {
        const auto start = WallClock::now();
        while (!condition() && WallClock::now() - start < std::chrono::duration<double>(limitSeconds))
            Frames(1);
        return condition();
    }

    static ServedTree* tree;
};

ServedTree* HttpRuntimeTest::tree = nullptr;

} // namespace

TEST_F(HttpRuntimeTest, TaskResumesWithTheFinishedRequest) {
    auto* fetcher = ActiveScene().CreateNode("fetcher")->AddComponent<Fetcher>();
    fetcher->url = tree->Url("/picture/lines.bin");
    fetcher->StartCoroutine(fetcher->Fetch());
    EXPECT_EQ(runtime->GetSystem<HttpClient>(), &HttpClient::Instance());

    ASSERT_TRUE(FramesUntil([&] { return fetcher->finished; }));
    EXPECT_EQ(fetcher->body, tree->picture);
}

TEST_F(HttpRuntimeTest, RuntimeShutdownFailsPendingRequests) {
    auto request = HttpClient::Instance().Get(tree->Url("/slow?seconds=5"));
    Frames(2);
    EXPECT_FALSE(request->IsDone());
    runtime.reset();
    ASSERT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
}

TEST_F(HttpServerTest, ABodyOverItsLimitEndsTheTransferAndFailsWithNothingKept) {
    struct Case {
        std::string path;
        size_t limit;
        bool ok;
    };
    const Case cases[] = {
        {"/bytes/" + std::to_string(DefaultBodyLimit + 1), DefaultBodyLimit, false}, // a request that states no limit
        {"/endless", DefaultBodyLimit, false},
        {"/endless", 1000, false},
        {"/bytes/1000", 1000, true},
        {"/bytes/1001", 1000, false}, // refused on its declared length
        {"/unsized/1000", 1000, true},
        {"/unsized/1001", 1000, false}, // stopped by the write callback
        {"/status/500", 4, false},
    };
    Requests requests;
    for (const auto& c : cases)
        requests.push_back(c.limit == DefaultBodyLimit ? client.Get(tree->Url(c.path)) : client.Get(tree->Url(c.path), {}, c.limit));
    PumpUntilDone(client, requests);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HttpRequest& r = *requests[i];
        SCOPED_TRACE(c.path + " under " + std::to_string(c.limit));
        ASSERT_TRUE(r.IsDone());
        EXPECT_EQ(r.Succeeded(), c.ok) << r.Response().error;
        if (c.ok) {
            EXPECT_EQ(r.Body().size(), c.limit);
        } else {
            EXPECT_TRUE(r.Body().empty());
            EXPECT_NE(r.Response().error.find("limit of " + std::to_string(c.limit) + " bytes"), std::string::npos)
                << r.Response().error;
        }
    }
    EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpLocalFileTest, AFileOverItsLimitIsNotRead) {
    WriteFile(dir / "package.pdf", std::string(1001, 'p'));
    auto exact = client.Get((dir / "package.pdf").string(), {}, 1001);
    auto over = client.Get("file://" + (dir / "package.pdf").string(), {}, 1000);
    PumpUntilDone(client, {exact, over});
    EXPECT_EQ(exact->Body().size(), 1001u);
    EXPECT_FALSE(over->Succeeded());
    EXPECT_TRUE(over->Body().empty());
    EXPECT_NE(over->Response().error.find("limit of 1000 bytes"), std::string::npos) << over->Response().error;
}

namespace {

class HttpMirrorTest : public HttpServerTest {
protected:
    void SetUp() override {
        HttpServerTest::SetUp();
        // Below "/broken/" every path answers 503.
        WriteFile(tree->dir / "broken/picture/lines.bin.how", "503");
        WriteFile(tree->dir / "broken/other.bin.how", "503");
        WriteFile(tree->dir / "other.bin", "other");
        ASSERT_GT(refusing.Port(), 0);
        ASSERT_GT(stalled.Port(), 0);
        client.SetStallSeconds(1);
    }
    // Asked outside the mirror group, which would send it to the first base.
    int RequestsUnder(const std::string& prefix) {
        HttpClient plain;
        auto log = plain.Get(tree->Url("/_requests"));
        PumpUntilDone(plain, {log});
        int n = 0;
        std::istringstream in(log->Body());
        for (std::string line; std::getline(in, line);)
            n += line.starts_with(prefix);
        return n;
    }
    TestSupport::RefusingPort refusing;
    TestSupport::StalledServer stalled;
};

} // namespace

TEST_F(HttpMirrorTest, ARequestThatFindsNoServerIsRetriedOnceUnderTheNextBase) {
    struct Case {
        const char* name;
        std::vector<std::string> bases; // the request names the first
        bool ok;
        long status;
    };
    const Case cases[] = {
        {"refused", {refusing.Url("/"), tree->Url("/")}, true, 200},
        {"5xx", {tree->Url("/broken/"), tree->Url("/")}, true, 200},
        {"stalled", {stalled.Url("/"), tree->Url("/")}, true, 200},
        {"an answer is final", {tree->Url("/empty/"), tree->Url("/")}, false, 404},
        {"once only", {refusing.Url("/"), tree->Url("/broken/"), tree->Url("/")}, false, 503},
        {"no group", {refusing.Url("/")}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient mirrored;
        mirrored.SetStallSeconds(1);
        mirrored.AddMirrors(c.bases);
        auto request = mirrored.Get(c.bases.front() + "picture/lines.bin");
        PumpUntilDone(mirrored, {request}, 15);
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->Succeeded(), c.ok) << request->Response().error;
        EXPECT_EQ(request->Response().status, c.status);
        if (c.ok) {
            EXPECT_EQ(request->Body(), tree->picture);
        }
    }
}

TEST_F(HttpMirrorTest, ABaseThatKeepsFailingIsLeftOutForTheRestOfTheRun) {
    client.AddMirrors({tree->Url("/broken/"), tree->Url("/")});
    const int before = RequestsUnder("/broken/");
    for (const char* path : {"picture/lines.bin", "picture/lines.bin", "other.bin", "picture/lines.bin"}) {
        auto request = GetAndWait(std::string("/broken/") + path);
        EXPECT_TRUE(request->Succeeded()) << path << ": " << request->Response().error;
    }
    EXPECT_EQ(RequestsUnder("/broken/") - before, HttpClient::MirrorSkipAfter) << "asked until it had failed that often, then not";
}

TEST_F(HttpServerTest, AConditionalRequestForAnUnchangedFileIsNotModified) {
    auto first = GetAndWait("/picture/lines.bin");
    ASSERT_TRUE(first->Succeeded()) << first->Response().error;
    ASSERT_FALSE(first->Response().lastModified.empty());
    LogCapture log;
    auto again = GetAndWait("/picture/lines.bin", {{"if-modified-since", first->Response().lastModified}});
    EXPECT_TRUE(again->NotModified());
    EXPECT_FALSE(again->Succeeded());
    EXPECT_TRUE(again->Body().empty());
    EXPECT_FALSE(log.Contains("failed")) << "a 304 is no failure";
}
