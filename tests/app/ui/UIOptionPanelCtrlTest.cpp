// The options panel headless: switches that write through and survive a restart, the theme
// chooser and the colouring screen that uses it, the pages it opens, and clearing the caches.

#include "support/LibraryFixture.h"

#include "app/colouring/DrawCtrl.h"
#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/ui/MessageDialogs.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/UIOptionPanelCtrl.h"
#include "app/ui/UIRateDialogCtrl.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Brimora;
using Module::GameMgr;
using UI::UIOptionPanelCtrl;
namespace fs = std::filesystem;

namespace {

// Replaces the platform's URL opener with a fake, so links are recorded instead of opened, and
// keeps the panel that Open shows.
class UIOptionPanelCtrlTest : public TestSupport::LibraryFixture {
protected:
    UIOptionPanelCtrlTest() {
        BuildLayers();
        Catalogue(1, 4);
        auto fake = std::make_unique<Engine::FakeUrlOpener>();
        // The pointer is taken before the move, which leaves fake empty. The platform owns the
        // opener from then on, so urls is good as long as that opener stays installed.
        urls = fake.get();
        Engine::Platform::SetUrls(std::move(fake));
    }
    UIOptionPanelCtrl& Open() {
        Engine::Node* node = Module::ObjectMgr::Instance()->ShowOptionPanel(popLayer);
        EXPECT_TRUE(node);
        panelNode = node;
        panel = node->GetComponent<UIOptionPanelCtrl>();
        Frames(20); // slid in
        return *panel;
    }
    // Presses the node through the pointer and runs one frame; panelNode must still be alive.
    void Tap(const char* path) {
        pointer.Tap(*panelNode->Find(path));
        Frames(1);
    }
    // Searched anew at each call, as every tap on clear opens another confirmation; null when none
    // is open.
    UI::UIConfirmDialogCtrl* Confirmation() { return popLayer->GetComponentInChildren<UI::UIConfirmDialogCtrl>(); }

    Engine::FakeUrlOpener* urls = nullptr;
    // Turns empty once the panel is destroyed, which the theme test uses to see that closing
    // worked. The plain panel pointer gives no such sign.
    Engine::Ref<Engine::Node> panelNode;
    UIOptionPanelCtrl* panel = nullptr;
};

} // namespace

TEST_F(UIOptionPanelCtrlTest, EachSwitchTakesEffectAtOnceIsStoredAndSurvivesARestart) {
    // Member pointers name the flag in GameMgr and the two nodes of the panel, so one loop can
    // check every switch the same way.
    struct Case {
        const char* row;
        bool GameMgr::*flag;
        const char* key;
        Engine::Ref<Engine::Node> UIOptionPanelCtrl::*on;
        Engine::Ref<Engine::Node> UIOptionPanelCtrl::*off;
        bool firstStart; // as a first start leaves it
    };
    const Case cases[] = {
        {"Container/Switches/Sound", &GameMgr::sound, "sound", &UIOptionPanelCtrl::soundOn, &UIOptionPanelCtrl::soundOff, true},
        {"Container/Switches/Vibration", &GameMgr::vibration, "vibrate", &UIOptionPanelCtrl::vibrationOn, &UIOptionPanelCtrl::vibrationOff,
         true},
        {"Container/Switches/FillAnim", &GameMgr::fillAnim, "fill", &UIOptionPanelCtrl::fillAnimOn, &UIOptionPanelCtrl::fillAnimOff, true},
        {"Container/Switches/Patterns", &GameMgr::patternMode, "pattern", &UIOptionPanelCtrl::patternOn, &UIOptionPanelCtrl::patternOff,
         false},
    };
    GameMgr& game = *GameMgr::Instance();
    // Nothing is stored yet, so this leaves the flags at their first start values, the ones
    // firstStart lists.
    game.Init();
    for (const Case& c : cases) {
        const bool first = c.firstStart;
        UIOptionPanelCtrl& p = Open();
        ASSERT_EQ(game.*c.flag, first) << c.row;
        EXPECT_EQ((p.*c.on)->ActiveSelf(), first) << c.row;
        EXPECT_EQ((p.*c.off)->ActiveSelf(), !first) << c.row;
        Tap(c.row);
        EXPECT_EQ(game.*c.flag, !first) << c.row;
        // The default of -1 tells a key never written from a stored 0. Sound starts on and must
        // now hold 0; patterns start off and must hold 1.
        EXPECT_EQ(prefs->GetInt(c.key, -1), first ? 0 : 1) << c.row;
        EXPECT_EQ((p.*c.on)->ActiveSelf(), !first) << c.row;
        EXPECT_EQ((p.*c.off)->ActiveSelf(), first) << c.row;

        game.Init(); // a restart reads the store again
        EXPECT_EQ(game.*c.flag, !first) << c.row;
        // The old panel has to go, so that what the next one shows can only come from the state
        // read back.
        Engine::Object::Destroy(panelNode.Get());
        Frames(1);
        UIOptionPanelCtrl& again = Open();
        EXPECT_EQ((again.*c.on)->ActiveSelf(), !first) << c.row << " shows what was stored";
        // The second tap goes the other way, so both directions of each switch are covered and its
        // flag ends where it began.
        Tap(c.row);
        EXPECT_EQ(prefs->GetInt(c.key, -1), first ? 1 : 0) << c.row;
        EXPECT_EQ((again.*c.on)->ActiveSelf(), first) << c.row;
        Engine::Object::Destroy(panelNode.Get());
        Frames(1);
    }
}

TEST_F(UIOptionPanelCtrlTest, TheChosenThemeIsStoredShownAgainAndUsedByTheNextColouringScreen) {
    UIOptionPanelCtrl& p = Open();
    // Nothing has been chosen yet, and the first theme is the one marked.
    EXPECT_TRUE(p.highlightSelector->childs[0]->checkMark->ActiveSelf());
    Tap("Container/Themes/Selector/Theme2");
    EXPECT_EQ(prefs->GetInt("highlight", -1), 2);
    EXPECT_EQ(GameMgr::Instance()->theme, 2);
    Tap("Container/Header/CloseBtn");
    Frames(20);
    EXPECT_FALSE(panelNode) << "slid out and destroyed";

    UIOptionPanelCtrl& again = Open();
    // Exactly one of the four marks may show, so choosing theme 2 must also have cleared the mark
    // on theme 0.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again.highlightSelector->childs[size_t(i)]->checkMark->ActiveSelf(), i == 2) << i;

    // The scenes must be registered and the current level set before the load, since the colouring
    // screen is built from both.
    RegisterScenes(*runtime);
    GameMgr::Instance()->curLevel = PictureId(0, 0);
    runtime->LoadScene(SceneIndex::Colouring);
    Frames(2);
    auto found = runtime->FindObjectsOfType<GamePlay::DrawCtrl>();
    ASSERT_EQ(found.size(), 1u);
    GamePlay::DrawCtrl& draw = *found.front();
    // Checked with an assertion because the next line uses index 2 of this list.
    ASSERT_EQ(draw.themeMaterials.size(), 4u);
    EXPECT_EQ(draw.drawImg->material, draw.themeMaterials[2]);
}

TEST_F(UIOptionPanelCtrlTest, TermsPrivacyAndRateOpenWhatTheyNameAndThePanelStays) {
    Open();
    Tap("Container/Links/Term");
    Tap("Container/Links/Policy");
    // The fake keeps the addresses in the order they were opened, so this also catches two links
    // that have been swapped.
    EXPECT_EQ(urls->opened, (std::vector<std::string>{Utility::DefineUtility::TermUrl(), Utility::DefineUtility::PrivacyUrl()}));
    Tap("Container/Links/Rate");
    EXPECT_TRUE(popLayer->GetComponentInChildren<UI::UIRateDialogCtrl>());
    EXPECT_TRUE(panelNode) << "the options panel stays beneath";
    EXPECT_EQ(panel->verText->GetText(), device->appVersion);
}

TEST_F(UIOptionPanelCtrlTest, TheCreditsRowOpensTheCreditsPageWhereTheDeploymentNamesOne) {
    // The panel is opened under the settings as they are, without a credits page, and is closed
    // again before they change.
    EXPECT_FALSE(Open().creditsBtn->GetNode().ActiveSelf()) << "no page, no row";
    Tap("Container/Header/CloseBtn");
    Frames(20);
    // A copy with one field changed, so all other settings stay as they were when it is put back.
    Utility::DeploymentSettings settings = Utility::DefineUtility::Settings();
    settings.CreditsUrl = "file:///assets/legal/credits.html";
    Utility::DefineUtility::SetSettings(settings);
    EXPECT_TRUE(Open().creditsBtn->GetNode().ActiveSelf());
    Tap("Container/Links/Credits");
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"file:///assets/legal/credits.html"}));
}

TEST_F(UIOptionPanelCtrlTest, ClearingAsksFirstCoversThePanelAndKeepsThePlayersWorks) {
    GameMgr& game = *GameMgr::Instance();
    fs::create_directories(game.ZipCacheDir());
    fs::create_directories(game.GameThumbnailDir());
    // One file the clearing must remove and one it must keep: a downloaded package, and the
    // thumbnail of the player's own work.
    Write(game.ZipCacheDir() + "p0x0.pdf", "package");
    Write(game.GameThumbnailDir() + "/p0x1_t.jpg", "work");
    UIOptionPanelCtrl& p = Open();
    Tap("Container/Links/Clear");
    ASSERT_TRUE(Confirmation());
    Frames(15);
    Confirmation()->OnCanceBtn();
    Frames(15);
    EXPECT_TRUE(fs::exists(game.ZipCacheDir() + "p0x0.pdf")) << "cancel leaves the caches";

    // A thumbnail on its way while the caches go.
    ServeThumbnail(PictureId(0, 2));
    bool delivered = false;
    // The lease converts to false when it holds no thumbnail, so delivered turns true only for a
    // load that succeeded.
    auto task = std::make_shared<Module::ImageLoadTask>("probe", 1, [&](Module::ThumbnailLease lease) { delivered = bool(lease); });
    task->level = PictureId(0, 2);
    // Started before the clearing is confirmed, so the load is on its way when the caches go.
    Module::ImageMgr::Instance()->LoadThumbnail(task);

    Tap("Container/Links/Clear");
    Frames(15);
    Confirmation()->OnConfirmBtn();
    Frames(15);
    // After 15 frames the cover must still be up, and after 30 more it must be gone.
    EXPECT_TRUE(p.progressMask->ActiveSelf()) << "covered while it runs";
    Frames(30);
    EXPECT_FALSE(p.progressMask->ActiveSelf());
    EXPECT_FALSE(fs::exists(game.ZipCacheDir() + "p0x0.pdf")) << "downloaded packages are gone";
    EXPECT_TRUE(fs::exists(game.GameThumbnailDir() + "/p0x1_t.jpg"));
    ASSERT_TRUE(RunUntil([&] { return delivered; })) << "the load in flight still arrives";

    // Drops what the image manager holds, so the next request for the same picture cannot be
    // answered from memory.
    Module::ImageMgr::Instance()->Clear();
    bool again = false;
    // A new task with a flag of its own, since delivered is already true from the first load.
    auto next = std::make_shared<Module::ImageLoadTask>("probe2", 1, [&](Module::ThumbnailLease lease) { again = bool(lease); });
    next->level = PictureId(0, 2);
    Module::ImageMgr::Instance()->LoadThumbnail(next);
    EXPECT_TRUE(RunUntil([&] { return again; })) << "and later ones are fetched again";
}
