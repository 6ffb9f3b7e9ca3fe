#include "engine/input/Input.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <utility>

namespace Engine {

Input& Input::Instance() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<Input>())
        return *existing;
    // Input must run before anything that reads pointers in the same frame's EarlyUpdate.
    return rt.AddSystemFirst(std::make_unique<Input>());
}

void Input::PointerDown(int fingerId, Vec2 position) { pending.push_back({Event::Kind::Down, fingerId, position, 0}); }
void Input::PointerMove(int fingerId, Vec2 position) { pending.push_back({Event::Kind::Move, fingerId, position, 0}); }
void Input::PointerUp(int fingerId, Vec2 position) { pending.push_back({Event::Kind::Up, fingerId, position, 0}); }
void Input::Scroll(float delta, Vec2 position) { pending.push_back({Event::Kind::Scroll, 0, position, delta}); }
void Input::Back() { pending.push_back({Event::Kind::Back, 0, {}, 0}); }

const Touch* Input::GetTouch(int fingerId) const {
    for (const auto& t : touches)
        if (t.fingerId == fingerId)
            return &t;
    return nullptr;
}

void Input::EarlyUpdate() {
    // Touches that ended last frame are gone; the others are stationary until an event moves them.
    std::erase_if(touches, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    scrollDelta = 0;
    backPressed = false;
    typed = std::exchange(pendingTyped, {});
    erased = std::exchange(pendingErased, 0);
    submitted = std::exchange(pendingSubmitted, false);

    // One event per finger per frame, so a press and its release in the same gap between
    // frames are seen in two frames; later events wait for the next frame.
    later.clear();
    seen.clear();
    for (const Event& e : pending) {
        if (e.kind == Event::Kind::Scroll) {
            scrollDelta += e.amount;
            scrollPosition = e.position;
            continue;
        }
        if (e.kind == Event::Kind::Back) {
            backPressed = true;
            continue;
        }
        if (std::find(seen.begin(), seen.end(), e.fingerId) != seen.end() && e.kind != Event::Kind::Move) {
            later.push_back(e);
            continue;
        }
        Touch* t = nullptr;
        for (auto& existing : touches)
            if (existing.fingerId == e.fingerId)
                t = &existing;
        switch (e.kind) {
        case Event::Kind::Down:
            if (t || (!multiTouchEnabled && !touches.empty()))
                break;
            touches.push_back({e.fingerId, e.position, {}, e.position, Time::UnscaledNow(), TouchPhase::Began});
            seen.push_back(e.fingerId);
            break;
        case Event::Kind::Move:
            if (!t)
                break;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase != TouchPhase::Began)
                t->phase = TouchPhase::Moved;
            break;
        case Event::Kind::Up:
            if (!t)
                break;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = TouchPhase::Ended;
            seen.push_back(e.fingerId);
            break;
        default: break;
        }
    }
    std::swap(pending, later); // both keep their storage for the next frames
    if (backPressed && backHandler) {
        auto handler = backHandler; // it may install another
        handler();
    }
}

} // namespace Engine
