#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <functional>

namespace TestSupport {

// Taps, drags and flings through the pointer input the window feeds, one frame at a time.
// `frames(n)` advances the runtime by n frames of the test's clock.
class PointerDriver {
public:
    explicit PointerDriver(std::function<void(int)> frames) : run(std::move(frames)) {}

    // The centre of a UI node on the screen, in screen pixels.
    static Engine::Vec2 ScreenCentre(const Engine::Node& node) {
        auto* rect = Engine::RectTransform::Of(const_cast<Engine::Node&>(node));
        if (!rect)
            return {};
        auto c = rect->GetWorldCorners();
        Engine::Vec3 mid{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0};
        if (auto* canvas = node.GetComponentInParent<Engine::Canvas>())
            mid = canvas->ToScreen().Apply(mid);
        return {mid.x, mid.y};
    }

    void Tap(Engine::Vec2 at) {
        Engine::Input::Instance().PointerDown(0, at);
        run(2);
        Engine::Input::Instance().PointerUp(0, at);
        run(2);
    }
    void Tap(const Engine::Node& node) { Tap(ScreenCentre(node)); }

    // Presses at `from` and moves to `to` in `frames` equal steps, then holds `holdFrames`
    // still before lifting: a slow drag with no throw left when held.
    void Drag(Engine::Vec2 from, Engine::Vec2 to, int frames, int holdFrames = 0) {
        Engine::Input& input = Engine::Input::Instance();
        input.PointerDown(0, from);
        run(1);
        for (int i = 1; i <= frames; ++i) {
            input.PointerMove(0, from + (to - from) * (float(i) / float(frames)));
            run(1);
        }
        run(holdFrames);
        input.PointerUp(0, to);
        run(1);
    }
    // A quick throw: the release keeps the finger's last speed.
    void Fling(Engine::Vec2 from, Engine::Vec2 to, int frames = 4) { Drag(from, to, frames, 0); }

private:
    std::function<void(int)> run;
};

} // namespace TestSupport
