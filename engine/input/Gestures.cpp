/*
 * Turns the frame's touches and wheel steps into taps, long presses, and pans and zooms of a
 * camera. Each Update first calls Track on its own finger record and then judges the touches by
 * it, so Find and Usable speak of the current frame. A tap is decided on the release frame and a
 * long press while the finger is still down; HasBegun keeps one press from counting as both.
 * Camera input comes down to Drag and ZoomAbout, which shift the camera by a difference of world
 * points, with ClampToBounds applied last.
 */
#include "engine/input/Gestures.h"

#include "engine/core/ComponentTypes.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// An ended touch stays listed for its release frame, so being in Touches() does not mean the
// finger is still down.
bool Held(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }

} // namespace

namespace detail {

void GestureFingers::Track() {
    Input& input = Input::Instance();
    std::erase_if(fingers, [&](const Finger& f) { return !input.GetTouch(f.id); });
    for (const Touch& t : input.Touches()) {
        if (t.phase != TouchPhase::Began)
            continue;
        // The same id may come back at once for a new press: start it afresh.
        std::erase_if(fingers, [&](const Finger& f) { return f.id == t.fingerId; });
        // The UI is asked only at the press: a finger that later slides onto or off a graphic
        // keeps its first answer.
        fingers.push_back({t.fingerId, input.PointerOverUi(t.fingerId)});
    }
    // A finger resting on UI does not turn a world press into a pinch; an unknown one does.
    int worldFingers = 0;
    for (const Touch& t : input.Touches()) {
        const Finger* f = Find(t.fingerId);
        if (!f || !f->overUI)
            ++worldFingers;
    }
    // GetTouch cannot return null here: fingers without a touch were dropped above and new ones
    // came from the list itself. Both farthest and joined only ratchet up, so returning to the
    // start or lifting the second finger does not make the press a tap again.
    for (Finger& f : fingers) {
        const Touch* t = input.GetTouch(f.id);
        f.farthest = std::max(f.farthest, (t->position - t->startPosition).Length());
        f.joined = f.joined || worldFingers >= 2;
    }
}

// The pointer goes into the vector, so it holds only until the next Track or Clear.
const GestureFingers::Finger* GestureFingers::Find(int fingerId) const {
    for (const Finger& f : fingers)
        if (f.id == fingerId)
            return &f;
    return nullptr;
}

bool GestureFingers::Usable(int fingerId) const {
    const Finger* f = Find(fingerId);
    return f && !f->overUI;
}

} // namespace detail

void TapGesture::Update() {
    fingers.Track();
    for (const Touch& t : Input::Instance().Touches()) {
        if (t.phase != TouchPhase::Ended || !fingers.Usable(t.fingerId))
            continue;
        const auto* f = fingers.Find(t.fingerId);
        if (f->joined || f->farthest >= maximumDistance || Time::UnscaledNow() - t.startTime >= maximumDuration)
            continue;
        // The order of the two components' updates does not matter: a long press never begins on
        // the release frame, and begun still holds the finger then.
        const auto longPresses = GetNode().GetComponents<LongPressGesture>();
        if (std::any_of(longPresses.begin(), longPresses.end(), [&](auto* lp) { return lp->HasBegun(t.fingerId); }))
            continue;
        if (onTap)
            onTap(t.position);
    }
}

bool LongPressGesture::HasBegun(int fingerId) const { return std::find(begun.begin(), begun.end(), fingerId) != begun.end(); }

void LongPressGesture::Update() {
    fingers.Track();
    const auto& touches = Input::Instance().Touches();
    // An id pressed again right after its release never goes missing from fingers, so the erase
    // below would not catch it and the new press would count as already begun.
    for (const Touch& t : touches)
        if (t.phase == TouchPhase::Began)
            std::erase(begun, t.fingerId);
    std::erase_if(begun, [&](int id) { return !fingers.Find(id); });
    for (const Touch& t : touches) {
        // A finger lifted on the frame its time comes up was a slow tap, not a long press.
        if (!Held(t) || !fingers.Usable(t.fingerId) || HasBegun(t.fingerId))
            continue;
        const auto* f = fingers.Find(t.fingerId);
        if (f->joined || f->farthest >= maximumDistance || Time::UnscaledNow() - t.startTime < minimumDuration)
            continue;
        // Recorded before the callback, so HasBegun is already true inside it.
        begun.push_back(t.fingerId);
        if (onLongPressBegan)
            onLongPressBegan(t.position);
    }
}

// Fingers still down are forgotten too; after re-enabling they stay unusable until pressed again,
// since Track only adds touches in their Began phase.
void LongPressGesture::OnDisable() {
    fingers.Clear();
    begun.clear();
}

Camera* PanZoomCamera::Target() const { return camera ? camera.Get() : GetComponent<Camera>(); }

bool PanZoomCamera::IsExecuting() const { return executedFrame && Time::FrameCount() - *executedFrame <= 1; }

void PanZoomCamera::OnDisable() {
    fingers.Clear();
    panFinger = -1;
    pinching = false;
    executedFrame.reset();
}

void RegisterInputComponents() {
    auto& types = ComponentTypes::Instance();
    types.Declare<TapGesture>("TapGesture")
        .Field("maximumDistance", &TapGesture::maximumDistance)
        .Field("maximumDuration", &TapGesture::maximumDuration);
    types.Declare<LongPressGesture>("LongPressGesture")
        .Field("minimumDuration", &LongPressGesture::minimumDuration)
        .Field("maximumDistance", &LongPressGesture::maximumDistance);
    types.Declare<PanZoomCamera>("PanZoomCamera")
        .Field("minOrthographicSize", &PanZoomCamera::minOrthographicSize)
        .Field("maxOrthographicSize", &PanZoomCamera::maxOrthographicSize)
        .Field("singleFingerPan", &PanZoomCamera::singleFingerPan)
        .Field("panThreshold", &PanZoomCamera::panThreshold)
        .Field("wheelZoomFactor", &PanZoomCamera::wheelZoomFactor)
        .Copied(&PanZoomCamera::bounds);
}

namespace {

// Moves the camera so that the world point under `from` comes under `to`.
void Drag(Camera& cam, Vec2 from, Vec2 to) {
    Transform& tr = cam.GetTransform();
    // If from shows world x 3 and to shows 5, the camera moves by -2 and 3 then lies under to.
    tr.SetPosition(tr.Position() + (cam.ScreenToWorldPoint(from) - cam.ScreenToWorldPoint(to)));
}

} // namespace

// The shift is measured after clamping, so at a size limit the camera stays put. Example: camera
// at x 0, size 10, cursor over world x 4; at size 5 the cursor reads 2, so the camera moves by 2
// and the cursor is over 4 again. std::clamp needs minOrthographicSize not above
// maxOrthographicSize.
void PanZoomCamera::ZoomAbout(Camera& cam, Vec2 screen, float newSize) {
    const Vec3 before = cam.ScreenToWorldPoint(screen);
    cam.orthographicSize = std::clamp(newSize, minOrthographicSize, maxOrthographicSize);
    Transform& tr = cam.GetTransform();
    tr.SetPosition(tr.Position() + (before - cam.ScreenToWorldPoint(screen)));
}

void PanZoomCamera::ZoomBy(float factor, Vec2 screen) {
    Camera* cam = Target();
    if (!cam || factor <= 0)
        return;
    ZoomAbout(*cam, screen, cam->orthographicSize / factor);
    ClampToBounds(*cam);
}

void PanZoomCamera::PanBy(Vec2 screenOffset) {
    Camera* cam = Target();
    if (!cam)
        return;
    // Dragging the world by the negated offset moves the view by the offset itself: {100, 0} shows
    // what lies to the right.
    Drag(*cam, {0, 0}, screenOffset * -1.0f);
    ClampToBounds(*cam);
}

// Zooming comes first because it keeps the world point under previousMid, which Drag then carries
// to mid at the new scale. Fingers going from 100 to 200 pixels apart halve the size.
void PanZoomCamera::Pinch(Camera& cam, Vec2 previousMid, Vec2 mid, float previousDistance, float distance) {
    // Fingers that meet (or a press and move in one frame) give no usable ratio: pan only.
    if (previousDistance > 1 && distance > 1)
        ZoomAbout(cam, previousMid, cam.orthographicSize * previousDistance / distance);
    Drag(cam, previousMid, mid);
}

void PanZoomCamera::ClampToBounds(Camera& cam) {
    if (!bounds || Screen::Height() <= 0)
        return;
    const float halfHeight = cam.orthographicSize;
    const float halfWidth = halfHeight * float(Screen::Width()) / float(Screen::Height());
    auto clampAxis = [](float centre, float half, float lo, float hi) {
        // With half 10, bounds 0 to 30 allow centres 10 to 20, while bounds 0 to 16 are narrower
        // than the view and give 8. Testing this first also keeps the lower limit of std::clamp
        // below the upper.
        return 2 * half >= hi - lo ? (lo + hi) / 2 : std::clamp(centre, lo + half, hi - half);
    };
    Transform& tr = cam.GetTransform();
    Vec3 p = tr.Position();
    p.x = clampAxis(p.x, halfWidth, bounds->xMin(), bounds->xMax());
    p.y = clampAxis(p.y, halfHeight, bounds->yMin(), bounds->yMax());
    tr.SetPosition(p);
}

void PanZoomCamera::Update() {
    // Runs even without a camera, so presses made meanwhile are known once there is one.
    fingers.Track();
    Camera* cam = Target();
    if (!cam)
        return;
    Input& input = Input::Instance();
    std::vector<const Touch*> usable;
    for (const Touch& t : input.Touches())
        if (t.phase != TouchPhase::Canceled && fingers.Usable(t.fingerId))
            usable.push_back(&t);

    bool active = false;
    if (usable.size() >= 2) {
        const Touch& a = *usable[0];
        const Touch& b = *usable[1];
        // Working from deltas means a finger that lands without moving adds no jump, nor does a
        // change in which two fingers lead the list.
        const Vec2 previousA = a.position - a.deltaPosition;
        const Vec2 previousB = b.position - b.deltaPosition;
        Pinch(*cam, (previousA + previousB) * 0.5f, (a.position + b.position) * 0.5f, (previousA - previousB).Length(),
              (a.position - b.position).Length());
        pinching = true;
        panFinger = -1;
        active = true;
    } else if (usable.size() == 1 && singleFingerPan) {
        const Touch& t = *usable[0];
        if (panFinger == t.fingerId) {
            Drag(*cam, t.position - t.deltaPosition, t.position);
        } else if (pinching) {
            // The finger left from a pinch drags on without a new threshold.
            panFinger = t.fingerId;
            Drag(*cam, t.position - t.deltaPosition, t.position);
        } else if (fingers.Find(t.fingerId)->farthest >= panThreshold) {
            // From the press, so the world point first touched stays under the finger.
            panFinger = t.fingerId;
            Drag(*cam, t.startPosition, t.position);
        }
        pinching = false;
        // A panning finger held still keeps the gesture active; one short of the threshold does
        // not.
        active = panFinger == t.fingerId;
    } else {
        pinching = false;
        panFinger = -1;
    }

    if (input.ScrollDelta() != 0) {
        if (!input.HitsUi(input.ScrollPosition())) {
            // Two steps at factor 1.1 divide the size by 1.21; a negative step enlarges it.
            ZoomAbout(*cam, input.ScrollPosition(), cam->orthographicSize / std::pow(wheelZoomFactor, input.ScrollDelta()));
            active = true;
        }
    }
    // An idle frame leaves the camera alone, even if other code has placed it outside the bounds.
    if (active) {
        ClampToBounds(*cam);
        executedFrame = Time::FrameCount();
    }
}

} // namespace Engine
