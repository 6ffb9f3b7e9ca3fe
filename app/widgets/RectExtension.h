/*
 * Sets anchors, pivot, position and size of a layout rect in one call, and tests which of its
 * corners are on screen. The named alignments pass one of the constant points to SetAlignment,
 * which uses it as anchor and, on request, as pivot. The stretches spread the anchors over the
 * parent and turn paddings into edge offsets. Everything is static and keeps no state; placements
 * write straight into the rect they are given, while the visibility tests only read it.
 */
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"


namespace Brimora::UI {

// One-call placements of a layout rectangle inside its parent.
class RectExtension {
public:
    using Rect = Engine::RectTransform;
    using Vec2 = Engine::Vec2;

    // Fractions of the parent's size with y running upwards, so (0, 1) is the top left corner and
    // (0.5, 0) the middle of the bottom edge.
    static constexpr Vec2 TopLeft{0, 1}, Top{0.5f, 1}, TopRight{1, 1}, Left{0, 0.5f}, Center{0.5f, 0.5f}, Right{1, 0.5f},
        BottomLeft{0, 0}, Bottom{0.5f, 0}, BottomRight{1, 0};

    // With adjustPivot the matching point of the rect becomes its pivot, so TopLeft pins corner to
    // corner; without it the old pivot is what gets placed. Position and size values are not
    // written here and count from the new anchor.
    static void SetAlignment(Rect& rect, Vec2 value, bool adjustPivot);
    // The offset runs from anchor to pivot: TopRight with adjustPivot and (-10, -5) leaves 10
    // units free at the right and 5 at the top.
    static void SetAlignment(Rect& rect, Vec2 value, Vec2 offset, Vec2 size, bool adjustPivot);

    static void AlignTopLeft(Rect& r, bool adjustPivot) { SetAlignment(r, TopLeft, adjustPivot); }
    static void AlignTop(Rect& r, bool adjustPivot) { SetAlignment(r, Top, adjustPivot); }
    static void AlignTopRight(Rect& r, bool adjustPivot) { SetAlignment(r, TopRight, adjustPivot); }
    static void AlignLeft(Rect& r, bool adjustPivot) { SetAlignment(r, Left, adjustPivot); }
    static void AlignCenter(Rect& r, bool adjustPivot) { SetAlignment(r, Center, adjustPivot); }
    static void AlignRight(Rect& r, bool adjustPivot) { SetAlignment(r, Right, adjustPivot); }
    static void AlignBottomLeft(Rect& r, bool adjustPivot) { SetAlignment(r, BottomLeft, adjustPivot); }
    static void AlignBottom(Rect& r, bool adjustPivot) { SetAlignment(r, Bottom, adjustPivot); }
    static void AlignBottomRight(Rect& r, bool adjustPivot) { SetAlignment(r, BottomRight, adjustPivot); }

    static void AlignTopLeft(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, TopLeft, offset, size, adjustPivot); }
    static void AlignTop(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, Top, offset, size, adjustPivot); }
    static void AlignTopRight(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, TopRight, offset, size, adjustPivot); }
    static void AlignLeft(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, Left, offset, size, adjustPivot); }
    static void AlignCenter(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, Center, offset, size, adjustPivot); }
    static void AlignRight(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, Right, offset, size, adjustPivot); }
    static void AlignBottomLeft(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, BottomLeft, offset, size, adjustPivot); }
    static void AlignBottom(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, Bottom, offset, size, adjustPivot); }
    static void AlignBottomRight(Rect& r, Vec2 offset, Vec2 size, bool adjustPivot) { SetAlignment(r, BottomRight, offset, size, adjustPivot); }

    // The anchors span the parent's width at one height. Paddings are inward distances, but
    // offsetY is positive upwards, so a top bar whose upper edge sits 10 below the parent's takes
    // -10 with adjustPivot.
    static void StretchHorizontalTop(Rect& r, float paddingLeft, float offsetY, float paddingRight, float height, bool adjustPivot);
    static void StretchHorizontalCenter(Rect& r, float paddingLeft, float offsetY, float paddingRight, float height, bool adjustPivot);
    static void StretchHorizontalBottom(Rect& r, float paddingLeft, float offsetY, float paddingRight, float height, bool adjustPivot);
    // The same with the axes swapped: paddings fix top and bottom, while offsetX is positive to
    // the right, so a column at the right edge moves inwards with a negative value.
    static void StretchVerticalLeft(Rect& r, float offsetX, float paddingTop, float width, float paddingBottom, bool adjustPivot);
    static void StretchVerticalCenter(Rect& r, float offsetX, float paddingTop, float width, float paddingBottom, bool adjustPivot);
    static void StretchVerticalRight(Rect& r, float offsetX, float paddingTop, float width, float paddingBottom, bool adjustPivot);
    // Has no adjustPivot, as the offsets fix all four edges; the pivot is kept. With the default
    // paddings the rect covers its parent exactly.
    static void StretchFull(Rect& r, float paddingLeft = 0, float paddingTop = 0, float paddingRight = 0, float paddingBottom = 0);

    // The last step of the stretches above. Called alone, it changes paddings, offset and
    // thickness of a rect whose anchors are already spread, without touching anchors or pivot.
    static void SetStretchHorizontalRect(Rect& r, float paddingLeft, float offsetY, float paddingRight, float height);
    static void SetStretchVerticalRect(Rect& r, float offsetX, float paddingTop, float width, float paddingBottom);

    // Corners whose screen position lies in [0, screenWidth) x [0, screenHeight); world
    // points map to screen pixels through the given function (a camera's WorldToScreenPoint).
    template <class WorldToScreen>
    static int CountCornersVisibleFrom(const Rect& r, WorldToScreen toScreen, float screenWidth, float screenHeight) {
        int count = 0;
        for (const auto& corner : r.GetWorldCorners()) {
            Vec2 p = toScreen(corner);
            // Zero is inside and the far limits are outside: on a 100 by 50 screen a corner at (0,
            // 0) counts, one at (100, 0) does not.
            if (p.x >= 0 && p.y >= 0 && p.x < screenWidth && p.y < screenHeight)
                ++count;
        }
        return count;
    }
    // A rect has four corners, so a single one off screen makes this false.
    template <class WorldToScreen>
    static bool IsFullyVisibleFrom(const Rect& r, WorldToScreen toScreen, float w, float h) {
        return CountCornersVisibleFrom(r, toScreen, w, h) == 4;
    }
    // Tests corners, not area: one corner on screen is enough.
    template <class WorldToScreen>
    static bool IsVisibleFrom(const Rect& r, WorldToScreen toScreen, float w, float h) {
        return CountCornersVisibleFrom(r, toScreen, w, h) > 0;
    }
};

} // namespace Brimora::UI
