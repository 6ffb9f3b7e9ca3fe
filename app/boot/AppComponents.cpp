/*
 * Makes component types known to the engine by calling one registration function after another,
 * the engine's modules first and then the app's folders. It holds no state of its own. RunApp
 * calls it before it asks for the first scene.
 */
#include "app/boot/AppComponents.h"

#include "app/colouring/ColouringComponents.h"
#include "app/core/Locale.h"
#include "app/import/UIImportDialogCtrl.h"
#include "app/library/DailyPanel.h"
#include "app/library/LibraryComponents.h"
#include "app/library/WorksPanel.h"
#include "app/ui/TimelapseShare.h"
#include "app/ui/UIEnterDialogCtrl.h"
#include "app/ui/UIOptionPanelCtrl.h"
#include "app/ui/UIRateDialogCtrl.h"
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
    // A new group of app components needs its own call in this part, below the engine's four.
    // Without it, templates that name those components have no registered type to find.
    UI::RegisterLocaleComponents();
    UI::RegisterWidgetComponents();
    UI::RegisterWindowComponents();
    UI::RegisterImportComponents();
    GamePlay::RegisterColouringComponents();
    Album::RegisterLibraryComponents();
    Album::RegisterDailyComponents();
    Album::RegisterWorksComponents();
    UI::RegisterVideoShareComponents();
    UI::RegisterEnterDialogComponents();
    UI::RegisterOptionComponents();
    UI::RegisterRateComponents();
}

} // namespace Brimora
