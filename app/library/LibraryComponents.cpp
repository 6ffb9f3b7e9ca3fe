#include "app/library/LibraryComponents.h"

#include "app/library/GalleryCell.h"
#include "app/library/GalleryPanel.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "app/library/SquareFit.h"

#include "engine/assets/Template.h"

namespace Brimora::Album {

void RegisterLibraryComponents() {
    RegisterCellComponents();
    RegisterGalleryComponents();
    RegisterLevelListComponents();
    RegisterHomeComponents();
    Engine::ComponentRegistry::Instance().Register<SquareFit>("SquareFit");
}

} // namespace Brimora::Album
