#pragma once

#include "app/images/Timelapse.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <atomic>
#include <memory>
#include <string>

namespace Brimora::UI {

// Shared between the worker that encodes a time-lapse and the screen that shows it.
struct VideoProgress {
    std::atomic<float> share{0}; // 0..1
    std::atomic<bool> cancelled{false};
};

// "Share video": a finished picture's time-lapse encoded on a worker, saved where Save puts
// pictures and handed to the share sheet; a toast says where it went, or that it failed.
// A cancel (progress->cancelled, or the task stopped or destroyed with its owner) leaves no
// file: the worker stops at its next frame, on its own, and nobody waits for it.
Engine::Task<bool> ShareTimelapse(std::string id, std::shared_ptr<VideoProgress> progress,
                                  Utility::TimelapseSettings settings = {});
// Waits until the workers of cancelled videos have stopped.
void SettleCancelledVideos();

// The time-lapse of one picture as a screen offers it: the progress row this component sits
// on (a bar, the share done, a cancel button) shows while the video is made. The screen's
// own "Share video" button calls OnVideoBtn; closing the screen cancels.
class VideoShareCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> barFill;
    Engine::Ref<Engine::Text> percentText;
    Engine::Ref<Engine::Button> cancelBtn;
    std::string level;
    Utility::TimelapseSettings settings; // the video's form; tests make it small

    void Awake() override;
    void Update() override;

    // Asks for the gallery first, as Save does; a second tap while one runs does nothing.
    void OnVideoBtn();
    void Cancel();
    bool Running() const { return running; }
    float Progress() const { return progress ? progress->share.load() : 0; }

private:
    Engine::Task<> ShareSequence();
    void ShowRow(bool shown);

    std::shared_ptr<VideoProgress> progress;
    Engine::TaskHandle task;
    bool running = false;
};

void RegisterVideoShareComponents();

} // namespace Brimora::UI
