/*
 * Drives ImageMgr the way the thumbnail cells do and looks straight into its task lists, pool and
 * use counts. A Client asks for a picture, the request runs or waits for a slot, a source on the
 * device or the server supplies the bytes, and the texture arrives under a lease that counts as a
 * use. Loads advance only while the fixture runs frames, so a test puts its files and settings in
 * place, asks, settles and then checks. The colours of the planted images tell which source
 * answered.
 */
#include "support/AppFixture.h"
#include "support/HttpTestServer.h"
#include "support/PictureFixture.h"

#include "app/colouring/DrawSceneCtrl.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Brimora::Module::ImageLoadTask;
using Brimora::Module::ImageMgr;
using Engine::Color32;
using Brimora::GamePlay::PaletteMarkData;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;

// One thumbnail client: counts deliveries and failures, keeps the last texture and holds
// every use.
struct Client {
    // Both callbacks capture this, so a Client must stay at one address while its task lives. That
    // is why the tests keep groups of them as unique_ptr in a vector, which may move its elements
    // when it grows.
    explicit Client(const std::string& id)
        : task(std::make_shared<ImageLoadTask>(
              id, 1,
              [this](Brimora::Module::ThumbnailLease lease) {
                  ++calls;
                  // The texture is read before the lease is moved into the vector on the next
                  // line. Keeping the lease keeps the picture counted as in use.
                  last = lease.Texture();
                  leases.push_back(std::move(lease));
              },
              [this](const std::string& level) { failures.push_back(level); })) {}
    // The same task is used again with a new level, so a second Ask means that one client has
    // moved on, not that another has arrived.
    void Ask(const std::string& level) {
        task->level = level;
        ImageMgr::Instance()->LoadThumbnail(task);
    }
    std::shared_ptr<ImageLoadTask> task;
    int calls = 0;
    std::vector<std::string> failures;
    std::shared_ptr<Engine::Texture> last;
    std::vector<Brimora::Module::ThumbnailLease> leases;
};

// A 4x4 image of one colour, as PNG or JPEG bytes.
std::string Image(Color32 c, bool jpeg = false) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, 255});
    return jpeg ? Engine::EncodeJpeg(rgba.data(), 4, 4, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown, 95)
                : Engine::EncodePng(rgba.data(), 4, 4, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown);
}

// Each source has a channel of its own. The colours differ by 200 in two channels, far beyond what
// Near allows, so a picture from the wrong source cannot pass.
constexpr Color32 Saved{200, 0, 0, 255};
constexpr Color32 Cached{0, 200, 0, 255};
constexpr Color32 Served{0, 0, 200, 255};

// Adds the three places a thumbnail can come from and the means to wait for the loads. The
// manager's lists and pool are read directly, so these tests depend on their keys and order.
class ImageMgrTest : public TestSupport::AppFixture {
protected:
    // GameMgr is created first, so it exists by the time ImageMgr is set up.
    ImageMgrTest() {
        Brimora::Module::GameMgr::Instance();
        mgr = ImageMgr::Instance();
        mgr->Init();
    }

    std::string SavedPath(const std::string& id) const { return Game()->GameThumbnailDir() + id + "_t.jpg"; }
    std::string CachePath(const std::string& id) const { return Game()->ThumbnailCacheDir() + id + ".jpg"; }
    // The server keeps a folder for each picture, so "a" is at levels/a/a.jpg, while the saved and
    // cached files lie flat in their folders.
    std::string ServerPath(const std::string& id) const { return ServerDir() + "/levels/" + id + "/" + id + ".jpg"; }
    static Brimora::Module::GameMgr* Game() { return Brimora::Module::GameMgr::Instance(); }

    // The parent folders are made first, since a server path has a folder for each id that does
    // not exist yet.
    void Put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Write(path, bytes);
    }
    // This is also true straight after Clear while a load is still in flight. A test that clears
    // in mid-load has to wait for its client's count instead.
    bool Idle() const { return mgr->runningTaskList.empty() && mgr->waitingTaskList.empty(); }
    bool Settle() { return RunUntil([&] { return Idle(); }); }

    // A missing texture gives a default colour, so a failed load shows up as a failed comparison
    // and not as a crash.
    static Color32 ColourOf(const std::shared_ptr<Engine::Texture>& t) { return t ? t->GetPixel32(1, 1) : Color32{}; }
    // JPEG does not keep colours exactly, so each channel may be off by up to 11: 200 against 189
    // passes, 200 against 188 does not.
    static bool Near(Color32 a, Color32 b) { return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12; }

    ImageMgr* mgr = nullptr;
};

TEST_F(ImageMgrTest, EmptyIdAsksNothingAndAPooledPictureArrivesAtOnce) {
    Client c("1");
    c.Ask("");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(c.calls, 0);

    auto tex = Engine::Texture::Create(2, 2);
    mgr->AddTex2D("p1", tex);
    c.Ask("p1");
    EXPECT_EQ(c.calls, 1); // inside LoadThumbnail, no frame needed
    EXPECT_EQ(c.last, tex);
    // Each delivery takes a lease and the client keeps them all, so asking twice for one pooled
    // picture counts two uses.
    EXPECT_EQ(*mgr->curUseHash.Find("p1"), 1);
    c.Ask("p1");
    EXPECT_EQ(*mgr->curUseHash.Find("p1"), 2);
}

TEST_F(ImageMgrTest, ElevenClientsShareTenSlotsAndTheEleventhStartsWhenOneEnds) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 11; ++i) {
        Put(ServerPath("s" + std::to_string(i)), Image(Served));
        clients.push_back(std::make_unique<Client>(std::to_string(100 + i)));
    }
    // The requests are made in order with no frame run in between, so the first ten take the slots
    // and client 110 has to wait.
    for (int i = 0; i < 11; ++i)
        clients[i]->Ask("s" + std::to_string(i));
    EXPECT_EQ(mgr->runningTaskList.size(), 10u);
    ASSERT_EQ(mgr->waitingTaskList.size(), 1u);
    EXPECT_TRUE(mgr->waitingTaskList.Contains("110"));

    // The limit is checked at every step of the wait, because a moment with eleven running loads
    // would no longer show at the end.
    bool everOver = false;
    ASSERT_TRUE(RunUntil([&] {
        everOver |= mgr->runningTaskList.size() > 10;
        return mgr->waitingTaskList.empty();
    }));
    // A running task is keyed by client id and level together, a waiting one by client id alone.
    // By the time the wait list is empty the eleventh load may already be over, so a finished
    // delivery counts as well.
    EXPECT_TRUE(mgr->runningTaskList.Contains("110s10") || clients[10]->calls == 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(everOver);
    for (const auto& c : clients)
        EXPECT_EQ(c->calls, 1);
}

TEST_F(ImageMgrTest, ACancelledTaskCallsNothing) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 11; ++i) {
        Put(ServerPath("s" + std::to_string(i)), Image(Served));
        clients.push_back(std::make_unique<Client>(std::to_string(100 + i)));
        clients.back()->Ask("s" + std::to_string(i));
    }
    // The eleventh never started: it leaves the wait list. The first is in flight: its
    // load ends without a call and its texture goes nowhere.
    clients[10]->task->Cancel();
    EXPECT_TRUE(mgr->waitingTaskList.empty());
    clients[0]->task->Cancel();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(clients[10]->calls, 0);
    EXPECT_EQ(clients[0]->calls, 0);
    EXPECT_TRUE(clients[0]->failures.empty()) << "a cancelled load is no failure";
    EXPECT_FALSE(mgr->InPool("s0"));
    EXPECT_FALSE(mgr->InHash("s0"));
    EXPECT_FALSE(std::filesystem::exists(CachePath("s0")));
    // Cancelling its neighbour leaves the second load alone.
    EXPECT_EQ(clients[1]->calls, 1);
}

// The task has already finished one load when it is queued, so cancelling has to look at where the
// task is now and not at whether it ever ran.
TEST_F(ImageMgrTest, ACancelledTaskThatRanBeforeLeavesTheWaitListToo) {
    Put(ServerPath("a"), Image(Served));
    Put(ServerPath("b"), Image(Served));
    Client c("50");
    c.Ask("a");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(c.calls, 1);
    std::vector<std::unique_ptr<Client>> others;
    // Ten other clients fill every slot, which forces the next request of client 50 into the wait
    // list.
    for (int i = 0; i < 10; ++i) {
        Put(ServerPath("s" + std::to_string(i)), Image(Served));
        others.push_back(std::make_unique<Client>(std::to_string(i)));
        others.back()->Ask("s" + std::to_string(i));
    }
    c.Ask("b");
    ASSERT_TRUE(mgr->waitingTaskList.Contains("50"));
    c.task->Cancel();
    EXPECT_TRUE(mgr->waitingTaskList.empty());
    ASSERT_TRUE(Settle());
    // The one call is the earlier delivery of "a".
    EXPECT_EQ(c.calls, 1);
    EXPECT_FALSE(mgr->InPool("b"));
}

TEST_F(ImageMgrTest, AskingAgainForTheSamePictureUndoesACancelWithoutASecondLoad) {
    Put(ServerPath("a"), Image(Served));
    Client c("7");
    c.Ask("a");
    c.task->Cancel();
    // Client and level give the same key as the load in flight, so the manager takes that load
    // back instead of starting another. One delivery and one use must come of it.
    c.Ask("a");
    EXPECT_EQ(mgr->runningTaskList.size(), 1u);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(*mgr->curUseHash.Find("a"), 1);
}

TEST_F(ImageMgrTest, AClientThatMovesOnGetsOnlyTheLatestPicture) {
    // Saved serves here only as a colour that differs from Served. Both files are on the server.
    Put(ServerPath("a"), Image(Saved));
    Put(ServerPath("b"), Image(Served));
    Client c("7");
    c.Ask("a");
    c.Ask("b");
    EXPECT_EQ(mgr->runningTaskList.size(), 2u); // different keys: both load
    ASSERT_TRUE(Settle());
    EXPECT_EQ(c.calls, 1);
    EXPECT_TRUE(Near(ColourOf(c.last), Served));
    EXPECT_EQ(c.last->name, "b");
    // The picture that was passed over is neither pooled nor written to the cache, although its
    // load ran to the end.
    EXPECT_FALSE(mgr->InPool("a"));
    EXPECT_FALSE(std::filesystem::exists(CachePath("a")));
}

TEST_F(ImageMgrTest, SourcesAreTriedSavedThenCacheThenServer) {
    struct Case {
        bool saved, cache, server;
        Color32 expected;
    };
    // The first three rows take away one source at a time from the front, so each next source must
    // answer. The last row has a saved thumbnail alone.
    const Case cases[] = {{true, true, true, Saved}, {false, true, true, Cached}, {false, false, true, Served}, {true, false, false, Saved}};
    int n = 0;
    // Each row has an id of its own, so no pooled texture or file from an earlier row can answer
    // for it.
    for (const Case& k : cases) {
        const std::string id = "c" + std::to_string(n++);
        if (k.saved)
            Put(SavedPath(id), Image(Saved)); // saved thumbnails hold PNG under a .jpg name
        if (k.cache)
            Put(CachePath(id), Image(Cached, true));
        if (k.server)
            Put(ServerPath(id), Image(Served, true));
        Client c(std::to_string(n));
        c.Ask(id);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(c.calls, 1) << id;
        EXPECT_TRUE(Near(ColourOf(c.last), k.expected)) << id;
        EXPECT_EQ(c.last->name, id);
        EXPECT_TRUE(mgr->InPool(id));
        // The name, the pool entry and the filter must be the same whichever source supplied the
        // bytes.
        EXPECT_EQ(c.last->filter, Engine::FilterMode::Bilinear);
    }
}

TEST_F(ImageMgrTest, AServerThumbnailIsCachedByteForByteAndReadFromTheCacheNextTime) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    Brimora::Utility::DefineUtility::SetSettings(Settings(server->Url("")));
    // JPEG loses detail, so decoding and encoding again would be likely to change the bytes. Equal
    // bytes show that the cache keeps the answer as it was received.
    const std::string bytes = Image(Served, true);
    Put(ServerPath("h1"), bytes);

    Client c("3");
    c.Ask("h1");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(c.calls, 1);
    EXPECT_EQ(Engine::ReadWholeFile(CachePath("h1")), bytes);

    // The server goes away; after Clear the cache serves the picture.
    server.reset();
    // Without Clear the pool would hand over the texture and the cache file would not be read. The
    // last texture is dropped too, so the colour checked below belongs to the second delivery.
    mgr->Clear();
    c.last.reset();
    c.Ask("h1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(c.calls, 2);
    EXPECT_TRUE(Near(ColourOf(c.last), Served));
}

TEST_F(ImageMgrTest, ALargeThumbnailIsDecodedDownToWhatACellShows) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    Brimora::Utility::DefineUtility::SetSettings(Settings(server->Url("")));
    // The longer side is brought down to 512 and the shape is kept: 2048x1024 is divided by 4 into
    // 512x256. At 300x200 the picture is already smaller and must not be scaled up.
    const struct {
        int w, h;
        int shownW, shownH;
    } cases[] = {{2048, 1024, 512, 256}, {1500, 1500, 512, 512}, {300, 200, 300, 200}};
    int n = 0;
    for (const auto& k : cases) {
        const std::string id = "t" + std::to_string(++n);
        // All bytes start at 255 and red and green are then cleared, which leaves opaque blue.
        std::vector<uint8_t> rgba(size_t(k.w) * size_t(k.h) * 4, 255);
        for (size_t i = 0; i < rgba.size(); i += 4)
            rgba[i] = rgba[i + 1] = 0; // blue
        Put(ServerPath(id), Engine::EncodeJpeg(rgba.data(), k.w, k.h, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown));
        Client c(id);
        c.Ask(id);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(c.calls, 1) << k.w;
        EXPECT_EQ(c.last->Width(), k.shownW);
        EXPECT_EQ(c.last->Height(), k.shownH);
        EXPECT_TRUE(Near(ColourOf(c.last), Color32{0, 0, 255, 255})) << k.w;
    }
}

// One ask does not fall through from a bad saved file to the cache. It delivers nothing and
// deletes the file, and only the second ask reaches the cached picture.
TEST_F(ImageMgrTest, AnUnreadableLocalFileIsDroppedSoTheNextAskMovesOn) {
    Put(SavedPath("f"), "not an image at all");
    Put(CachePath("f"), Image(Cached));
    Client c("4");
    c.Ask("f");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(c.calls, 0);
    EXPECT_FALSE(std::filesystem::exists(SavedPath("f")));
    c.Ask("f");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(c.calls, 1);
    EXPECT_TRUE(Near(ColourOf(c.last), Cached));
}

TEST_F(ImageMgrTest, BadServersAndBadIdsCacheNothingAndReportAFailure) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    Put(ServerPath("junk"), "<html>not found</html>");
    Put(ServerPath("gone"), Image(Served));
    // The file beside the picture tells the test server how to answer, so a good image exists and
    // the status alone makes the load fail.
    Put(ServerPath("gone") + ".how", "404");
    // An image the decoder would take, carried in more than a thumbnail's byte limit.
    Put(ServerPath("big"), Image(Served, true) + std::string(Brimora::Utility::DefineUtility::ThumbnailByteLimit, '\0'));
    struct Case {
        std::string server;
        std::string id;
    };
    const Case cases[] = {
        {server->Url(""), "junk"},     // answers 200 with a body that is no image
        {server->Url(""), "gone"},     // answers 404
        {server->Url(""), "missing"},  // no such file
        {server->Url(""), "big"},      // over the byte limit
        {"http://127.0.0.1:1", "down"}, // nobody listens
        {server->Url(""), "../../x"},  // an id that would leave its folder
    };
    int n = 0;
    for (const Case& k : cases) {
        // The address is set for each row before asking, because one row points at a port where
        // nothing answers.
        Brimora::Utility::DefineUtility::SetSettings(Settings(k.server));
        Client c(std::to_string(++n));
        c.Ask(k.id);
        ASSERT_TRUE(Settle()) << k.id;
        EXPECT_EQ(c.calls, 0) << k.id;
        // The comparison is with the whole list, so a failure reported twice or under another id
        // does not pass either.
        EXPECT_EQ(c.failures, std::vector<std::string>{k.id}) << "the client hears that nothing comes";
        EXPECT_FALSE(mgr->InPool(k.id));
        EXPECT_FALSE(mgr->InHash(k.id));
    }
    // The folder may never have been made. is_empty throws for a missing path, so it is asked only
    // after exists.
    EXPECT_FALSE(std::filesystem::exists(Game()->ThumbnailCacheDir()) && !std::filesystem::is_empty(Game()->ThumbnailCacheDir()));
}

// Offline, the server is not asked, whatever its address (the default deployment's is a file
// URL standing in for it); what is on the device still shows: the saved and cached
// thumbnails, and the line art of a package that was shipped or downloaded. The same package
// stands in when the device is online but the server does not answer.
TEST_F(ImageMgrTest, WithoutTheServerOnlyWhatIsOnTheDeviceLoads) {
    // Wider than tall: shown square, as the server's thumbnails are, in white above and below.
    const GeneratedPicture pic = ZoneMapBuilder(40, 20).Rect(1, 1, 38, 18, 1).Build(1);
    // The rows pair the state of the network with the one thing on the device that could answer.
    // "os" has nothing there and must fail.
    struct Case {
        const char* id;
        bool online;
        bool cached;
        const char* package; // "shipped", "downloaded" or none
        int width;           // of the thumbnail that arrives; 0: none
    } cases[] = {
        {"oc", false, true, nullptr, 4},
        {"os", false, false, nullptr, 0},
        {"op", false, false, "shipped", 40},
        {"od", false, false, "downloaded", 40},
        {"dp", true, false, "shipped", 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        device->reachable = k.online;
        // Offline, the address is a folder that really holds the picture, so "os" would get a
        // thumbnail if the server were asked. Online, the address is one where nobody listens, so
        // the load has to fall back on the package.
        Brimora::Utility::DefineUtility::SetSettings(Settings(k.online ? "http://127.0.0.1:1" : "file://" + ServerDir()));
        Put(ServerPath(k.id), Image(Served));
        if (k.cached)
            Put(CachePath(k.id), Image(Cached));
        if (k.package) {
            // A shipped package lies in the Level folder of the assets and a downloaded one in the
            // zip cache.
            const std::string dir = std::string(k.package) == "shipped" ? AssetsDir() + "/Level" : Game()->ZipCacheDir();
            std::filesystem::create_directories(dir);
            ASSERT_TRUE(Brimora::Studio::WritePackage(dir, k.id, TestSupport::EncodeFiles(pic), Settings("")));
        }
        Client c("1");
        c.Ask(k.id);
        ASSERT_TRUE(Settle());
        // A request ends in exactly one of two ways, a delivery or a reported failure.
        ASSERT_EQ(c.calls, k.width ? 1 : 0);
        EXPECT_EQ(c.failures.size(), k.width ? 0u : 1u);
        if (c.last) {
            EXPECT_EQ(c.last->Width(), k.width);
            EXPECT_EQ(c.last->Height(), k.width);
        }
        if (c.last && k.package) {
            // The 20 rows of line art sit in the middle of a 40 pixel square, leaving 10 rows
            // above and 10 below. Rows 2 and 37 fall in those bands and must be white.
            EXPECT_EQ(c.last->GetPixel32(20, 2), (Color32{255, 255, 255, 255}));
            EXPECT_EQ(c.last->GetPixel32(20, 37), (Color32{255, 255, 255, 255}));
        }
        // A thumbnail made from a package is not written to the cache, so a file is there only in
        // the row that planted one.
        EXPECT_EQ(std::filesystem::exists(CachePath(k.id)), k.cached) << "only a server's answer is cached";
    }
}

TEST_F(ImageMgrTest, TheNetworkComingBackAfterAThumbnailWasKeptFromItIsCountedOnce) {
    device->reachable = false;
    Put(ServerPath("n1"), Image(Served));
    Put(ServerPath("n2"), Image(Served));
    Client a("1"), b("2");
    // Two clients are turned away, so counting once for each of them would give 2 below instead of
    // 1.
    a.Ask("n1");
    b.Ask("n2");
    ASSERT_TRUE(Settle());
    ASSERT_EQ(a.failures.size() + b.failures.size(), 2u);
    // The extra frames give a wrong count time to show, here while the device is still offline and
    // again after the return.
    Frames(120);
    EXPECT_EQ(mgr->NetworkReturns(), 0);
    device->reachable = true;
    ASSERT_TRUE(RunUntil([&] { return mgr->NetworkReturns() == 1; }));
    Frames(120);
    EXPECT_EQ(mgr->NetworkReturns(), 1) << "one return for every client kept waiting";
    a.Ask("n1");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(a.calls, 1);
}

TEST_F(ImageMgrTest, UseGrowsThePoolToWhatIsOnScreen) {
    // Ten pictures in use at once fill the pool, so nothing in it may be evicted for an eleventh.
    for (int i = 0; i < 10; ++i) {
        mgr->AddTex2D("p" + std::to_string(i), Engine::Texture::Create(1, 1));
        mgr->Use("p" + std::to_string(i));
    }
    EXPECT_EQ(mgr->poolSize, 10);
    auto extra = Engine::Texture::Create(1, 1);
    EXPECT_EQ(mgr->AddTex2D("p10", extra), extra); // everything is on screen: not pooled
    EXPECT_FALSE(mgr->InPool("p10"));
    EXPECT_EQ(mgr->texturePool.size(), 10u);
    // A use counts even for a picture that is not pooled. Eleven different ids are now in use, so
    // the pool grows to 11. The second use of the same id adds no picture and leaves the size
    // alone.
    mgr->Use("p10");
    EXPECT_EQ(mgr->poolSize, 11);
    mgr->Use("p10");
    EXPECT_EQ(mgr->poolSize, 11);
    mgr->Clear();
    EXPECT_EQ(mgr->poolSize, 11); // never shrinks
    mgr->UnUse("nothing"); // no count: nothing happens
    mgr->UnUse("");
    EXPECT_TRUE(mgr->curUseHash.empty());
}

TEST_F(ImageMgrTest, EvictionTakesTheFirstIdOffScreenAndTheNewcomerTakesItsSlot) {
    for (int i = 0; i < 10; ++i) {
        const std::string id = "p" + std::to_string(i);
        mgr->AddTex2D(id, Engine::Texture::Create(1, 1));
        // Only p3 and p7 are left without a use, so they are the only ones that may be evicted.
        if (i != 3 && i != 7)
            mgr->Use(id);
    }
    // The pool is full, so p3, the first without a use, goes and "b" takes the fourth place. Once
    // p0 loses its use it stands before p7, so "c" takes the first place. The list of keys below
    // shows both swaps.
    mgr->AddTex2D("b", Engine::Texture::Create(1, 1));
    EXPECT_FALSE(mgr->InPool("p3"));
    EXPECT_TRUE(mgr->InPool("p7"));
    mgr->UnUse("p0");
    mgr->AddTex2D("c", Engine::Texture::Create(1, 1)); // p0 now comes before p7
    EXPECT_FALSE(mgr->InPool("p0"));
    EXPECT_TRUE(mgr->InPool("p7"));
    const std::vector<std::string> order{"c", "p1", "p2", "b", "p4", "p5", "p6", "p7", "p8", "p9"};
    EXPECT_EQ(mgr->texturePool.Keys(), order);

    // A second texture for a pooled id gives way to the pooled one.
    auto pooled = mgr->GetTex2D("b");
    // The caller gets back the texture that is already pooled, so one id never stands for two
    // textures in the pool.
    EXPECT_EQ(mgr->AddTex2D("b", Engine::Texture::Create(1, 1)), pooled);
}

TEST_F(ImageMgrTest, RemovingAPictureOnScreenForgetsItsTextureAndCount) {
    mgr->AddTex2D("r", Engine::Texture::Create(1, 1));
    mgr->Use("r");
    mgr->Use("r");
    // Two uses are outstanding, and removing the picture drops both at once.
    mgr->RemoveTex2D("r");
    EXPECT_FALSE(mgr->InPool("r"));
    EXPECT_FALSE(mgr->InHash("r"));
    // A holder may still give back its use after the removal. That must not bring the count back.
    mgr->UnUse("r");
    EXPECT_FALSE(mgr->curUseHash.Contains("r"));
}

// The picture is still counted as in use when its progress is deleted, and it must go all the
// same, since it shows progress that no longer exists.
TEST_F(ImageMgrTest, DeletingAPicturesProgressDropsItsThumbnail) {
    auto& player = LoadPlayer();
    mgr->AddTex2D("j01", Engine::Texture::Create(1, 1));
    mgr->Use("j01");
    player.DeleteArchive("j01", false);
    EXPECT_FALSE(mgr->InPool("j01"));
    EXPECT_FALSE(mgr->InHash("j01"));
}

TEST_F(ImageMgrTest, OpeningThePictureScreenEmptiesThePool) {
    mgr->AddTex2D("j01", Engine::Texture::Create(1, 1));
    mgr->Use("j01");
    // Adding the component is enough. The pool is checked without running a frame.
    ActiveScene().CreateNode("DrawScene")->AddComponent<Brimora::DrawSceneCtrl>();
    EXPECT_TRUE(mgr->texturePool.empty());
    EXPECT_TRUE(mgr->curUseHash.empty());
}

TEST_F(ImageMgrTest, ALoadOutlivesItsClient) {
    Put(ServerPath("o1"), Image(Served));
    Put(ServerPath("o2"), Image(Served));
    // The counter lives outside both blocks because the callbacks refer to it and the loads go on
    // after the tasks are gone.
    int calls = 0;
    {
        // Gone without a word: the load still finishes and pools its texture, and the count
        // taken for the client is given back.
        auto task = std::make_shared<ImageLoadTask>("9", 1, [&](const auto&) { ++calls; });
        task->level = "o1";
        mgr->LoadThumbnail(task);
    }
    {
        // Gone after cancelling, as a destroyed cell does.
        auto task = std::make_shared<ImageLoadTask>("10", 1, [&](const auto&) { ++calls; });
        task->level = "o2";
        mgr->LoadThumbnail(task);
        task->Cancel();
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls, 0);
    // The two endings differ: the abandoned load is pooled but not counted as in use, the
    // cancelled one is not pooled at all.
    EXPECT_TRUE(mgr->InPool("o1"));
    EXPECT_FALSE(mgr->InHash("o1"));
    EXPECT_FALSE(mgr->InPool("o2"));
}

TEST_F(ImageMgrTest, ClearLetsLoadsInFlightFinishIntoTheEmptiedPool) {
    Put(ServerPath("k"), Image(Served));
    Client c("5");
    c.Ask("k");
    // Clear empties the lists but does not stop the load, so the wait below is for the delivery
    // and not for Idle. When the late load ends, it must leave the emptied lists as they are.
    mgr->Clear();
    EXPECT_TRUE(Idle());
    ASSERT_TRUE(RunUntil([&] { return c.calls == 1; }));
    EXPECT_TRUE(mgr->InPool("k"));
    EXPECT_TRUE(Idle());
}

} // namespace

// A kill or a full disk at a finish could leave a finished picture without its coloured
// thumbnail; the cached package has the colour picture, which is all that thumbnail is.
TEST_F(ImageMgrTest, AFinishedPictureWithoutItsThumbnailGetsItBackFromItsCachedPackage) {
    // The single zone covers all but the border of the picture, so the centre pixel shows that
    // zone's palette colour.
    GeneratedPicture pic = ZoneMapBuilder(40, 40).Rect(1, 1, 38, 38, 1).Build(1);
    const PaletteMarkData& palette = pic.mark.sketches.front();
    const Color32 colour{uint8_t(palette.r), uint8_t(palette.g), uint8_t(palette.b), 255};
    auto& player = LoadPlayer();
    struct Case {
        const char* name;
        bool finished;
        bool cached;
        bool restored;
    };
    // A thumbnail is restored only when the picture is finished and its package is at hand. Each
    // of the other rows lacks one of the two.
    for (const Case c : {Case{"finished, package cached", true, true, true}, Case{"in progress", false, true, false},
                         Case{"finished, no package", true, false, false}}) {
        SCOPED_TRACE(c.name);
        const std::string id = c.finished ? (c.cached ? "done" : "gone") : "half";
        // Every row has a cached thumbnail in another colour, so a delivery always comes and its
        // colour tells whether the restored picture was put first.
        Put(CachePath(id), Image(Cached));
        if (c.cached) {
            std::filesystem::create_directories(Game()->ZipCacheDir());
            ASSERT_TRUE(Brimora::Studio::WritePackage(Game()->ZipCacheDir(), id, TestSupport::EncodeFiles(pic), Settings("")));
        }
        c.finished ? player.CompleteLevel(id) : player.UpdateProgress(id, 50);
        Client client("1");
        client.Ask(id);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(client.calls, 1);
        ASSERT_TRUE(client.last);
        const Color32 centre = client.last->GetPixel32(client.last->Width() / 2, client.last->Height() / 2);
        EXPECT_TRUE(Near(centre, c.restored ? colour : Cached));
        // value_or covers the rows in which no thumbnail was saved and the read gives nothing.
        auto saved = Engine::DecodeImage(Engine::ReadWholeFile(SavedPath(id)).value_or(""));
        ASSERT_EQ(bool(saved), c.restored);
        if (saved) {
            // The restored thumbnail has the fixed size of a saved one, not the 40x40 of the
            // picture it is made from.
            EXPECT_EQ(saved->width, Brimora::Utility::DefineUtility::PngBig);
            EXPECT_EQ(saved->height, Brimora::Utility::DefineUtility::PngBig);
        }
    }
}
