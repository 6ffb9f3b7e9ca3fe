#pragma once

#include "engine/core/Transform.h"

#include <array>
#include <memory>
#include <optional>

namespace Engine {

// A layout rectangle placed inside its parent's rectangle by anchors (normalised points of
// the parent), a pivot (normalised point of itself), the pivot's offset from the anchor
// reference point and a size delta (size minus the distance between the anchors). The
// local position follows from these; setting it moves the anchored position.
class RectTransform final : public Transform {
public:
    explicit RectTransform(Node& owner) : Transform(owner) {}

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    float z = 0;
    // A root rectangle (a canvas) has a size of its own instead of one from a parent.
    std::optional<Vec2> fixedSize;

    Vec2 OffsetMin() const { return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y}; }
    Vec2 OffsetMax() const {
        return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x), anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
    }
    void SetOffsetMin(Vec2 value);
    void SetOffsetMax(Vec2 value);

    Vec2 ParentSize() const;
    Vec2 Size() const;
    // The rectangle in its own space: the pivot is the origin.
    Rect GetRect() const;
    // bottom-left, top-left, top-right, bottom-right, in world space.
    std::array<Vec3, 4> GetWorldCorners() const;

    Vec3 LocalPosition() const override;
    void SetLocalPosition(Vec3 value) override;

    std::unique_ptr<Transform> CloneFor(Node& owner) const override;

    // The node's RectTransform, or nullptr for a plain transform.
    static RectTransform* Of(Node& node);
};

} // namespace Engine
