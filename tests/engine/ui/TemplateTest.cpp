/*
 * Parses JSON templates, builds node trees from them and checks the trees together with the errors
 * and warnings logged. The fixture declares Panel as a component type and fills a TemplateContext,
 * whose callbacks supply textures and, where a test sets one, other templates by name. Instantiate
 * gives back a tree outside the scene; its components wake when it is added below the scene's
 * root, and that is when Panel binds its icon. Tests that look for a log line create their
 * LogCapture before the call that should write it.
 */
#include "support/RuntimeFixture.h"

#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <limits>

using namespace Engine;

namespace {

// A component with declared properties that binds a child widget when it wakes.
struct Panel : Component {
    std::string title;
    float interval = 0;
    int count = 0;
    Image* icon = nullptr;
    // The path starts below the component's own node. The pointer stays null until the tree is
    // attached, so code that runs on a free tree must not use it.
    void Awake() override { icon = BindWidget<Image>(GetNode(), "Container/Icon"); }
};

// The Icon node is inactive, which checks that binding reaches inactive nodes too. The last two
// digits of the colour are its alpha: hex 80 is 128, read back as 128 / 255.
const char* PanelJson = R"({
  "name": "Panel",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [10, 20], "offsetMax": [-30, -40]},
  "components": [{"type": "Panel", "title": "Hello", "interval": 0.5}, {"type": "Image", "color": "#FF000080"}],
  "children": [
    {"name": "Container", "rect": {"size": [300, 200], "pos": [5, 6]},
     "children": [{"name": "Icon", "active": false, "components": [
         {"type": "Image", "sprite": "star", "imageType": "filled", "fillMethod": "horizontal", "fillAmount": 0.25},
         {"type": "Button", "interactable": false}]}]}
  ]
})";

class TemplateTest : public TestSupport::RuntimeFixture {
protected:
    TemplateTest() {
        // The registry is a single shared object and the fixture is built for each test, so the
        // type is declared again each time. The fallback of -7 for count differs from the member's
        // own 0, so a test can tell a value that was refused from one that was never touched.
        ComponentTypes::Instance().Declare<Panel>("Panel").Field("title", &Panel::title).Field("interval", &Panel::interval, 0.2f)
            .Field("count", &Panel::count, -7);
        star = Texture::Create(4, 4);
        // Names other than "star" give no texture. The lambda holds the fixture's this pointer, so
        // ctx must not outlive the fixture.
        ctx.texture = [this](const std::string& name) { return name == "star" ? star : nullptr; };
    }
    std::shared_ptr<Texture> star;
    TemplateContext ctx;
};

} // namespace

TEST_F(TemplateTest, InstancesCarryLayoutComponentsAndPropertiesAndBindWhenAttached) {
    auto t = Template::Parse(PanelJson, "Panel");
    ASSERT_TRUE(t) << t.ErrorMessage();
    auto node = t->Instantiate(ctx);
    // The pointers to the components stay valid when the node is moved into the scene below,
    // because the move passes on the ownership of the same tree.
    auto* panel = node->GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title, "Hello");
    EXPECT_FLOAT_EQ(panel->interval, 0.5f);
    EXPECT_EQ(panel->icon, nullptr) << "a free tree has not woken yet";
    auto* rect = RectTransform::Of(*node);
    EXPECT_EQ(rect->OffsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rect->OffsetMax(), (Vec2{-30, -40}));
    EXPECT_FLOAT_EQ(node->GetComponent<Image>()->color.a, 128 / 255.0f);

    // Adding the tree to the active scene wakes it; node is empty from here on, and the returned
    // pointer takes its place.
    Node* attached = ActiveScene().Root().AddChild(std::move(node));
    ASSERT_NE(panel->icon, nullptr);
    EXPECT_EQ(panel->icon->sprite, star);
    EXPECT_EQ(panel->icon->type, Image::Type::Filled);
    EXPECT_FLOAT_EQ(panel->icon->fillAmount, 0.25f);
    EXPECT_FALSE(attached->Find("Container/Icon")->ActiveSelf());
    EXPECT_FALSE(attached->Find("Container/Icon")->GetComponent<Button>()->interactable);

    auto second = t->Instantiate(ctx);
    EXPECT_NE(second->GetComponent<Panel>(), panel) << "every instance is fresh";
}

TEST_F(TemplateTest, BrokenTemplatesAndUnknownTypesAreReportedNotFatal) {
    // The first text is valid JSON but no object, the second is not valid JSON; neither gives a
    // template.
    EXPECT_FALSE(Template::Parse("[1]", "x"));
    EXPECT_FALSE(Template::Parse("{", "x"));
    LogCapture log;
    // An unknown type and a component without a type do not make the parse fail. Instantiate
    // passes over them and still builds the child B.
    auto t = Template::Parse(R"({"name":"A","components":[{"type":"Nope"},{"notype":1}],"children":[{"name":"B"}]})", "A");
    ASSERT_TRUE(t);
    auto node = t->Instantiate(ctx);
    EXPECT_EQ(node->ChildCount(), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Template] unknown component type \"Nope\""));
    // B exists and C does not. The message gives the whole path asked for and the name of the node
    // the search began at.
    EXPECT_EQ(BindWidget<Image>(*node, "B/C"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Template] missing widget \"B/C\" below A"));
}

TEST_F(TemplateTest, NumbersOutOfRangeAreRefusedOrClampedNeverCastBlindly) {
    // A number no double can hold fails the whole parse, whereas 1e300 below is a valid double
    // that is merely too large for an int.
    EXPECT_FALSE(Template::Parse(R"({"components":[{"type":"Panel","count":1e400}]})", "x")) << "beyond double range";
    const struct {
        const char* count;
        // Numbers beyond int end at its nearest limit, and 41.9 loses its fraction. A string or an
        // array is no number, even if the string holds digits, so the declared fallback of -7 is
        // used.
        int read;
    } cases[] = {{"1e300", std::numeric_limits<int>::max()}, {"-1e300", std::numeric_limits<int>::min()},
                 {"\"12\"", -7}, {"[1]", -7}, {"41.9", 41}};
    for (const auto& c : cases) {
        // The text of count goes into the JSON as it stands, so the quoted 12 arrives as a string
        // and not as a number.
        auto t = Template::Parse(std::string(R"({"components":[{"type":"Panel","count":)") + c.count + "}]}", "x");
        ASSERT_TRUE(t) << c.count;
        EXPECT_EQ(t->Instantiate(ctx)->GetComponent<Panel>()->count, c.read) << c.count;
    }
}

// A misspelt key would leave a default in place; it is named with its template instead.
TEST_F(TemplateTest, KeysNothingReadsAreReportedWithTheTemplateThatNamesThem) {
    struct Case {
        const char* json;
        const char* warning; // nullptr: no warning at all
    };
    // A warning names the template in which the key is written. A bad key in a patch is charged to
    // T, which holds the patch, while "sizes" is charged to Card even though T is the one being
    // built.
    const Case cases[] = {
        {R"({"components": [{"type": "Text", "fontSize": 30, "bold": true, "text": "a"}]})", nullptr},
        {R"({"components": [{"type": "Text", "fontsize": 30}]})", "[Template] T: no field of Text reads \"fontsize\""},
        {R"({"rect": {"anchorMin": [0, 0], "ancorMax": [1, 1]}})", "[Template] T: no field of the rect reads \"ancorMax\""},
        {R"({"name": "A", "children": [{"name": "B", "activ": false}]})", "[Template] T: no field of the node reads \"activ\""},
        {R"({"template": "Card", "patch": {"Label": {"components": [{"type": "Image", "colour": "#fff"}]}}})",
         "[Template] T: no field of Image reads \"colour\""},
        {R"({"template": "Card"})", "[Template] Card: no field of Text reads \"sizes\""},
    };
    // Card carries a misspelt key of its own, so each case that uses Card logs that warning too;
    // the check looks for the expected line among those logged.
    auto card = Template::Parse(R"({"children": [{"name": "Label", "components": [{"type": "Text", "sizes": 1}]}]})", "Card");
    ASSERT_TRUE(card);
    // The callback returns a pointer to the local card, so templates that refer to it have to be
    // instantiated within this test.
    ctx.templateNamed = [&](const std::string& name) -> const Template* { return name == "Card" ? &*card : nullptr; };
    for (const Case& c : cases) {
        auto t = Template::Parse(c.json, "T");
        ASSERT_TRUE(t) << c.json;
        // A new capture for each case, so a warning from an earlier case cannot satisfy a later
        // one.
        LogCapture log;
        EXPECT_NE(t->Instantiate(ctx), nullptr);
        if (c.warning)
            EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning)) << c.json;
        else
            EXPECT_FALSE(log.Contains(LogLevel::Warning, "no field of")) << c.json;
    }
}

TEST_F(TemplateTest, ATemplateInstancesAnotherAndChangesWhatItNames) {
    auto card = Template::Parse(R"({"name": "Card", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [{"type": "Image", "color": "#00000080"}],
        "children": [{"name": "Container", "rect": {"size": [900, 600], "pos": [0, 10]},
                      "children": [{"name": "Panel", "components": [{"type": "Image", "sprite": "star"}]}]}]})",
                                "Card");
    auto self = Template::Parse(R"({"template": "Self"})", "Self");
    // The keys of the patch are paths below the root of Card. Children listed in a patch are added
    // beside the existing ones, so Container ends up with both Panel and OkBtn. "Missing" matches
    // no node and is logged as an error without stopping the rest.
    auto dialog = Template::Parse(R"({"template": "Card", "name": "Dialog", "components": [{"type": "Panel", "title": "Hi"}],
        "patch": {"Container": {"rect": {"size": [800, 640]}, "children": [{"name": "OkBtn", "components": [{"type": "Button"}]}]},
                  "Container/Panel": {"active": false}, "Missing": {"active": false}}})",
                                  "Dialog");
    ASSERT_TRUE(card && self && dialog);
    // Names other than these two give nullptr, which the "Nowhere" case at the end relies on.
    ctx.templateNamed = [&](const std::string& name) -> const Template* {
        return name == "Card" ? &*card : name == "Self" ? &*self : nullptr;
    };
    LogCapture log;
    auto node = dialog->Instantiate(ctx);
    EXPECT_EQ(node->Name(), "Dialog");
    EXPECT_NE(node->GetComponent<Image>(), nullptr) << "the card's own components stay";
    ASSERT_NE(node->GetComponent<Panel>(), nullptr);
    EXPECT_EQ(node->GetComponent<Panel>()->title, "Hi");
    // The card gives Container a size of 900 by 600 at (0, 10), and the patch names the size
    // alone.
    auto* container = RectTransform::Of(*node->Find("Container"));
    EXPECT_EQ(container->sizeDelta, (Vec2{800, 640}));
    EXPECT_EQ(container->anchoredPosition, (Vec2{0, 10})) << "what the patch leaves out stays as the card has it";
    EXPECT_NE(node->Find("Container/OkBtn"), nullptr);
    EXPECT_FALSE(node->Find("Container/Panel")->ActiveSelf());
    EXPECT_EQ(node->Find("Container/Panel")->GetComponent<Image>()->sprite, star);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Missing\""));

    log.Clear();
    // The callback hands out the same template at each level, so the nesting ends only because
    // Instantiate stops at a depth and logs it.
    EXPECT_NE(self->Instantiate(ctx), nullptr) << "a template that instances itself ends in a plain node";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "deeper"));
    log.Clear();
    auto lone = Template::Parse(R"({"template": "Nowhere", "name": "Lone"})", "Lone");
    // The template it builds on cannot be found, yet a node still comes back and carries the name
    // from its own JSON.
    EXPECT_EQ(lone->Instantiate(ctx)->Name(), "Lone");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Nowhere\""));
}

TEST_F(TemplateTest, ANameUniqueBelowTheRootFindsItsWidgetWhereverTheLayoutPutsIt) {
    // Three nodes are called Face: one deep below SaveBtn, one directly below the root and one
    // below Other. SaveBtn and Sheet each occur once.
    auto t = Template::Parse(R"({"name": "Screen", "children": [
        {"name": "Panel", "children": [{"name": "Sheet", "children": [
            {"name": "SaveBtn", "children": [{"name": "Face", "components": [{"type": "Button"}]}]}]}]},
        {"name": "Face"}, {"name": "Other", "children": [{"name": "Face"}]}]})",
                             "Screen");
    ASSERT_TRUE(t);
    auto node = t->Instantiate(ctx);
    LogCapture log;
    // The first part of the path is searched for at any depth and must be unique; the rest is
    // followed as a plain path from there. SaveBtn/Face is therefore clear although Face alone is
    // not.
    EXPECT_EQ(BindNamed<Button>(*node, "SaveBtn/Face"), node->Find("Panel/Sheet/SaveBtn/Face")->GetComponent<Button>());
    EXPECT_EQ(FindNamed(*node, "Sheet"), node->Find("Panel/Sheet"));
    EXPECT_FALSE(log.Contains(LogLevel::Error, ""));

    struct Case {
        const char* path;
        const char* error;
    };
    // The three ways to fail have their own messages: a name found more than once, a name not
    // found, and a first part that is found but lacks the rest of the path.
    const Case cases[] = {
        {"Face", "3 nodes named \"Face\" below Screen"},
        {"LoadBtn", "no node named \"LoadBtn\" below Screen"},
        {"SaveBtn/Back", "missing widget \"SaveBtn/Back\" below Screen"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_EQ(FindNamed(*node, c.path), nullptr) << c.path;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.error)) << c.path;
    }
}
