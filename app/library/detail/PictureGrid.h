#pragma once

#include "app/data/CatalogueRecords.h"
#include "app/library/detail/LibraryParts.h"
#include "engine/ui/RecycledScroller.h"

#include <string>
#include <vector>

namespace Brimora::Album::detail {

using Module::LevelData;

// The rows of a picture grid: two pictures a row on phones, three on tablets, or one
// loading row while the list is empty. Gallery pages, the level list dialog and the picture
// rows of Home answer their lists through it.
class PictureGrid {
public:
    // The owner's list (it outlives the grid's use of it); none reads as empty.
    const std::vector<Module::LevelData>* levels = nullptr;
    std::string category;

    static int PerRow();
    static float RowHeight();
    int RowCount() const;
    float RowSize() const;
    // A row bound to the pictures of grid row `row`, named `name`; the loading row when the
    // grid is empty.
    Engine::RecycledCellView* RowFor(Engine::RecycledScroller& scroller, int row, const std::string& name);
    // The same, named after the category and the row ("animals-3").
    Engine::RecycledCellView* CategoryRowFor(Engine::RecycledScroller& scroller, int row);
    Engine::RecycledCellView* LoadingRow(Engine::RecycledScroller& scroller);
private:
    size_t Count() const { return levels ? levels->size() : 0; }
    const LevelData* At(size_t index) const { return index < Count() ? &(*levels)[index] : nullptr; }
    OwnedTemplate row2{"GalleryCellView2"};
    OwnedTemplate row3{"GalleryCellView3"};
    OwnedTemplate loading{"LoadingCell"};
    std::string rowName; // kept, so naming a row reuses its buffer
    std::vector<const LevelData*> rowSlots;
};

} // namespace Brimora::Album::detail
