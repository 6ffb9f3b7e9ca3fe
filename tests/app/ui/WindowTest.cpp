/*
 * Drives windows and toasts made from small JSON templates through their whole life, frame by
 * frame, and checks scale, position, alpha, input and destruction on the way. The base fixture
 * writes the template and language archives, then initialises LocaleMgr and ObjectMgr and builds a
 * canvas layer to show things on. Tests ask ObjectMgr for a window, advance time with Frames at 60
 * to the second, and hold the node by Ref to see when it dies. The two later fixtures replace the
 * template archive and must clear templateDict, or templates loaded earlier could be used again.
 */
#include "support/AppFixture.h"

#include "app/core/LocaleMgr.h"
#include "app/ui/ObjectMgr.h"
#include "engine/gfx/Font.h"
#include "engine/input/Input.h"
#include "engine/tween/TweenMgr.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// Builds a template whose root fills its parent and carries the controller, with an 800 by 600
// Container inside. The interval of 0.2 seconds makes each animation 12 frames long. The widgets
// are pasted in as they are, so they must be JSON objects separated by commas, with none at the
// end.
std::string Dialog(const std::string& ctrl, int popupType, const std::string& widgets) {
    return R"({"name":"D","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
      "components":[{"type":")" + ctrl + R"(","popupType":)" + std::to_string(popupType) + R"(,"interval":0.2}],
      "children":[{"name":"Container","rect":{"size":[800,600]},"children":[)" + widgets + "]}]}";
}

// The widgets have no rect, so the two buttons are not set apart; tests using this template call
// the buttons or handlers directly instead of tapping at a position.
const std::string ConfirmWidgets = R"({"name":"Title","components":[{"type":"Text"}]},{"name":"Desc","components":[{"type":"Text"}]},
  {"name":"ConfirmBtn","components":[{"type":"Image"},{"type":"Button"}]},{"name":"CancelBtn","components":[{"type":"Image"},{"type":"Button"}]})";

class WindowTest : public TestSupport::AppFixture {
protected:
    WindowTest() {
        // The popup types cover the three ways to appear: 1 scales, 2 slides and 0 has no
        // animation.
        WriteArchive("pure.assetbundle",
                     {{"ConfirmDialog.json", Dialog("UIConfirmDialogCtrl", 1, ConfirmWidgets)},
                      {"LeftDialog.json", Dialog("UIConfirmDialogCtrl", 2, ConfirmWidgets)},
                      {"WarningDialog.json", Dialog("UIWarningDialogCtrl", 0,
                                                    R"({"name":"Desc","components":[{"type":"Text"}]},
                                                       {"name":"OkBtn","components":[{"type":"Image"},{"type":"Button"}]})")},
                      {"UpBanner.json", R"({"name":"Up","rect":{"size":[800,100]},"components":[{"type":"UIPopBannerCtrl","beginY":600,"endY":700,"isFade":true},{"type":"Image"}],
                         "children":[{"name":"Text","components":[{"type":"Text"}]}]})"}});
        WriteArchive("roke.assetbundle", {{"lang_en.json", R"({"DELETE":"Delete","DELETE_WARNING":"It will be gone."})"}});
        // Both archives are on disk before the managers are initialised, and the language comes
        // first because dialog texts are looked up by key.
        LocaleMgr::Instance()->Init();
        ObjectMgr::Instance()->Init();
        layer = ActiveScene().CreateNode("layer");
        // The layer needs a RectTransform because the dialogs stretch to their parent through
        // anchors.
        layer->ReplaceTransform<Engine::RectTransform>();
        layer->AddComponent<Engine::Canvas>();
    }
    // Owned by the scene; the fixture only points to it.
    Engine::Node* layer;
};

} // namespace

TEST_F(WindowTest, AScaleWindowGrowsInAndShrinksToAFifthThenIsDestroyed) {
    int confirmed = 0;
    auto* dialog = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [&] { ++confirmed; });
    ASSERT_NE(dialog, nullptr);
    // The title gets a question mark added to the text of its key; the description is shown as it
    // stands.
    EXPECT_EQ(dialog->titleText->GetText(), "Delete?");
    EXPECT_EQ(dialog->descText->GetText(), "It will be gone.");
    Engine::Ref<Engine::Node> node = &dialog->GetNode();
    EXPECT_FLOAT_EQ(dialog->container->GetTransform().localScale.x, 0);
    // Half of the 12 frames: well on its way but not checked for an exact scale, so the easing may
    // change without breaking the test.
    Frames(6);
    EXPECT_GT(dialog->container->GetTransform().localScale.x, 0.3f);
    Frames(6);
    EXPECT_FLOAT_EQ(dialog->container->GetTransform().localScale.x, 1);

    dialog->OnCanceBtn();
    // Halfway through closing the node must still live. The next 7 frames bring the count to 13:
    // 12 for the animation and one for the destruction.
    Frames(6);
    EXPECT_TRUE(node);
    Frames(7);
    EXPECT_FALSE(node);
    EXPECT_EQ(confirmed, 0) << "cancel never runs the callback";
}

TEST_F(WindowTest, ConfirmRunsTheCallbackOnceAndTwoDialogsStack) {
    int confirmed = 0;
    auto* first = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [&] { ++confirmed; });
    auto* second = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [] {});
    ASSERT_NE(first, second);
    EXPECT_EQ(second->GetNode().SiblingIndex(), 1) << "the second on top";
    Frames(2);
    // Click calls the button directly, so it works although the second dialog lies on top; a tap
    // by position would meet that one first.
    first->confirmBtn->Click();
    EXPECT_EQ(confirmed, 1);
    Frames(30);
    // The one left is the second dialog, so confirming one leaves the other open.
    EXPECT_EQ(layer->ChildCount(), 1u);
}

TEST_F(WindowTest, DestroyingAWindowMidAnimationLeavesNoTween) {
    auto* dialog = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [] {});
    // The ids are copied now because the dialog no longer exists when they are checked at the end.
    const std::string show = dialog->ShowTweenId(), hide = dialog->HideTweenId();
    Frames(3);
    EXPECT_TRUE(Engine::TweenMgr::Get().IsTweening(show));
    // Three frames in, the window is still growing, so both kinds of tween have been started by
    // the time the node is destroyed. One left running would work on a dead container.
    dialog->Hide();
    EXPECT_TRUE(Engine::TweenMgr::Get().IsTweening(hide));
    Engine::Object::Destroy(&dialog->GetNode());
    Frames(1);
    EXPECT_FALSE(Engine::TweenMgr::Get().IsTweening(show));
    EXPECT_FALSE(Engine::TweenMgr::Get().IsTweening(hide));
}

TEST_F(WindowTest, SlideWindowsComeFromTheEdgeAndNoneWindowsCloseAtOnce) {
    // CreateObject only builds the node; it has to be moved into the layer, which then owns it,
    // and shown by hand.
    auto instance = ObjectMgr::Instance()->CreateObject("LeftDialog");
    auto* window = layer->AddChild(std::move(instance))->GetComponent<UI::UIConfirmDialogCtrl>();
    window->Show();
    // The container starts a full screen width of 1080 to the side and needs the 12 frames of its
    // interval to reach 0; the 13th is slack.
    EXPECT_FLOAT_EQ(window->container->GetTransform().LocalPosition().x, 1080);
    Frames(13);
    EXPECT_FLOAT_EQ(window->container->GetTransform().LocalPosition().x, 0);
    window->Hide();
    Frames(13);
    EXPECT_EQ(layer->ChildCount(), 0u);

    auto* warning = ObjectMgr::Instance()->ShowWarningDialog(layer, "Disk full", false);
    EXPECT_EQ(warning->descText->GetText(), "Disk full");
    warning->OnOkBtn();
    Frames(1);
    EXPECT_EQ(layer->ChildCount(), 0u) << "a window without animation is destroyed in the same frame";
}

TEST_F(WindowTest, AToastSlidesFadesToAFifthAndGoesAfterItsIntervalAndAHalf) {
    auto* banner = ObjectMgr::Instance()->ShowUpBanner(layer, 1.5f, "Saved");
    ASSERT_NE(banner, nullptr);
    Engine::Ref<Engine::Node> node = &banner->GetNode();
    EXPECT_EQ(banner->text->GetText(), "Saved");
    // Past the 1.5 second interval but not yet at the end: the slide has reached endY and the fade
    // its floor of 0.2.
    Frames(96); // 1.6 s
    EXPECT_NEAR(banner->background->Alpha(), 0.2f, 1e-3);
    EXPECT_NEAR(Engine::RectTransform::Of(*node)->anchoredPosition.y, 700, 1e-3);
    // 96 and 23 make 119 frames, one short of two seconds, so the toast must still be there; frame
    // 120 removes it. That is 1.5 seconds shown plus half a second.
    Frames(23);
    EXPECT_TRUE(node);
    Frames(1); // 2.0 s
    EXPECT_FALSE(node);
    // Unknown names give null instead of failing, so callers have to check the result.
    EXPECT_EQ(ObjectMgr::Instance()->CreateObject("NoSuchTemplate"), nullptr);
    EXPECT_EQ(ObjectMgr::Instance()->GetTexture("none"), nullptr);
}

namespace {

// A confirmation with its buttons apart and a dim backdrop, over a button that counts the
// taps reaching the screen beneath.
class ClosingWindowTest : public WindowTest {
protected:
    ClosingWindowTest() {
        WriteArchive("pure.assetbundle",
                     {{"ConfirmDialog.json",
                       R"({"name":"D","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
          "components":[{"type":"UIConfirmDialogCtrl","popupType":1,"interval":0.2},{"type":"Image","color":"#00000080"}],
          "children":[{"name":"Container","rect":{"size":[800,600]},"children":[
            {"name":"Title","components":[{"type":"Text"}]},{"name":"Desc","components":[{"type":"Text"}]},
            {"name":"CancelBtn","rect":{"pos":[-200,0],"size":[300,120]},"components":[{"type":"Image"},{"type":"Button"}]},
            {"name":"ConfirmBtn","rect":{"pos":[200,0],"size":[300,120]},"components":[{"type":"Image"},{"type":"Button"}]}]}]})"}});
        // ObjectMgr keeps templates it has loaded; emptying the dictionary makes it read the
        // archive just written.
        ObjectMgr::Instance()->templateDict.clear();
        // Creates the event system, without which the pointer events sent by Tap would reach no
        // button.
        Engine::EventSystem::Instance();
        // Created before the dialog and as large as the layer, so it lies below and catches
        // whatever tap the dialog lets through.
        Engine::Node* beneath = layer->CreateChild("Beneath");
        auto& rect = beneath->ReplaceTransform<Engine::RectTransform>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        beneath->AddComponent<Engine::Image>();
        beneath->AddComponent<Engine::Button>()->AddListener([this] { ++beneathTaps; });
        dialog = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [this] { ++confirmed; });
        // Three frames more than the 12 of the animation, so tests begin with the card at full
        // size.
        Frames(15);
    }
    // The centre of a button of the dialog's card as it is scaled now.
    Engine::Vec2 ButtonAt(float x) const {
        const float s = dialog->container->GetTransform().localScale.x;
        return {540 + x * s, 960};
    }
    // Press and release fall in separate frames, so one tap costs two frames of a running
    // animation.
    void Tap(Engine::Vec2 at) {
        Engine::Input::Instance().PointerDown(0, at);
        Frames(1);
        Engine::Input::Instance().PointerUp(0, at);
        Frames(1);
    }

    UI::UIConfirmDialogCtrl* dialog = nullptr;
    int confirmed = 0;
    int beneathTaps = 0;
};

} // namespace

TEST_F(ClosingWindowTest, AfterCancelATapOnOkDuringTheCloseRunsNothing) {
    Tap(ButtonAt(-200));
    ASSERT_EQ(confirmed, 0);
    Engine::Ref<Engine::Node> node = &dialog->GetNode();
    ASSERT_TRUE(node) << "still closing";
    // Guards the test itself: the card must still be large enough for the next tap to land on the
    // button, or the zero below would prove nothing.
    ASSERT_GT(dialog->container->GetTransform().localScale.x, 0.3f);
    Tap(ButtonAt(200));
    EXPECT_EQ(confirmed, 0) << "a closing window takes no input";
    EXPECT_EQ(beneathTaps, 0) << "nor does the screen beneath while it closes";
}

TEST_F(ClosingWindowTest, ADoubleTapOnOkRunsTheCallbackOnce) {
    Tap(ButtonAt(200));
    // The position is worked out anew, because the card has begun to shrink since the first tap.
    Tap(ButtonAt(200));
    dialog->OnConfirmBtn(); // a late call from code is refused as well
    EXPECT_EQ(confirmed, 1);
}

TEST_F(ClosingWindowTest, TheBackdropFadesInAndOutWithTheCard) {
    // A second dialog is opened because the fixture's own has finished growing and its backdrop is
    // already at full strength.
    auto* again = ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [] {});
    auto* dim = again->GetComponent<Engine::Image>();
    // The template's colour ends in 80, hexadecimal for 128, so full strength is about 0.5 and not
    // 1.
    const float full = 128 / 255.0f;
    EXPECT_NEAR(dim->color.a, 0, 0.01f) << "no snap: the backdrop starts clear";
    Frames(6);
    // Halfway in, the alpha must lie between about 0.05 and 0.45, which rules out a backdrop that
    // jumps to either end.
    EXPECT_GT(dim->color.a, 0.1f * full);
    EXPECT_LT(dim->color.a, 0.9f * full);
    Frames(8);
    EXPECT_NEAR(dim->color.a, full, 0.01f);
    again->OnCanceBtn();
    Frames(6);
    EXPECT_LT(dim->color.a, 0.9f * full);
    EXPECT_GT(dim->color.a, 0);
}

namespace {

class ToastTest : public WindowTest {
protected:
    // The font is loaded once for the suite. If that fails the pointer stays null and the test is
    // skipped.
    static void SetUpTestSuite() {
        if (auto loaded = Engine::Font::LoadDefault(""))
            font = *loaded;
    }
    static void TearDownTestSuite() { font.reset(); }
    // The text is inset by 40 on both sides, so a toast needs its text's width plus 80, held
    // between 360 and 900.
    ToastTest() {
        WriteArchive("pure.assetbundle",
                     {{"UpBanner.json", R"({"name":"Up","rect":{"size":[860,128]},
          "components":[{"type":"UIPopBannerCtrl","beginY":600,"endY":700,"minWidth":360,"maxWidth":900},{"type":"Image"}],
          "children":[{"name":"Text","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0],"offsetMin":[40,0],"offsetMax":[-40,0]},
                       "components":[{"type":"Text","fontSize":42,"align":"center","valign":"middle"}]}]})"}});
        ObjectMgr::Instance()->templateDict.clear();
    }
    static inline std::shared_ptr<Engine::Font> font;
};

} // namespace

TEST_F(ToastTest, AToastIsAsWideAsItsTextBetweenItsMinimumAndMaximum) {
    if (!font)
        GTEST_SKIP() << "no default font face on this machine";
    // The default font is global, so it is set after the skip check and put back to null at the
    // end; other tests would otherwise measure with it.
    Engine::Text::SetDefaultFont(font);
    struct Case {
        const char* text;
        float expectedWidth; // 0: the text's own width plus its insets
        int lines;
    } cases[] = {
        {"Saved", 360, 1},
        {"The picture was saved to your gallery", 0, 1},
        {"A new picture is waiting in the library: tap it to start", 900, 2},
    };
    for (const Case& c : cases) {
        auto* toast = ObjectMgr::Instance()->ShowUpBanner(layer, 1.5f, c.text);
        ASSERT_NE(toast, nullptr);
        const auto* rect = Engine::RectTransform::Of(toast->GetNode());
        // Measured with the same font and size as the template's text, so the expected width
        // follows the face found on the machine.
        const float natural = font->PreferredWidth(c.text, 42) + 80;
        // A short text is widened to 360 and a long one held at 900; the middle one must fit its
        // own width to within half a unit.
        EXPECT_NEAR(rect->sizeDelta.x, c.expectedWidth > 0 ? c.expectedWidth : natural, 0.5f) << c.text;
        const Engine::TextLayout layout = font->Layout(c.text, toast->text->Settings());
        EXPECT_EQ(layout.lineCount, c.lines) << c.text;
        // One line fits the template's height of 128; a second must add at least nine tenths of a
        // line height.
        EXPECT_GE(rect->sizeDelta.y, c.lines == 1 ? 128 : 128 + font->LineHeight(42) * 0.9f) << c.text << ": the toast holds its lines";
        Engine::Object::Destroy(&toast->GetNode());
        Frames(1);
    }
    Engine::Text::SetDefaultFont(nullptr);
}
