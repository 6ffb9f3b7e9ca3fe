#pragma once

// Small behaviours templates attach to their nodes: a frame-by-frame image animation, a
// pulsing scale, spinners and a text-width fitter. Their fields are template properties of
// the same name (WidgetComponents.cpp); a child widget is named by its path below the node.

#include "engine/core/Component.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Brimora::UI {

// Plays SpriteFrames in sequence on the Image of its node at FPS frames per second.
class GifCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> ImageSource;
    int mCurFrame = 0;
    float mDelta = 0;
    float FPS = 5;
    std::vector<std::shared_ptr<Engine::Texture>> SpriteFrames;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;

    int FrameCount() const { return int(SpriteFrames.size()); }
    void Play();
    void PlayReverse();
    void Pause() { IsPlaying = false; }
    void Resume() { IsPlaying = true; }
    void Stop();
    void Rewind();
    void SetSprite(int idx);

    // The frames are texture names under "SpriteFrames" (a list, or "SpriteFrames.0",
    // "SpriteFrames.1", … up to the first missing index).
    void Awake() override;
    void Start() override;
    void Update() override;
};

// Scales its node's x and y with a triangle wave of game time between targetScale and
// targetScale + length, once every 2 * length / scalingSpeed seconds.
class PunchCtrl final : public Engine::Component {
public:
    float scalingTime = 0;
    float scalingSpeed = 0.2f;
    float targetScale = 0.8f;
    float length = 0.2f;

    void Update() override;
};

// PunchCtrl's pulse on a text, whose alpha pulses too (white, between colorScale and
// colorScale + colorLen).
class TextPunchCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Text> descText;
    float scalingTime = 0;
    float scalingSpeed = 0.3f;
    float targetScale = 0.8f;
    float length = 0.2f;
    float colorScale = 0.5f;
    float colorLen = 0.5f;
    std::optional<std::string> descTextPath; // "descText"

    void Awake() override;
    void Update() override;
};

// Turns its node clockwise at `speed` degrees per second, on the fixed step.
class RotateCtrl final : public Engine::Component {
public:
    float speed = 120;

    void Show() { GetNode().SetActive(true); }
    void Hide() { GetNode().SetActive(false); }

    void FixedUpdate() override;
};

// Turns loadingImage clockwise at 120 degrees per second, on the fixed step.
class ImageRotateCtrl final : public Engine::Component {
public:
    static constexpr float Speed = 120;

    Engine::Ref<Engine::Image> loadingImage;

    void Show() { GetNode().SetActive(true); }
    void Hide() { GetNode().SetActive(false); }

    std::optional<std::string> loadingImagePath; // "loadingImage"

    void Awake() override;
    void FixedUpdate() override;
};

// When started, makes its node as wide as `text` is on one line; the height stays.
class UITextFitter final : public Engine::Component {
public:
    Engine::Ref<Engine::Text> text;

    std::optional<std::string> textPath; // "text"

    void Awake() override;
    void Start() override;
};

} // namespace Brimora::UI
