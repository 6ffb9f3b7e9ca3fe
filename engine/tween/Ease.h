#pragma once

namespace Engine {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
};

// Maps linear progress t in [0, 1] to eased progress (0 at 0, 1 at 1).
float EaseValue(Ease ease, float t);

} // namespace Engine
