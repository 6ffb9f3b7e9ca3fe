#pragma once

#include "engine/assets/Template.h"
#include "engine/core/Component.h"

namespace Brimora::Album {

// Keeps its node the largest square that fits its parent, less `inset` on every side,
// centred: picture slots are as wide as a row's share and as high as the row, while the
// pictures are square.
class SquareFit final : public Engine::Component {
public:
    float inset = 0;

    void Awake() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit();
    float fitted = -1;
};

} // namespace Brimora::Album
