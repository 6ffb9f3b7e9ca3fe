/*
 * Checks how RectExtension places a rectangle in a parent of 1000 x 2000, and how it judges
 * visibility on a screen of that size. A test builds a fresh two-node tree, calls a placement and
 * compares the outcome with numbers worked out by hand. The placement table looks at the final
 * corners, so anchors, pivot and offsets are judged by their joint result.
 */
#include "app/widgets/RectExtension.h"
#include "engine/core/Node.h"

#include <gtest/gtest.h>

using namespace Engine;
using Brimora::UI::RectExtension;

namespace {

struct Tree {
    // Has to come first: members are built in the order they are declared, and both references
    // point into the nodes it owns.
    std::unique_ptr<Node> root = Node::Create("parent");
    RectTransform& parent = root->ReplaceTransform<RectTransform>();
    RectTransform& rect = root->CreateChild("rect")->ReplaceTransform<RectTransform>();
    Tree() {
        parent.fixedSize = Vec2{1000, 2000};
        // Uneven starting values, so that one a placement failed to overwrite would show in the
        // result.
        rect.sizeDelta = {123, 45};
        rect.anchoredPosition = {7, 9};
    }
    // The rectangle's corners in the parent's space measured from its bottom-left corner.
    Engine::Rect InParent() const {
        // The parent's centre is the world origin, so half its size is added: (-500, -1000)
        // becomes (0, 0). Corner 0 is the bottom left and corner 2 the top right.
        auto c = rect.GetWorldCorners();
        return {c[0].x + 500, c[0].y + 1000, c[2].x - c[0].x, c[2].y - c[0].y};
    }
};

void ExpectRect(const Engine::Rect& a, const Engine::Rect& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.width, b.width, 1e-3);
    EXPECT_NEAR(a.height, b.height, 1e-3);
}

} // namespace

TEST(RectExtensionTest, PlacementsPutTheRectangleWhereTheirNamesSay) {
    // Paddings run left, top, right, bottom: 10, 20, 30, 40 leave a width of 1000 - 10 - 30 = 960,
    // a height of 1940 and the bottom at 40. An offset of -5 from the right puts that edge at 995,
    // so a width of 100 starts at 895.
    struct Case {
        const char* name;
        std::function<void(RectTransform&)> place;
        Engine::Rect expected; // in the parent, from its bottom-left corner
    } cases[] = {
        {"full stretch", [](RectTransform& r) { RectExtension::StretchFull(r); }, {0, 0, 1000, 2000}},
        {"full stretch with paddings", [](RectTransform& r) { RectExtension::StretchFull(r, 10, 20, 30, 40); }, {10, 40, 960, 1940}},
        {"vertical left", [](RectTransform& r) { RectExtension::StretchVerticalLeft(r, 0, 10, 100, 20, true); }, {0, 20, 100, 1970}},
        {"vertical right", [](RectTransform& r) { RectExtension::StretchVerticalRight(r, -5, 0, 100, 0, true); }, {895, 0, 100, 2000}},
        {"horizontal bottom", [](RectTransform& r) { RectExtension::StretchHorizontalBottom(r, 15, 30, 25, 200, true); }, {15, 30, 960, 200}},
        {"horizontal top", [](RectTransform& r) { RectExtension::StretchHorizontalTop(r, 0, -10, 0, 100, true); }, {0, 1890, 1000, 100}},
        {"bottom right with size", [](RectTransform& r) { RectExtension::AlignBottomRight(r, {-20, 30}, {200, 100}, true); }, {780, 30, 200, 100}},
        {"top left with size", [](RectTransform& r) { RectExtension::AlignTopLeft(r, {0, 0}, {50, 60}, true); }, {0, 1940, 50, 60}},
        {"centre", [](RectTransform& r) { RectExtension::AlignCenter(r, {0, 0}, {100, 100}, true); }, {450, 950, 100, 100}},
    };
    for (const auto& c : cases) {
        Tree t;
        // An off-centre pivot shows that the result does not depend on the one the rectangle had
        // before.
        t.rect.pivot = {0.3f, 0.6f};
        c.place(t.rect);
        SCOPED_TRACE(c.name);
        ExpectRect(t.InParent(), c.expected);
    }
}

TEST(RectExtensionTest, AlignmentMovesThePivotOnlyWhenAsked) {
    Tree t;
    t.rect.pivot = {0.2f, 0.2f};
    RectExtension::AlignCenter(t.rect, false);
    EXPECT_EQ(t.rect.anchorMin, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t.rect.anchorMax, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t.rect.pivot, (Vec2{0.2f, 0.2f}));
    RectExtension::AlignTopRight(t.rect, true);
    EXPECT_EQ(t.rect.pivot, (Vec2{1, 1}));
}

TEST(RectExtensionTest, VisibilityCountsTheCornersOnScreen) {
    Tree t;
    // The rectangle spans 900 to 1100 across and the screen ends at 1000, so its two left corners
    // count and its two right ones do not.
    RectExtension::AlignCenter(t.rect, {500, 0}, {200, 200}, true); // half off the right edge
    auto toScreen = [](Vec3 world) { return Vec2{world.x + 500, world.y + 1000}; };
    EXPECT_EQ(RectExtension::CountCornersVisibleFrom(t.rect, toScreen, 1000, 2000), 2);
    EXPECT_TRUE(RectExtension::IsVisibleFrom(t.rect, toScreen, 1000, 2000));
    EXPECT_FALSE(RectExtension::IsFullyVisibleFrom(t.rect, toScreen, 1000, 2000));
    RectExtension::AlignCenter(t.rect, {0, 0}, {200, 200}, true);
    EXPECT_TRUE(RectExtension::IsFullyVisibleFrom(t.rect, toScreen, 1000, 2000));
}
