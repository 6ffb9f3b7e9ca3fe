// The rate dialog headless: stars and their words, five stars to the store, fewer to a
// feedback mail with its texts escaped, and the "rate" key it keeps.

#include "support/LibraryFixture.h"

#include "app/boot/AppHost.h"
#include "app/core/DefineUtility.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/library/AlbumSceneCtrl.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/UIRateDialogCtrl.h"
#include "engine/gfx/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;
using UI::UIRateDialogCtrl;

namespace {

class UIRateDialogCtrlTest : public TestSupport::LibraryFixture {
protected:
    UIRateDialogCtrlTest() {
        BuildLayers();
        auto fake = std::make_unique<Engine::FakeUrlOpener>();
        // Kept as a plain pointer for the checks; the platform takes ownership on the next line.
        urls = fake.get();
        Engine::Platform::SetUrls(std::move(fake));
    }
    // Waits 15 frames so that the dialog has grown in before stars are tapped. A test may call it
    // again once the earlier dialog is gone, as dialogNode and dialog are simply replaced.
    UIRateDialogCtrl& Open() {
        Engine::Node* node = Module::ObjectMgr::Instance()->ShowRateDialog(popLayer);
        EXPECT_TRUE(node);
        dialogNode = node;
        dialog = node->GetComponent<UIRateDialogCtrl>();
        Frames(15);
        return *dialog;
    }
    // Stars are numbered from 1, Star1 to Star5, while starBtns counts from 0.
    void TapStar(int n) {
        pointer.Tap(*dialogNode->Find("Container/Stars/Star" + std::to_string(n)));
        Frames(1);
    }
    // Reads the stars in the order of starBtns, so two stars give true, true, false, false, false.
    std::vector<bool> Lit() {
        std::vector<bool> lit;
        for (auto& star : dialog->starBtns)
            lit.push_back(star->selectImage->ActiveSelf());
        return lit;
    }
    // The frames let an accepted submit close the dialog; after a refused one the dialog is still
    // there, which is how the two are told apart.
    void Submit() {
        pointer.Tap(dialog->submitBtn->GetNode());
        Frames(15);
    }

    Engine::FakeUrlOpener* urls = nullptr;
    Engine::Ref<Engine::Node> dialogNode;
    UIRateDialogCtrl* dialog = nullptr;
};

} // namespace

TEST_F(UIRateDialogCtrlTest, OpeningStoresZeroOnceAndSubmitWaitsForAStar) {
    UIRateDialogCtrl& d = Open();
    // The default of -1 shows that the key exists with 0 and is not just absent.
    EXPECT_EQ(prefs->GetInt("rate", -1), 0) << "created on the first showing";
    EXPECT_EQ(d.rate, 0);
    EXPECT_EQ(d.firstText->GetText(), "Enjoying the app? Rate us!");
    EXPECT_EQ(Lit(), std::vector<bool>(5, false));
    Submit();
    EXPECT_TRUE(dialogNode) << "no star, no submit";
    EXPECT_TRUE(urls->opened.empty());
    pointer.Tap(d.closeBtn->GetNode());
    Frames(15);
    EXPECT_FALSE(dialogNode);
    EXPECT_EQ(prefs->GetInt("rate", -1), 0);

    // Stands for an answer given earlier: opening may create the key but must not reset it to 0.
    prefs->SetInt("rate", 5);
    Open();
    EXPECT_EQ(prefs->GetInt("rate", -1), 5) << "an existing value is kept";
}

TEST_F(UIRateDialogCtrlTest, TheLastStarChosenCountsForTheStarsAndTheWord) {
    UIRateDialogCtrl& d = Open();
    const char* words[] = {"Not for me", "Could be better", "It's okay", "I like it", "I love it!"};
    for (int n = 1; n <= 5; ++n) {
        TapStar(n);
        EXPECT_EQ(d.firstText->GetText(), words[n - 1]) << n;
    }
    // Going down from four to two has to switch stars three and four off again, which a loop that
    // only lights stars would miss.
    TapStar(4);
    TapStar(2);
    EXPECT_EQ(Lit(), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(d.firstText->GetText(), "Could be better");
    EXPECT_TRUE(d.submitBtn->interactable);
}

TEST_F(UIRateDialogCtrlTest, FiveStarsOpenTheStorePageAndAreRemembered) {
    // Set to true so that the check at the end shows submit cleared it.
    player->triggerPause = true;
    Open();
    TapStar(5);
    Submit();
    EXPECT_FALSE(dialogNode);
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"market://details?id=" + device->packageId}));
    EXPECT_EQ(prefs->GetInt("rate", -1), 5);
    EXPECT_FALSE(player->triggerPause);
}

TEST_F(UIRateDialogCtrlTest, FewerStarsOpenAFeedbackMailWithItsTextsEscaped) {
    Open();
    TapStar(3);
    Submit();
    ASSERT_EQ(urls->opened.size(), 1u);
    const std::string& url = urls->opened[0];
    // The whole address is compared: spaces in the body become %20 while its full stops stay, and
    // the recipient comes from the settings.
    EXPECT_EQ(url,
              "mailto:" + Utility::DefineUtility::Settings().FeedbackMail +
                  "?subject=FeedBack&body=You%20and%20your%20opinions%20are%20important%20to%20us.Please%20share%20with%20us%20"
                  "so%20that%20we%20can%20make%20our%20game%20better.Thank%20you.");
    EXPECT_EQ(prefs->GetInt("rate", -1), 0) << "only five stars end the asking";
}

// EscapeUriData is static, so no dialog or fixture is needed. Escaping works byte by byte: é is
// two bytes in UTF-8 and gives two escapes, while letters, digits and . - _ ~ pass unchanged.
TEST(UIRateDialogCtrlEscape, EveryByteThatMayNotStandInAUriIsEscapedAsUpperCaseHex) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c : {Case{"a b", "a%20b"}, Case{"A.z-0_9~", "A.z-0_9~"}, Case{"&?=#/", "%26%3F%3D%23%2F"}, Case{"é", "%C3%A9"},
                         Case{"\n", "%0A"}})
        EXPECT_EQ(UIRateDialogCtrl::EscapeUriData(c.in), c.out) << c.in;
}

namespace {

// The library scene itself, entered as a start (from scene 0) or a return from a picture.
class RateRuleTest : public TestSupport::AppFixture {
protected:
    RateRuleTest() {
        // The scene is built from the real archives, so they are copied into the test's own asset
        // directory before the managers are initialised.
        for (const char* archive : {"/pure.assetbundle", "/roke.assetbundle"})
            std::filesystem::copy_file(FindAssetsDir("") + archive, AssetsDir() + archive);
        Engine::Screen::Set(1080, 1920, 420);
        Engine::EventSystem::Instance();
        Module::ObjectMgr::Instance()->Init();
        Module::LocaleMgr::Instance()->Init();
        player = &LoadPlayer();
        // Registered here because Asks() loads the library by its index.
        RegisterScenes(*runtime);
    }
    // Whether the scene asked for a rating on entering.
    bool Asks(int fromScene) {
        // Set before the load, since the scene decides by where it was entered from: the test uses
        // 0 for a start and 2 for a return.
        Module::GameMgr::Instance()->curScene = fromScene;
        runtime->LoadScene(SceneIndex::Library);
        Frames(2);
        auto found = runtime->FindObjectsOfType<AlbumSceneCtrl>();
        EXPECT_EQ(found.size(), 1u);
        // The size is tested again because EXPECT_EQ does not stop the function; without it
        // front() on an empty list would be undefined.
        return found.size() == 1 && found.front()->popCanvas->GetNode().GetComponentInChildren<UIRateDialogCtrl>();
    }
    Module::PlayerMgr* player = nullptr;
};

} // namespace

TEST_F(RateRuleTest, TheSecondStartAsksOnceAndReturnsAskAgainEveryFiveFinishedPictures) {
    // The three starts share one store, so their order is the test: the first is too early, the
    // second asks, the third finds it has asked.
    EXPECT_FALSE(Asks(0)) << "first start";
    EXPECT_TRUE(Asks(0)) << "second start";
    EXPECT_EQ(prefs->GetInt("rate", -1), 0);
    EXPECT_FALSE(Asks(0)) << "third start";

    player->statArchive->fc = 3;
    EXPECT_FALSE(Asks(2)) << "asked already and fewer than five finished since";
    player->statArchive->fc = 5;
    EXPECT_TRUE(Asks(2));
    // The count at the time of asking becomes the new base: 9 is four past 5 and stays quiet, 10
    // is five past it and asks.
    EXPECT_EQ(prefs->GetInt("lastrate", -1), 5);
    player->statArchive->fc = 9;
    EXPECT_FALSE(Asks(2));
    player->statArchive->fc = 10;
    EXPECT_TRUE(Asks(2));

    // A stored 5 outweighs the distance: 40 is thirty past the last asking and still nothing
    // opens.
    prefs->SetInt("rate", 5); // five stars given
    player->statArchive->fc = 40;
    EXPECT_FALSE(Asks(2));
}
