/*
 * Checks how a child rectangle's size and position come out of its anchors, pivot, anchored
 * position and size delta under a 1080 x 1920 canvas. Tree builds the canvas and one child; the
 * tests set the child's layout fields and read back sizes, positions, offsets and corners.
 * Positions are measured from the canvas's centre, so its edges lie at x -540 and 540 and y -960
 * and 960.
 */
#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// The order of the members matters: root must exist before the others are taken from it, and it
// owns the nodes they refer to.
struct Tree {
    std::unique_ptr<Node> root = Node::Create("canvas");
    RectTransform& canvas = root->ReplaceTransform<RectTransform>();
    Node* childNode = root->CreateChild("child");
    RectTransform& child = childNode->ReplaceTransform<RectTransform>();
    Tree() { canvas.fixedSize = Vec2{1080, 1920}; }
};

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

} // namespace

TEST(RectTransformTest, SizeAndPositionFollowAnchorsPivotAndSizeDelta) {
    struct Case {
        Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        Vec2 size, localPosition;
    } cases[] = {
        // centred 100x100 box
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {100, 100}, {0, 0}},
        // pinned to the top-left corner by its own top-left corner
        {{0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 50}, {200, 50}, {-540 + 20, 960 - 30}},
        // stretched over the parent less 10 on every side
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {1060, 1900}, {0, 0}},
        // a bottom bar, full width, 150 high, pivot at its bottom
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150}, {1080, 150}, {0, -960}},
    };
    for (const auto& c : cases) {
        Tree t;
        t.child.anchorMin = c.anchorMin;
        t.child.anchorMax = c.anchorMax;
        t.child.pivot = c.pivot;
        t.child.anchoredPosition = c.anchored;
        t.child.sizeDelta = c.sizeDelta;
        // The size is the parent's size times the anchor span, plus sizeDelta: for the bottom bar
        // 1080 * 1 + 0 by 1920 * 0 + 150.
        ExpectNear(t.child.Size(), c.size);
        ExpectNear(t.child.LocalPosition().XY(), c.localPosition);
    }
}

TEST(RectTransformTest, OffsetsSettingAndLocalPositionStayConsistent) {
    Tree t;
    t.child.anchorMin = {0, 0};
    t.child.anchorMax = {1, 1};
    t.child.pivot = {0.25f, 0.75f};
    t.child.SetOffsetMin({10, 40});
    t.child.SetOffsetMax({-30, -20});
    ExpectNear(t.child.Size(), {1040, 1860});
    ExpectNear(t.child.OffsetMin(), {10, 40});
    ExpectNear(t.child.OffsetMax(), {-30, -20});
    // Corner 0 is the bottom left and corner 2 the top right, here (-530, -920) and (510, 940).
    auto corners = t.child.GetWorldCorners();
    ExpectNear(corners[0].XY(), {-540 + 10, -960 + 40});
    ExpectNear(corners[2].XY(), {540 - 30, 960 - 20});

    t.child.SetLocalPosition({100, 200, 0});
    ExpectNear(t.child.LocalPosition().XY(), {100, 200});
    ExpectNear(t.child.Size(), {1040, 1860}); // moving keeps the size

    t.canvas.fixedSize = Vec2{540, 960}; // a resize moves and sizes stretched children with it
    // The margins are kept: 540 - 10 - 30 = 500 and 960 - 40 - 20 = 900.
    ExpectNear(t.child.Size(), {500, 900});
}

TEST(RectTransformTest, ClonesKeepTheLayout) {
    Tree t;
    t.child.anchorMin = {0.1f, 0.2f};
    t.child.sizeDelta = {5, 6};
    auto copy = t.root->Clone();
    auto* rect = RectTransform::Of(*copy->Child(0));
    ASSERT_NE(rect, nullptr);
    ExpectNear(rect->anchorMin, {0.1f, 0.2f});
    ExpectNear(rect->sizeDelta, {5, 6});
    EXPECT_EQ(RectTransform::Of(*copy)->fixedSize, (std::optional<Vec2>{Vec2{1080, 1920}}));
}
