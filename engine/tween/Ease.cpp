/*
 * Computes easing curves as plain functions of progress, with no state. Input outside 0 to 1 is
 * clamped first, so both ends are exact for every curve.
 */
#include "engine/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace Engine {

float EaseValue(Ease ease, float t) {
    constexpr float pi = std::numbers::pi_v<float>;
    // Sets how far the Back curves overshoot: at t = 0.5 InBack gives about -0.088 and OutBack
    // about 1.088.
    constexpr float back = 1.70158f;
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        float u = 1 - t;
        return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
        if (t < 0.5f)
            return 4 * t * t * t;
        // u falls from 1 to 0 over the second half: t = 0.75 gives u = 0.5 and 0.9375. Both halves
        // meet at 0.5.
        float u = -2 * t + 2;
        return 1 - u * u * u / 2;
    }
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    case Ease::InBack: return (back + 1) * t * t * t - back * t * t;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + (back + 1) * u * u * u + back * u * u;
    }
    }
    return t;
}

} // namespace Engine
