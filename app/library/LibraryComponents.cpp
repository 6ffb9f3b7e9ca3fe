/*
 * Runs the cell, gallery, level list and home registrations in turn, then declares SquareFit
 * itself, with its inset as a named field, in the same ComponentTypes registry.
 */
#include "app/library/LibraryComponents.h"

#include "app/library/PictureCell.h"
#include "app/library/GalleryPanel.h"
#include "app/library/HomePanel.h"
#include "app/library/LevelListDialog.h"
#include "app/library/SquareFit.h"

#include "engine/core/ComponentTypes.h"

namespace Brimora::Album {

void RegisterLibraryComponents() {
    RegisterCellComponents();
    RegisterGalleryComponents();
    RegisterLevelListComponents();
    RegisterHomeComponents();
    Engine::ComponentTypes::Instance().Declare<SquareFit>("SquareFit").Field("inset", &SquareFit::inset);
}

} // namespace Brimora::Album
