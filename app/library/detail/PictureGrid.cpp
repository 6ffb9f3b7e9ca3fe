/*
 * Turns a flat list of pictures into grid rows for a recycled scroller. Row count, row size and
 * row view each treat an empty list as one loading row, and must agree on that. Tablet or phone
 * decides the pictures per row, the height and the template together.
 */
#include "app/library/detail/PictureGrid.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/library/GalleryCell.h"

namespace Brimora::Album::detail {

using Utility::DefineUtility;

int PictureGrid::PerRow() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    return game && game->isPad ? DefineUtility::Level3CellNumber : DefineUtility::Level2CellNumber;
}

float PictureGrid::RowHeight() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    return game && game->isPad ? DefineUtility::Level3CellHeight : DefineUtility::Level2CellHeight;
}

// Rounds up: 7 pictures at three a row give (7 + 2) / 3 = 3 rows.
int PictureGrid::RowCount() const {
    if (Count() == 0)
        return 1;
    const int n = PerRow();
    return (int(Count()) + n - 1) / n;
}

float PictureGrid::RowSize() const { return Count() == 0 ? DefineUtility::LoadingCellHeight : RowHeight(); }

Engine::RecycledCellView* PictureGrid::LoadingRow(Engine::RecycledScroller& scroller) {
    LoadingCellView* cell = loading.Get<LoadingCellView>();
    return cell ? scroller.GetCellView(*cell) : nullptr;
}

Engine::RecycledCellView* PictureGrid::RowFor(Engine::RecycledScroller& scroller, int row, const std::string& name) {
    if (Count() == 0)
        return LoadingRow(scroller);
    // Row 2 at three a row starts at picture 6.
    const size_t first = size_t(row) * size_t(PerRow());
    GalleryRowView* view = nullptr;
    if (PerRow() == DefineUtility::Level3CellNumber) {
        if (GalleryCellView3* t = row3.Get<GalleryCellView3>())
            if (auto* cell = scroller.GetCellView(*t)) {
                // At gives null past the end, so a part-filled last row passes null for its unused
                // slots.
                cell->SetData(At(first), At(first + 1), At(first + 2), category);
                view = cell;
            }
    } else if (GalleryCellView2* t = row2.Get<GalleryCellView2>()) {
        if (auto* cell = scroller.GetCellView(*t)) {
            cell->SetData(At(first), At(first + 1), category);
            view = cell;
        }
    }
    if (!view)
        return nullptr;
    view->GetTransform().localScale = {1, 1, 1};
    // Renames only when a reused view carries another row's name.
    if (view->GetNode().Name() != name)
        view->GetNode().SetName(name);
    return view;
}

Engine::RecycledCellView* PictureGrid::CategoryRowFor(Engine::RecycledScroller& scroller, int row) {
    rowName = category;
    rowName += '-';
    rowName += std::to_string(row);
    return RowFor(scroller, row, rowName);
}

void PictureGrid::RecycleRow(Engine::RecycledCellView& cell) {
    // A loading row fails the cast and is only moved.
    if (auto* row = dynamic_cast<GalleryRowView*>(&cell))
        row->Recycle();
    MoveOutOfSight(cell);
}

} // namespace Brimora::Album::detail
