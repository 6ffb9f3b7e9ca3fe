/*
 * Works out a rectangle's size and local position from its anchors, pivot and offsets each time
 * they are asked for, storing no result here. Size climbs through ParentSize until a fixed size, a
 * missing parent or a parent without a rectangle ends the climb. LocalPosition builds on the
 * parent's GetRect, and the setters write back into anchoredPosition and sizeDelta.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Node.h"

namespace Engine {

RectTransform* RectTransform::Of(Node& node) { return dynamic_cast<RectTransform*>(&node.GetTransform()); }

void RectTransform::SetOffsetMin(Vec2 value) {
    // Moves the low corner while OffsetMax stays put. With pivot 0.5, size 100 and position 0, a
    // new minimum of -30 gives offset 20, size 80 and position 10, so the edges lie at -30 and 50.
    Vec2 offset = value - OffsetMin();
    sizeDelta -= offset;
    anchoredPosition += Vec2{offset.x * (1 - pivot.x), offset.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMax(Vec2 value) {
    Vec2 offset = value - OffsetMax();
    sizeDelta += offset;
    anchoredPosition += Vec2{offset.x * pivot.x, offset.y * pivot.y};
}

Vec2 RectTransform::ParentSize() const {
    Node* parent = node.Parent();
    if (!parent)
        return {};
    if (auto* rect = Of(*parent))
        return rect->Size();
    return {};
}

Vec2 RectTransform::Size() const {
    if (fixedSize)
        return *fixedSize;
    Vec2 parent = ParentSize();
    return {(anchorMax.x - anchorMin.x) * parent.x + sizeDelta.x, (anchorMax.y - anchorMin.y) * parent.y + sizeDelta.y};
}

Rect RectTransform::GetRect() const {
    Vec2 size = Size();
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
    Rect r = GetRect();
    Affine m = WorldMatrix();
    return {m.Apply({r.xMin(), r.yMin(), 0}), m.Apply({r.xMin(), r.yMax(), 0}), m.Apply({r.xMax(), r.yMax(), 0}),
            m.Apply({r.xMax(), r.yMin(), 0})};
}

Vec3 RectTransform::LocalPosition() const {
    if (fixedSize)
        return {anchoredPosition, z};
    Node* parent = node.Parent();
    RectTransform* parentRect = parent ? Of(*parent) : nullptr;
    if (!parentRect)
        return {anchoredPosition, z};
    // The anchor reference point: the pivot's share between the two anchors, in the
    // parent's space whose origin is the parent's pivot.
    Rect p = parentRect->GetRect();
    // For a parent 200 wide with a centred pivot, p.x is -100, so anchors 0 and 1 with pivot 0.5
    // give 0.
    Vec2 reference{p.x + p.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x),
                   p.y + p.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y)};
    return {reference + anchoredPosition, z};
}

void RectTransform::SetLocalPosition(Vec3 value) {
    Vec3 current = LocalPosition();
    anchoredPosition += Vec2{value.x - current.x, value.y - current.y};
    z = value.z;
}

std::unique_ptr<Transform> RectTransform::CloneFor(Node& owner) const {
    auto copy = std::make_unique<RectTransform>(owner);
    CopyTo(*copy);
    // The fields this class adds are copied one by one, so a new field needs a line here too.
    copy->anchorMin = anchorMin;
    copy->anchorMax = anchorMax;
    copy->pivot = pivot;
    copy->anchoredPosition = anchoredPosition;
    copy->sizeDelta = sizeDelta;
    copy->z = z;
    copy->fixedSize = fixedSize;
    return copy;
}

} // namespace Engine
