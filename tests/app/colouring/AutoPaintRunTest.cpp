// The real app, headless: opening a shipped picture from the command line and letting it
// colour itself leaves the finished picture in the player's data.

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Platform.h"
#include "support/RuntimeFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

// The folder name holds the process id, so test processes running side by side do not share player
// data. It is cleared before the run too, as a killed run with the same id may have left files.
class AutoPaintRunTest : public TestSupport::RuntimeFixture {
protected:
    fs::path dir = fs::temp_directory_path() / ("brimora-autopaint-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The base tears down first, while the folder it may still use exists.
        RuntimeFixture::TearDown();
        fs::remove_all(dir);
    }
};

} // namespace

TEST_F(AutoPaintRunTest, ColoursAShippedPictureToTheEnd) {
    const std::string assets = (fs::path(BRIMORA_EXE).parent_path() / "assets").string();
    const std::string data = (dir / "data").string();
    // The app runs as a process of its own. SDL's dummy audio driver removes the need for a sound
    // device, the single quotes keep paths with spaces whole, and the frame limit ends the run
    // even if the picture is never finished.
    const std::string cmd = "SDL_AUDIODRIVER=dummy '" + std::string(BRIMORA_EXE) + "' --headless --log-level warning --data-dir '" +
                            data + "' --level an01 --autopaint --frames 3600";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    // This process has not booted the app, so settings, paths and the archive folder are set by
    // hand before anything is loaded. The paths come before GameProgressDir is asked for, so that
    // the archives read are the ones the child process wrote.
    auto settings = Utility::DefineUtility::LoadSettings(assets);
    ASSERT_TRUE(settings) << settings.ErrorMessage();
    Utility::DefineUtility::SetSettings(*settings);
    Engine::Platform::SetPaths({data, assets});
    Module::PlayerMgr& player = *Module::PlayerMgr::Instance();
    player.archiveDir = Module::GameMgr::Instance()->GameProgressDir();
    player.LoadAllArchive();
    EXPECT_EQ(player.GetState("an01"), Module::LevelState::Finished);
    EXPECT_TRUE(fs::exists(Module::GameMgr::Instance()->GameSaveDir() + GamePlay::DrawProgress::FileName("an01")));
    auto thumb = Engine::ReadWholeFile(Module::GameMgr::Instance()->GameThumbnailDir() + GamePlay::LevelPackage::ThumbnailName("an01"));
    ASSERT_TRUE(thumb);
    auto image = Engine::DecodeImage(*thumb);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 400);
}
