#pragma once

#include "engine/core/Component.h"
#include "engine/core/Node.h"

#include <string>

namespace Brimora::UI {
class UIWarningDialogCtrl;
}

namespace Brimora {

// The boot scene's controller: starts the managers in a fixed order and hands over to the
// library once the player data and catalogue are ready. Without network the player data is
// loaded all the same (the library opens on what the device holds) and a warning with Retry
// waits for the player's answer, or for the network to come back.
class IndexSceneCtrl final : public Engine::Component {
public:
    // The boot scene's UI layer, set by the scene layout.
    Engine::Ref<Engine::Node> canvasTrans;

    void Start() override;
    void Update() override;

private:
    void ShowNetworkWarning();
    void OnRetry();
    // Where the picture asked for on the command line goes: the colouring scene, or the
    // library with a notice saying why not.
    void LeaveFor(const std::string& level);

    Engine::Ref<UI::UIWarningDialogCtrl> networkWarning;
    double nextNetworkCheck = 0;
    bool leaving = false;
};

} // namespace Brimora
