#include "app/boot/AppComponents.h"

#include "app/colouring/ColouringComponents.h"
#include "app/core/Locale.h"
#include "app/library/LibraryComponents.h"
#include "app/ui/UIWindow.h"
#include "app/widgets/WidgetComponents.h"
#include "engine/audio/Audio.h"
#include "engine/gfx/Camera.h"
#include "engine/input/Gestures.h"
#include "engine/ui/UiComponents.h"

namespace Brimora {

void RegisterComponents() {
    // Engine first: the app's scroll views take the engine ScrollRect's fields.
    Engine::RegisterGfxComponents();
    Engine::RegisterAudioComponents();
    Engine::RegisterUiComponents();
    Engine::RegisterInputComponents();
    UI::RegisterLocaleComponents();
    UI::RegisterWidgetComponents();
    UI::RegisterWindowComponents();
    GamePlay::RegisterColouringComponents();
    Album::RegisterLibraryComponents();
}

} // namespace Brimora
