#pragma once

// World gestures read the frame's pointers from Input in Update. Each recogniser only uses
// fingers it saw go down, and never one that went down over a UI graphic, so a press that
// opened a screen or pressed a button does not act on the world behind it.
//
// A tap and a long press on the same node are coordinated: TapGesture refuses a release
// whose press a LongPressGesture of its node has already begun. Put both on one node when
// both should listen.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace Engine {

class Camera;

namespace detail {

// The fingers one recogniser may use, with what it needs to judge them.
class GestureFingers {
public:
    struct Finger {
        int id = 0;
        bool overUI = false;
        bool joined = false; // another finger was down at some point of this press
        float farthest = 0;  // screen pixels from the press, the most so far
    };
    // Call once per Update: adds fingers that went down this frame, drops those gone.
    void Track();
    const Finger* Find(int fingerId) const;
    // A finger the gesture may use: seen going down and not over UI.
    bool Usable(int fingerId) const;
    void Clear() { fingers.clear(); }

private:
    std::vector<Finger> fingers;
};

} // namespace detail

// Recognised on release: the finger stayed within maximumDistance of its press for the whole
// press, lifted within maximumDuration, and no other finger was down meanwhile (a pinch).
class TapGesture final : public Component {
public:
    float maximumDistance = 20;   // screen pixels
    float maximumDuration = 0.5f; // unscaled seconds
    std::function<void(Vec2 screen)> onTap;

    void Update() override;
    void OnDisable() override { fingers.Clear(); }

private:
    detail::GestureFingers fingers;
};

// Begins once a lone finger has been held minimumDuration without straying maximumDistance
// from its press; at most once per press.
class LongPressGesture final : public Component {
public:
    float minimumDuration = 0.5f; // unscaled seconds
    float maximumDistance = 20;   // screen pixels
    std::function<void(Vec2 screen)> onLongPressBegan;

    // Whether this finger's current press became a long press (kept through its release frame).
    bool HasBegun(int fingerId) const;

    void Update() override;
    void OnDisable() override;

private:
    detail::GestureFingers fingers;
    std::vector<int> begun;
};

// Zoom and pan of an orthographic camera: two fingers pinch (the orthographic size follows
// the change of their distance, about their midpoint) and pan (the midpoint drags the view);
// the mouse wheel zooms about the cursor; one finger (the mouse on the desktop) drags the
// view when singleFingerPan is on, once it has moved panThreshold from its press.
class PanZoomCamera final : public Component {
public:
    Ref<Camera> camera; // the camera on this node when empty
    float minOrthographicSize = 1;
    float maxOrthographicSize = 50;
    bool singleFingerPan = true;
    // Matches TapGesture::maximumDistance, so a press either taps or pans, never both.
    float panThreshold = 20;
    // The orthographic size is divided by this per wheel step (positive steps zoom in).
    float wheelZoomFactor = 1.1f;
    // When set, the view stays over this world rectangle; on an axis where the view is larger
    // than the rectangle it is centred on it.
    std::optional<Rect> bounds;

    // A pinch, pan or wheel zoom moved or held the camera this frame or the last (callers that
    // run before this component in a frame still see the gesture).
    bool IsExecuting() const;

    // What keys and buttons ask for: a zoom by factor (above 1 zooms in) keeping the world
    // point under screen where it is, and a pan by a screen offset; both held to the limits.
    void ZoomBy(float factor, Vec2 screen);
    void PanBy(Vec2 screenOffset);

    void Update() override;
    void OnDisable() override;

private:
    Camera* Target() const;
    void Pinch(Camera& cam, Vec2 previousMid, Vec2 mid, float previousDistance, float distance);
    void ZoomAbout(Camera& cam, Vec2 screen, float newSize);
    void ClampToBounds(Camera& cam);

    detail::GestureFingers fingers;
    int panFinger = -1;      // the finger dragging the view alone, once past the threshold
    bool pinching = false;
    std::optional<uint64_t> executedFrame;
};

// Declares the gestures and the camera control with the component types. A copy keeps the
// settings; callbacks belong to whoever wires the copy, and a PanZoomCamera copy drives the
// camera on its own node.
void RegisterInputComponents();

} // namespace Engine
