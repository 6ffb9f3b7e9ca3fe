/*
 * Enters the colouring screen's components in the engine's type registry under string names, and
 * ties template field names to the members they fill; a field's name may differ from its member's,
 * as "drawEffectTmpl" does from templatePath.
 */
#include "app/colouring/ColouringComponents.h"

#include "app/colouring/DrawEffect.h"
#include "app/colouring/DrawSceneCtrl.h"
#include "app/colouring/DrawUICtrl.h"
#include "app/colouring/EndSheetDrag.h"
#include "app/colouring/PaletteListView.h"
#include "engine/core/ComponentTypes.h"

namespace Brimora::GamePlay {

void RegisterColouringComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<PaletteListView>("PaletteListView").Field("cellTemplate", &PaletteListView::cellTemplateName);
    // Its widgets are bound again on a copy: the original's point into the original's tree.
    types.Declare<PaletteCellView>("PaletteCellView");
    types.Declare<DrawEffectCtrl>("DrawEffectCtrl").Field("drawEffectTmpl", &DrawEffectCtrl::templatePath);
    // This type lives in the global namespace, hence the leading colons.
    types.Declare<::DrawEffect>("DrawEffect").Field("duration", &::DrawEffect::duration);
    types.Declare<DrawUICtrl>("DrawUICtrl");
    types.Declare<EndSheetDrag>("EndSheetDrag");
    types.Declare<DrawSceneCtrl>("DrawSceneCtrl");
}

} // namespace Brimora::GamePlay
