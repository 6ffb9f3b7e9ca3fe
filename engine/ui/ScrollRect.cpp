/*
 * Moves a content rectangle inside a viewport by drag, wheel and leftover speed, and tells
 * listeners when the view has changed. The pointer handlers write the content's anchoredPosition
 * at once, while LateUpdate runs the free movement, measures a drag's speed and ends in
 * NotifyIfChanged. Both sides share velocity: a drag fills it and the free movement spends it
 * after OnEndDrag. Edges are handled by ComputeBounds, which measures both rectangles in the
 * viewport's space, and OffsetIntoBounds, which turns a gap into a correction.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Lets the same code serve both axes: 0 picks x, any other value y. This overload returns a
// reference, so On(v, axis) += d changes v itself.
float& On(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float On(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Below these the free movement counts as stopped: sub-pixel creeping would otherwise
// report a changed position every frame for seconds.
constexpr float RestSpeed = 1;
constexpr float RestOffset = 0.01f;

// How far the content follows a pull of `pull` units past its edge: ever harder, and never
// as far as the viewport's size.
float RubberBand(float pull, float viewSize) {
    if (viewSize <= 0)
        return 0;
    // A pull of 100 on a viewport of 400 gives (1 - 1 / 1.1375) * 400, about 48; copysign keeps
    // the pull's direction.
    return std::copysign((1 - 1 / (std::abs(pull) * 0.55f / viewSize + 1)) * viewSize, pull);
}

// One step of a critically damped spring towards target, solved exactly so that a long
// frame cannot overshoot: x(t) = target + (a + b t) e^(-w t).
float SpringStep(float current, float target, float& speed, float smoothTime, float dt) {
    // The floor keeps a smoothing time of 0 from dividing by zero; the spring then arrives almost
    // at once.
    float w = 2 / std::max(smoothTime, 1e-4f);
    float a = current - target;
    // Chosen so that x'(0) = b - w a is the incoming speed: a throw runs into the spring without a
    // jump.
    float b = speed + w * a;
    float decay = std::exp(-w * dt);
    speed = (b - w * (a + b * dt)) * decay;
    return target + (a + b * dt) * decay;
}

// The content's placement in the viewport's space, walking up to the viewport when it is an
// ancestor (the usual case) instead of inverting world matrices.
Affine ContentToView(const RectTransform& content, const RectTransform& view) {
    Affine m = content.LocalMatrix();
    // The loop stops before applying the viewport's own matrix, because the result is wanted in
    // the viewport's local space.
    for (Node* p = content.GetNode().Parent(); p; p = p->Parent()) {
        if (p == &view.GetNode())
            return m;
        m = p->GetTransform().LocalMatrix() * m;
    }
    return view.WorldMatrix().Inverse() * content.WorldMatrix();
}

std::string PathBelow(const Node& root, const Node* node) {
    std::string path;
    for (const Node* n = node; n && n != &root; n = n->Parent()) {
        // The top of the tree was reached without meeting root, so node lies outside it and has no
        // path.
        if (!n->Parent())
            return {};
        path = path.empty() ? n->Name() : n->Name() + "/" + path;
    }
    return path;
}

} // namespace

RectTransform* ScrollRect::ContentRect() const {
    Node* n = content.Get();
    return n ? RectTransform::Of(*n) : nullptr;
}

RectTransform* ScrollRect::ViewRect() const {
    Node* n = viewport.Get();
    return RectTransform::Of(n ? *n : GetNode());
}

Vec2 ScrollRect::ScreenToViewport(Vec2 screen) const {
    RectTransform* view = ViewRect();
    if (!view)
        return screen;
    Affine toScreen = view->WorldMatrix();
    if (Canvas* canvas = view->GetNode().GetComponentInParent<Canvas>())
        toScreen = canvas->ToScreen() * toScreen;
    return toScreen.Inverse().Apply({screen, 0}).XY();
}

ScrollRect::Bounds ScrollRect::ComputeBounds() const {
    Bounds b;
    RectTransform* view = ViewRect();
    if (!view)
        return b;
    Engine::Rect vr = view->GetRect();
    b.viewMin = {vr.xMin(), vr.yMin()};
    b.viewMax = {vr.xMax(), vr.yMax()};
    RectTransform* c = ContentRect();
    if (!c) {
        b.contentMin = b.viewMin;
        b.contentMax = b.viewMax;
        return b;
    }
    Engine::Rect cr = c->GetRect();
    Affine m = ContentToView(*c, *view);
    const Vec3 corners[4] = {m.Apply({cr.xMin(), cr.yMin(), 0}), m.Apply({cr.xMin(), cr.yMax(), 0}),
                             m.Apply({cr.xMax(), cr.yMax(), 0}), m.Apply({cr.xMax(), cr.yMin(), 0})};
    b.contentMin = b.contentMax = corners[0].XY();
    for (const Vec3& p : corners) {
        b.contentMin = {std::min(b.contentMin.x, p.x), std::min(b.contentMin.y, p.y)};
        b.contentMax = {std::max(b.contentMax.x, p.x), std::max(b.contentMax.y, p.y)};
    }
    for (int axis = 0; axis < 2; ++axis) {
        // With a viewport 400 high, a content 100 high and pivot.y 1, grow is 300: the lower edge
        // drops by 300 and the upper one stays.
        float grow = (On(b.viewMax, axis) - On(b.viewMin, axis)) - (On(b.contentMax, axis) - On(b.contentMin, axis));
        if (grow > 0) {
            float pivot = On(c->pivot, axis);
            On(b.contentMin, axis) -= grow * pivot;
            On(b.contentMax, axis) += grow * (1 - pivot);
        }
    }
    return b;
}

// If the content's left edge would land at 30 in a viewport starting at 0, the result is -30.
// ComputeBounds has made the content at least viewport-sized, so only one side can show a gap.
Vec2 ScrollRect::OffsetIntoBounds(const Bounds& b, Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted)
        return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!Scrolls(axis))
            continue;
        float lo = On(b.contentMin, axis) + On(delta, axis), hi = On(b.contentMax, axis) + On(delta, axis);
        if (lo > On(b.viewMin, axis))
            On(offset, axis) = On(b.viewMin, axis) - lo;
        else if (hi < On(b.viewMax, axis))
            On(offset, axis) = On(b.viewMax, axis) - hi;
    }
    return offset;
}

float ScrollRect::NormalizedOn(int axis) const {
    Bounds b = ComputeBounds();
    float hidden = (On(b.contentMax, axis) - On(b.contentMin, axis)) - (On(b.viewMax, axis) - On(b.viewMin, axis));
    float past = On(b.viewMin, axis) - On(b.contentMin, axis);
    if (hidden <= RestOffset)
        return past > RestOffset ? 1.0f : 0.0f;
    // A content of 1000 in a viewport of 400 hides 600; with 150 of it before the viewport's min
    // edge this reads 0.25.
    return past / hidden;
}

void ScrollRect::SetNormalizedOn(int axis, float value) {
    RectTransform* c = ContentRect();
    if (!c)
        return;
    Bounds b = ComputeBounds();
    float hidden = (On(b.contentMax, axis) - On(b.contentMin, axis)) - (On(b.viewMax, axis) - On(b.viewMin, axis));
    if (hidden <= 0)
        return;
    // The inverse of NormalizedOn: value 1 puts the min edge `hidden` units before the viewport's,
    // which lines up the max edges. The value is not clamped, so 1.2 lands past the edge.
    float wantedMin = On(b.viewMin, axis) - value * hidden;
    Vec2 pos = c->anchoredPosition;
    On(pos, axis) += wantedMin - On(b.contentMin, axis);
    SetContentAnchoredPosition(pos);
    On(velocity, axis) = 0;
}

void ScrollRect::SetNormalizedPosition(Vec2 value) {
    SetNormalizedOn(0, value.x);
    SetNormalizedOn(1, value.y);
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
    RectTransform* c = ContentRect();
    if (!c)
        return;
    // OnDrag computes from contentStart, so without this shift the next drag event would undo the
    // move.
    if (dragging)
        contentStart += position - c->anchoredPosition;
    c->anchoredPosition = position;
}

int ScrollRect::AddValueChangedListener(std::function<void(Vec2)> listener) {
    int id = nextListenerId++;
    listeners.push_back({id, std::move(listener)});
    return id;
}

void ScrollRect::RemoveValueChangedListener(int id) {
    // Emptied, not erased: a listener may remove itself (or another) while being called.
    for (auto& l : listeners)
        if (l.id == id)
            l.call = nullptr;
}

// A node that is already assigned wins over its path.
void ScrollRect::Awake() {
    if (!content && !contentPath.empty())
        content = GetNode().Find(contentPath);
    if (!viewport && !viewportPath.empty())
        viewport = GetNode().Find(viewportPath);
}

void ScrollRect::OnDisable() {
    dragging = false;
    StopMovement();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // A finger landing on a moving list stops it, as on a phone.
    StopMovement();
}

// The first pointer owns the drag; a second finger is ignored until it ends.
void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* c = ContentRect();
    if (!c || !IsActiveAndEnabled() || dragging)
        return;
    dragging = true;
    dragPointerId = e.pointerId;
    pointerStart = ScreenToViewport(e.position);
    contentStart = c->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = ContentRect();
    if (!c || !dragging || e.pointerId != dragPointerId || !IsActiveAndEnabled())
        return;
    // Measured from the drag's start rather than the last event, so the edge resistance below is
    // not applied on top of itself.
    Vec2 pos = contentStart + (ScreenToViewport(e.position) - pointerStart);
    if (!horizontal)
        pos.x = c->anchoredPosition.x;
    if (!vertical)
        pos.y = c->anchoredPosition.y;
    if (movementType != MovementType::Unrestricted) {
        Bounds b = ComputeBounds();
        Vec2 offset = OffsetIntoBounds(b, pos - c->anchoredPosition);
        // First back to the edge, then out again by the softened pull: 100 too far on a 400
        // viewport gives an offset of -100, and the content ends about 48 past the edge.
        pos += offset;
        if (movementType == MovementType::Elastic)
            for (int axis = 0; axis < 2; ++axis)
                if (On(offset, axis) != 0)
                    On(pos, axis) -= RubberBand(On(offset, axis), On(b.viewMax, axis) - On(b.viewMin, axis));
    }
    // Written directly, because SetContentAnchoredPosition would shift contentStart during the
    // drag.
    c->anchoredPosition = pos;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.pointerId == dragPointerId)
        dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e, float delta) {
    RectTransform* c = ContentRect();
    if (!c || !IsActiveAndEnabled() || (!horizontal && !vertical))
        return;
    // Wheel up (positive) goes towards the start: the top of a list, or its left end.
    Vec2 step = vertical ? Vec2{0, -delta} : Vec2{delta, 0};
    Vec2 pos = c->anchoredPosition + step * scrollSensitivity;
    // A wheel has no finger to let go of, so it stops at the edges instead of springing.
    pos += OffsetIntoBounds(ComputeBounds(), pos - c->anchoredPosition);
    // Otherwise speed left from a throw would carry the content on from its new place.
    StopMovement();
    SetContentAnchoredPosition(pos);
    e.Use();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = ContentRect();
    if (!c)
        return;
    const float dt = Time::UnscaledDeltaTime();
    if (!dragging && dt > 0) {
        Bounds b = ComputeBounds();
        // A zero delta asks how far the content is out of bounds where it stands now.
        Vec2 offset = OffsetIntoBounds(b, {});
        Vec2 pos = c->anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            float& v = On(velocity, axis);
            float& p = On(pos, axis);
            float off = On(offset, axis);
            if (!Scrolls(axis)) {
                v = 0;
            } else if (movementType == MovementType::Elastic && off != 0) {
                // The spring is tested before inertia, so content past an edge returns even with
                // inertia off, and a throw crossing the edge hands its speed to the spring.
                float target = p + off;
                p = SpringStep(p, target, v, elasticity, dt);
                if (std::abs(p - target) < RestOffset && std::abs(v) < RestSpeed) {
                    p = target;
                    v = 0;
                }
            } else if (inertia && v != 0) {
                // The power makes the slowdown independent of the frame rate: at a rate of 0.135,
                // two steps of 0.05 s leave the same 82% as one of 0.1 s.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < RestSpeed)
                    v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // b was measured before the move, so the distance moved is passed as the delta.
            Vec2 back = OffsetIntoBounds(b, pos - c->anchoredPosition);
            pos += back;
            // Against the edge the rest of the throw is spent.
            if (back.x != 0)
                velocity.x = 0;
            if (back.y != 0)
                velocity.y = 0;
        }
        c->anchoredPosition = pos;
    }
    if (dragging && dt > 0) {
        // lastPosition still holds the value from the previous NotifyIfChanged, so this must run
        // before the call below.
        Vec2 now = (c->anchoredPosition - lastPosition) / dt;
        // A time constant of a tenth of a second: the release speed is the finger's recent
        // speed, not the last frame's jitter, and it fades while the finger rests.
        float k = 1 - std::exp(-dt * 10);
        velocity = inertia ? Lerp(velocity, now, k) : Vec2{};
    }
    NotifyIfChanged();
}

// The first call only records the state and reports nothing. The state is stored before the
// listeners run, so a move made by a listener counts as a change in the next call.
void ScrollRect::NotifyIfChanged() {
    RectTransform* c = ContentRect();
    if (!c)
        return;
    Bounds b = ComputeBounds();
    bool changed = notified && (c->anchoredPosition != lastPosition || !(b == lastBounds));
    lastPosition = c->anchoredPosition;
    lastBounds = b;
    notified = true;
    if (!changed)
        return;
    Vec2 normalized = NormalizedPosition();
    for (size_t i = 0; i < listeners.size(); ++i)
        if (listeners[i].call)
            listeners[i].call(normalized);
    // Slots emptied by RemoveValueChangedListener go only after the loop, so indices do not shift
    // during it.
    std::erase_if(listeners, [](const Listener& l) { return !l.call; });
}

std::string ScrollRect::ContentPath() const { return content ? PathBelow(GetNode(), content.Get()) : contentPath; }

std::string ScrollRect::ViewportPath() const { return viewport ? PathBelow(GetNode(), viewport.Get()) : viewportPath; }

} // namespace Engine
