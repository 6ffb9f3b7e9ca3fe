#include "support/AppFixture.h"
#include "support/HttpTestServer.h"
#include "support/PictureFixture.h"

#include "app/colouring/ColouringScene.h"
#include "app/colouring/DrawCtrl.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/FileRequest.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Vibrator.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Module::GameMgr;
using Module::PlayerMgr;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;
namespace fs = std::filesystem;

namespace {

constexpr const char* Id = "pic";

// A session on a bare board (no screen around it: the palette bar and the screen are
// covered by their own tests), on a picture written where the test says.
class DrawCtrlTest : public TestSupport::AppFixture {
public:
    enum class Source { Cache, Shipped, Server };

    DrawCtrlTest() {
        LoadPlayer();
        GameMgr::Instance()->curLevel = Id;
        GameMgr::Instance()->fillAnim = false;
    }

    std::string Cache() const { return GameMgr::Instance()->ZipCacheDir(); }

    std::string WritePackage(const GeneratedPicture& pic, const std::string& dir) {
        fs::create_directories(dir);
        auto written = Studio::WritePackage(dir, Id, TestSupport::EncodeFiles(pic), AppFixture::Settings(""));
        EXPECT_TRUE(written) << written.ErrorMessage();
        return written ? *written : std::string();
    }

    std::string Place(const GeneratedPicture& pic, Source source) {
        switch (source) {
        case Source::Cache:
            return WritePackage(pic, Cache());
        case Source::Shipped:
            return WritePackage(pic, AssetsDir() + "/Level");
        case Source::Server:
            return WritePackage(pic, ServerDir() + "/levels/" + Id);
        }
        return {};
    }

    // Starts the session and runs it until it is ready or has given up (and is gone).
    void Start() {
        ctrl = BuildPictureBoard(ActiveScene());
        EXPECT_TRUE(RunUntil([&] { return !ctrl || ctrl->isInited || GameMgr::Instance()->loadDrawError == -1; }));
    }
    DrawCtrl& Open() {
        Start();
        return *ctrl;
    }

    // Fills the zone from its seed pixel, as a tap exactly on it would.
    bool Fill(int uid) {
        auto [x, y] = ctrl->drawMarkData.GetZonePoint(uid, ctrl->texHeight);
        return ctrl->DrawColor(x, y, {});
    }

    void Select(int paletteId) {
        Module::EventMgr::Instance()->PostMessage(Module::Msg::PaletteSelect, nullptr, Module::OneEventArgs(paletteId));
    }

    bool ProgressSaved() const { return fs::exists(GameMgr::Instance()->GameSaveDir() + DrawProgress::FileName(Id)); }
    bool ThumbnailSaved() const { return fs::exists(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(Id)); }

    Engine::Ref<DrawCtrl> ctrl;
};

// Zones 1..n in a row of 4x4 squares with one-pixel outlines; palette of each zone given.
GeneratedPicture Strip(const std::vector<int>& palettes) {
    const int n = int(palettes.size());
    ZoneMapBuilder b(5 * n + 1, 6);
    std::map<int, int> paletteOf;
    for (int i = 0; i < n; ++i) {
        b.Rect(1 + 5 * i, 1, 5 + 5 * i, 5, i + 1);
        paletteOf[i + 1] = palettes[size_t(i)];
    }
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, paletteOf);
    return pic;
}

GeneratedPicture Grid(int columns, int rows, int palettes) {
    GeneratedPicture pic = ZoneMapBuilder(columns * 6, rows * 6).Voronoi(columns, rows, 7).Outline().Build(palettes);
    return pic;
}

} // namespace

class DrawCtrlOpenTest : public DrawCtrlTest, public ::testing::WithParamInterface<DrawCtrlTest::Source> {};

TEST_P(DrawCtrlOpenTest, OpensFromEachSourceAndKeepsOnlyTheOuterPackage) {
    GeneratedPicture pic = Grid(4, 3, 3);
    Place(pic, GetParam());
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    EXPECT_EQ(GameMgr::Instance()->loadDrawError, 0);
    EXPECT_EQ(c.texWidth, 24);
    EXPECT_EQ(c.curPaletteIdx, 0);
    EXPECT_EQ(c.curPalettes.size(), 3u);
    EXPECT_EQ(c.numDict.size(), 12u);
    EXPECT_TRUE(c.TouchEnabled());
    EXPECT_TRUE(fs::exists(Cache() + LevelPackage::OuterName(Id)));
    EXPECT_FALSE(fs::exists(Cache() + Id));
    EXPECT_FALSE(fs::exists(Cache() + LevelPackage::InnerName(Id)));
    // The selected colour's zones carry the highlight, the others stay opaque.
    for (const DrawZone& z : c.drawMarkData.zones) {
        auto [x, y] = c.drawMarkData.GetZonePoint(z.uid, c.texHeight);
        uint8_t alpha = c.drawBoard->RawData()[size_t(x + y * c.texWidth)];
        EXPECT_EQ(alpha, z.sketchId == c.curPalettes[0] ? 100 : 255) << z.uid;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, DrawCtrlOpenTest,
                         ::testing::Values(DrawCtrlTest::Source::Cache, DrawCtrlTest::Source::Shipped,
                                           DrawCtrlTest::Source::Server));

// The board starts as the line art; the zones filled on earlier visits must be cleared on it
// as in the engine's buffer.
TEST_F(DrawCtrlTest, TheBoardShowsTheZonesFilledOnEarlierVisits) {
    GeneratedPicture pic = Grid(4, 3, 3);
    Place(pic, Source::Cache);
    DrawProgress earlier;
    for (const DrawZone& z : pic.mark.zones)
        if (z.uid % 3 == 0)
            earlier.AddFinish(z.uid);
    earlier.Save(Id);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    for (const DrawZone& z : c.drawMarkData.zones) {
        auto [x, y] = c.drawMarkData.GetZonePoint(z.uid, c.texHeight);
        const uint8_t alpha = c.drawBoard->RawData()[size_t(x + y * c.texWidth)];
        const int expected = earlier.IsFinish(z.uid) ? 0 : z.sketchId == c.curPalettes[size_t(c.curPaletteIdx)] ? 100 : 255;
        EXPECT_EQ(alpha, expected) << z.uid;
    }
}

TEST_F(DrawCtrlTest, OpensFromAnHttpServerAndReplacesADamagedCache) {
    std::string error;
    auto server = TestSupport::HttpTestServer::Start(ServerDir(), error);
    ASSERT_TRUE(server) << error;
    Utility::DeploymentSettings settings = AppFixture::Settings("http://127.0.0.1:" + std::to_string(server->Port()));
    Utility::DefineUtility::SetSettings(settings);
    GeneratedPicture pic = Grid(3, 3, 2);
    std::string served = Place(pic, Source::Server);
    Write(Cache() + LevelPackage::OuterName(Id), "not a zip");
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    EXPECT_EQ(Engine::ReadWholeFile(Cache() + LevelPackage::OuterName(Id)), Engine::ReadWholeFile(served));
}

TEST_F(DrawCtrlTest, ADownloadIsCachedOnlyOnceItOpenedAndAFullDiskStillOpensItFromMemory) {
    int warnings = 0;
    Module::EventMgr::Instance()->AddMessageHandler(
        Module::Msg::WarningDialog, Module::EventHandler::Bind(this, 0, [&](const Engine::Object*, const Module::EventArgs&) { ++warnings; }));
    // A cached package that does not open is dropped, and so is a download refused: neither
    // is tried first by a later open.
    Write(Cache() + LevelPackage::OuterName(Id), "not a zip");
    Start();
    EXPECT_EQ(GameMgr::Instance()->loadDrawError, -1);
    EXPECT_FALSE(fs::exists(Cache() + LevelPackage::OuterName(Id)));
    GameMgr::Instance()->loadDrawError = 0;
    runtime->LoadScene(0);
    Frames(1);
    auto files = TestSupport::EncodeFiles(Grid(3, 3, 2));
    files.lineArt = TestSupport::EncodeFiles(Grid(4, 3, 2)).lineArt;
    fs::create_directories(ServerDir() + "/levels/" + Id);
    ASSERT_TRUE(Studio::WritePackage(ServerDir() + "/levels/" + Id, Id, files, AppFixture::Settings("")));
    Start();
    EXPECT_EQ(GameMgr::Instance()->loadDrawError, -1);
    EXPECT_FALSE(fs::exists(Cache() + LevelPackage::OuterName(Id)));

    // A full disk, played by a file where the cache folder should be.
    Place(Grid(3, 3, 2), Source::Server);
    fs::remove_all(Cache());
    Write(fs::path(Cache()).parent_path().string(), "");
    GameMgr::Instance()->loadDrawError = 0;
    runtime->LoadScene(0);
    Frames(1);
    Engine::LogCapture log;
    DrawCtrl& c = Open();
    EXPECT_TRUE(c.isInited) << "opened from the downloaded bytes";
    EXPECT_EQ(warnings, 1) << "the disk message";
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "[IOUtility] SaveZip failed"));
}

TEST_F(DrawCtrlTest, EveryFailureReturnsToTheLibraryWithTheFlag) {
    struct Case {
        const char* name;
        std::function<void(DrawCtrlTest&)> prepare;
    };
    const std::vector<Case> cases = {
        {"nowhere", [](DrawCtrlTest&) {}},
        {"mark unreadable",
         [](DrawCtrlTest& t) {
             auto files = TestSupport::EncodeFiles(Grid(3, 3, 2));
             files.mark = "{\"zones\":[{\"uid\":\"x\"}]}";
             ASSERT_TRUE(Studio::WritePackage(t.Cache(), Id, files, AppFixture::Settings("")));
         }},
        {"line art of another size",
         [](DrawCtrlTest& t) {
             auto files = TestSupport::EncodeFiles(Grid(3, 3, 2));
             files.lineArt = TestSupport::EncodeFiles(Grid(4, 3, 2)).lineArt;
             ASSERT_TRUE(Studio::WritePackage(t.Cache(), Id, files, AppFixture::Settings("")));
         }},
        {"colour undecodable",
         [](DrawCtrlTest& t) {
             auto files = TestSupport::EncodeFiles(Grid(3, 3, 2));
             files.colour = "JFIF?";
             ASSERT_TRUE(Studio::WritePackage(t.Cache(), Id, files, AppFixture::Settings("")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(GameMgr::Instance()->GameSaveDir());
        fs::remove_all(Cache());
        GameMgr::Instance()->loadDrawError = 0;
        runtime->LoadScene(0);
        Frames(1);
        c.prepare(*this);
        Start();
        Frames(2);
        EXPECT_EQ(GameMgr::Instance()->loadDrawError, -1);
        EXPECT_EQ(runtime->ActiveScene()->Index(), 1);
        EXPECT_FALSE(fs::exists(Cache() + Id));
        EXPECT_FALSE(fs::exists(Cache() + LevelPackage::InnerName(Id)));
    }
}

// The opening stops at the step that fails, says which, and runs none after it: a colour
// picture that cannot be decoded stops it before the mark step could take a progress that
// covers every colour and record the picture as finished.
TEST_F(DrawCtrlTest, TheStepThatFailsEndsTheOpeningAndNoLaterStepRuns) {
    struct Case {
        const char* name;
        std::function<void(Studio::PictureFiles&)> breakFiles; // none: no package anywhere
        bool everyZoneDone;
        LoadOutcome outcome;
    };
    // A header the package check reads and the file's own end, and nothing a decoder can finish.
    const auto truncated = [](const std::string& image) { return image.substr(0, 40) + image.substr(image.size() - 12); };
    const std::vector<Case> cases = {
        {"nowhere", nullptr, true, LoadOutcome::NoPackage},
        {"colour undecodable", [&](Studio::PictureFiles& f) { f.colour = truncated(f.colour); }, true, LoadOutcome::NoColour},
        {"mark unreadable", [](Studio::PictureFiles& f) { f.mark = "{\"zones\":[{\"uid\":\"x\"}]}"; }, false,
         LoadOutcome::NoMark},
        {"zone map undecodable", [&](Studio::PictureFiles& f) { f.zoneMap = truncated(f.zoneMap); }, false,
         LoadOutcome::NoZoneMap},
        {"line art undecodable", [&](Studio::PictureFiles& f) { f.lineArt = truncated(f.lineArt); }, false,
         LoadOutcome::NoLineArt},
    };
    const GeneratedPicture pic = Grid(3, 3, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(GameMgr::Instance()->GameSaveDir());
        fs::remove_all(Cache());
        PlayerMgr::Instance()->ReopenLevel(Id, 0);
        GameMgr::Instance()->loadDrawError = 0;
        runtime->LoadScene(0);
        Frames(1);
        if (c.breakFiles) {
            auto files = TestSupport::EncodeFiles(pic);
            c.breakFiles(files);
            ASSERT_TRUE(Studio::WritePackage(Cache(), Id, files, AppFixture::Settings("")));
        }
        if (c.everyZoneDone) {
            DrawProgress done;
            for (const DrawZone& z : pic.mark.zones)
                done.AddFinish(z.uid);
            done.Save(Id);
        }
        Engine::LogCapture log;
        Start();
        Frames(2);
        EXPECT_EQ(GameMgr::Instance()->loadDrawError, -1);
        EXPECT_EQ(runtime->ActiveScene()->Index(), 1);
        EXPECT_TRUE(log.Contains(std::string("[DrawCtrl] picture pic not opened: ") + Describe(c.outcome)))
            << (log.Lines().empty() ? "" : log.Lines().back().text);
        EXPECT_NE(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Finished);
    }
}

// The picture's own thumbnail fills the wait while the picture loads, and the opening waits
// no frame for it: with the thumbnail on disk it opens in as many frames as without.
TEST_F(DrawCtrlTest, TheThumbnailShowsWhileThePictureLoadsAndCostsTheOpeningNoFrame) {
    Place(Grid(8, 8, 3), Source::Cache);
    // Files then take the same frames however fast the machine is, as in the headless app.
    Engine::FileRequest::SetWaitOnPoll(true);
    struct Restore {
        ~Restore() { Engine::FileRequest::SetWaitOnPoll(false); }
    } restore;
    auto open = [&](bool& thumbnailShown) {
        runtime->LoadScene(0);
        Frames(1);
        ctrl = BuildPictureBoard(ActiveScene());
        int frames = 0;
        for (; ctrl && !ctrl->isInited && frames < 600; ++frames) {
            Frames(1);
            thumbnailShown = thumbnailShown || (ctrl && ctrl->thumbnailImg && ctrl->thumbnailImg->sprite);
        }
        EXPECT_TRUE(ctrl && ctrl->isInited);
        return frames;
    };
    bool shownWithout = false, shownWith = false;
    const int without = open(shownWithout);
    std::vector<uint8_t> rgba(16 * 16 * 4, 200);
    const std::string jpeg = Engine::EncodeJpeg(rgba.data(), 16, 16, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown);
    ASSERT_TRUE(Utility::IOUtility::SaveFile(jpeg, GameMgr::Instance()->GameThumbnailDir(), LevelPackage::ThumbnailName(Id)));
    const int with = open(shownWith);
    EXPECT_FALSE(shownWithout);
    EXPECT_TRUE(shownWith);
    EXPECT_EQ(with, without);
}

TEST_F(DrawCtrlTest, AnEarlierFailureDoesNotFailTheNextOpening) {
    GameMgr::Instance()->loadDrawError = -1; // left by a picture that failed before
    Place(Grid(3, 3, 2), Source::Cache);
    ctrl = BuildPictureBoard(ActiveScene());
    EXPECT_TRUE(RunUntil([&] { return !ctrl || ctrl->isInited; }));
    ASSERT_TRUE(ctrl);
    EXPECT_TRUE(ctrl->isInited);
    EXPECT_EQ(GameMgr::Instance()->loadDrawError, 0);
}

TEST_F(DrawCtrlTest, EmptyMarkDataFailsWithoutRecordingTheProgressItCovers) {
    // Stored progress covers every colour of an empty mark data, but an empty mark data is a
    // broken package, not a finished picture.
    const std::pair<const char*, const char*> cases[] = {
        {"no zones", R"({"zones":[],"sketches":[{"r":1,"g":2,"b":3,"id":1,"zones":[1]}]})"},
        {"no palettes", R"({"zones":[{"centerX":2,"centerY":2,"diameter":4,"sketchId":1,"uid":1}],"sketches":[]})"},
        {"neither", R"({"zones":[],"sketches":[]})"},
    };
    DrawProgress some;
    some.AddFinish(1);
    for (const auto& [name, mark] : cases) {
        SCOPED_TRACE(name);
        GameMgr::Instance()->loadDrawError = 0; // as the library leaves it after its toast
        runtime->LoadScene(0);
        Frames(1);
        auto files = TestSupport::EncodeFiles(Grid(3, 3, 2));
        files.mark = mark;
        ASSERT_TRUE(Studio::WritePackage(Cache(), Id, files, AppFixture::Settings("")));
        some.Save(Id);
        Start();
        Frames(2);
        EXPECT_EQ(GameMgr::Instance()->loadDrawError, -1);
        EXPECT_EQ(runtime->ActiveScene()->Index(), 1);
        EXPECT_EQ(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Normal);
        EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 0);
        EXPECT_EQ(PlayerMgr::Instance()->statArchive->fc, 0);
        EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{1}) << "the stored progress is kept";
    }
}

TEST_F(DrawCtrlTest, ProbesTheRingsInTheirFixedOrder) {
    // Eight one-pixel zones of the selected colour around an outline pixel at (5, 5), and a
    // zone of another colour so the picture never completes.
    ZoneMapBuilder b(12, 12);
    const std::pair<int, int> ring[] = {{5, 4}, {5, 6}, {4, 5}, {6, 5}, {4, 4}, {4, 6}, {6, 4}, {6, 6}};
    std::map<int, int> paletteOf;
    for (int i = 0; i < 8; ++i) {
        b.Rect(ring[i].first, ring[i].second, ring[i].first + 1, ring[i].second + 1, i + 1);
        paletteOf[i + 1] = 1;
    }
    b.Rect(0, 10, 12, 12, 9);
    paletteOf[9] = 2;
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, paletteOf);
    Place(pic, Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    for (int i = 0; i < 8; ++i)
        c.OnTapColor({5.0f, 5.0f}, {});
    EXPECT_EQ(c.drawProg.finishZones, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DrawCtrlTest, ReachesEightPixelsButNotNine) {
    // Zone 1 (selected) is the column x = 21; taps on the outline to its left.
    ZoneMapBuilder b(40, 8);
    b.Rect(21, 0, 22, 8, 1).Rect(32, 0, 40, 8, 2);
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
    Place(pic, Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    c.OnTapColor({12.0f, 4.0f}, {});
    // A half goes to the even neighbour: 12.5 probes from 12, nine pixels away.
    c.OnTapColor({12.5f, 4.0f}, {});
    EXPECT_TRUE(c.drawProg.finishZones.empty());
    c.OnTapColor({13.0f, 4.0f}, {});
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{1});
}

TEST_F(DrawCtrlTest, OnlyTheSelectedColoursUnfilledZonesFill) {
    Place(Strip({1, 2, 1}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    EXPECT_FALSE(Fill(2)); // another colour
    EXPECT_TRUE(Fill(1));
    EXPECT_FALSE(Fill(1)); // already filled
    EXPECT_FALSE(c.DrawColor(-1, 0, {}));
    EXPECT_FALSE(c.DrawColor(0, 0, {})); // outline
    EXPECT_EQ(c.numDict.count(1), 0u);
    EXPECT_EQ(c.numDict.count(3), 1u);
}

TEST_F(DrawCtrlTest, AFinishedColourHandsTheSelectionOn) {
    struct Case {
        int select; // palette filled
        int expectedNext;
    };
    // Middle cell: the colour after it; last cell: the colour before it.
    for (Case k : {Case{2, 3}, Case{3, 2}, Case{1, 2}}) {
        SCOPED_TRACE(k.select);
        runtime->LoadScene(0);
        Frames(1);
        fs::remove_all(Cache());
        Place(Strip({1, 2, 3, 1, 2, 3}), Source::Cache);
        auto vibrator = std::make_unique<Engine::FakeVibrator>();
        Engine::FakeVibrator* buzz = vibrator.get();
        Engine::Platform::SetVibrator(std::move(vibrator));
        GameMgr::Instance()->vibration = true;
        DrawCtrl& c = Open();
        ASSERT_TRUE(c.isInited);
        Select(k.select);
        ASSERT_EQ(c.curPalettes[size_t(c.curPaletteIdx)], k.select);
        ASSERT_TRUE(Fill(k.select));
        ASSERT_TRUE(Fill(k.select + 3));
        EXPECT_EQ(c.curPalettes.size(), 2u);
        EXPECT_EQ(c.curPalettes[size_t(c.curPaletteIdx)], k.expectedNext);
        EXPECT_TRUE(c.TouchEnabled());
        ASSERT_FALSE(buzz->calls.empty());
        EXPECT_EQ(buzz->calls.back(), "Vibrate(100)");
    }
}

TEST_F(DrawCtrlTest, ProgressIsTruncatedAndStoredAtLeastOne) {
    Place(Strip({1, 2, 3}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    ASSERT_TRUE(Fill(1));
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 33);
    Select(2);
    ASSERT_TRUE(Fill(2));
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 66);
    Select(3);
    ASSERT_TRUE(Fill(3));
    // The last zone completes the picture: no colour removal, no progress update.
    EXPECT_EQ(c.curPaletteIdx, -1);
    EXPECT_EQ(c.curPalettes.size(), 1u);
    EXPECT_EQ(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Finished);
    EXPECT_TRUE(ProgressSaved());
    EXPECT_TRUE(ThumbnailSaved());
    EXPECT_TRUE(c.IsFinishing());
}

TEST_F(DrawCtrlTest, TheFirstOfAThousandZonesStoresOne) {
    Place(Grid(40, 25, 5), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    ASSERT_EQ(c.drawMarkData.ZoneCount(), 1000);
    ASSERT_TRUE(Fill(c.drawMarkData.GetPaletteZones(c.curPalettes[0])->front()));
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 1);
}

TEST_F(DrawCtrlTest, SavesAMinuteAfterLoadingAndOnLeaving) {
    Place(Strip({1, 1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    Frames(3);
    ASSERT_TRUE(Fill(1));
    Frames(58 * 60);
    EXPECT_FALSE(ProgressSaved());
    Frames(3 * 60);
    EXPECT_TRUE(ProgressSaved());
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{1});
}

TEST_F(DrawCtrlTest, LeavingWithoutFillsWritesNothing) {
    Place(Strip({1, 1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    c.OnQuit();
    EXPECT_FALSE(ProgressSaved());
    EXPECT_FALSE(ThumbnailSaved());
}

TEST_F(DrawCtrlTest, LeavingAfterFillsWritesAThumbnailWithoutTheHighlight) {
    Place(Strip({1, 2, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    Select(2);
    ASSERT_TRUE(Fill(2));
    c.OnQuit();
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{2});
    auto bytes = Engine::ReadWholeFile(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(Id));
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->substr(1, 3), "PNG");
    auto image = Engine::DecodeImage(*bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 400);
    for (size_t i = 0; i < image->argb.size(); i += 4)
        ASSERT_EQ(image->argb[i], 255) << "pixel " << i / 4;
}

// The folders flushed after each rename into place, in order: which record reached the disk when.
std::vector<std::string>& Flushed() {
    static std::vector<std::string> folders;
    return folders;
}

class FinishSaveTest : public DrawCtrlTest {
protected:
    FinishSaveTest() {
        Flushed().clear();
        Engine::SetDirectorySyncObserver([](const std::string& dir) { Flushed().push_back(fs::path(dir).filename().string()); });
        Module::EventMgr::Instance()->AddMessageHandler(
            Module::Msg::WarningDialog,
            Module::EventHandler::Bind(this, 0, [this](const Engine::Object*, const Module::EventArgs&) { ++warnings; }));
    }
    ~FinishSaveTest() override { Engine::SetDirectorySyncObserver(nullptr); }

    // A full disk, played by a file where the progress folder should be: it stops root too.
    void BlockProgressFolder() {
        fs::remove_all(GameMgr::Instance()->GameSaveDir());
        Write(fs::path(GameMgr::Instance()->GameSaveDir()).parent_path().string(), "");
    }
    void UnblockProgressFolder() { fs::remove(fs::path(GameMgr::Instance()->GameSaveDir()).parent_path()); }

    // The archive on disk, as the next boot reads it (the session's own state stays as it is).
    static int StoredProgress() {
        auto map = Utility::IOUtility::LoadT<Engine::OrderedMap<std::string, int>>(
            Utility::IOUtility::Join(GameMgr::Instance()->GameProgressDir(), PlayerMgr::ProgressArchiveFile), true);
        const int* value = map ? map->Find(Id) : nullptr;
        return value ? *value : 0;
    }
    static int StoredCount() {
        auto stat = Utility::IOUtility::LoadT<Module::StatArchive>(
            Utility::IOUtility::Join(GameMgr::Instance()->GameProgressDir(), PlayerMgr::StatArchiveFile), true);
        return stat ? stat->fc : -1;
    }

    // Opens a two-colour strip and fills all but its last zone.
    DrawCtrl& OneZoneLeft() {
        Place(Strip({1, 2}), Source::Cache);
        DrawCtrl& c = Open();
        EXPECT_TRUE(c.isInited);
        EXPECT_TRUE(Fill(1));
        Select(2);
        return c;
    }

    int warnings = 0;
};

// A kill between two of these writes must never leave a finished entry without the files
// it stands for: the progress file, then the thumbnail, then the archive entry and the count.
TEST_F(FinishSaveTest, TheFinishWritesProgressAndThumbnailBeforeTheArchive) {
    OneZoneLeft();
    Flushed().clear();
    ASSERT_TRUE(Fill(2));
    EXPECT_EQ(Flushed(), (std::vector<std::string>{"sv", "thumb", "puro", "puro"}));
    EXPECT_EQ(StoredProgress(), 100);
    EXPECT_EQ(StoredCount(), 1);
}

// The progress file could not be written: the picture is not recorded as finished (that would
// be a finished picture without its progress), the player is warned, and the next save point
// writes the whole finish.
TEST_F(FinishSaveTest, AFinishThatCouldNotBeSavedIsRecordedAtTheNextSavePoint) {
    DrawCtrl& c = OneZoneLeft();
    BlockProgressFolder();
    ASSERT_TRUE(Fill(2));
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(c.IsFinishing());
    EXPECT_FALSE(ThumbnailSaved());
    EXPECT_NE(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Finished);
    EXPECT_NE(StoredProgress(), 100);
    EXPECT_EQ(StoredCount(), 0);

    Frames(61 * 60); // periodic saves on the still full disk
    EXPECT_GT(warnings, 1);
    EXPECT_NE(StoredProgress(), 100);
    UnblockProgressFolder();
    c.OnQuit();
    EXPECT_FALSE(GameMgr::Instance()->leaveSaveFailed);
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, (std::vector<int>{1, 2}));
    EXPECT_TRUE(ThumbnailSaved());
    EXPECT_EQ(StoredProgress(), 100);
    EXPECT_EQ(StoredCount(), 1);
}

TEST_F(FinishSaveTest, AFailedSaveStaysDueAndLeavingWithItTellsTheLibrary) {
    Place(Strip({1, 1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    ASSERT_TRUE(Fill(1));
    BlockProgressFolder();
    Frames(61 * 60);
    EXPECT_GT(warnings, 0);
    EXPECT_EQ(StoredProgress(), 0) << "the archive never runs ahead of the progress file";
    UnblockProgressFolder();
    Frames(61 * 60);
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{1});
    EXPECT_EQ(StoredProgress(), 33);

    ASSERT_TRUE(Fill(2));
    BlockProgressFolder();
    c.OnQuit();
    EXPECT_TRUE(GameMgr::Instance()->leaveSaveFailed);
}

// Opening trusts the progress file over the archive entry written after it.
TEST_F(FinishSaveTest, AFinishedEntryWithoutItsProgressOpensInProgress) {
    GeneratedPicture pic = Strip({1, 2, 2, 2});
    Place(pic, Source::Cache);
    DrawProgress half;
    half.AddFinish(2);
    half.AddFinish(3);
    for (const auto& [name, progress] : {std::pair<const char*, DrawProgress>{"none", {}}, {"half", half}}) {
        SCOPED_TRACE(name);
        fs::remove_all(GameMgr::Instance()->GameSaveDir());
        if (!progress.finishZones.empty())
            progress.Save(Id);
        PlayerMgr::Instance()->CompleteLevel(Id); // an older version's order, killed before the progress file
        runtime->LoadScene(0);
        Frames(1);
        DrawCtrl& c = Open();
        ASSERT_TRUE(c.isInited);
        EXPECT_EQ(c.drawProg.finishZones, progress.finishZones);
        EXPECT_EQ(c.numDict.size(), 4 - progress.finishZones.size());
        EXPECT_EQ(PlayerMgr::Instance()->GetState(Id), Module::LevelState::InProgress);
        EXPECT_EQ(StoredProgress(), std::max(int(progress.finishZones.size()) * 25, 1));
        EXPECT_EQ(StoredCount(), 0) << "the lost finish is not counted";
        c.OnQuit();
    }
}

// A finished picture opens to be looked at: its replay runs from an empty board to the
// picture in the order it was coloured, the end panel follows, and leaving changes nothing.
// A kill after the progress file, before the archive entry, is repaired on the way: the
// picture is finished, with its coloured thumbnail, and counted once however often it opens.
TEST_F(FinishSaveTest, AFinishedPictureOpensToItsReplayAndIsRepairedOnce) {
    GeneratedPicture pic = Strip({1, 2});
    Place(pic, Source::Cache);
    DrawProgress done;
    done.AddFinish(2);
    done.AddFinish(1);
    done.Save(Id);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        runtime->LoadScene(0);
        Frames(1);
        DrawCtrl& c = Open();
        ASSERT_TRUE(c.isInited);
        EXPECT_EQ(GameMgr::Instance()->loadDrawError, 0);
        EXPECT_EQ(StoredProgress(), 100);
        EXPECT_EQ(StoredCount(), 1);
        EXPECT_FALSE(c.TouchEnabled());
        auto filled = [&](int uid) {
            auto [x, y] = c.drawMarkData.GetZonePoint(uid, c.texHeight);
            return c.drawEngine->fillPlane[size_t(x + y * c.texWidth)] == 0;
        };
        ASSERT_TRUE(c.IsReplaying());
        EXPECT_FALSE(filled(1)) << "the replay starts from the line art";
        ASSERT_TRUE(RunUntil([&] { return filled(2) || !c.IsReplaying(); }, 30));
        EXPECT_FALSE(filled(1)) << "zone 2 was coloured first";
        ASSERT_TRUE(RunUntil([&] { return c.Phase() == SessionPhase::EndPanel; }, 30));
        EXPECT_TRUE(filled(1) && filled(2));
        c.OnQuit();
        EXPECT_EQ(DrawProgress::Load(Id).finishZones, (std::vector<int>{2, 1}));
    }
    auto image = Engine::DecodeImage(Engine::ReadWholeFile(GameMgr::Instance()->GameThumbnailDir() + LevelPackage::ThumbnailName(Id)).value_or(""));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, Utility::DefineUtility::PngBig);
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, (std::vector<int>{2, 1}));
}

class ReplayPacingTest : public DrawCtrlTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// The replay draws one zone per interval; with frames far shorter than the interval the
// number drawn in a second is about its inverse.
TEST_P(ReplayPacingTest, DrawsTheZonesAtTheirPace) {
    auto [columns, perSecond] = GetParam();
    GeneratedPicture pic = Grid(columns, 20, 4);
    Place(pic, Source::Cache);
    const int last = pic.mark.zones.back().uid;
    DrawProgress prog;
    for (const DrawZone& z : pic.mark.zones)
        if (z.uid != last)
            prog.AddFinish(z.uid);
    prog.Save(Id);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    Select(pic.mark.zones.back().sketchId);
    ASSERT_TRUE(Fill(last));
    ASSERT_TRUE(RunUntil([&] { return c.IsReplaying(); }, 30));
    Frames(240, 1.0 / 240);
    auto drawn = [&] {
        int n = 0;
        for (const DrawZone& z : c.drawMarkData.zones) {
            auto [x, y] = c.drawMarkData.GetZonePoint(z.uid, c.texHeight);
            n += c.drawEngine->fillPlane[size_t(x + y * c.texWidth)] == 0 ? 1 : 0;
        }
        return n;
    };
    EXPECT_NEAR(drawn(), perSecond, 2);
}

// 400 zones: 10 s in all; 600: 20 s; 1200: 40 s.
INSTANTIATE_TEST_SUITE_P(Sizes, ReplayPacingTest,
                         ::testing::Values(std::pair{20, 40}, std::pair{30, 30}, std::pair{60, 30}));

TEST_F(DrawCtrlTest, AutoColouringFinishesEvenAThinZone) {
    // Zone 3 is one row high at an even picture height: the pixel above its centre is not
    // in it, so aiming there would skip it forever.
    ZoneMapBuilder b(16, 12);
    b.Rect(1, 1, 7, 7, 1).Rect(8, 1, 15, 7, 2).Rect(1, 9, 15, 10, 3);
    GeneratedPicture pic = b.Build();
    TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}, {3, 1}});
    Place(pic, Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    c.StartAutoPaint();
    EXPECT_TRUE(RunUntil([&] { return PlayerMgr::Instance()->GetState(Id) == Module::LevelState::Finished; }, 20));
    EXPECT_EQ(c.drawProg.finishZones.size(), 3u);
}

TEST_F(DrawCtrlTest, AHintFliesToTheFirstUnfilledZoneOfTheColourAndKeepsShowingIt) {
    Place(Strip({1, 2, 1, 1}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    ASSERT_TRUE(Fill(1));
    auto labelAt = [&](int uid) { return c.numDict.at(uid)->GetTransform().Position(); };
    for (int round = 0; round < 2; ++round) {
        c.DoHint();
        EXPECT_FALSE(c.TouchEnabled());
        Frames(40);
        EXPECT_TRUE(c.TouchEnabled());
        EXPECT_FLOAT_EQ(c.mainCamera->orthographicSize, Utility::DefineUtility::CameraDisNear);
        Engine::Vec3 at = c.mainCamera->GetNode().GetTransform().Position();
        EXPECT_FLOAT_EQ(at.x, labelAt(3).x);
        EXPECT_FLOAT_EQ(at.y, labelAt(3).y);
        EXPECT_FLOAT_EQ(at.z, -100);
    }
    // Nothing left to show for a colour with no unfilled zone: the camera stays.
    Select(2);
    ASSERT_TRUE(Fill(2));
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
    c.curPalettes.push_back(2); // a done colour still on the bar
    c.curPaletteIdx = int(c.curPalettes.size()) - 1;
    c.DoHint();
    EXPECT_TRUE(c.TouchEnabled());
}

TEST_F(DrawCtrlTest, TheFillToolClearsTheColourAndOnTheLastOneCompletesThePicture) {
    Place(Strip({1, 2, 1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    c.DoFill();
    EXPECT_EQ(c.drawProg.finishZones, (std::vector<int>{1, 3}));
    EXPECT_EQ(c.curPalettes, std::vector<int>{2});
    EXPECT_EQ(c.numDict.size(), 2u);
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 50);
    for (int uid : {1, 3}) {
        auto [x, y] = c.drawMarkData.GetZonePoint(uid, c.texHeight);
        EXPECT_EQ(c.drawEngine->fillPlane[size_t(x + y * c.texWidth)], 0);
    }
    c.DoFill();
    EXPECT_EQ(c.curPaletteIdx, -1);
    EXPECT_EQ(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Finished);
    EXPECT_TRUE(c.IsFinishing());
}

TEST_F(DrawCtrlTest, TheEffectBoxIsRelativeToItsCorner) {
    std::vector<Point> points{{10, 20}, {12, 25}};
    DrawCtrl::TransPtArrayToMin(points, {10, 20});
    EXPECT_EQ(points, (std::vector<Point>{{0, 0}, {2, 5}}));
    EXPECT_EQ(DrawCtrl::TransPtToMin({15, 30}, {10, 20}), (std::pair<int, int>{5, 10}));
}

namespace {

// The board byte of a zone's seed pixel: 0 filled, 100 highlighted, 255 plain.
int BoardAlpha(DrawCtrl& c, int uid) {
    auto [x, y] = c.drawMarkData.GetZonePoint(uid, c.texHeight);
    return c.drawEngine->fillPlane[size_t(x + y * c.texWidth)];
}

} // namespace

// Colour 1 has zones 1, 3 and 4: filling all three takes it off the bar. Each undo must put
// back the zone, its label, its colour's cell and the progress, and save that at once.
TEST_F(DrawCtrlTest, UndoTakesBackTheLastFillsOneByOneAndRedoDoesThemAgain) {
    struct Case {
        int undos;
        std::vector<int> left; // filled after the undos
        std::vector<int> bar;  // the colours on the bar
        int percent;           // the player's progress
    };
    for (const Case& k : {Case{1, {1, 3}, {1, 2}, 50}, Case{2, {1}, {1, 2}, 25}, Case{3, {}, {1, 2}, 1}}) {
        SCOPED_TRACE(k.undos);
        runtime->LoadScene(0);
        Frames(1);
        fs::remove_all(Cache());
        fs::remove(GameMgr::Instance()->GameSaveDir() + DrawProgress::FileName(Id));
        Place(Strip({1, 2, 1, 1}), Source::Cache);
        DrawCtrl& c = Open();
        ASSERT_TRUE(c.isInited);
        for (int uid : {1, 3, 4})
            ASSERT_TRUE(Fill(uid));
        ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
        ASSERT_EQ(c.curPalettes, std::vector<int>{2});
        for (int i = 0; i < k.undos; ++i)
            ASSERT_TRUE(c.Undo());
        EXPECT_EQ(c.drawProg.finishZones, k.left);
        EXPECT_EQ(c.curPalettes, k.bar);
        EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), k.percent);
        EXPECT_EQ(DrawProgress::Load(Id).finishZones, k.left); // saved as shown
        for (int uid : {1, 3, 4}) {
            const bool filled = std::ranges::count(k.left, uid) > 0;
            EXPECT_EQ(c.numDict.count(uid), filled ? 0u : 1u) << uid;
            EXPECT_EQ(BoardAlpha(c, uid) == 0, filled) << uid;
        }
        for (int i = 0; i < k.undos; ++i)
            ASSERT_TRUE(c.Redo());
        EXPECT_FALSE(c.Redo());
        EXPECT_EQ(c.drawProg.finishZones.size(), 3u);
        ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
        EXPECT_EQ(c.curPalettes, std::vector<int>{2});
        EXPECT_EQ(c.numDict.count(4), 0u);
    }
}

TEST_F(DrawCtrlTest, UndoReachesBackTwentyFillsAndANewFillEndsTheRedo) {
    Place(Grid(10, 6, 2), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    const std::vector<int> zones = *c.drawMarkData.GetPaletteZones(c.curPalettes[size_t(c.curPaletteIdx)]);
    ASSERT_GT(zones.size(), 22u);
    for (size_t i = 0; i < 22; ++i)
        ASSERT_TRUE(Fill(zones[i]));
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(c.Undo());
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{zones[0]});
    ASSERT_TRUE(Fill(zones[5]));
    EXPECT_FALSE(c.Redo());
    ASSERT_TRUE(c.Undo());
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{zones[0]});
    // The fill tool's fills go back as one step.
    c.DoFill();
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
    ASSERT_TRUE(c.Undo());
    EXPECT_EQ(c.drawProg.finishZones, std::vector<int>{zones[0]});
}

// Once complete the picture stays finished: nothing to take back through the finish, the
// end panel or the replay.
TEST_F(DrawCtrlTest, UndoAfterTheFinishChangesNothing) {
    Place(Strip({1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    ASSERT_TRUE(Fill(1));
    Select(2);
    ASSERT_TRUE(Fill(2));
    ASSERT_TRUE(c.IsFinishing());
    EXPECT_FALSE(c.Undo());
    ASSERT_TRUE(RunUntil([&] { return c.IsReplaying(); }, 30));
    EXPECT_FALSE(c.Undo());
    c.curPaletteIdx = 0;
    EXPECT_FALSE(c.Redo());
    EXPECT_EQ(c.drawProg.finishZones.size(), 2u);
    EXPECT_EQ(DrawProgress::Load(Id).finishZones.size(), 2u);
    EXPECT_EQ(PlayerMgr::Instance()->GetState(Id), Module::LevelState::Finished);
}

// A kill straight after an undo: what reopens is what was on screen, and the archive never
// claims more than the progress file holds.
TEST_F(DrawCtrlTest, AnUndoIsWhatReopensAfterAKill) {
    Place(Strip({1, 1, 1, 2}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    for (int uid : {1, 2, 3})
        ASSERT_TRUE(Fill(uid));
    ASSERT_TRUE(RunUntil([&] { return c.TouchEnabled(); }));
    ASSERT_TRUE(c.SaveDrawProgress());
    ASSERT_TRUE(c.Undo());
    ASSERT_TRUE(c.Undo());
    EXPECT_EQ(DrawProgress::Load(Id).finishZones, std::vector<int>{1});
    PlayerMgr::Instance()->LoadAllArchive(); // what a new process reads
    EXPECT_EQ(PlayerMgr::Instance()->GetProgress(Id), 25);
    runtime->LoadScene(0);
    Frames(1);
    DrawCtrl& again = Open();
    ASSERT_TRUE(again.isInited);
    EXPECT_EQ(again.drawProg.finishZones, std::vector<int>{1});
    EXPECT_EQ(again.numDict.count(2), 1u);
    EXPECT_EQ(again.curPalettes, (std::vector<int>{1, 2}));
}

// Colour 1 in zones 1, 3, 5 and 7 of a row: the find flies to the one nearest the view's
// centre, and once that is filled to the next nearest.
TEST_F(DrawCtrlTest, FindFliesToTheNearestUnfilledZoneOfTheColour) {
    Place(Strip({1, 2, 1, 2, 1, 2, 1}), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    auto labelX = [&](int uid) { return c.numDict.at(uid)->GetTransform().Position().x; };
    auto cameraAt = [&](float x) {
        Engine::Vec3 p = c.mainCamera->GetNode().GetTransform().Position();
        c.mainCamera->GetNode().GetTransform().SetPosition({x, p.y, p.z});
    };
    const float five = labelX(5), seven = labelX(7);
    cameraAt(five + 1);
    c.DoHint();
    Frames(40);
    EXPECT_FLOAT_EQ(c.mainCamera->GetNode().GetTransform().Position().x, five);
    ASSERT_TRUE(Fill(5));
    cameraAt(five + 0.4f * (seven - five)); // nearer 5, filled now, than 7
    c.DoHint();
    Frames(40);
    EXPECT_FLOAT_EQ(c.mainCamera->GetNode().GetTransform().Position().x, seven);
}

TEST_F(DrawCtrlTest, TheLastFewZonesOfTheSelectedColourPulse) {
    std::vector<int> palettes(7, 1);
    palettes.push_back(2);
    Place(Strip(palettes), Source::Cache);
    DrawCtrl& c = Open();
    ASSERT_TRUE(c.isInited);
    EXPECT_TRUE(c.PulsingZones().empty()); // seven left
    ASSERT_TRUE(Fill(1));
    EXPECT_TRUE(c.PulsingZones().empty());
    ASSERT_TRUE(Fill(2));
    EXPECT_EQ(c.PulsingZones(), (std::vector<int>{3, 4, 5, 6, 7}));
    ASSERT_TRUE(Fill(4));
    EXPECT_EQ(c.PulsingZones(), (std::vector<int>{3, 5, 6, 7}));
    ASSERT_TRUE(c.Undo());
    EXPECT_EQ(c.PulsingZones(), (std::vector<int>{3, 4, 5, 6, 7}));
    Select(2); // one left, of the colour now selected
    EXPECT_EQ(c.PulsingZones(), std::vector<int>{8});
}
