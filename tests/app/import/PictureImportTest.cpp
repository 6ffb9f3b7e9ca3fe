// The player's own pictures: an image file made into a package on a worker, what a refused
// or cancelled import leaves (nothing), and the real app importing, opening and finishing one.

#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/import/PictureImport.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/LevelPackage.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "support/AppFixture.h"
#include "support/ConvertInputs.h"
#include "support/RuntimeFixture.h"
#include "support/TestSettings.h"
#include "tools/studio/SourceImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Brimora;
using Module::ImportRefusal;
using Module::ImportResult;
using Outcome = ImportResult::Outcome;

namespace {

// Gives each test its own root, with the sources directly in it and the pictures in mine below, so
// that Left sees what an import put there and not the source files.
class PictureImportTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart and the test name keeps apart the tests within one
    // run.
    fs::path root = fs::temp_directory_path() /
                    ("brimora-import-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Initialised from root, so it must stay declared after it. SetUp makes root but not this
    // folder, so the imports here start without one.
    std::string dir = (root / "mine").string();
    Utility::DeploymentSettings settings = TestSupport::TestSettings("file:///nowhere");

    void SetUp() override {
        // A run that was killed never reached TearDown, and a later process can get the same id,
        // so old files are cleared first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string Source(const std::string& name, const std::string& bytes) {
        const std::string path = (root / name).string();
        EXPECT_TRUE(Engine::WriteFileAtomic(path, bytes));
        return path;
    }
    // The cancel flag is set before the import starts, so a cancelled case covers a request that
    // is already waiting, not one that arrives halfway.
    ImportResult Import(const std::string& file, bool cancelled = false) {
        Module::ImportProgress progress;
        progress.cancelled = cancelled;
        return Module::ImportPicture(file, dir, settings, progress);
    }
    // Everything under the pictures' folder, hidden entries included.
    std::vector<std::string> Left() const {
        std::vector<std::string> names;
        std::error_code ec;
        // The error-code forms do not throw: when the folder does not exist, ec is set at once,
        // the loop is not entered and the list is empty. A test can therefore expect an empty list
        // whether or not the import made the folder.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().lexically_relative(dir).string());
        return names;
    }
};

} // namespace

TEST_F(PictureImportTest, PngJpegAndSvgBecomeWholePackagesWithTheirThumbnail) {
    const auto shapes = TestSupport::FlatShapes(false);
    const std::pair<const char*, std::string> sources[] = {
        {"shapes.png", TestSupport::PngOf(shapes)},
        {"photo.jpg", TestSupport::JpegOf(TestSupport::PhotoLike(300, 7))},
        {"house.svg", TestSupport::ClipArtSvg()},
    };
    int n = 0;
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        const ImportResult result = Import(Source(name, bytes));
        ASSERT_EQ(result.outcome, Outcome::Created) << result.detail;
        // The three imports share one folder, so their ids count on in source order: shapes.png
        // gives own-1, photo.jpg own-2 and house.svg own-3.
        const std::string id = "own-" + std::to_string(++n);
        EXPECT_EQ(result.level, id);

        using GamePlay::LevelPackage;
        // The package has to open with the two passwords from the same settings that the import
        // was given.
        const auto opened = LevelPackage::Open(dir + "/" + LevelPackage::OuterName(id), id, settings.OutterPw, settings.InnerPw,
                                               uint64_t{128} << 20);
        ASSERT_TRUE(opened);
        using File = LevelPackage::Opened::File;
        for (File f : {File::Colour, File::Zone, File::Grey})
            EXPECT_TRUE(opened->Read(f)) << int(f);
        const auto mark = opened->Read(File::Mark);
        ASSERT_TRUE(mark);
        const auto data = GamePlay::DrawMarkData::Parse(*mark);
        ASSERT_TRUE(data);
        EXPECT_GT(data->ZoneCount(), 2);
        auto thumb = Engine::ReadWholeFile(dir + "/" + id + ".jpg");
        ASSERT_TRUE(thumb);
        auto image = Engine::DecodeImage(*thumb);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, 400);
    }
    // Nothing of the imports' own folders stays beside the pictures.
    std::vector<std::string> left = Left();
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a sorted list.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"own-1.jpg", "own-1.pdf", "own-2.jpg", "own-2.pdf", "own-3.jpg", "own-3.pdf"}));
}

TEST_F(PictureImportTest, ARefusedOrCancelledFileLeavesNothingAndSaysWhy) {
    const std::string tooLarge = (root / "huge.png").string();
    {
        // The temporary stream closes at the end of this statement, so the four bytes are in the
        // file before resize_file extends it. The result is one byte over the limit.
        std::ofstream(tooLarge) << "\x89PNG";
        fs::resize_file(tooLarge, uintmax_t(Studio::MaxSourceBytes) + 1); // sparse: nothing is written
    }
    // One row that is a single pixel wider than the side limit, at four bytes a pixel. The picture
    // is refused for its dimensions as TooManyPixels, a different answer from the TooLarge given
    // for the file's size.
    std::vector<uint8_t> wide(size_t(Studio::MaxSourceSide + 1) * 4, 128);
    struct Case {
        const char* name;
        std::string file;
        bool cancelled;
        Outcome outcome;
        ImportRefusal refusal;
    } cases[] = {
        {"too large", tooLarge, false, Outcome::Refused, ImportRefusal::TooLarge},
        {"too many pixels",
         Source("wide.png", Engine::EncodePng(wide.data(), Studio::MaxSourceSide + 1, 1, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown)),
         false, Outcome::Refused, ImportRefusal::TooManyPixels},
        {"not an image", Source("notes.png", "a shopping list, not a picture"), false, Outcome::Refused, ImportRefusal::NotImage},
        {"svg with an outside file",
         Source("linked.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" )"
                              R"(height="64"><image xlink:href="file:///etc/hostname" width="64" height="64"/></svg>)"),
         false, Outcome::Refused, ImportRefusal::SvgOutside},
        {"missing", (root / "gone.png").string(), false, Outcome::Refused, ImportRefusal::Unreadable},
        {"cancelled", Source("fine.svg", TestSupport::ClipArtSvg()), true, Outcome::Cancelled, ImportRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = Import(c.file, c.cancelled);
        EXPECT_EQ(result.outcome, c.outcome) << result.detail;
        EXPECT_EQ(result.refusal, c.refusal) << result.detail;
        EXPECT_TRUE(result.level.empty());
        // The cases share one pictures folder and nothing clears it between them, so an entry left
        // by one case would also fail those after it.
        EXPECT_EQ(Left(), std::vector<std::string>{});
        // The detail text goes with a refusal: the cancelled case has refusal None and must have
        // no detail, while the five refused ones must explain themselves.
        EXPECT_EQ(result.detail.empty(), c.refusal == ImportRefusal::None);
    }
}

class CreatedWorksTest : public TestSupport::AppFixture {};

// Sets up a folder as a mix of finished and broken imports, adopts it twice and then deletes in
// both ways. The package file decides what counts as a picture: own-5 is listed without a
// thumbnail, while own-9, a thumbnail without a package, is removed along with the hidden folder
// .own-4.
TEST_F(CreatedWorksTest, BootListsThePlayersPicturesClearsWhatAKilledImportLeftAndDeleteTakesThePackage) {
    Module::GameMgr* game = Module::GameMgr::Instance();
    const std::string mine = game->CreatedDir();
    for (const char* file : {"own-3.pdf", "own-3.jpg", "own-5.pdf", "own-9.jpg", ".own-4/own-4.pdf"})
        Write(mine + file, "bytes");
    Module::PlayerMgr& player = LoadPlayer();
    player.AdoptCreatedWorks();

    EXPECT_EQ(player.GetInProgress(), (std::vector<std::string>{"own-3", "own-5"}));
    // A newly adopted picture starts at progress 1, which is enough to place it among those in
    // progress.
    EXPECT_EQ(player.GetProgress("own-3"), 1);
    for (const char* gone : {"own-9.jpg", ".own-4"})
        EXPECT_FALSE(fs::exists(mine + gone)) << gone;
    // A picture already in the works keeps its progress.
    player.UpdateProgress("own-5", 40);
    player.AdoptCreatedWorks();
    EXPECT_EQ(player.GetProgress("own-5"), 40);

    player.DeleteArchive("own-5", false); // colouring it again keeps the picture
    EXPECT_TRUE(fs::exists(mine + "own-5.pdf"));
    // With true the package and the thumbnail both go and the level is back to Normal; with false,
    // as for own-5 above, the package stays.
    player.DeleteArchive("own-3", true);
    EXPECT_FALSE(fs::exists(mine + "own-3.pdf"));
    EXPECT_FALSE(fs::exists(mine + "own-3.jpg"));
    EXPECT_EQ(player.GetState("own-3"), Module::LevelState::Normal);
}

// The real app, headless, from the command line: each kind of file becomes a picture that
// opens from the player's folder and colours itself to the end; a refused one leaves nothing.
class PictureImportRunTest : public TestSupport::RuntimeFixture {};

// Runs the built program once for each file as a separate process, then reads its log and the save
// files it wrote. The exit status, the log lines and the stored state must agree.
TEST_F(PictureImportRunTest, ImportedPicturesOpenAndFinishAndARefusedOneLeavesNothing) {
    const fs::path root = fs::temp_directory_path() / ("brimora-import-run-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string assets = (fs::path(BRIMORA_EXE).parent_path() / "assets").string();
    auto settings = Utility::DefineUtility::LoadSettings(assets);
    ASSERT_TRUE(settings) << settings.ErrorMessage();
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"shapes.png", TestSupport::PngOf(TestSupport::FlatShapes(false)), false},
        {"photo.jpg", TestSupport::JpegOf(TestSupport::PhotoLike(240, 3)), false},
        {"house.svg", TestSupport::ClipArtSvg(), false},
        {"notes.png", "not a picture", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate data folder for each case means that numbering starts again, which is why the
        // log and the files are checked for own-1 each time.
        const fs::path data = root / c.name;
        // The prefix keeps the source file apart from the data folder, which bears the case's
        // plain name: shapes.png is the folder and in-shapes.png the file.
        const std::string file = (root / (std::string("in-") + c.name)).string();
        ASSERT_TRUE(Engine::WriteFileAtomic(file, c.bytes));
        const std::string log = (root / "log.txt").string();
        // The dummy driver lets SDL run without a sound device, and the single quotes keep paths
        // with spaces whole in the shell. The error stream is redirected after the log, so both
        // streams end up in the same file.
        const std::string cmd = "SDL_AUDIODRIVER=dummy '" + std::string(BRIMORA_EXE) + "' --headless --data-dir '" + data.string() +
                                "' --import '" + file + "' --autopaint --frames 3000 > '" + log + "' 2>&1";
        // This comes before the branch for refused files, so a refused import must also end with
        // exit status 0.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string out = Engine::ReadWholeFile(log).value_or("");
        const fs::path mine = data / "data" / "mine";
        if (c.refused) {
            EXPECT_NE(out.find("[PictureImport] refused"), std::string::npos) << out;
            // A folder that was never made counts as nothing left, just as an empty one does.
            EXPECT_TRUE(!fs::exists(mine) || fs::is_empty(mine));
            continue;
        }
        EXPECT_NE(out.find("[DrawCtrl] opened own-1"), std::string::npos) << out;
        EXPECT_NE(out.find("[DrawCtrl] picture own-1 finished"), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(mine / "own-1.pdf"));
        // The settings and paths are pointed at this case's data folder before the archive is
        // loaded, because the managers are singletons shared by all the cases. The state checked
        // below is then the one the program saved.
        Utility::DefineUtility::SetSettings(*settings);
        Engine::Platform::SetPaths({data.string(), assets});
        Module::PlayerMgr& player = *Module::PlayerMgr::Instance();
        player.archiveDir = Module::GameMgr::Instance()->GameProgressDir();
        player.LoadAllArchive();
        EXPECT_EQ(player.GetState("own-1"), Module::LevelState::Finished);
    }
    fs::remove_all(root);
}
