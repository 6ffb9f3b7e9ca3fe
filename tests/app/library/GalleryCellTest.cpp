// Picture cells and their rows, headless: bound to pictures of a generated catalogue,
// thumbnails served from the test's server tree or from a local HTTP server.

#include "support/HttpTestServer.h"
#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/library/GalleryCell.h"
#include "app/ui/ObjectMgr.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;
using namespace Brimora::Album;
using Module::ImageMgr;
using Module::LevelData;
using Module::LevelState;
namespace fs = std::filesystem;

namespace {

// Keeps both arguments of each EnterLevel message in order. A message of another type, or with
// other value types, throws and fails the test.
struct EnterProbe {
    std::vector<std::pair<std::string, int>> entered;
    void On(const Engine::Object*, const Module::EventArgs& e) {
        auto& two = dynamic_cast<const Module::TwoEventArgs&>(e);
        entered.emplace_back(std::get<std::string>(two.arg1), std::get<int>(two.arg2));
    }
};

// Tests bind pictures to a row, call Settle and then look at the cells and at ImageMgr's counts.
// The player's state has to be set before the bind whose marks are checked.
class GalleryCellTest : public TestSupport::LibraryFixture {
protected:
    GalleryCellTest() {
        BuildLayers();
        Catalogue(2, 12);
        Module::EventMgr::Instance()->AddMessageHandler(Module::Msg::EnterLevel, Module::EventHandler::Of(&probe, &EnterProbe::On));
    }

    // A row of two on the album layer, sized as a phone's gallery row.
    GalleryCellView2& Row() {
        auto instance = Module::ObjectMgr::Instance()->CreateObject("GalleryCellView2");
        Engine::Node* node = albumLayer->AddChild(std::move(instance));
        auto* rect = Engine::RectTransform::Of(*node);
        // With both anchors at the centre the size below is the row's full size, whatever the size
        // of the layer.
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->sizeDelta = {1080, 480};
        Frames(1);
        return *node->GetComponent<GalleryCellView2>();
    }
    // Takes the parents into account, so a mark that is active inside hidden content counts as not
    // shown.
    static bool Shown(const Engine::Ref<Engine::Node>& n) { return n && n->ActiveInHierarchy(); }
    // Needs the image to be enabled and to have a sprite; either alone is not a visible thumbnail.
    static bool ShowsThumbnail(const GalleryCell& c) { return c.thumbnail && c.thumbnail->Enabled() && c.thumbnail->sprite; }
    bool LoadsIdle() { return Engine::HttpClient::Instance().InFlight() == 0 && ImageMgr::Instance()->runningTaskList.size() == 0; }
    // Binds, waits out the request delay and the load.
    void Settle() {
        // Six frames are 0.1 s, past the 0.06 s request delay. Without them nothing would have
        // been requested yet, the loads would look idle at once and the wait would end too early.
        Frames(6);
        RunUntil([&] { return LoadsIdle(); });
        Frames(1);
    }

    EnterProbe probe;
};

} // namespace

TEST_F(GalleryCellTest, ARowOfTwoWithOnePictureShowsItLeftAndHidesTheRightSlot) {
    GalleryCellView2& row = Row();
    const LevelData a{"p0x0", 0, 0};
    // A null picture is how a row with an odd count leaves its right slot empty. No frame runs
    // before the checks, so the bind itself must set this look.
    row.SetData(&a, nullptr, "cat0");
    ASSERT_TRUE(row.leftCell() && row.rightCell());
    EXPECT_TRUE(Shown(row.leftCell()->content));
    EXPECT_FALSE(Shown(row.rightCell()->content));
    EXPECT_TRUE(Shown(row.leftCell()->loading)) << "the loading look until the thumbnail arrives";
    EXPECT_EQ(row.leftCell()->levelData->n, "p0x0");
    EXPECT_FALSE(row.rightCell()->levelData);
}

TEST_F(GalleryCellTest, TheThumbnailArrivesWithTheMarksOfThePicturesState) {
    struct Case {
        const char* id;
        int progress; // -1 untouched, 100 finished
        bool fav;
        int releaseDay;
        bool finished, progressBar, tag;
        const char* heart;
    } cases[] = {
        {"p0x1", -1, false, 0, false, false, false, "like_nofill"},
        {"p0x2", 40, false, 0, false, true, false, "like_nofill"},
        {"p0x3", 100, true, 0, true, false, false, "like_fill"},
        {"p0x4", -1, true, 18, false, false, true, "like_fill"},
        {"p0x5", 40, false, 18, false, true, false, "like_nofill"}, // started: never new
    };
    GalleryCellView2& row = Row();
    // The same row serves all cases, so marks of the previous picture have to be taken away as
    // well: the finished mark of p0x3 must be gone for p0x4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ServeThumbnail(c.id);
        // A progress of -1 takes neither branch, which leaves the picture without any record; 100
        // goes through CompleteLevel, not through a stored percentage.
        if (c.progress == 100)
            player->CompleteLevel(c.id);
        else if (c.progress >= 0)
            player->UpdateProgress(c.id, c.progress);
        // The call takes no target value, so it is made only when the picture is not a favourite
        // yet.
        if (c.fav && !player->IsFav(c.id))
            player->ModifyFav(c.id);
        const LevelData level{c.id, 0, c.releaseDay};
        row.SetData(&level, nullptr, "cat0");
        Settle();
        GalleryCell& cell = *row.leftCell();
        ASSERT_TRUE(ShowsThumbnail(cell));
        EXPECT_EQ(cell.thumbnail->sprite->name, c.id);
        EXPECT_FALSE(Shown(cell.loading));
        EXPECT_EQ(Shown(cell.finish), c.finished);
        EXPECT_EQ(Shown(cell.progBg), c.progressBar);
        if (c.progressBar) {
            // The bar is filled by a fraction, so a progress of 40 must read 0.4.
            EXPECT_FLOAT_EQ(cell.progImg->fillAmount, c.progress / 100.0f);
        }
        EXPECT_EQ(Shown(cell.tagObj), c.tag);
        ASSERT_TRUE(cell.favImg->sprite);
        EXPECT_EQ(cell.favImg->sprite->name, c.heart);
        EXPECT_TRUE(cell.Loaded());
    }
}

TEST_F(GalleryCellTest, BindingAgainWithinTheDelayRequestsOnlyTheLastPicture) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    row.SetData(&a, nullptr, "cat0");
    Frames(2); // 0.033 s
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.size(), 0u) << "nothing is asked for before 0.06 s";
    // Bound again at 0.033 s, which starts a new wait. After two more frames the first wait would
    // be over at 0.067 s while the second has run for 0.033 s, so an empty task list shows that
    // the first was dropped.
    row.SetData(&b, nullptr, "cat0");
    Frames(2);
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.size(), 0u) << "the first bind's wait ended without a request";
    // Now the second wait is at 0.067 s and past the delay, so exactly one request must be
    // running.
    Frames(2);
    ASSERT_EQ(ImageMgr::Instance()->runningTaskList.size(), 1u);
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.begin()->second->level, "p0x2");
    Settle();
    EXPECT_EQ(row.leftCell()->thumbnail->sprite->name, "p0x2");
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1"));
    // The last picture is counted as used once, and the first was never counted.
    EXPECT_EQ(*ImageMgr::Instance()->curUseHash.Find("p0x2"), 1);
}

TEST_F(GalleryCellTest, RecyclingGivesTheUseBackAndCancelsALoadInFlight) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    row.SetData(&a, &b, "cat0");
    Settle();
    ASSERT_TRUE(ShowsThumbnail(*row.leftCell()));
    // Each shown picture holds one use in ImageMgr. Recycling gives both back and clears the
    // sprite, while the texture itself stays in the pool.
    row.Recycle();
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1"));
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x2"));
    EXPECT_TRUE(ImageMgr::Instance()->InPool("p0x1")) << "the pool keeps it for the next cell";
    EXPECT_FALSE(row.leftCell()->thumbnail->sprite);

    row.SetData(&a, nullptr, "cat0");
    // Five frames are 0.083 s: the request delay still applies, but no load follows it, so there
    // is no need for Settle.
    Frames(5); // requested from the pool at once
    EXPECT_TRUE(ShowsThumbnail(*row.leftCell()));
    row.Recycle();
    const LevelData c{"p0x3", 0, 0};
    ServeThumbnail("p0x3");
    row.SetData(&c, nullptr, "cat0");
    // Long enough to pass the delay, so the recycle below meets a request already made and not one
    // still waiting.
    Frames(5);
    row.Recycle(); // while p0x3 loads
    // Gives a load that was not cancelled the time to finish and set the sprite, which is what the
    // next check would catch.
    Settle();
    EXPECT_FALSE(row.leftCell()->thumbnail->sprite) << "a cancelled load calls nothing";
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x3"));
}

TEST_F(GalleryCellTest, RefreshingAShownRowCountsItsPicturesOnce) {
    ServeThumbnail("p0x1");
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0};
    row.SetData(&a, nullptr, "cat0");
    Settle();
    // Each refresh binds the same picture again. If one of them added a use without giving the old
    // one back, the count would reach 4, and the single Recycle below would leave the picture
    // marked as used.
    for (int i = 0; i < 3; ++i) {
        row.RefreshCellView();
        Settle();
    }
    EXPECT_TRUE(ShowsThumbnail(*row.leftCell()));
    EXPECT_EQ(*ImageMgr::Instance()->curUseHash.Find("p0x1"), 1);
    row.Recycle();
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1")) << "so the texture can be evicted again";
}

TEST_F(GalleryCellTest, TheHeartTogglesAndSavesTheFavourite) {
    ServeThumbnail("p0x1");
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0};
    row.SetData(&a, nullptr, "cat0");
    // The heart is hidden until the thumbnail has arrived, so a tap before this would not reach
    // it.
    Settle();
    GalleryCell& cell = *row.leftCell();
    pointer.Tap(cell.favBtn->GetNode());
    EXPECT_TRUE(player->IsFav("p0x1"));
    EXPECT_EQ(cell.favImg->sprite->name, "like_fill");
    // The favourite is written at the tap itself, without waiting for the scene to end.
    EXPECT_TRUE(fs::exists(Module::GameMgr::Instance()->GameProgressDir() + "/fa.dat"));
    EXPECT_TRUE(probe.entered.empty()) << "the heart is not the cell";
    pointer.Tap(cell.favBtn->GetNode());
    EXPECT_FALSE(player->IsFav("p0x1"));
    EXPECT_EQ(cell.favImg->sprite->name, "like_nofill");
}

TEST_F(GalleryCellTest, ATapEntersAPictureUnlessItIsFinished) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    ServeThumbnail("p0x3");
    // Set before the bind, giving the row one untouched and one started picture; both must enter
    // directly.
    player->UpdateProgress("p0x2", 30);
    player->CompleteLevel("p0x3");
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0}, c{"p0x3", 0, 0};
    row.SetData(&a, &b, "cat0");
    Settle();
    pointer.Tap(*row.leftCell()->content);
    pointer.Tap(*row.rightCell()->content);
    EXPECT_EQ(probe.entered, (std::vector<std::pair<std::string, int>>{{"p0x1", 1}, {"p0x2", 1}}));
    row.SetData(&c, nullptr, "cat0");
    Settle();
    // The same cell as before, now bound to a finished picture, so the number of entries must stay
    // at 2.
    pointer.Tap(*row.leftCell()->content);
    EXPECT_EQ(probe.entered.size(), 2u) << "a finished picture opens the level dialog instead";
}

TEST_F(GalleryCellTest, AFinishedPictureShowsItsOwnThumbnailAndTheFinishedMark) {
    // This thumbnail is 8 pixels wide and the player's own is 16, so the sprite's width tells
    // which one is shown.
    ServeThumbnail("p0x1", 0xFF3366CC, 8);
    GalleryCellView2& row = Row();
    const LevelData a{"p0x1", 0, 0};
    row.SetData(&a, nullptr, "cat0");
    Settle();
    ASSERT_EQ(row.leftCell()->thumbnail->sprite->Width(), 8);

    // Coloured to the end: the session writes the work thumbnail and drops the pooled one.
    row.Recycle();
    // Done while no cell uses the picture, so the next bind is what has to pick up the finished
    // state.
    player->CompleteLevel("p0x1");
    fs::create_directories(Module::GameMgr::Instance()->GameThumbnailDir());
    std::vector<uint8_t> rgba(16 * 16 * 4, 200);
    // PNG data under a .jpg name: the image must be recognised by its content, not by its
    // extension.
    Write(Module::GameMgr::Instance()->GameThumbnailDir() + "p0x1_t.jpg",
          Engine::EncodePng(rgba.data(), 16, 16, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown));
    // Recycling left the 8 pixel texture in the pool. Without this the bind could be served from
    // there and never look at the new file.
    ImageMgr::Instance()->RemoveTex2D("p0x1");
    row.SetData(&a, nullptr, "cat0");
    Settle();
    GalleryCell& cell = *row.leftCell();
    ASSERT_TRUE(ShowsThumbnail(cell));
    EXPECT_EQ(cell.thumbnail->sprite->Width(), 16) << "the player's own thumbnail comes first";
    EXPECT_TRUE(Shown(cell.finish));
    EXPECT_FALSE(Shown(cell.progBg));
}

TEST_F(GalleryCellTest, ABadThumbnailKeepsTheLoadingLookAndCachesNothing) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    // Not an image; missing (404); a server that is not there at all.
    fs::create_directories(ServerDir() + "/levels/p0x1");
    // The request itself succeeds here, so the failure comes from decoding the body, unlike in the
    // other two cases.
    Write(ServerDir() + "/levels/p0x1/p0x1.jpg", "<html>not a picture</html>");
    // The third address points at a local port where nothing is expected to listen, so the
    // connection itself fails.
    struct Case {
        const char* id;
        std::string base;
    } cases[] = {
        {"p0x1", server->Url("/levels/")},
        {"p0x2", server->Url("/levels/")},
        {"p0x3", "http://127.0.0.1:9/levels/"},
    };
    GalleryCellView2& row = Row();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto settings = Settings("file://" + ServerDir());
        settings.PDFUrl = c.base;
        // Applied before the bind, because the thumbnail's address is built from the settings in
        // force.
        Utility::DefineUtility::SetSettings(settings);
        const LevelData level{c.id, 0, 0};
        row.SetData(&level, nullptr, "cat0");
        // A failed load must also leave the task list, or the wait for idle loads would not end
        // here.
        Settle();
        GalleryCell& cell = *row.leftCell();
        EXPECT_TRUE(Shown(cell.loading));
        EXPECT_FALSE(ShowsThumbnail(cell));
        EXPECT_FALSE(cell.favBtn->GetNode().ActiveInHierarchy()) << "no marks without a thumbnail";
        EXPECT_FALSE(cell.Loaded());
        // Nothing may be written for a failed picture, or a later bind would find the bad data in
        // the cache instead of asking the server again.
        EXPECT_FALSE(fs::exists(Module::GameMgr::Instance()->ThumbnailCacheDir() + c.id + ".jpg"));
    }
}
