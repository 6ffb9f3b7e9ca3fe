#pragma once

#include "engine/core/Component.h"

#include <functional>

namespace Brimora::UI {

// The back button (Escape on the desktop) answers the top-most thing that can be closed:
// the window or dialog opened last that is still shown, else the screen's own answer (the
// colouring screen asks to leave), else nothing. Windows and screens add themselves when
// they are shown; an entry goes with its owner, so nothing has to take itself off.
class BackKey final {
public:
    enum class Level { Screen, Window };

    // onBack runs when the press reaches owner; an owner that is inactive, or a window that
    // is already closing (closing says so), is passed over.
    static void Add(Engine::Component& owner, Level level, std::function<void()> onBack,
                    std::function<bool()> closing = {});
    // Answers one press; false when nothing took it.
    static bool Press();
    // Whether a window or dialog that the back button would close is open.
    static bool WindowOpen();
};

} // namespace Brimora::UI
