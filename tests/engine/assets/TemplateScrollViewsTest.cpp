/*
 * Checks scroll views that are built from JSON templates. Each test parses a template, attaches
 * the resulting node to the scene and then compares the components' fields, their links to child
 * nodes or their behaviour with what the JSON says or leaves out.
 */
#include "support/RuntimeFixture.h"

#include "engine/assets/Template.h"
#include "engine/ui/BoxCollider2D.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

using namespace Engine;

namespace {

// The content and viewport paths name children that appear further down in the text, so they can
// be bound only once those exist. The four padding values differ, which pins their order to left,
// right, top, bottom.
const char* ListJson = R"({
  "name": "List",
  "rect": {"size": [800, 150]},
  "components": [
    {"type": "ScrollRect", "horizontal": true, "vertical": false, "inertia": false, "elasticity": 0.3,
     "decelerationRate": 0.5, "scrollSensitivity": 40, "movementType": "clamped", "content": "View/Content", "viewport": "View"},
    {"type": "RecycledScroller", "axis": "horizontal", "spacing": 12, "padding": [1, 2, 3, 4], "lookAhead": 50},
    {"type": "BoxCollider2D", "size": [800, 150], "offset": [0, 10]}
  ],
  "children": [{"name": "View", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                "children": [{"name": "Content"}]}]
})";

// The smallest data source a list accepts: with a count of 0 there is no index for which a cell
// would be needed, so the null view does no harm.
class Rows final : public Component, public IRecycledScrollerDataSource {
public:
    int GetNumberOfCells(RecycledScroller&) override { return 0; }
    float GetCellSize(RecycledScroller&, int) override { return 100; }
    RecycledCellView* GetCellView(RecycledScroller&, int) override { return nullptr; }
};

class TemplateScrollViewsTest : public TestSupport::RuntimeFixture {
protected:
    // Instantiates the template and hands the node to the scene root. EXPECT is used because
    // ASSERT returns without a value and this function has to return one.
    Node& Attach(const char* json) {
        auto t = Template::Parse(json, "List");
        EXPECT_TRUE(t) << t.ErrorMessage();
        return *ActiveScene().Root().AddChild(t->Instantiate(ctx));
    }
    TemplateContext ctx;
};

} // namespace

TEST_F(TemplateScrollViewsTest, ScrollSettingsAndNamedPartsComeFromTheTemplateAndSurviveACopy) {
    Node& list = Attach(ListJson);
    auto* scroll = list.GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->horizontal);
    EXPECT_FALSE(scroll->vertical);
    EXPECT_FALSE(scroll->inertia);
    EXPECT_FLOAT_EQ(scroll->elasticity, 0.3f);
    EXPECT_FLOAT_EQ(scroll->decelerationRate, 0.5f);
    EXPECT_FLOAT_EQ(scroll->scrollSensitivity, 40);
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_EQ(scroll->content.Get(), list.Find("View/Content"));
    EXPECT_EQ(scroll->viewport.Get(), list.Find("View"));

    auto* scroller = list.GetComponent<RecycledScroller>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->axis, RecycledScroller::Axis::Horizontal);
    EXPECT_FLOAT_EQ(scroller->spacing, 12);
    EXPECT_FLOAT_EQ(scroller->padding.left, 1);
    EXPECT_FLOAT_EQ(scroller->padding.right, 2);
    EXPECT_FLOAT_EQ(scroller->padding.top, 3);
    EXPECT_FLOAT_EQ(scroller->padding.bottom, 4);
    EXPECT_FLOAT_EQ(scroller->lookAhead, 50);

    auto* box = list.GetComponent<BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, (Vec2{800, 150}));
    EXPECT_EQ(box->offset, (Vec2{0, 10}));

    // A link copied as it stands would still point into the first list, and dragging the copy
    // would move the original's content.
    Node* copy = ActiveScene().Root().AddChild(list.Clone());
    EXPECT_EQ(copy->GetComponent<ScrollRect>()->content.Get(), copy->Find("View/Content")) << "a copy binds its own parts";
}

TEST_F(TemplateScrollViewsTest, WithoutPathsTheListScrollsItsOwnNodeIntoAContainerChild) {
    Node& list = Attach(R"({"name": "List", "components": [{"type": "ScrollRect"}, {"type": "RecycledScroller"}]})");
    auto* scroller = list.GetComponent<RecycledScroller>();
    auto* rows = list.AddComponent<Rows>();
    // The source is set before the reload, which asks it for the number of cells.
    scroller->SetDataSource(rows);
    scroller->ReloadData();
    auto* scroll = list.GetComponent<ScrollRect>();
    // With no viewport named, the list's own rectangle serves as the visible area.
    EXPECT_EQ(scroll->viewport.Get(), nullptr);
    EXPECT_EQ(scroll->ViewRect(), RectTransform::Of(list));
    EXPECT_EQ(scroll->content.Get(), list.Find("Container"));
    EXPECT_EQ(scroller->axis, RecycledScroller::Axis::Vertical);
    EXPECT_TRUE(scroll->vertical);
    EXPECT_FALSE(scroll->horizontal) << "the list's axis decides what the drag moves";
}

TEST_F(TemplateScrollViewsTest, AColliderTakesScreenPointsInsideItsBoxOnly) {
    Node& list = Attach(ListJson); // no canvas: node space is screen space
    // The offset moves the box centre to (500, 310), so it covers x 100..900 and y 235..385. The
    // point at x = 100 lies on the edge and counts as inside; 99 and 386 are one unit out.
    list.GetTransform().SetLocalPosition({500, 300, 0});
    auto* box = list.GetComponent<BoxCollider2D>();
    EXPECT_TRUE(box->OverlapPoint({500, 310}));
    EXPECT_TRUE(box->OverlapPoint({100, 240}));
    EXPECT_FALSE(box->OverlapPoint({99, 300}));
    EXPECT_FALSE(box->OverlapPoint({500, 386}));
}
