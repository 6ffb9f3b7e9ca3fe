/*
 * Moves and scales nodes as time passes. GifCtrl adds up frame time and steps through its
 * textures, the pulses are computed straight from game time, and the spinners subtract an angle at
 * each fixed step. Widgets named by a path are bound in Awake, and the later methods do nothing
 * when one is missing.
 */
#include "app/widgets/AnimatedWidgets.h"

#include "app/widgets/detail/WidgetBinding.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace Brimora::UI {

using detail::BindPath;

namespace {

// The triangle wave rising from 0 to len and back over 2 * len.
float PingPong(float t, float len) {
    // Avoids dividing by a zero period below.
    if (len <= 0)
        return 0;
    const float period = 2 * len;
    // With len 0.2 and t 0.5 the period is 0.4 and the phase 0.1, giving 0.2 - |0.1 - 0.2| = 0.1.
    // Using floor keeps the phase within the period for negative t too.
    const float phase = t - std::floor(t / period) * period;
    return len - std::abs(phase - len);
}

} // namespace

void GifCtrl::Play() {
    // Carries on from the current frame; Rewind is the call that starts again at 0.
    IsPlaying = true;
    Foward = true;
}

void GifCtrl::PlayReverse() {
    IsPlaying = true;
    Foward = false;
}

void GifCtrl::Stop() {
    mCurFrame = 0;
    SetSprite(0);
    IsPlaying = false;
}

void GifCtrl::Rewind() {
    mCurFrame = 0;
    SetSprite(0);
    IsPlaying = true;
    Foward = true;
}

void GifCtrl::SetSprite(int idx) {
    if (idx < 0 || idx >= FrameCount()) {
        // An empty list is passed over silently; just a bad index into existing frames is logged.
        if (FrameCount() > 0)
            Engine::Log::Warning("GifCtrl", "no frame " + std::to_string(idx) + " on " + GetNode().Name());
        return;
    }
    if (ImageSource)
        ImageSource->sprite = SpriteFrames[size_t(idx)];
}

void GifCtrl::Awake() {
    if (!ImageSource)
        ImageSource = GetNode().GetComponent<Engine::Image>();
}

void GifCtrl::Start() {
    // Overwrites IsPlaying, so with AutoPlay off a Play made before Start is undone.
    IsPlaying = AutoPlay;
    if (AutoPlay)
        Foward = true;
}

void GifCtrl::Update() {
    if (!IsPlaying || FrameCount() <= 0)
        return;
    mDelta += Engine::Time::DeltaTime();
    // At 5 FPS the interval is 0.2 s, so two updates of 0.15 s advance one frame. One update never
    // advances more than one.
    if (!(mDelta > 1 / FPS))
        return;
    mCurFrame += Foward ? 1 : -1;
    mDelta = 0; // the time past the interval is dropped, so frames run a little slow
    if (mCurFrame >= FrameCount()) {
        if (Loop)
            mCurFrame = 0;
        else {
            // The last texture stays on show and mCurFrame is left one past the end: with 4 frames
            // it is 4, and PlayReverse then continues with frame 3.
            IsPlaying = false;
            return;
        }
    } else if (mCurFrame < 0) {
        if (Loop)
            mCurFrame = FrameCount() - 1;
        else {
            IsPlaying = false;
            return;
        }
    }
    SetSprite(mCurFrame);
}

void PunchCtrl::Update() {
    // Taken from absolute time, so pulses with equal settings stay in step whenever they were
    // created.
    scalingTime = float(Engine::Time::Now()) * scalingSpeed;
    const float s = PingPong(scalingTime, length) + targetScale;
    Engine::Vec3& scale = GetTransform().localScale;
    scale = {s, s, scale.z};
}

void TextPunchCtrl::Awake() { BindPath(GetNode(), descTextPath, descText); }

void TextPunchCtrl::Update() {
    if (!descText)
        return;
    scalingTime = float(Engine::Time::Now()) * scalingSpeed;
    const float s = PingPong(scalingTime, length) + targetScale;
    descText->GetTransform().localScale = {s, s, GetTransform().localScale.z};
    // Scale and alpha share the clock but not the period: with the defaults the scale repeats
    // every 0.4 of scalingTime and the alpha every 1.
    descText->color = {1, 1, 1, PingPong(scalingTime, colorLen) + colorScale};
}

// A step of 0.02 s at speed 120 turns the node by 2.4 degrees.
void RotateCtrl::FixedUpdate() { GetTransform().localRotation -= speed * Engine::Time::FixedDeltaTime(); }

void ImageRotateCtrl::Awake() { BindPath(GetNode(), loadingImagePath, loadingImage); }

void ImageRotateCtrl::FixedUpdate() {
    if (loadingImage)
        loadingImage->GetTransform().localRotation -= Speed * Engine::Time::FixedDeltaTime();
}

void UITextFitter::Awake() { BindPath(GetNode(), textPath, text); }

void UITextFitter::Start() {
    // Measured once, so text set later does not change the width.
    if (!text)
        return;
    if (auto* rect = Engine::RectTransform::Of(GetNode()))
        rect->sizeDelta.x = text->PreferredWidth();
}

} // namespace Brimora::UI
