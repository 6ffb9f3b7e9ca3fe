/*
 * Runs the animated UI widgets in a live scene and checks what they leave on their nodes: sprites,
 * scales, rotations, colours, active flags and opened links. A test builds a free node tree, sets
 * the widgets' fields, hands the tree to the fixture's canvas, advances time with Frames(count,
 * seconds) and compares. Fields that a widget reads at its start have to be set before the attach,
 * since its components sleep until then. The font is shared by the whole suite, and the screen
 * size is global state. The link parser is tested on its own, with no scene.
 */
#include "support/RuntimeFixture.h"

#include "app/widgets/AnimatedWidgets.h"
#include "app/widgets/LinkHelper.h"
#include "app/widgets/TriggerWidgets.h"
#include "app/widgets/WidgetComponents.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <map>

using namespace Brimora::UI;
using Engine::Node;
using Engine::Vec2;

namespace {

// Counts the fixed steps the engine really ran, so that the spinner test can derive its expected
// angles from them instead of from the frame times.
struct FixedSteps : Engine::Component {
    int count = 0;
    void FixedUpdate() override { ++count; }
};

// Attach gives a tree to the canvas, and the scene keeps the canvas. References and raw pointers
// taken from a tree before Attach are still used after it, which works because moving the
// unique_ptr leaves the node where it is.
class AnimatedWidgetsTest : public TestSupport::RuntimeFixture {
protected:
    // Loads the default face once for the suite. With no face files, or when loading fails, font
    // stays null and the tests that measure text skip themselves.
    static void SetUpTestSuite() {
        auto files = Engine::Font::DefaultFaceFiles("");
        if (!files.empty())
            if (auto loaded = Engine::Font::Load(files))
                font = *loaded;
    }
    static void TearDownTestSuite() { font.reset(); }

    AnimatedWidgetsTest() {
        Engine::Screen::Set(540, 960); // the canvas scales the 1080 x 1920 layout by a half
        canvas = ActiveScene().CreateNode("canvas");
        canvas->AddComponent<Engine::Canvas>();
    }
    // The screen size outlives the fixture, so it is set to the full layout size once the base
    // class has torn down. A later test would otherwise start on the half-size screen.
    void TearDown() override {
        RuntimeFixture::TearDown();
        Engine::Screen::Set(1080, 1920);
    }

    // A free UI node (its components sleep until Attach).
    static std::unique_ptr<Node> Ui(const std::string& name) {
        auto n = Node::Create(name);
        n->ReplaceTransform<Engine::RectTransform>();
        return n;
    }
    static Node& UiChild(Node& parent, const std::string& name) { return *parent.AddChild(Ui(name)); }
    Node& Attach(std::unique_ptr<Node> tree) { return *canvas->AddChild(std::move(tree)); }

    // Four separate textures: Shown tells frames apart by pointer, so it does not matter that they
    // look alike.
    static std::vector<std::shared_ptr<Engine::Texture>> Frames4() {
        std::vector<std::shared_ptr<Engine::Texture>> frames;
        for (int i = 0; i < 4; ++i)
            frames.push_back(Engine::Texture::Create(1, 1));
        return frames;
    }
    // Turns the sprite on the image back into its frame index, or -1 when the image holds
    // something that is not one of the gif's frames.
    static int Shown(const GifCtrl& gif) {
        auto it = std::find(gif.SpriteFrames.begin(), gif.SpriteFrames.end(), gif.ImageSource->sprite);
        return it == gif.SpriteFrames.end() ? -1 : int(it - gif.SpriteFrames.begin());
    }
    // Nothing here assigns ImageSource: the gif picks up the Image on its own node. The returned
    // reference is to a component on a node that the canvas owns by then.
    GifCtrl& MakeGif(bool loop) {
        auto n = Ui("gif");
        n->AddComponent<Engine::Image>();
        auto* gif = n->AddComponent<GifCtrl>();
        gif->SpriteFrames = Frames4();
        gif->Loop = loop;
        Attach(std::move(n));
        Frames(1, 0); // Start, which takes AutoPlay, before the test plays it
        return *gif;
    }

    static inline std::shared_ptr<Engine::Font> font;
    Node* canvas;
};

TEST_F(AnimatedWidgetsTest, AGifStepsThroughItsFramesAndDropsTheTimeLeftAtEachChange) {
    // In the forward run without a loop the fourth interval finds no next frame, so the sprite
    // stays at 3 and IsPlaying turns false. Reverse from frame 0 meets its end at the first
    // interval, while the looping reverse wraps from 0 to 3.
    struct Case {
        const char* name;
        bool loop, reverse;
        std::vector<int> shown; // after each 0.3 s
        bool playingAfter;
    } cases[] = {
        {"forward, looping", true, false, {1, 2, 3, 0, 1}, true},
        {"reverse, looping", true, true, {3, 2, 1, 0, 3}, true},
        {"forward, once: stays on the last frame", false, false, {1, 2, 3, 3, 3}, false},
        {"reverse, once from frame 0: stops and keeps it", false, true, {0, 0}, false},
    };
    for (const Case& c : cases) {
        GifCtrl& gif = MakeGif(c.loop);
        // Stop halts what AutoPlay may have started and shows frame 0, so the cases begin alike.
        gif.Stop();
        EXPECT_EQ(Shown(gif), 0) << c.name;
        c.reverse ? gif.PlayReverse() : gif.Play();
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // 0.15 s frames: 0.3 s passes the 0.2 s interval; 0.1 s left over would make the
            // next change come a frame early.
            const int before = Shown(gif);
            // With 0.1 s carried over, this frame would reach 0.25 s and change the sprite at
            // once. With it dropped the time is 0.15 s and the sprite holds.
            Frames(1, 0.15);
            EXPECT_EQ(Shown(gif), before) << c.name << ", change " << i;
            Frames(1, 0.15);
            EXPECT_EQ(Shown(gif), c.shown[i]) << c.name << ", change " << i;
        }
        EXPECT_EQ(gif.IsPlaying, c.playingAfter) << c.name;
        // The canvas would otherwise keep this gif and step it through the cases that follow.
        Engine::Object::Destroy(&gif.GetNode());
    }
}

// At 1/60 s a frame, twelve frames add up to the 0.2 s interval, and the change is expected on the
// thirteenth. The counts of 11 and 2 pin that down: a change on the twelfth would leave one
// frame's time running, the next 11 frames would make twelve again, and the sprite would already
// be 2 at frame 24, where 1 is expected. The second change falls on frame 26.
TEST_F(AnimatedWidgetsTest, AtSixtyFramesASecondAGifChangesALittleAfterEachFifthOfASecond) {
    GifCtrl& gif = MakeGif(true);
    gif.Rewind();
    Frames(11);
    EXPECT_EQ(Shown(gif), 0);
    Frames(2);
    EXPECT_EQ(Shown(gif), 1);
    Frames(11);
    EXPECT_EQ(Shown(gif), 1);
    Frames(2);
    EXPECT_EQ(Shown(gif), 2);
}

TEST_F(AnimatedWidgetsTest, AnEndedGifStopsAgainOnPlayAndRewindRestartsIt) {
    GifCtrl& gif = MakeGif(false);
    gif.Rewind();
    // Eight frames make four intervals of 0.3 s: three changes bring the sprite from 0 to 3, and
    // the fourth interval ends the run.
    Frames(8, 0.15);
    ASSERT_FALSE(gif.IsPlaying);
    ASSERT_EQ(Shown(gif), 3);
    // Play goes on from the frame the gif is at, here the last one, so the next interval ends it
    // again. Rewind shows frame 0 at once, before a frame has run.
    gif.Play();
    Frames(2, 0.15);
    EXPECT_FALSE(gif.IsPlaying);
    EXPECT_EQ(Shown(gif), 3);
    gif.Rewind();
    EXPECT_EQ(Shown(gif), 0);
    Frames(2, 0.15);
    EXPECT_EQ(Shown(gif), 1);
    gif.Pause();
    // While playing, 0.6 s would be enough for two changes; paused, the sprite must hold. Resume
    // then goes on from frame 1, not from 0.
    Frames(4, 0.15);
    EXPECT_EQ(Shown(gif), 1);
    gif.Resume();
    Frames(2, 0.15);
    EXPECT_EQ(Shown(gif), 2);
}

TEST_F(AnimatedWidgetsTest, PunchesPulseBetweenTheirTargetAndTargetPlusLength) {
    auto n = Ui("punch");
    // The depth scale differs from x and y, so a widget that wrote its pulse into z as well would
    // be caught.
    n->GetTransform().localScale = {1, 1, 3};
    auto* punch = n->AddComponent<PunchCtrl>();
    auto* textPunch = n->AddComponent<TextPunchCtrl>();
    auto* desc = UiChild(*n, "Desc").AddComponent<Engine::Text>();
    textPunch->descText = desc;
    Attach(std::move(n));

    std::vector<float> scales;
    // The start values lie outside the expected ranges, so the first sample replaces them.
    float minText = 9, maxText = 0, minAlpha = 9, maxAlpha = 0;
    for (int i = 0; i < 240; ++i) { // 4 s
        Frames(1);
        const Engine::Vec3 s = punch->GetTransform().localScale;
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.z, 3);
        scales.push_back(s.x);
        const Engine::Vec3 t = desc->GetTransform().localScale;
        EXPECT_EQ(t.z, 3) << "the text takes the widget's depth scale";
        minText = std::min(minText, t.x), maxText = std::max(maxText, t.x);
        minAlpha = std::min(minAlpha, desc->color.a), maxAlpha = std::max(maxAlpha, desc->color.a);
        EXPECT_EQ(desc->color.r + desc->color.g + desc->color.b, 3) << "white";
    }
    const auto [lo, hi] = std::minmax_element(scales.begin(), scales.end());
    EXPECT_NEAR(*lo, 0.8f, 0.005f);
    EXPECT_NEAR(*hi, 1.0f, 0.005f);
    // 120 frames of 1/60 s are 2 s, so samples that far apart must be at the same point of the
    // pulse.
    for (size_t i = 0; i + 120 < scales.size(); ++i)
        ASSERT_NEAR(scales[i], scales[i + 120], 1e-4f) << "a period of 2 s, at frame " << i;
    // scales[i] was taken after frame i + 1, so index 29 stands for 30 frames, or 0.5 s, and index
    // 59 for 1 s. The pulse starts from its low end, 0.8.
    EXPECT_NEAR(scales[29], 0.9f, 0.005f) << "half way up after a quarter period (0.5 s)";
    EXPECT_NEAR(scales[59], 1.0f, 0.005f) << "at the top after half a period (1 s)";
    EXPECT_NEAR(minText, 0.8f, 0.01f);
    EXPECT_NEAR(maxText, 1.0f, 0.01f);
    EXPECT_NEAR(minAlpha, 0.5f, 0.01f);
    EXPECT_NEAR(maxAlpha, 1.0f, 0.01f);
}

TEST_F(AnimatedWidgetsTest, SpinnersTurnClockwiseOnEveryFixedStepOnlyWhileShown) {
    // Sits on the canvas, which stays active, so it is not tied to whether the spinners are shown.
    auto* steps = canvas->AddComponent<FixedSteps>();
    auto own = Ui("rotate");
    auto* rotate = own->AddComponent<RotateCtrl>();
    rotate->speed = 90;
    auto loading = Ui("loading");
    auto* imageRotate = loading->AddComponent<ImageRotateCtrl>();
    Node& icon = UiChild(*loading, "Icon");
    imageRotate->loadingImage = icon.AddComponent<Engine::Image>();
    Node& rotateNode = Attach(std::move(own));
    Node& loadingNode = Attach(std::move(loading));

    Frames(7, 0.05); // 0.35 s: 17 fixed steps of 0.02 s
    // Guards the angle checks: with no fixed steps the expected angles would be 0, and spinners
    // that did not move would pass.
    ASSERT_GT(steps->count, 10);
    // With 17 steps this is 0.34 s of turning: 90 degrees a second gives -30.6, and the image's
    // default of 120 gives -40.8. Clockwise is negative. The value is a copy, so steps counted
    // while the spinners are hidden do not shift the expected angles.
    const float turned = float(steps->count) * 0.02f;
    EXPECT_NEAR(rotateNode.GetTransform().localRotation, -90 * turned, 1e-3f);
    EXPECT_NEAR(icon.GetTransform().localRotation, -120 * turned, 1e-3f);
    EXPECT_EQ(loadingNode.GetTransform().localRotation, 0) << "only the image turns";

    rotate->Hide();
    imageRotate->Hide();
    EXPECT_FALSE(rotateNode.ActiveSelf());
    Frames(5, 0.05);
    EXPECT_NEAR(rotateNode.GetTransform().localRotation, -90 * turned, 1e-3f);
    EXPECT_NEAR(icon.GetTransform().localRotation, -120 * turned, 1e-3f);
    rotate->Show();
    imageRotate->Show();
    // A frame as long as one fixed step adds one step, so the angle goes on from where it was
    // hidden, with no catching up for the 0.25 s in between.
    Frames(1, 0.02);
    EXPECT_NEAR(rotateNode.GetTransform().localRotation, -90 * (turned + 0.02f), 1e-3f);
}

// The three switches act inside the call itself: no frame runs before the checks. ImageTrigger
// swaps which node is active, TextTrigger sets the label's colour and style, and ImageTextTrigger
// sets the image's alpha and the label's colour.
TEST_F(AnimatedWidgetsTest, LookSwitchesApplyTheirOnAndOffLooks) {
    auto n = Ui("tab");
    Node& sel = UiChild(*n, "Sel");
    Node& unsel = UiChild(*n, "Unsel");
    auto* image = sel.AddComponent<Engine::Image>();
    image->color = {0.2f, 0.4f, 0.6f, 1};
    auto* label = UiChild(*n, "Label").AddComponent<Engine::Text>();
    auto* imageTrigger = n->AddComponent<ImageTrigger>();
    imageTrigger->selectImage = &sel;
    imageTrigger->unselectImage = &unsel;
    auto* textTrigger = n->AddComponent<TextTrigger>();
    textTrigger->text = label;
    textTrigger->selectColor = {1, 0, 0, 1};
    textTrigger->unselectColor = {0, 0, 1, 1};
    textTrigger->selectStyle = Engine::FontStyle::Bold;
    Attach(std::move(n));

    imageTrigger->On();
    EXPECT_TRUE(sel.ActiveSelf());
    EXPECT_FALSE(unsel.ActiveSelf());
    imageTrigger->Off();
    EXPECT_FALSE(sel.ActiveSelf());
    EXPECT_TRUE(unsel.ActiveSelf());

    textTrigger->On();
    EXPECT_EQ(label->color, (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(label->style, Engine::FontStyle::Bold);
    textTrigger->Off();
    EXPECT_EQ(label->color, (Engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(label->style, Engine::FontStyle::Regular);

    // Points at the same label as textTrigger, so whichever of the two was called last decides the
    // label's colour.
    auto* imageText = label->GetNode().AddComponent<ImageTextTrigger>();
    imageText->selectImage = image;
    imageText->text = label;
    imageText->selectColor = {1, 1, 0, 1};
    imageText->unselectColor = {0, 1, 1, 1};
    imageText->Off();
    EXPECT_EQ(image->color, (Engine::Color{0.2f, 0.4f, 0.6f, 0.01f})) << "faded to 0.01, not 0; the colour kept";
    EXPECT_EQ(label->color, (Engine::Color{0, 1, 1, 1}));
    imageText->On();
    EXPECT_EQ(image->color, (Engine::Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(label->color, (Engine::Color{1, 1, 0, 1}));
}

TEST_F(AnimatedWidgetsTest, ATriggerCtrlShowsItsStateWhenStartedAndSwitchesOnlyOnAChange) {
    auto n = Ui("switch");
    Node& on = UiChild(*n, "On");
    Node& off = UiChild(*n, "Off");
    auto* trigger = n->AddComponent<TriggerCtrl>();
    trigger->onObj = &on;
    trigger->offObj = &off;
    // Set through the field and not through Trigger, so it is the start, in the first frame, that
    // has to apply it and switch Off's node off.
    trigger->isTrigger = true;
    Attach(std::move(n));
    Frames(1);
    EXPECT_TRUE(on.ActiveSelf());
    EXPECT_FALSE(off.ActiveSelf());

    off.SetActive(true); // someone else's doing: an unchanged state must leave it alone
    trigger->Trigger(true);
    EXPECT_TRUE(off.ActiveSelf());
    EXPECT_TRUE(trigger->isTrigger);

    trigger->Trigger(false);
    EXPECT_FALSE(trigger->isTrigger);
    EXPECT_FALSE(on.ActiveSelf());
    EXPECT_TRUE(off.ActiveSelf());
}

TEST_F(AnimatedWidgetsTest, TemplatesConfigureTheWidgetsAndBindTheirChildrenByPath) {
    // Registration comes before the template is used, so that type names such as GifCtrl can be
    // turned into components.
    RegisterWidgetComponents();
    std::map<std::string, std::shared_ptr<Engine::Texture>> textures{{"f0", Engine::Texture::Create(1, 1)},
                                                                      {"f1", Engine::Texture::Create(1, 1)}};
    Engine::TemplateContext ctx;
    // The contains check keeps operator[] from adding an empty entry for an unknown name; such a
    // name gives a null texture.
    ctx.texture = [&](const std::string& name) { return textures.contains(name) ? textures[name] : nullptr; };
    // Values that refer to other nodes are paths from the component's own node: Tab and Fitter
    // both have a child called Label, and their widgets bind their own one. SpriteFrames.0 and
    // SpriteFrames.1 fill the list by index. No node is called Missing, which the log check relies
    // on. The C++ string is raw, so the backslashes in Links are JSON escapes and the text itself
    // holds plain quotes.
    auto t = Engine::Template::Parse(R"({"name":"Root","children":[
        {"name":"Gif","components":[{"type":"Image"},
          {"type":"GifCtrl","FPS":10,"AutoPlay":true,"Loop":true,"SpriteFrames.0":"f0","SpriteFrames.1":"f1"}]},
        {"name":"Tab","components":[{"type":"TextTrigger","text":"Label","selectColor":"#FF0000","unselectColor":[0,1,0,1],
            "selectStyle":"bold","unselectStyle":"regular"},
          {"type":"ImageTextTrigger","selectImage":"Sel","text":"Label","selectColor":"#0000FF","unselectColor":"#00000080"}],
          "children":[{"name":"Label","components":[{"type":"Text"}]},{"name":"Sel","components":[{"type":"Image"}]}]},
        {"name":"Switch","components":[{"type":"TriggerCtrl","onObj":"On","offObj":"Off","isTrigger":true}],
          "children":[{"name":"On"},{"name":"Off"}]},
        {"name":"Buttons","components":[{"type":"ImageTrigger","selectImage":"Missing","unselectImage":"Un"}],"children":[{"name":"Un"}]},
        {"name":"Spinner","components":[{"type":"RotateCtrl","speed":45},{"type":"ImageRotateCtrl","loadingImage":"Icon"}],
          "children":[{"name":"Icon","components":[{"type":"Image"}]}]},
        {"name":"Pulse","components":[{"type":"PunchCtrl","scalingSpeed":1,"targetScale":0.5,"length":0.1},
          {"type":"TextPunchCtrl","descText":"Desc","colorScale":0.25,"colorLen":0.75}],
          "children":[{"name":"Desc","components":[{"type":"Text"}]}]},
        {"name":"Fitter","components":[{"type":"UITextFitter","text":"Label"}],"children":[{"name":"Label","components":[{"type":"Text"}]}]},
        {"name":"Links","components":[{"type":"Text","text":"<link=\"https://example.test\">here</link>"},{"type":"LinkHelper"}]},
        {"name":"Confetti","components":[{"type":"ParticleEffect","burstCount":5}]}]})",
                                     "Root");
    ASSERT_TRUE(t);
    // Made before the tree, so the bad path is caught whether it is reported while instantiating
    // or in the first frame.
    Engine::LogCapture log;
    Node& root = Attach(t->Instantiate(ctx));
    Frames(1, 0);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "\"Missing\"")) << "a bad path is reported";

    auto* gif = root.Find("Gif")->GetComponent<GifCtrl>();
    EXPECT_FLOAT_EQ(gif->FPS, 10);
    EXPECT_EQ(gif->SpriteFrames, (std::vector{textures["f0"], textures["f1"]}));
    EXPECT_EQ(gif->ImageSource, root.Find("Gif")->GetComponent<Engine::Image>());
    EXPECT_TRUE(gif->IsPlaying) << "AutoPlay starts it";
    // Ten frames a second means a change after 0.1 s: 0.14 s passes it once, so the sprite is f1
    // and has not come round to f0 again.
    Frames(2, 0.07);
    EXPECT_EQ(gif->ImageSource->sprite, textures["f1"]);

    Node* tab = root.Find("Tab");
    auto* label = tab->Find("Label")->GetComponent<Engine::Text>();
    auto* textTrigger = tab->GetComponent<TextTrigger>();
    EXPECT_EQ(textTrigger->text, label);
    EXPECT_EQ(textTrigger->selectColor, (Engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(textTrigger->unselectColor, (Engine::Color{0, 1, 0, 1}));
    EXPECT_EQ(textTrigger->selectStyle, Engine::FontStyle::Bold);
    auto* imageText = tab->GetComponent<ImageTextTrigger>();
    EXPECT_EQ(imageText->selectImage, tab->Find("Sel")->GetComponent<Engine::Image>());
    EXPECT_EQ(imageText->text, label);
    // The last two digits are the alpha in hexadecimal: 80 is 128 of 255. A colour with six digits
    // gets alpha 1.
    EXPECT_EQ(imageText->unselectColor, (Engine::Color{0, 0, 0, 128 / 255.0f}));

    EXPECT_TRUE(root.Find("Switch/On")->ActiveSelf());
    EXPECT_FALSE(root.Find("Switch/Off")->ActiveSelf());
    // Nothing is bound to selectImage after the failed lookup; On has to pass over it and still
    // hide the other node.
    root.Find("Buttons")->GetComponent<ImageTrigger>()->On();
    EXPECT_FALSE(root.Find("Buttons/Un")->ActiveSelf()) << "the bound half still works";

    EXPECT_FLOAT_EQ(root.Find("Spinner")->GetComponent<RotateCtrl>()->speed, 45);
    EXPECT_EQ(root.Find("Spinner")->GetComponent<ImageRotateCtrl>()->loadingImage, root.Find("Spinner/Icon")->GetComponent<Engine::Image>());
    auto* punch = root.Find("Pulse")->GetComponent<PunchCtrl>();
    EXPECT_FLOAT_EQ(punch->scalingSpeed, 1);
    EXPECT_FLOAT_EQ(punch->targetScale, 0.5f);
    EXPECT_FLOAT_EQ(punch->length, 0.1f);
    auto* textPunch = root.Find("Pulse")->GetComponent<TextPunchCtrl>();
    EXPECT_EQ(textPunch->descText, root.Find("Pulse/Desc")->GetComponent<Engine::Text>());
    EXPECT_FLOAT_EQ(textPunch->colorScale, 0.25f);
    EXPECT_FLOAT_EQ(textPunch->colorLen, 0.75f);
    EXPECT_EQ(root.Find("Fitter")->GetComponent<UITextFitter>()->text, root.Find("Fitter/Label")->GetComponent<Engine::Text>());
    EXPECT_EQ(root.Find("Links")->GetComponent<Engine::Text>()->GetText(), "here");
    EXPECT_EQ(root.Find("Links")->GetComponent<LinkHelper>()->Links().size(), 1u);
    EXPECT_NE(root.Find("Confetti")->GetComponent<Engine::ParticleEffect>(), nullptr);
}

TEST_F(AnimatedWidgetsTest, ATextFitterTakesTheTextsOneLineWidthAndKeepsItsHeight) {
    if (!font)
        GTEST_SKIP() << "no default font face on this machine";
    auto n = Ui("fitter");
    Engine::RectTransform::Of(*n)->sizeDelta = {10, 77};
    auto* label = UiChild(*n, "Label").AddComponent<Engine::Text>();
    label->font = font;
    label->fontSize = 40;
    label->SetText("Hello, wide world");
    n->AddComponent<UITextFitter>()->text = label;
    auto empty = Ui("empty");
    Engine::RectTransform::Of(*empty)->sizeDelta = {10, 77};
    empty->AddComponent<UITextFitter>();
    Node& fitted = Attach(std::move(n));
    Node& untouched = Attach(std::move(empty));
    Frames(1);
    const Vec2 size = Engine::RectTransform::Of(fitted)->sizeDelta;
    EXPECT_FLOAT_EQ(size.x, font->PreferredWidth("Hello, wide world", 40));
    // The equality alone would also hold if both widths were 0, which this floor rules out.
    EXPECT_GT(size.x, 200);
    EXPECT_EQ(size.y, 77);
    EXPECT_EQ(Engine::RectTransform::Of(untouched)->sizeDelta, (Vec2{10, 77})) << "no text: nothing changes";
}

TEST(LinkHelperParse, TagsAreRemovedAndLabelRangesKept) {
    using Link = LinkHelper::Link;
    // Links hold byte offsets into the shown text, with the end one past the label: "Read " takes
    // five bytes, so "terms" is 5 to 10. In the last case the accented letters take two bytes
    // each, which gives 3 to 5. A label left open runs to the end of the text. An opening tag that
    // does not parse stays as text, but a closing tag is removed even when nothing opened it.
    struct Case {
        const char* rich;
        const char* shown;
        std::vector<Link> links;
    } cases[] = {
        {"no links here", "no links here", {}},
        {R"(Read <link="https://a.test/x?y=1">terms</link>.)", "Read terms.", {{"https://a.test/x?y=1", 5, 10}}},
        {R"(<link='x:1'>A</link> and <link=y:2>B</link>)", "A and B", {{"x:1", 0, 1}, {"y:2", 6, 7}}},
        {R"(see <link="u">all of this)", "see all of this", {{"u", 4, 15}}},
        {R"(a <link="u b)", R"(a <link="u b)", {}},
        {R"(<link="u" b>x</link>)", R"(<link="u" b>x)", {}},
        {"<b>x</b></link>", "<b>x</b>", {}},
        {"\xC3\xA9 <link=\"u\">\xC3\xBC</link>", "\xC3\xA9 \xC3\xBC", {{"u", 3, 5}}},
    };
    for (const Case& c : cases) {
        auto parsed = LinkHelper::Parse(c.rich);
        EXPECT_EQ(parsed.text, c.shown) << c.rich;
        EXPECT_EQ(parsed.links, c.links) << c.rich;
    }
}

TEST_F(AnimatedWidgetsTest, AClickOnALinkLabelOpensItsUrlAndAClickElsewhereNothing) {
    if (!font)
        GTEST_SKIP() << "no default font face on this machine";
    auto urls = std::make_unique<Engine::FakeUrlOpener>();
    // Taken before the opener is moved into Platform. It is valid as long as Platform keeps this
    // opener, so SetUrls must not be called again before the last click is checked.
    auto& opened = urls->opened;
    Engine::Platform::SetUrls(std::move(urls));
    Engine::EventSystem::Instance();

    // A box at (100, 1000) in the 1080 x 1920 layout, 800 x 300, pivot in its middle, text
    // from its top-left.
    auto n = Ui("links");
    auto& rect = *Engine::RectTransform::Of(*n);
    rect.anchorMin = rect.anchorMax = {0, 0};
    // The anchors are at the parent's bottom-left corner, so this is the middle of the box: 100 +
    // 800 / 2 = 500 and 1000 + 300 / 2 = 1150.
    rect.anchoredPosition = {500, 1150};
    rect.sizeDelta = {800, 300};
    auto* text = n->AddComponent<Engine::Text>();
    text->font = font;
    text->fontSize = 40;
    // The first label crosses a line break and so covers two separate stretches. A single box
    // around both would also take in "Read", which one of the clicks checks.
    text->SetText(R"(Read <link="https://example.test/terms">the terms and)"
                  "\n"
                  R"(conditions</link> first, or <link="mailto:help@example.test">write to us</link>)");
    n->AddComponent<LinkHelper>();
    Attach(std::move(n));
    ASSERT_EQ(text->GetText(), "Read the terms and\nconditions first, or write to us");

    auto width = [](const char* s) { return font->PreferredWidth(s, 40); };
    const float line = font->LineHeight(40);
    // The middles of the first and second line, measured up from the bottom of the box; the text
    // hangs from its top edge at 300.
    const float line1 = 300 - line / 2, line2 = 300 - line * 1.5f;
    constexpr const char* Terms = "https://example.test/terms";
    constexpr const char* Mail = "mailto:help@example.test";
    // The x values come from measured text: the width up to the end of a word, less half the
    // word's own width, is the word's middle. The space lies midway between the end of "write" and
    // the start of "to". A null opens means that no address may be opened.
    struct Click {
        const char* where;
        Vec2 at; // in the box, from its bottom-left
        const char* opens;
    } clicks[] = {
        {"on terms", {width("Read the terms") - width("terms") / 2, line1}, Terms},
        {"on Read, left of the label's second line", {width("Read") / 2, line1}, nullptr},
        {"on conditions, the label's second line", {width("conditions") / 2, line2}, Terms},
        {"on first", {width("conditions first") - width("first") / 2, line2}, nullptr},
        {"the space inside the second label",
         {(width("conditions first, or write") + width("conditions first, or write to") - width("to")) / 2, line2}, Mail},
        {"on the last letter of the second label", {width("conditions first, or write to us") - 4, line2}, Mail},
        {"right of the text", {width("conditions first, or write to us") + 30, line2}, nullptr},
        {"below the lines, under conditions", {width("conditions") / 2, 300 - line * 2.5f}, nullptr},
    };
    for (const Click& c : clicks) {
        opened.clear();
        // Adds the box's corner to get to the layout, then applies the canvas scale of a half:
        // (200, 280) in the box is (300, 1280) in the layout and (150, 640) on the screen.
        const Vec2 screen = (Vec2{100, 1000} + c.at) * 0.5f;
        // Press and release at one point make the click, and a frame runs after each, so the press
        // is handled before the release arrives.
        Engine::Input::Instance().PointerDown(0, screen);
        Frames(1);
        Engine::Input::Instance().PointerUp(0, screen);
        Frames(1);
        if (c.opens)
            EXPECT_EQ(opened, std::vector<std::string>{c.opens}) << c.where;
        else
            EXPECT_TRUE(opened.empty()) << c.where;
    }
}

} // namespace
