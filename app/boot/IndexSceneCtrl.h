#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"

namespace Brimora {

// The boot scene's controller: starts the managers in a fixed order and hands over to the
// library once the player data and catalogue are ready.
class IndexSceneCtrl final : public Engine::Component {
public:
    // The boot scene's UI layer, set by the scene layout.
    Engine::Ref<Engine::Node> canvasTrans;

    void Start() override;
    void Update() override;

private:
    void ShowNetworkWarning();
    bool leaving = false;
};

} // namespace Brimora
