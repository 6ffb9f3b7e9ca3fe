// Picture cells and their rows, headless: bound to pictures of a generated catalogue,
// thumbnails served from the test's server tree or from a local HTTP server.

#include "support/HttpTestServer.h"
#include "support/LibraryFixture.h"

#include "app/core/EventMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/library/PictureCell.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

using namespace Brimora;
using namespace Brimora::Album;
using Module::ImageMgr;
using Module::LevelData;
using Module::LevelState;
namespace fs = std::filesystem;

namespace {

// Binds picture cells to catalogue pictures and checks what they show, what they ask ImageMgr for
// and how many uses of a texture they hold. A test usually makes a row with Row, binds it, and
// calls Settle to get past the request delay and the load before it looks at the cell. Taps are
// judged by the EnterLevel messages this probe collects. The texture checks rest on two separate
// records in ImageMgr: curUseHash counts the cells using a texture, while the pool may keep the
// texture after the last use is given back.
struct EnterProbe {
    std::vector<std::pair<std::string, int>> entered;
    void On(const Engine::Object*, const Module::EventArgs& e) {
        // The cast is to a reference, so a message carrying another kind of arguments throws
        // instead of being passed over unnoticed.
        auto& two = dynamic_cast<const Module::TwoEventArgs&>(e);
        entered.emplace_back(std::get<std::string>(two.arg1), std::get<int>(two.arg2));
    }
};

class PictureCellTest : public TestSupport::LibraryFixture {
protected:
    PictureCellTest() {
        BuildLayers();
        Catalogue(2, 12);
        Module::EventMgr::Instance()->AddMessageHandler(Module::Msg::EnterLevel, Module::EventHandler::Of(&probe, &EnterProbe::On));
    }

    // A row of two on the album layer, sized as a phone's gallery row.
    PictureRow& Row() {
        auto instance = Module::ObjectMgr::Instance()->CreateObject("GalleryCellView2");
        Engine::Node* node = albumLayer->AddChild(std::move(instance));
        auto* rect = Engine::RectTransform::Of(*node);
        // With both anchors on one point, sizeDelta is the row's actual size, whatever the size of
        // the layer.
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->sizeDelta = {1080, 480};
        Frames(1);
        return *node->GetComponent<PictureRow>();
    }
    // The array always has two entries; a null one stands for a slot without a picture, which the
    // row hides.
    static void Bind(PictureRow& row, const LevelData* left, const LevelData* right) {
        row.Show(std::array{left, right}, CellRules::Gallery);
    }
    // Takes the parents into account, so a mark inside a hidden part of the cell counts as not
    // shown. An unset reference counts the same way.
    static bool Shown(const Engine::Ref<Engine::Node>& n) { return n && n->ActiveInHierarchy(); }
    static bool ShowsThumbnail(const PictureCell& c) { return c.thumbnail && c.thumbnail->Enabled() && c.thumbnail->sprite; }
    // Looks at both the HTTP client and the image tasks, as a thumbnail can be past one and still
    // in the other. It is also true before a request has been made, so it cannot be used alone to
    // wait for a load.
    bool LoadsIdle() { return Engine::HttpClient::Instance().InFlight() == 0 && ImageMgr::Instance()->runningTaskList.size() == 0; }
    // Binds, waits out the request delay and the load.
    void Settle() {
        // Six frames are about 0.1 s, past the 0.06 s a cell waits before asking. Without them
        // LoadsIdle would be true at once and the wait would end before the load began.
        Frames(6);
        RunUntil([&] { return LoadsIdle(); });
        Frames(1);
    }

    EnterProbe probe;
};

} // namespace

TEST_F(PictureCellTest, ARowOfTwoWithOnePictureShowsItLeftAndHidesTheRightSlot) {
    PictureRow& row = Row();
    // This thumbnail is not served and no Settle follows, so the cell is seen in the state it has
    // straight after the bind.
    const LevelData a{"p0x0", 0, 0};
    Bind(row, &a, nullptr);
    ASSERT_TRUE(row.Slot(0) && row.Slot(1));
    EXPECT_TRUE(Shown(row.Slot(0)->content));
    EXPECT_FALSE(Shown(row.Slot(1)->content));
    EXPECT_TRUE(Shown(row.Slot(0)->loading)) << "the loading look until the thumbnail arrives";
    EXPECT_EQ(row.Slot(0)->levelData->n, "p0x0");
    EXPECT_FALSE(row.Slot(1)->levelData);
}

TEST_F(PictureCellTest, TheThumbnailArrivesWithTheMarksOfThePicturesState) {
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
    PictureRow& row = Row();
    // One row serves all the cases, so each bind must also clear what the last one left: the
    // finished mark of p0x3 has to be gone when p0x4 is shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ServeThumbnail(c.id);
        // The records are written before the bind, since the cell takes its marks from them.
        if (c.progress == 100)
            player->CompleteLevel(c.id);
        else if (c.progress >= 0)
            player->UpdateProgress(c.id, c.progress);
        // ModifyFav toggles, so calling it for a picture that is already a favourite would take
        // the heart away.
        if (c.fav && !player->IsFav(c.id))
            player->ModifyFav(c.id);
        const LevelData level{c.id, 0, c.releaseDay};
        Bind(row, &level, nullptr);
        Settle();
        PictureCell& cell = *row.Slot(0);
        ASSERT_TRUE(ShowsThumbnail(cell));
        EXPECT_EQ(cell.thumbnail->sprite->name, c.id);
        EXPECT_FALSE(Shown(cell.loading));
        EXPECT_EQ(Shown(cell.finish), c.finished);
        EXPECT_EQ(Shown(cell.progBg), c.progressBar);
        if (c.progressBar) {
            // Progress is kept in percent and the bar filled from 0 to 1: 40 gives 0.4.
            EXPECT_FLOAT_EQ(cell.progImg->fillAmount, c.progress / 100.0f);
        }
        EXPECT_EQ(Shown(cell.tagObj), c.tag);
        ASSERT_TRUE(cell.favImg->sprite);
        EXPECT_EQ(cell.favImg->sprite->name, c.heart);
        EXPECT_TRUE(cell.Loaded());
    }
}

TEST_F(PictureCellTest, BindingAgainWithinTheDelayRequestsOnlyTheLastPicture) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    Bind(row, &a, nullptr);
    Frames(2); // 0.033 s
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.size(), 0u) << "nothing is asked for before 0.06 s";
    Bind(row, &b, nullptr);
    Frames(2);
    // Four frames, about 0.067 s, have passed since the first bind but only two since the second.
    // A wait left over from p0x1 would have made its request by now.
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.size(), 0u) << "the first bind's wait ended without a request";
    Frames(2);
    // Now the second bind is about 0.067 s old as well, and its request is the single one running.
    ASSERT_EQ(ImageMgr::Instance()->runningTaskList.size(), 1u);
    EXPECT_EQ(ImageMgr::Instance()->runningTaskList.begin()->second->level, "p0x2");
    Settle();
    EXPECT_EQ(row.Slot(0)->thumbnail->sprite->name, "p0x2");
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1"));
    // One cell, one use: the bind that was overtaken must not have added to the count.
    EXPECT_EQ(*ImageMgr::Instance()->curUseHash.Find("p0x2"), 1);
}

TEST_F(PictureCellTest, RecyclingGivesTheUseBackAndCancelsALoadInFlight) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    Bind(row, &a, &b);
    Settle();
    ASSERT_TRUE(ShowsThumbnail(*row.Slot(0)));
    row.Recycle();
    // Read without a frame in between: the uses are given back within Recycle itself, not at some
    // later update.
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1"));
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x2"));
    EXPECT_TRUE(ImageMgr::Instance()->InPool("p0x1")) << "the pool keeps it for the next cell";
    EXPECT_FALSE(row.Slot(0)->thumbnail->sprite);

    Bind(row, &a, nullptr);
    // Five frames, about 0.083 s, cover the request delay but leave little time for a load, so the
    // thumbnail has to come from the pool.
    Frames(5); // requested from the pool at once
    EXPECT_TRUE(ShowsThumbnail(*row.Slot(0)));
    row.Recycle();
    const LevelData c{"p0x3", 0, 0};
    ServeThumbnail("p0x3");
    Bind(row, &c, nullptr);
    // Long enough for the delay to end and the request to start, so the Recycle that follows meets
    // a load and not just a wait.
    Frames(5);
    row.Recycle(); // while p0x3 loads
    Settle();
    EXPECT_FALSE(row.Slot(0)->thumbnail->sprite) << "a cancelled load calls nothing";
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x3"));
}

TEST_F(PictureCellTest, RefreshingAShownRowCountsItsPicturesOnce) {
    ServeThumbnail("p0x1");
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0};
    Bind(row, &a, nullptr);
    Settle();
    // If each refresh took another use, the count would reach 4 here, and the single Recycle below
    // would leave 3 behind.
    for (int i = 0; i < 3; ++i) {
        row.RefreshCellView();
        Settle();
    }
    EXPECT_TRUE(ShowsThumbnail(*row.Slot(0)));
    EXPECT_EQ(*ImageMgr::Instance()->curUseHash.Find("p0x1"), 1);
    row.Recycle();
    EXPECT_FALSE(ImageMgr::Instance()->InHash("p0x1")) << "so the texture can be evicted again";
}

TEST_F(PictureCellTest, TheHeartTogglesAndSavesTheFavourite) {
    ServeThumbnail("p0x1");
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0};
    Bind(row, &a, nullptr);
    Settle();
    PictureCell& cell = *row.Slot(0);
    pointer.Tap(cell.favBtn->GetNode());
    EXPECT_TRUE(player->IsFav("p0x1"));
    EXPECT_EQ(cell.favImg->sprite->name, "like_fill");
    EXPECT_TRUE(fs::exists(Module::GameMgr::Instance()->GameProgressDir() + "/fa.dat"));
    // The heart lies within the cell, so its tap must stop there and not reach the cell's own
    // button as well.
    EXPECT_TRUE(probe.entered.empty()) << "the heart is not the cell";
    pointer.Tap(cell.favBtn->GetNode());
    EXPECT_FALSE(player->IsFav("p0x1"));
    EXPECT_EQ(cell.favImg->sprite->name, "like_nofill");
}

TEST_F(PictureCellTest, ATapEntersAPictureUnlessItIsFinished) {
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    ServeThumbnail("p0x3");
    player->UpdateProgress("p0x2", 30);
    player->CompleteLevel("p0x3");
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0}, c{"p0x3", 0, 0};
    Bind(row, &a, &b);
    Settle();
    pointer.Tap(*row.Slot(0)->content);
    // The second picture has been started, at 30 percent. From the gallery it is entered directly
    // all the same.
    pointer.Tap(*row.Slot(1)->content);
    EXPECT_EQ(probe.entered, (std::vector<std::pair<std::string, int>>{{"p0x1", 1}, {"p0x2", 1}}));
    Bind(row, &c, nullptr);
    Settle();
    pointer.Tap(*row.Slot(0)->content);
    EXPECT_EQ(probe.entered.size(), 2u) << "a finished picture opens the level dialog instead";
}

TEST_F(PictureCellTest, AFinishedPictureShowsItsOwnThumbnailAndTheFinishedMark) {
    // The served thumbnail is 8 wide and the player's own, written below, is 16, so the width of
    // the sprite tells which of the two was loaded.
    ServeThumbnail("p0x1", 0xFF3366CC, 8);
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0};
    Bind(row, &a, nullptr);
    Settle();
    ASSERT_EQ(row.Slot(0)->thumbnail->sprite->Width(), 8);

    // Coloured to the end: the session writes the work thumbnail and drops the pooled one.
    row.Recycle();
    player->CompleteLevel("p0x1");
    fs::create_directories(Module::GameMgr::Instance()->GameThumbnailDir());
    std::vector<uint8_t> rgba(16 * 16 * 4, 200);
    // PNG bytes under a .jpg name: the load depends on the content being recognised, not the
    // extension.
    Write(Module::GameMgr::Instance()->GameThumbnailDir() + "p0x1_t.jpg",
          Engine::EncodePng(rgba.data(), 16, 16, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown));
    // The 8-wide texture is still pooled under the same id. Left there, it could answer the next
    // bind before the new file is looked at.
    ImageMgr::Instance()->RemoveTex2D("p0x1");
    Bind(row, &a, nullptr);
    Settle();
    PictureCell& cell = *row.Slot(0);
    ASSERT_TRUE(ShowsThumbnail(cell));
    EXPECT_EQ(cell.thumbnail->sprite->Width(), 16) << "the player's own thumbnail comes first";
    EXPECT_TRUE(Shown(cell.finish));
    EXPECT_FALSE(Shown(cell.progBg));
}

// A thumbnail that cannot be had leaves the cell still: a placeholder, no spinner, and the
// heart and state marks from the player's records. A tap on it asks again (and opens
// nothing); once the picture is there, a tap opens as before.
TEST_F(PictureCellTest, AFailedThumbnailKeepsTheMarksAndATapLoadsItAgain) {
    std::string error;
    // The server hands out the same directory that ServeThumbnail and Write fill, so a file can be
    // put in place while it runs. It has to live until the last load of the test.
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    player->UpdateProgress("p0x2", 40);
    player->ModifyFav("p0x2");
    player->CompleteLevel("p0x3");
    // The cases fail in three ways: an answer that is not a picture, a missing file, and a port
    // where nothing is expected to listen. The player's records differ too, so the marks can be
    // checked for a new, a started and a finished picture.
    struct Case {
        const char* id;
        std::string base;          // where the thumbnails are asked for first
        const char* firstThumbnail; // what is there at first; null for nothing
        bool finished, progressBar;
        const char* heart;
    } cases[] = {
        {"p0x1", server->Url("/levels/"), "<html>not a picture</html>", false, false, "like_nofill"},
        {"p0x2", server->Url("/levels/"), nullptr, false, true, "like_fill"}, // 404
        {"p0x3", "http://127.0.0.1:9/levels/", nullptr, true, false, "like_nofill"},
    };
    PictureRow& row = Row();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string served = ServerDir() + "/levels/" + c.id + "/" + c.id + ".jpg";
        fs::create_directories(ServerDir() + "/levels/" + c.id);
        // Makes sure that the case starts with exactly the file it names, or with none.
        fs::remove(served);
        if (c.firstThumbnail)
            Write(served, c.firstThumbnail);
        auto settings = Settings("file://" + ServerDir());
        settings.PDFUrl = c.base;
        // Put in place before the bind, because the cell's request goes by the settings in force
        // at that time.
        Utility::DefineUtility::SetSettings(settings);
        const LevelData level{c.id, 0, 0};
        Bind(row, &level, nullptr);
        PictureCell& cell = *row.Slot(0);
        // Checked before Settle, when the load cannot have succeeded or failed yet.
        EXPECT_TRUE(cell.favBtn->GetNode().ActiveInHierarchy()) << "the marks do not wait for the picture";
        Settle();
        EXPECT_TRUE(cell.Failed());
        EXPECT_TRUE(Shown(cell.loading));
        EXPECT_FALSE(Shown(cell.spinner)) << "no endless spinner";
        EXPECT_TRUE(Shown(cell.retryObj));
        EXPECT_FALSE(ShowsThumbnail(cell));
        EXPECT_EQ(Shown(cell.finish), c.finished);
        EXPECT_EQ(Shown(cell.progBg), c.progressBar);
        ASSERT_TRUE(cell.favImg->sprite);
        EXPECT_EQ(cell.favImg->sprite->name, c.heart);
        // A bad answer must not be kept on disk: the cached file would be found by the next
        // request, and asking again could never help.
        EXPECT_FALSE(fs::exists(Module::GameMgr::Instance()->ThumbnailCacheDir() + c.id + ".jpg"));

        // The source mends; a tap asks again and opens nothing.
        ServeThumbnail(c.id);
        settings.PDFUrl = server->Url("/levels/");
        Utility::DefineUtility::SetSettings(settings);
        pointer.Tap(*cell.content);
        // The spinner is back as soon as the tap is handled, before the new request has had time
        // to finish.
        EXPECT_TRUE(Shown(cell.spinner));
        Settle();
        ASSERT_TRUE(ShowsThumbnail(cell));
        EXPECT_FALSE(cell.Failed());
        EXPECT_FALSE(Shown(cell.loading));
        EXPECT_EQ(Shown(cell.finish), c.finished);
        // Both ways of opening are ruled out. A tap on p0x1 or p0x2 would have posted EnterLevel,
        // while p0x3 is finished and would have opened the level dialog.
        EXPECT_TRUE(probe.entered.empty());
        EXPECT_EQ(Module::GameMgr::Instance()->uiTrans->GetComponentInChildren<UI::UIEnterDialogCtrl>(), nullptr);
    }
    const LevelData fresh{"p0x1", 0, 0};
    Bind(row, &fresh, nullptr);
    Settle();
    ASSERT_TRUE(ShowsThumbnail(*row.Slot(0)));
    pointer.Tap(*row.Slot(0)->content);
    EXPECT_EQ(probe.entered, (std::vector<std::pair<std::string, int>>{{"p0x1", 1}}));

    // Nothing anywhere: the tap's asking fails again, and the next tap opens the picture,
    // which may well be there without its thumbnail.
    const LevelData bare{"p0x4", 0, 0};
    Bind(row, &bare, nullptr);
    Settle();
    pointer.Tap(*row.Slot(0)->content);
    Settle();
    ASSERT_TRUE(row.Slot(0)->Failed());
    // Still the one entry from p0x1: the first tap on a failed cell is spent on asking again. The
    // cell remembers this, so the second tap goes through although the thumbnail is still missing.
    EXPECT_EQ(probe.entered.size(), 1u);
    pointer.Tap(*row.Slot(0)->content);
    EXPECT_EQ(probe.entered.back(), (std::pair<std::string, int>{"p0x4", 1}));
}

// Besides a tap, a failed cell asks again when it is bound again and when the network comes
// back; while the device is offline the server is not asked.
TEST_F(PictureCellTest, AFailedThumbnailLoadsOnTheNextBindAndWhenTheNetworkReturns) {
    PictureRow& row = Row();
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    // Bound again: nothing was there, now it is.
    Bind(row, &a, nullptr);
    Settle();
    ASSERT_TRUE(row.Slot(0)->Failed());
    ServeThumbnail("p0x1");
    // The same picture as before. The cell must not take an unchanged id as a reason to keep its
    // failed state.
    Bind(row, &a, nullptr);
    Settle();
    EXPECT_TRUE(ShowsThumbnail(*row.Slot(0)));

    // Offline: the served thumbnail is kept from the cell until the network returns.
    ServeThumbnail("p0x2");
    device->reachable = false;
    Bind(row, &b, nullptr);
    Settle();
    ASSERT_TRUE(row.Slot(0)->Failed());
    // 90 frames are about 1.5 s, many times the request delay, so a cell that kept trying on its
    // own would have had its chance.
    Frames(90);
    EXPECT_TRUE(row.Slot(0)->Failed()) << "no asking again while nothing changed";
    device->reachable = true;
    // Nothing is tapped or bound here; the cell has to notice the change of the network by itself.
    ASSERT_TRUE(RunUntil([&] { return ShowsThumbnail(*row.Slot(0)); }));
    EXPECT_FALSE(row.Slot(0)->Failed());
}

// Every kind of cell holds exactly one use of the texture it shows, through a bind, a
// refresh, a bind to another picture, the list's recycling and its destruction: a cell that
// loses its release pins a texture per scroll, one that gives back twice lets the pool evict
// a texture on screen.
TEST_F(PictureCellTest, EveryCellKindHoldsOneUseOfWhatItShows) {
    // Each kind goes through the same steps. Its node is destroyed at the end, so the next one
    // starts from a count of 0, though with p0x1 already in the pool.
    struct Kind {
        const char* name;
        const char* templateName;
        const CellRules& rules;
    } kinds[] = {
        {"gallery", "GalleryCellView2", CellRules::Gallery},
        {"works in progress", "WorksCellView2", CellRules::Works(Module::WorksType::InProgress)},
        {"works favourites", "WorksCellView3", CellRules::Works(Module::WorksType::Favorite)},
        {"daily", "DailyCellView2", CellRules::Daily},
        {"today", "DailyCellView1", CellRules::Today},
    };
    ServeThumbnail("p0x1");
    ServeThumbnail("p0x2");
    const LevelData a{"p0x1", 0, 0}, b{"p0x2", 0, 0};
    auto uses = [](const char* id) {
        // An id without an entry has no uses; Find gives null for it, which is read as 0.
        const int* n = ImageMgr::Instance()->curUseHash.Find(id);
        return n ? *n : 0;
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        Engine::Node* node = albumLayer->AddChild(Module::ObjectMgr::Instance()->CreateObject(k.templateName));
        auto* rect = Engine::RectTransform::Of(*node);
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->sizeDelta = {1080, 480};
        Frames(1);
        auto* row = node->GetComponent<PictureRow>();
        // The today template has no row: the cell sits on the node itself, and the steps below
        // reach it directly.
        PictureCell* cell = row ? row->Slot(0) : node->GetComponent<PictureCell>();
        ASSERT_TRUE(cell);
        auto bind = [&](const LevelData& level) {
            if (row)
                row->Show(std::array{&level}, k.rules);
            else
                cell->Show(level, k.rules);
        };
        // The list deals with rows and single cells through this base class, so refreshing and
        // recycling go the way they would while scrolling.
        Engine::RecycledCellView& recycled = row ? static_cast<Engine::RecycledCellView&>(*row) : *cell;

        bind(a);
        Settle();
        ASSERT_TRUE(cell->Loaded());
        EXPECT_EQ(uses("p0x1"), 1) << "bound";
        recycled.RefreshCellView();
        Settle();
        EXPECT_EQ(uses("p0x1"), 1) << "refreshed";
        bind(b);
        Settle();
        EXPECT_EQ(uses("p0x1"), 0) << "bound to another picture";
        EXPECT_EQ(uses("p0x2"), 1);
        recycled.Recycle();
        EXPECT_EQ(uses("p0x2"), 0) << "recycled";
        EXPECT_FALSE(cell->Loaded());
        bind(a);
        // One frame is about 0.017 s, well inside the 0.06 s delay. The Recycle must end the wait,
        // or the request would still go out and take a use that no cell gives back.
        Frames(1);
        recycled.Recycle(); // within the request delay: nothing is asked for
        Settle();
        EXPECT_EQ(uses("p0x1"), 0) << "recycled before its request";
        bind(a);
        Settle();
        EXPECT_EQ(uses("p0x1"), 1);
        Engine::Object::Destroy(node);
        // Destroy takes effect as the frame runs, and that is when the cell gives back its use.
        Frames(1);
        EXPECT_EQ(uses("p0x1"), 0) << "destroyed";
        EXPECT_TRUE(ImageMgr::Instance()->InPool("p0x1")) << "the pool keeps it for the next cell";
    }
}
