/*
 * Combines and inverts 2D affine placements and walks a node's parents to get world values. World
 * results are recomputed from the ancestors on each call, so a moved parent needs no notification.
 */
#include "engine/core/Transform.h"

#include "engine/core/Node.h"

#include <numbers>

namespace Engine {

Affine Affine::operator*(const Affine& o) const {
    Affine r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    r.tz = o.tz + tz;
    return r;
}

Affine Affine::Inverse() const {
    float det = a * d - b * c;
    Affine r;
    // A zero determinant, as from a scale of 0 on x, has no inverse; the identity is returned
    // instead of dividing by zero.
    if (det == 0)
        return r;
    float inv = 1.0f / det;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    r.tz = -tz;
    return r;
}

Affine Affine::Compose(Vec3 position, float rotationDegrees, Vec3 scale) {
    Affine m;
    float cs = 1, sn = 0;
    if (rotationDegrees != 0) {
        float rad = rotationDegrees * std::numbers::pi_v<float> / 180.0f;
        cs = std::cos(rad);
        sn = std::sin(rad);
    }
    m.a = cs * scale.x;
    m.b = sn * scale.x;
    m.c = -sn * scale.y;
    m.d = cs * scale.y;
    m.tx = position.x;
    m.ty = position.y;
    m.tz = position.z;
    return m;
}

Affine Transform::WorldMatrix() const {
    Affine m = LocalMatrix();
    // Each parent multiplies from the left, so a point passes through the nearest placement first
    // and the root's last.
    for (Node* p = node.Parent(); p; p = p->Parent())
        m = p->GetTransform().LocalMatrix() * m;
    return m;
}

void Transform::SetPosition(Vec3 world) {
    Node* parent = node.Parent();
    SetLocalPosition(parent ? parent->GetTransform().InverseTransformPoint(world) : world);
}

// Multiplies scales alone and ignores rotation, so it is inexact below a rotated, unevenly scaled
// parent.
Vec3 Transform::LossyScale() const {
    Vec3 s = localScale;
    for (Node* p = node.Parent(); p; p = p->Parent()) {
        s.x *= p->GetTransform().localScale.x;
        s.y *= p->GetTransform().localScale.y;
        s.z *= p->GetTransform().localScale.z;
    }
    return s;
}

} // namespace Engine
