#pragma once

#include "engine/core/Math.h"

#include <memory>

namespace Engine {

class Node;

// 2D affine placement with a depth: rotation about z, scale, translation.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1; // column-major 2x2: x' = a*x + c*y, y' = b*x + d*y
    float tx = 0, ty = 0, tz = 0;

    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine operator*(const Affine& o) const;
    Affine Inverse() const;
    static Affine Compose(Vec3 position, float rotationDegrees, Vec3 scale);
};

// The placement of a node relative to its parent. UI nodes use a RectTransform, a subclass.
class Transform {
public:
    explicit Transform(Node& owner) : node(owner) {}
    virtual ~Transform() = default;

    Node& GetNode() const { return node; }

    Vec3 localScale{1, 1, 1};
    float localRotation = 0; // degrees about z

    // The pivot's position in the parent's space. A RectTransform derives it from its anchors.
    virtual Vec3 LocalPosition() const { return position; }
    virtual void SetLocalPosition(Vec3 value) { position = value; }

    Affine LocalMatrix() const { return Affine::Compose(LocalPosition(), localRotation, localScale); }
    Affine WorldMatrix() const;
    virtual std::unique_ptr<Transform> CloneFor(Node& owner) const {
        auto copy = std::make_unique<Transform>(owner);
        CopyTo(*copy);
        return copy;
    }

    Vec3 Position() const { return WorldMatrix().Apply({}); }
    void SetPosition(Vec3 world);
    Vec3 LossyScale() const;

    Vec3 TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }

protected:
    void CopyTo(Transform& other) const {
        other.position = position;
        other.localScale = localScale;
        other.localRotation = localRotation;
    }

    Node& node;

private:
    Vec3 position;
};

} // namespace Engine
