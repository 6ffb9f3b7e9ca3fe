/*
 * Places a layout rect by writing its anchors first and then its position, size or edge offsets.
 * The aligned forms put both anchors on one point, so the rect keeps a size of its own. The
 * stretched forms spread the anchors across the parent on one axis or both, and there the paddings
 * decide the size. The one-axis stretches share two local helpers, one for each axis.
 */
#include "app/widgets/RectExtension.h"

namespace Brimora::UI {

void RectExtension::SetAlignment(Rect& rect, Vec2 value, bool adjustPivot) {
    rect.anchorMin = rect.anchorMax = value;
    if (adjustPivot)
        rect.pivot = value;
}

// With both anchors on one point, sizeDelta is the rect's full size, not a difference from the
// parent's.
void RectExtension::SetAlignment(Rect& rect, Vec2 value, Vec2 offset, Vec2 size, bool adjustPivot) {
    SetAlignment(rect, value, adjustPivot);
    rect.anchoredPosition = offset;
    rect.sizeDelta = size;
}

// Expects anchors already spread over x and leaves them alone. The right padding is negated
// because offsets grow to the right: paddings 10 and 20 give x offsets of 10 and -20.
void RectExtension::SetStretchHorizontalRect(Rect& r, float paddingLeft, float offsetY, float paddingRight, float height) {
    r.SetOffsetMin({paddingLeft, r.OffsetMin().y});
    r.SetOffsetMax({-paddingRight, r.OffsetMax().y});
    // Written after the offsets, so y ends with exactly these values whatever the offset setters
    // left there.
    r.anchoredPosition.y = offsetY;
    r.sizeDelta.y = height;
}

void RectExtension::SetStretchVerticalRect(Rect& r, float offsetX, float paddingTop, float width, float paddingBottom) {
    r.SetOffsetMin({r.OffsetMin().x, paddingBottom});
    r.SetOffsetMax({r.OffsetMax().x, -paddingTop});
    r.anchoredPosition.x = offsetX;
    r.sizeDelta.x = width;
}

namespace {

void Horizontal(RectExtension::Rect& r, float anchorY, float paddingLeft, float offsetY, float paddingRight, float height,
                bool adjustPivot) {
    r.anchorMin = {0, anchorY};
    r.anchorMax = {1, anchorY};
    // Only the pivot's y follows the anchor; its x stays as it was, since the paddings fix both
    // side edges.
    if (adjustPivot)
        r.pivot.y = anchorY;
    RectExtension::SetStretchHorizontalRect(r, paddingLeft, offsetY, paddingRight, height);
}

void Vertical(RectExtension::Rect& r, float anchorX, float offsetX, float paddingTop, float width, float paddingBottom,
              bool adjustPivot) {
    r.anchorMin = {anchorX, 0};
    r.anchorMax = {anchorX, 1};
    if (adjustPivot)
        r.pivot.x = anchorX;
    RectExtension::SetStretchVerticalRect(r, offsetX, paddingTop, width, paddingBottom);
}

} // namespace

void RectExtension::StretchHorizontalTop(Rect& r, float pl, float oy, float pr, float h, bool ap) { Horizontal(r, 1, pl, oy, pr, h, ap); }
void RectExtension::StretchHorizontalCenter(Rect& r, float pl, float oy, float pr, float h, bool ap) { Horizontal(r, 0.5f, pl, oy, pr, h, ap); }
void RectExtension::StretchHorizontalBottom(Rect& r, float pl, float oy, float pr, float h, bool ap) { Horizontal(r, 0, pl, oy, pr, h, ap); }
void RectExtension::StretchVerticalLeft(Rect& r, float ox, float pt, float w, float pb, bool ap) { Vertical(r, 0, ox, pt, w, pb, ap); }
void RectExtension::StretchVerticalCenter(Rect& r, float ox, float pt, float w, float pb, bool ap) { Vertical(r, 0.5f, ox, pt, w, pb, ap); }
void RectExtension::StretchVerticalRight(Rect& r, float ox, float pt, float w, float pb, bool ap) { Vertical(r, 1, ox, pt, w, pb, ap); }

void RectExtension::StretchFull(Rect& r, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom) {
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    // Left 10, top 20, right 30 and bottom 40 give a minimum of (10, 40) and a maximum of (-30,
    // -20).
    r.SetOffsetMin({paddingLeft, paddingBottom});
    r.SetOffsetMax({-paddingRight, -paddingTop});
}

} // namespace Brimora::UI
