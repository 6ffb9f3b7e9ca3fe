#pragma once

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;      // screen pixels, origin bottom-left
    Vec2 deltaPosition; // since the last frame
    Vec2 startPosition;
    double startTime = 0; // unscaled time of the press
    TouchPhase phase = TouchPhase::Began;
};

// Pointers of the current frame. The window feeds touch and mouse events (the mouse is
// finger 0); tests and the headless harness inject them. Events that arrive between frames
// are applied at the start of the next frame, so every press is seen by one whole frame.
class Input final : public Subsystem {
public:
    static Input& Instance();

    // Feeding, in screen pixels (origin bottom-left).
    void PointerDown(int fingerId, Vec2 position);
    void PointerMove(int fingerId, Vec2 position);
    void PointerUp(int fingerId, Vec2 position);
    void Scroll(float delta, Vec2 position); // mouse wheel: positive zooms in
    void Back();                             // the back button (Escape on the desktop)
    // Typing, for a text field: UTF-8 text, the key that erases the last character, Enter.
    void Type(const std::string& text) { pendingTyped += text; }
    void Erase() { ++pendingErased; }
    void Submit() { pendingSubmitted = true; }

    const std::vector<Touch>& Touches() const { return touches; }
    int TouchCount() const { return static_cast<int>(touches.size()); }
    const Touch* GetTouch(int fingerId) const;
    float ScrollDelta() const { return scrollDelta; }
    Vec2 ScrollPosition() const { return scrollPosition; }
    bool BackPressed() const { return backPressed; }
    const std::string& Typed() const { return typed; }
    int Erased() const { return erased; }
    bool Submitted() const { return submitted; }
    // Who answers the back button: run once per press, at the start of the frame, after the
    // pointers are updated. The UI above installs it; none: the press is only flagged.
    std::function<void()> backHandler;

    // With multi-touch off only the first finger down counts (as the colouring screen wants
    // while an animation runs).
    bool multiTouchEnabled = true;

    // What the UI says about pointers, so world gestures leave presses on UI alone. The UI's
    // event system installs it (input sits below the UI and cannot ask it); none: no UI.
    struct UiHitTest {
        std::function<bool(int fingerId)> pointerOverUi;
        std::function<bool(Vec2 screen)> hitsUi;
    };
    void SetUiHitTest(UiHitTest test) { uiHitTest = std::move(test); }
    bool PointerOverUi(int fingerId) const { return uiHitTest.pointerOverUi && uiHitTest.pointerOverUi(fingerId); }
    bool HitsUi(Vec2 screen) const { return uiHitTest.hitsUi && uiHitTest.hitsUi(screen); }

    void EarlyUpdate() override;

private:
    struct Event {
        enum class Kind { Down, Move, Up, Scroll, Back } kind;
        int fingerId;
        Vec2 position;
        float amount;
    };
    std::vector<Event> pending;
    std::vector<Event> later;
    std::vector<int> seen;
    std::vector<Touch> touches;
    float scrollDelta = 0;
    Vec2 scrollPosition;
    bool backPressed = false;
    std::string pendingTyped, typed;
    int pendingErased = 0, erased = 0;
    bool pendingSubmitted = false, submitted = false;
    UiHitTest uiHitTest;
};

} // namespace Engine
