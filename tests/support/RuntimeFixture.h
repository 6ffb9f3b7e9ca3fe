#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Clock.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/Camera.h"
#include "engine/input/Gestures.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport {

// A runtime on a manual clock; Frames(n) runs n frames of 1/60 s each.
class RuntimeFixture : public ::testing::Test {
protected:
    static constexpr double Frame = 1.0 / 60.0;

    RuntimeFixture() : clock(Engine::DateTime(2024, 3, 3, 10, 0, 0)), runtime(std::make_unique<Engine::Runtime>(clock)) {
        runtime->RegisterScene(0, "Zero", [](Engine::Scene&) {});
        runtime->RegisterScene(1, "One", [](Engine::Scene&) {});
        runtime->LoadScene(0);
        runtime->Step(); // the first frame loads scene 0
        Engine::RegisterGfxComponents();
        Engine::RegisterAudioComponents();
        Engine::RegisterUiComponents();
        Engine::RegisterInputComponents();
    }
    // Before the derived fixture's members go: teardown hooks may still write into them.
    void TearDown() override {
        runtime.reset();
        Engine::Platform::Reset();
    }

    void Frames(int n, double seconds = Frame) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(seconds);
            runtime->Step();
        }
    }
    Engine::Scene& ActiveScene() { return *runtime->ActiveScene(); }

    Engine::ManualClock clock;
    std::unique_ptr<Engine::Runtime> runtime;
};

} // namespace TestSupport
