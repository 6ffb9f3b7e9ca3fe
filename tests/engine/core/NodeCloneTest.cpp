/*
 * Checks that cloning a node tree either gives a full copy or fails with a logged error. The
 * failure tests attach a component type that was never declared, then expect a null clone, or an
 * empty cell in a recycled list, and an error naming the type. The copy tests run from a table:
 * JSON is parsed, instantiated and cloned, the two trees are compared in shape, and a check then
 * reads the component properties of the clone.
 */
#include "support/RuntimeFixture.h"
#include "support/TreeShape.h"

#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ParticleEffect.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <functional>

using namespace Engine;

namespace {

// A behaviour whose type nobody declared and which cannot copy itself.
struct Unlisted final : Component {
    int state = 7;
};

class NodeCloneTest : public TestSupport::RuntimeFixture {
protected:
    NodeCloneTest() {
        star = Texture::Create(4, 4);
        // Only "star" resolves and any other name gives null. The lambda captures this, so ctx
        // must not be used once the fixture is gone.
        ctx.texture = [this](const std::string& name) { return name == "star" ? star : nullptr; };
    }
    // Parses the JSON and builds a free tree that the caller owns. A parse error is recorded as a
    // test failure and gives null, since the ASSERT macros cannot be used in a function that
    // returns a value.
    std::unique_ptr<Node> Instance(const std::string& json) {
        auto t = Template::Parse(json, "T");
        EXPECT_TRUE(t) << t.ErrorMessage();
        return t ? t->Instantiate(ctx) : nullptr;
    }
    std::shared_ptr<Texture> star;
    TemplateContext ctx;
};

} // namespace

TEST_F(NodeCloneTest, ACopyOfATreeHoldingAComponentThatCannotBeCopiedFailsAndNamesIt) {
    // The first pass puts the component on the root, the second on a child, so a failure deeper in
    // the tree must also cancel the whole copy.
    for (bool inChild : {false, true}) {
        auto root = Node::Create("Root");
        root->AddComponent<Image>();
        Node* holder = inChild ? root->CreateChild("Inner") : root.get();
        holder->AddComponent<Unlisted>();
        LogCapture log;
        EXPECT_EQ(root->Clone(), nullptr) << "a copy without the component would look whole and behave wrong";
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Unlisted")) << "the error names the type";
        // In the second pass this is "Inner", the node that holds the component, not the root on
        // which Clone was called.
        EXPECT_TRUE(log.Contains(LogLevel::Error, holder->Name()));
    }
}

TEST_F(NodeCloneTest, ARecycledListWhoseCellCannotBeCopiedMakesNoHalfCells) {
    struct Cell final : RecycledCellView {};
    // With Cell declared, the copy of the cell node fails because of Unlisted and not because of
    // the cell view itself.
    ComponentTypes::Instance().Declare<Cell>("TestCell");
    struct Rows final : Component, IRecycledScrollerDataSource {
        Ref<Cell> cellTemplate;
        int GetNumberOfCells(RecycledScroller&) override { return 3; }
        // Three cells of 100 take 300 of the list's 400 units before any spacing, so index 0 lies
        // in view without scrolling.
        float GetCellSize(RecycledScroller&, int) override { return 100; }
        // Hands back whatever the scroller returns, unchecked, so the scroller itself has to cope
        // when no cell could be made.
        RecycledCellView* GetCellView(RecycledScroller& s, int) override { return s.GetCellView(*cellTemplate); }
    };
    Node* canvas = ActiveScene().CreateNode("Canvas");
    canvas->AddComponent<Canvas>();
    auto list = Instance(R"({"name": "List", "rect": {"size": [400, 400]},
        "components": [{"type": "ScrollRect"}, {"type": "RecycledScroller"}]})");
    Node* placed = canvas->AddChild(std::move(list));
    Node* cellNode = canvas->CreateChild("Cell");
    cellNode->ReplaceTransform<RectTransform>();
    auto* cell = cellNode->AddComponent<Cell>();
    cellNode->AddComponent<Unlisted>();
    auto* rows = placed->AddComponent<Rows>();
    // Must be set before ReloadData, because GetCellView dereferences it.
    rows->cellTemplate = cell;
    auto* scroller = placed->GetComponent<RecycledScroller>();
    LogCapture log;
    scroller->SetDataSource(rows);
    scroller->ReloadData();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Unlisted"));
    EXPECT_EQ(scroller->GetCellViewAtDataIndex(0), nullptr);
}

// Each case: a template component, and what its copy must still say.
struct CopyCase {
    // Becomes the suffix of the test name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    // One or more JSON component objects, separated by commas; the text is pasted between the
    // brackets of the "components" array.
    const char* component;
    std::function<void(const Node& copy)> check;
};

class NodeCloneCaseTest : public NodeCloneTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(NodeCloneCaseTest, ACopyKeepsEveryTemplateProperty) {
    const CopyCase& c = GetParam();
    // The View and Content nodes are there in every case, so that the paths in the ScrollRect case
    // name real nodes.
    auto original = Instance(std::string(R"({"name": "N", "components": [)") + c.component +
                             R"(], "children": [{"name": "View", "children": [{"name": "Content"}]}]})");
    ASSERT_NE(original, nullptr);
    auto copy = original->Clone();
    ASSERT_NE(copy, nullptr);
    // Fatal, so the property check runs only on a tree that already matches the original.
    ASSERT_TRUE(TestSupport::SameShape(*original, *copy));
    c.check(*copy);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, NodeCloneCaseTest,
    ::testing::Values(
        CopyCase{"Image",
                 R"({"type": "Image", "sprite": "star", "color": "#FF000080", "imageType": "filled", "fillMethod": "horizontal",
                     "fillAmount": 0.25, "fillOrigin": 1, "fillClockwise": false, "border": [1, 2, 3, 4], "raycast": false,
                     "preserveAspect": true, "pixelsPerUnit": 2, "filter": "point"})",
                 [](const Node& n) {
                     auto* i = n.GetComponent<Image>();
                     EXPECT_NE(i->sprite, nullptr);
                     // The last hex pair, 80, is 128, which gives about 0.502 and not exactly a
                     // half.
                     EXPECT_EQ(i->color.a, 128 / 255.0f);
                     EXPECT_EQ(i->type, Image::Type::Filled);
                     EXPECT_EQ(i->fillMethod, Image::FillMethod::Horizontal);
                     EXPECT_FLOAT_EQ(i->fillAmount, 0.25f);
                     EXPECT_EQ(i->fillOrigin, 1);
                     EXPECT_FALSE(i->fillClockwise);
                     EXPECT_EQ(i->border, (Vec4{1, 2, 3, 4}));
                     EXPECT_FALSE(i->raycastTarget);
                     EXPECT_TRUE(i->preserveAspect);
                     EXPECT_FLOAT_EQ(i->pixelsPerUnitMultiplier, 2);
                     EXPECT_EQ(i->filter, FilterMode::Point);
                 }},
        CopyCase{"Text",
                 R"({"type": "Text", "text": "Hello", "fontSize": 30, "bold": true, "align": "center", "valign": "bottom",
                     "wrap": false, "lineSpacing": 1.5})",
                 [](const Node& n) {
                     auto* text = n.GetComponent<Text>();
                     EXPECT_EQ(text->GetText(), "Hello");
                     EXPECT_EQ(text->color, (Color{0.2f, 0.2f, 0.24f, 1})) << "a template's text is dark unless it says";
                     EXPECT_FLOAT_EQ(text->fontSize, 30);
                     EXPECT_EQ(text->style, FontStyle::Bold);
                     EXPECT_EQ(text->horizontal, HorizontalAlign::Center);
                     EXPECT_EQ(text->vertical, VerticalAlign::Bottom);
                     // This is how "wrap": false from the template reads on the component.
                     EXPECT_EQ(text->horizontalOverflow, HorizontalOverflow::Overflow);
                     EXPECT_FLOAT_EQ(text->lineSpacing, 1.5f);
                 }},
        CopyCase{"Button", R"({"type": "Button", "interactable": false, "pressedTint": "#102030"})",
                 [](const Node& n) {
                     auto* b = n.GetComponent<Button>();
                     EXPECT_FALSE(b->interactable);
                     // Each hex pair is one channel out of 255, here 16, 32 and 48. With no fourth
                     // pair alpha is 1.
                     EXPECT_EQ(b->pressedTint, (Color{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}));
                 }},
        CopyCase{"ScrollRect",
                 R"({"type": "ScrollRect", "horizontal": false, "movementType": "clamped", "elasticity": 0.3, "inertia": false,
                     "content": "View/Content", "viewport": "View"}, {"type": "RecycledScroller", "axis": "horizontal",
                     "spacing": 12, "padding": [1, 2, 3, 4], "lookAhead": 50})",
                 [](const Node& n) {
                     auto* s = n.GetComponent<ScrollRect>();
                     EXPECT_FALSE(s->horizontal);
                     EXPECT_EQ(s->movementType, ScrollRect::MovementType::Clamped);
                     EXPECT_FLOAT_EQ(s->elasticity, 0.3f);
                     EXPECT_FALSE(s->inertia);
                     // The paths start from the node holding the component, so the same text leads
                     // to the copy's own children and not to those of the original.
                     EXPECT_EQ(s->ContentPath(), "View/Content");
                     EXPECT_EQ(s->ViewportPath(), "View");
                     auto* r = n.GetComponent<RecycledScroller>();
                     EXPECT_EQ(r->axis, RecycledScroller::Axis::Horizontal);
                     EXPECT_FLOAT_EQ(r->spacing, 12);
                     // The template's [1, 2, 3, 4] starts with left and ends with bottom.
                     EXPECT_FLOAT_EQ(r->padding.left, 1);
                     EXPECT_FLOAT_EQ(r->padding.bottom, 4);
                     EXPECT_FLOAT_EQ(r->lookAhead, 50);
                 }},
        CopyCase{"Canvas", R"({"type": "Canvas", "sortingOrder": 4, "referenceResolution": [720, 1280], "match": 1},
                             {"type": "RectMask2D"}, {"type": "BoxCollider2D", "size": [5, 6], "offset": [1, 2]})",
                 [](const Node& n) {
                     // Only the Canvas is read back here; the mask and the collider take part just
                     // in the shape comparison.
                     auto* c = n.GetComponent<Canvas>();
                     EXPECT_EQ(c->sortingOrder, 4);
                     EXPECT_EQ(c->referenceResolution, (Vec2{720, 1280}));
                     EXPECT_FLOAT_EQ(c->matchWidthOrHeight, 1);
                 }},
        CopyCase{"ParticleEffect",
                 R"({"type": "ParticleEffect", "burstCount": 8, "lifetime": [0.5, 1.5], "palette": ["#FF0000", [0, 1, 0, 1]],
                     "sprite": "star", "seed": 3})",
                 [](const Node& n) {
                     auto* fx = n.GetComponent<ParticleEffect>();
                     EXPECT_EQ(fx->burstCount, 8);
                     EXPECT_EQ(fx->lifetime, (Vec2{0.5f, 1.5f}));
                     // A palette entry may be hex text or an array of numbers. "#FF0000" becomes
                     // {1, 0, 0, 1}, and the array is taken channel by channel.
                     EXPECT_EQ(fx->palette, (std::vector<Color>{{1, 0, 0, 1}, {0, 1, 0, 1}}));
                     EXPECT_NE(fx->sprite, nullptr);
                     EXPECT_EQ(fx->seed, 3u);
                 }}),
    [](const auto& param) { return std::string(param.param.name); });
