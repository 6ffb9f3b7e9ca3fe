// The level dialog headless: its notice, continue, repaint and delete through their
// confirmation, share and save through the fake platform services, and what it does when
// those services or the picture's files are missing.

#include "support/LibraryFixture.h"
#include "support/PictureFixture.h"
#include "support/WebPVideo.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/TimelapseShare.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "app/images/Timelapse.h"
#include "app/picture/DrawProgress.h"
#include "engine/assets/Zip.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;
using Module::GameMgr;
using Module::LevelState;
using Module::NotifyType;
using UI::UIEnterDialogCtrl;
namespace fs = std::filesystem;

namespace {

// Every message of interest, in order, with the text and number it carried.
struct MessageLog {
    // One recorded message. Text and number keep their defaults when the arguments were not a
    // TwoEventArgs or held other types.
    struct Entry {
        std::string name;
        std::string text;
        float number = 0;
    };
    std::vector<Entry> entries;

    // The handler keeps this and the name pointer, so the log must stay where it is and the name's
    // text must live as long as the handler. Bind gets the count of names so far, 0, 1 and 2 for
    // the fixture's three messages, which is why names grows only after the registration.
    void Listen(const char* name) {
        Module::EventMgr::Instance()->AddMessageHandler(
            name, Module::EventHandler::Bind(this, int(names.size()), [this, name](const Engine::Object*, const Module::EventArgs& e) {
                Entry entry{name, {}, 0};
                // A message with another kind of arguments is still recorded, with empty text and
                // 0, so the order of messages stays complete.
                if (const auto* two = dynamic_cast<const Module::TwoEventArgs*>(&e)) {
                    if (const auto* s = std::get_if<std::string>(&two->arg1))
                        entry.text = *s;
                    // The second argument may be an int or a float; both end up in the one float
                    // field, so a test need not know which was sent.
                    if (const auto* i = std::get_if<int>(&two->arg2))
                        entry.number = float(*i);
                    if (const auto* f = std::get_if<float>(&two->arg2))
                        entry.number = *f;
                }
                entries.push_back(entry);
            }));
        names.push_back(name);
    }
    // Leaves out text and number, so a test can compare a whole sequence of messages in one
    // expectation.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : entries)
            out.push_back(e.name);
        return out;
    }
    // Only its size is read, to number the next handler.
    std::vector<const char*> names;
};

// Started and Finished put a picture's files on disk, Open shows the dialog, and Tap, ButtonAt and
// Confirm operate it. The log listens from the constructor on, so what a test posts before opening
// the dialog is recorded too.
class UIEnterDialogCtrlTest : public TestSupport::LibraryFixture {
protected:
    // The id doubles as folder and file name: the package is served as levels/p0x1/p0x1.pdf and
    // the progress is kept in p0x1_p.sv.
    static constexpr const char* Level = "p0x1";

    UIEnterDialogCtrlTest() {
        BuildLayers();
        Catalogue(1, 4);
        for (const char* name : {Module::Msg::EnterLevel, Module::Msg::RemoveRecord, Module::Msg::FloatMessage})
            log.Listen(name);
        // These tests need the fakes behind the platform interfaces; for any other implementation
        // the casts would give null.
        gallery = dynamic_cast<Engine::FakeGallery*>(&Engine::Platform::GetGallery());
        share = dynamic_cast<Engine::FakeShareSheet*>(&Engine::Platform::Share());
    }

    // A started picture: progress entry and file, its saved thumbnail and its package.
    void Started() {
        // Progress of 40 puts the picture in the InProgress state, which the repaint test checks
        // before and after a cancelled confirmation.
        player->UpdateProgress(Level, 40);
        player->SaveProgress();
        GameMgr* game = GameMgr::Instance();
        fs::create_directories(game->GameSaveDir());
        fs::create_directories(game->GameThumbnailDir());
        // A plain word is enough where only the file's existence counts, and the failed video test
        // depends on it holding no finished zones.
        Write(ProgressFile(), "progress");
        Write(ThumbFile(), "thumb");
        ServePackage();
        fs::create_directories(game->ZipCacheDir());
        // Needs ServePackage to have run, as the cached package is a copy of the served one.
        // copy_file throws when the target already exists, so Started can run only once on the
        // same cache.
        fs::copy_file(ServerDir() + "/levels/" + Level + "/" + Level + ".pdf", PackageFile());
    }
    // Builds a small picture of two zones, 1 and 2, each with a palette of its own, and writes its
    // package where the fixture's server folder keeps levels.
    void ServePackage() {
        TestSupport::GeneratedPicture pic = TestSupport::ZoneMapBuilder(11, 6).Rect(1, 1, 5, 5, 1).Rect(6, 1, 10, 5, 2).Build();
        TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}});
        fs::create_directories(ServerDir() + "/levels/" + Level);
        ASSERT_TRUE(Studio::WritePackage(ServerDir() + "/levels/" + Level, Level, TestSupport::EncodeFiles(pic), Settings("")));
    }
    // A finished picture: both zones in its progress, the record finished.
    void Finished() {
        // Started has to come first: it writes the plain word as progress, and the real zones
        // saved below must be what remains.
        Started();
        player->CompleteLevel(Level);
        GamePlay::DrawProgress done;
        // Zone 2 is finished before zone 1. These two entries are the 2 that the video test passes
        // to ColouringFrames.
        done.AddFinish(2);
        done.AddFinish(1);
        ASSERT_TRUE(done.Save(Level));
        // Granted beforehand, so saving the video does not stop at the question for permission.
        gallery->state = Engine::GalleryPermission::Granted;
    }
    // A small video, made quickly.
    static constexpr Utility::TimelapseSettings SmallVideo{.side = 40, .framesPerSecond = 10};
    // The two cache directories are joined to the name without a slash, the save and thumbnail
    // directories with one.
    static std::string VideoFile() { return GameMgr::Instance()->ThumbnailCacheDir() + Level + "_timelapse.webp"; }
    static std::string ProgressFile() { return GameMgr::Instance()->GameSaveDir() + "/" + Level + "_p.sv"; }
    static std::string ThumbFile() { return GameMgr::Instance()->GameThumbnailDir() + "/" + Level + "_t.jpg"; }
    static std::string PackageFile() { return GameMgr::Instance()->ZipCacheDir() + Level + ".pdf"; }

    // Runs one frame after showing the dialog, so it has started and asked for its thumbnail when
    // the caller gets it. The reference is good only until the dialog is destroyed.
    UIEnterDialogCtrl& Open(NotifyType type = NotifyType::Progress) {
        Engine::Node* node = Module::ObjectMgr::Instance()->ShowEnterDialog(popLayer, Level, type);
        EXPECT_TRUE(node);
        // The Ref turns empty when the node is destroyed, which Gone relies on; the plain dialog
        // pointer does not, so it must not be used after that.
        dialogNode = node;
        dialog = node->GetComponent<UIEnterDialogCtrl>();
        Frames(1);
        return *dialog;
    }
    // For calling Click directly: no pointer is involved and no frame passes, so a test can look
    // at the state right after the click.
    Engine::Button& ButtonAt(const char* path) { return *dialogNode->Find(path)->GetComponent<Engine::Button>(); }
    // Goes through the pointer and then runs a frame, after which a dialog closed by the tap is
    // gone.
    void Tap(const char* path) {
        pointer.Tap(*dialogNode->Find(path));
        Frames(1);
    }
    // Answers the confirmation that is open over the dialog.
    void Confirm(bool yes) {
        // The confirmation is searched for below popLayer, the same parent the dialog is opened
        // in.
        auto* confirm = popLayer->GetComponentInChildren<UI::UIConfirmDialogCtrl>();
        ASSERT_TRUE(confirm);
        Frames(15); // grown in
        if (yes)
            confirm->OnConfirmBtn();
        else
            confirm->OnCanceBtn();
        // Gives the answer time to take effect and the confirmation time to go before the test
        // looks at the outcome or opens another.
        Frames(15);
    }
    bool Gone() const { return !dialogNode; }
    // True only when the label and the icon are both below half opacity.
    bool SaveDimmed() const { return dialog->saveText->color.a < 0.5f && dialog->saveImage->color.a < 0.5f; }

    MessageLog log;
    Engine::FakeGallery* gallery = nullptr;
    Engine::FakeShareSheet* share = nullptr;
    Engine::Ref<Engine::Node> dialogNode;
    UIEnterDialogCtrl* dialog = nullptr;
};

} // namespace

// Nothing is served here, so every thumbnail request comes back without a picture.
TEST_F(UIEnterDialogCtrlTest, ItShowsTheNoticeOfThePicturesStateAndAPlaceholderWithoutAThumbnail) {
    struct Case {
        NotifyType type;
        bool progress, finish;
        const char* main; // the main button's text
    };
    // The two notices exclude each other, and finish also decides whether the video button shows.
    for (const Case c : {Case{NotifyType::Progress, true, false, "Continue"}, Case{NotifyType::Finish, false, true, "View"}}) {
        UIEnterDialogCtrl& d = Open(c.type);
        EXPECT_EQ(d.inProcessNotifyPanel->ActiveSelf(), c.progress);
        EXPECT_EQ(d.finishNotifyPanel->ActiveSelf(), c.finish);
        EXPECT_EQ(dialogNode->Find("Container/ContinueBtn/Label")->GetComponent<Engine::Text>()->GetText(), c.main);
        EXPECT_EQ(d.videoBtn->ActiveSelf(), c.finish) << "only a finished picture has a colouring to show";
        EXPECT_EQ(d.saveText->GetText(), "Save");
        EXPECT_EQ(d.imageLoadTask->level, Level) << "the thumbnail is asked for when it starts";
        // Destroyed by hand, with a frame to carry it out, so the next pass does not find two
        // dialogs on the layer.
        Engine::Object::Destroy(dialogNode.Get());
        Frames(1);
    }
    // No thumbnail anywhere: the preview keeps its placeholder and the buttons still work.
    UIEnterDialogCtrl& d = Open();
    // Waits for the load to end without a picture. Checked earlier, the preview would be disabled
    // merely because nothing had arrived yet.
    RunUntil([&] { return Module::ImageMgr::Instance()->runningTaskList.size() == 0; });
    Frames(2);
    EXPECT_FALSE(d.previewImage->Enabled());
    Tap("Container/ContinueBtn");
    EXPECT_TRUE(Gone());
    // The two dialogs destroyed in the loop posted nothing, so the tap on continue accounts for
    // the single entry.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].name, Module::Msg::EnterLevel);
    EXPECT_EQ(log.entries[0].text, Level);
    EXPECT_EQ(log.entries[0].number, 1);
}

TEST_F(UIEnterDialogCtrlTest, AThumbnailThatArrivesFillsThePreviewAndIsLetGoOfWithTheDialog) {
    // Has to be served before Open, since the dialog asks for the thumbnail as it starts.
    ServeThumbnail(Level);
    UIEnterDialogCtrl& d = Open(NotifyType::Finish);
    ASSERT_TRUE(RunUntil([&] { return d.previewImage->Enabled(); }));
    EXPECT_TRUE(d.previewImage->sprite);
    // The image manager holds the picture while the dialog shows it. After the close it must be
    // out again, or each dialog opened would leave one behind.
    EXPECT_TRUE(Module::ImageMgr::Instance()->InHash(Level));
    Tap("Container/CloseBtn");
    EXPECT_TRUE(Gone());
    EXPECT_FALSE(Module::ImageMgr::Instance()->InHash(Level));
    EXPECT_TRUE(log.entries.empty()) << "close posts nothing";
}

TEST_F(UIEnterDialogCtrlTest, RepaintErasesProgressButKeepsThePackageThenOpensThePictureAgain) {
    Started();
    Open();
    // The first round is cancelled and must change nothing: state, file and message log are all
    // checked before the second round confirms.
    Tap("Container/Actions/RepaintBtn");
    Confirm(false);
    EXPECT_FALSE(Gone()) << "cancelling leaves the dialog";
    EXPECT_EQ(player->GetState(Level), LevelState::InProgress);
    EXPECT_TRUE(fs::exists(ProgressFile()));
    EXPECT_TRUE(log.entries.empty());

    Tap("Container/Actions/RepaintBtn");
    Confirm(true);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(player->GetState(Level), LevelState::Normal);
    EXPECT_EQ(player->GetProgress(Level), 0) << "the next open starts clean";
    EXPECT_FALSE(fs::exists(ProgressFile()));
    EXPECT_FALSE(fs::exists(ThumbFile()));
    // The package holds nothing of the player's work, so keeping it spares the repainted picture a
    // download.
    EXPECT_TRUE(fs::exists(PackageFile()));
    // The order counts: the record's removal is announced before the picture is entered again.
    EXPECT_EQ(log.Names(), (std::vector<std::string>{Module::Msg::RemoveRecord, Module::Msg::EnterLevel}));
    EXPECT_EQ(log.entries[1].text, Level);
}

TEST_F(UIEnterDialogCtrlTest, DeleteErasesProgressThumbnailAndPackageAndThePictureDownloadsAgain) {
    Started();
    // Completed after Started, so this delete takes a finished picture back to Normal, where the
    // repaint test starts from one in progress.
    player->CompleteLevel(Level);
    Open(NotifyType::Finish);
    Tap("Container/Actions/DeleteBtn");
    Confirm(true);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(player->GetState(Level), LevelState::Normal);
    EXPECT_FALSE(fs::exists(ProgressFile()));
    EXPECT_FALSE(fs::exists(ThumbFile()));
    EXPECT_FALSE(fs::exists(PackageFile()));
    EXPECT_EQ(log.Names(), (std::vector<std::string>{Module::Msg::RemoveRecord})) << "delete does not open the picture";

    // The word tells a callback that has not come yet from one that came with an empty path, which
    // the check after the wait treats as a failure.
    std::string path = "pending";
    player->LoadColorCoroutine(Level, [&](const std::string& p) { path = p; });
    ASSERT_TRUE(RunUntil([&] { return path != "pending"; }));
    EXPECT_FALSE(path.empty());
    // Delete removed only the local copy; the one ServePackage wrote to the server folder is still
    // there to fetch.
    EXPECT_TRUE(fs::exists(PackageFile())) << "fetched from the server again";
}

TEST_F(UIEnterDialogCtrlTest, ShareHandsTheColouredImageToTheSheetAndComesBackWhateverTheSheetDoes) {
    Started();
    // Set by hand so the test can see the share button clear it.
    player->triggerPause = true;
    UIEnterDialogCtrl& d = Open();
    // Clicked directly, without a frame, to catch the moment when the button is disabled and
    // nothing has reached the sheet.
    d.shareBtn->Click();
    EXPECT_FALSE(d.shareBtn->interactable) << "disabled while the picture is prepared";
    EXPECT_TRUE(share->shared.empty());
    EXPECT_FALSE(player->triggerPause);
    ASSERT_TRUE(RunUntil([&] { return d.shareBtn->interactable; }));
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_EQ(share->shared[0].imagePath, GameMgr::Instance()->ThumbnailCacheDir() + Level + "_painting.jpg");
    EXPECT_EQ(share->shared[0].subject, "");
    EXPECT_EQ(share->shared[0].text, "");

    // The fake records the call even when it reports failure, so the count still rises to 2 and
    // the refusal shows up as a message.
    share->result = false; // the platform refuses
    Tap("Container/Actions/ShareBtn");
    ASSERT_TRUE(RunUntil([&] { return d.shareBtn->interactable; }));
    EXPECT_EQ(share->shared.size(), 2u);
    EXPECT_FALSE(Gone());

    // The cached package and the served one must both go, because the picture would be downloaded
    // again if only the cache were emptied.
    fs::remove(PackageFile());
    fs::remove_all(ServerDir() + "/levels");
    Tap("Container/Actions/ShareBtn");
    ASSERT_TRUE(RunUntil([&] { return d.shareBtn->interactable; }));
    EXPECT_EQ(share->shared.size(), 2u) << "no picture, nothing shared";
    Frames(2);
    ASSERT_EQ(log.entries.size(), 2u) << "the refusal and the missing picture each say so";
    EXPECT_EQ(log.entries[1].text, "The picture could not be shared.");
}

TEST_F(UIEnterDialogCtrlTest, TheFirstSaveOnlyAsksForPermissionTheNextSavesOnceIntoTheAppsAlbum) {
    Started();
    UIEnterDialogCtrl& d = Open(NotifyType::Finish);
    Tap("Container/Actions/SaveBtn");
    EXPECT_EQ(gallery->permissionRequests, 1);
    EXPECT_EQ(player->triggerCount, 2);
    // Long enough for a save to turn up if the permission request had started one by itself.
    Frames(30);
    EXPECT_TRUE(gallery->saves.empty()) << "nothing is saved until save is tapped again";

    Tap("Container/Actions/SaveBtn");
    // Dimmed from the tap on, before the gallery has received anything.
    EXPECT_TRUE(SaveDimmed());
    ASSERT_TRUE(RunUntil([&] { return !gallery->saves.empty(); }));
    Frames(1);
    EXPECT_EQ(gallery->saves[0].album, device->productName);
    EXPECT_EQ(gallery->saves[0].fileName, std::string(Level) + ".jpg");
    EXPECT_EQ(d.saveText->GetText(), "Saved");
    EXPECT_FALSE(d.saveBtn->interactable);
    EXPECT_TRUE(SaveDimmed());
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Saved to " + device->productName);

    // The button is no longer interactable, so this tap must do nothing; the 30 frames give a
    // second save the chance to appear.
    Tap("Container/Actions/SaveBtn");
    Frames(30);
    EXPECT_EQ(gallery->saves.size(), 1u) << "saved at most once per opening";
}

TEST_F(UIEnterDialogCtrlTest, ASaveThatCannotHappenLeavesTheButtonAsItWas) {
    Started();
    UIEnterDialogCtrl& d = Open(NotifyType::Finish);
    // Set after the dialog is open, which works because the permission is looked at when save is
    // tapped. The switch to Granted further down relies on the same.
    gallery->state = Engine::GalleryPermission::Denied;
    Tap("Container/Actions/SaveBtn");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Please allow access to your photo album to save pictures.");
    EXPECT_TRUE(gallery->saves.empty());

    // The platform refuses the file, then the picture cannot be had at all.
    gallery->state = Engine::GalleryPermission::Granted;
    // The fake still records a file it refuses, so saves grows to 1 here and has to stay at 1 when
    // the picture itself is missing.
    gallery->failSaves = true;
    Tap("Container/Actions/SaveBtn");
    ASSERT_TRUE(RunUntil([&] { return d.saveBtn->interactable; }));
    EXPECT_EQ(gallery->saves.size(), 1u);
    // With the cache and the server's copy gone the save fails before it reaches the gallery.
    fs::remove(PackageFile());
    fs::remove_all(ServerDir() + "/levels");
    Tap("Container/Actions/SaveBtn");
    ASSERT_TRUE(RunUntil([&] { return d.saveBtn->interactable; }));
    EXPECT_EQ(gallery->saves.size(), 1u);
    EXPECT_FALSE(SaveDimmed());
    EXPECT_EQ(d.saveText->GetText(), "Save");
    Frames(2);
    // One message for each of the three taps, in order: access denied, file refused, picture
    // missing.
    ASSERT_EQ(log.entries.size(), 3u) << "the refused file and the missing picture each say so";
    EXPECT_EQ(log.entries[2].text, "The picture could not be saved.");
}

TEST_F(UIEnterDialogCtrlTest, ShareVideoMakesTheTimeLapseOnAWorkerSavesItWhereSaveDoesAndHandsItOn) {
    Finished();
    player->triggerPause = true;
    UIEnterDialogCtrl& d = Open(NotifyType::Finish);
    // Replaced before the video is started, so the worker makes 40 by 40 pixels at 10 frames a
    // second and the test stays quick.
    d.videoShare->settings = SmallVideo;
    Engine::Node* row = dialogNode->Find("Container/VideoShare/Row");
    EXPECT_FALSE(row->ActiveSelf());
    ButtonAt("Container/Actions/VideoBtn").Click();
    EXPECT_TRUE(d.videoShare->Running());
    EXPECT_TRUE(row->ActiveSelf()) << "the bar and its cancel show while it is made";
    ButtonAt("Container/Actions/VideoBtn").Click(); // a second tap while it runs starts nothing more
    ASSERT_TRUE(RunUntil([&] { return !d.videoShare->Running(); }));
    Frames(2);
    EXPECT_FALSE(row->ActiveSelf());
    EXPECT_FLOAT_EQ(d.videoShare->Progress(), 1);

    // Exactly one save, although the button was clicked twice.
    ASSERT_EQ(gallery->saves.size(), 1u);
    EXPECT_EQ(gallery->saves[0].album, device->productName);
    EXPECT_EQ(gallery->saves[0].fileName, std::string(Level) + ".webp");
    EXPECT_EQ(gallery->saves[0].imagePath, VideoFile());
    const auto video = TestSupport::WebPVideo::Decode(Utility::IOUtility::LoadString(VideoFile()));
    EXPECT_EQ(video.width, SmallVideo.side);
    EXPECT_EQ(video.height, SmallVideo.side);
    ASSERT_GE(video.frames.size(), 2u) << "the line art, then the colours";
    // The first frame is the bare line art and the last the coloured picture, so equal pixels
    // would mean that no zone was painted.
    EXPECT_NE(video.frames.front().rgba, video.frames.back().rgba);
    const int colouring = Utility::Timelapse::ColouringFrames(2, SmallVideo);
    // At 10 frames a second a frame lasts 100 ms. Were ColouringFrames to give 5, the end would be
    // expected at 6 * 100 + 1000 = 1600 ms, the one extra frame being the line art.
    EXPECT_EQ(video.frames.back().timestamp, (colouring + 1) * 100 + 1000) << "every frame at 10 fps and the second it holds";
    ASSERT_EQ(share->shared.size(), 1u);
    EXPECT_EQ(share->shared[0].imagePath, VideoFile());
    EXPECT_FALSE(player->triggerPause) << "the share sheet's return is no pause";
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].text, "Video saved to " + device->productName);
    EXPECT_FALSE(Gone());
}

TEST_F(UIEnterDialogCtrlTest, AVideoCancelledOrLeftWithItsDialogLeavesNoFile) {
    Finished();
    // Cancel stops the video and leaves the dialog open, while close takes the dialog away with
    // the video still running.
    for (const char* how : {"Container/VideoShare/Row/CancelBtn", "Container/CloseBtn"}) {
        SCOPED_TRACE(how);
        UIEnterDialogCtrl& d = Open(NotifyType::Finish);
        d.videoShare->settings = SmallVideo;
        d.OnVideoBtn();
        ASSERT_TRUE(d.videoShare->Running());
        ButtonAt(how).Click(); // in the frame it began, so the worker cannot have finished first
        // d is still read after a click on close, which works because no frame has run and the
        // node is destroyed only in a later one.
        EXPECT_FALSE(d.videoShare->Running());
        // Cancelled work has to be settled before the checks below, or a missing file could just
        // mean that the worker had not got that far.
        UI::SettleCancelledVideos();
        Frames(5);
        EXPECT_TRUE(gallery->saves.empty());
        EXPECT_TRUE(share->shared.empty());
        EXPECT_FALSE(fs::exists(VideoFile()));
        EXPECT_TRUE(log.entries.empty()) << "a cancel says nothing";
        // Only the cancel pass still has its dialog; it is closed so the next pass opens on an
        // empty layer.
        if (!Gone()) {
            EXPECT_FALSE(dialogNode->Find("Container/VideoShare/Row")->ActiveSelf());
            Tap("Container/CloseBtn");
        }
    }
}

TEST_F(UIEnterDialogCtrlTest, AVideoOfAPictureThatIsNotThereOrNotFinishedSaysItFailed) {
    Started(); // its progress file holds no zones
    gallery->state = Engine::GalleryPermission::Granted;
    UIEnterDialogCtrl& d = Open(NotifyType::Finish);
    d.videoShare->settings = SmallVideo;
    // Two separate reasons to fail: first the package is there but no zone is finished, then both
    // zones are finished but the package is missing.
    for (bool packageThere : {true, false}) {
        if (!packageThere) {
            GamePlay::DrawProgress done;
            done.AddFinish(1);
            done.AddFinish(2);
            ASSERT_TRUE(done.Save(Level));
            // Only the cached package goes. The server still offers it, so the expected failure
            // also shows that making a video does not download one.
            fs::remove(PackageFile());
        }
        d.OnVideoBtn();
        ASSERT_TRUE(RunUntil([&] { return !d.videoShare->Running(); }));
        Frames(2);
        EXPECT_TRUE(gallery->saves.empty());
        EXPECT_FALSE(fs::exists(VideoFile()));
        ASSERT_FALSE(log.entries.empty());
        EXPECT_EQ(log.entries.back().text, "The video could not be made.");
    }
    // One message per pass, so neither failure is reported twice.
    EXPECT_EQ(log.entries.size(), 2u);
}
