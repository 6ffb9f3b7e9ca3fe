/*
 * Answers a scroller's questions about a grid of pictures: how many rows, how high, and a bound
 * view for each. An empty list is one loading row in all three answers, so RowCount, RowSize and
 * RowFor must keep agreeing on that case.
 */
#include "app/library/detail/PictureGrid.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/library/PictureCell.h"

namespace Brimora::Album::detail {

using Utility::DefineUtility;

// Without a GameMgr the phone layout is used, here and in RowHeight, so the two always match.
int PictureGrid::PerRow() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    return game && game->isPad ? DefineUtility::Level3CellNumber : DefineUtility::Level2CellNumber;
}

float PictureGrid::RowHeight() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    return game && game->isPad ? DefineUtility::Level3CellHeight : DefineUtility::Level2CellHeight;
}

int PictureGrid::RowCount() const {
    if (Count() == 0)
        return 1;
    const int n = PerRow();
    // Rounds up: 5 pictures at 2 a row give (5 + 1) / 2 = 3 rows.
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
    const size_t first = size_t(row) * size_t(PerRow());
    OwnedTemplate& rowTemplate = PerRow() == DefineUtility::Level3CellNumber ? row3 : row2;
    PictureRow* t = rowTemplate.Get<PictureRow>();
    PictureRow* view = t ? scroller.GetCellView(*t) : nullptr;
    if (!view)
        return nullptr;
    rowSlots.resize(size_t(PerRow()));
    for (size_t i = 0; i < rowSlots.size(); ++i)
        rowSlots[i] = At(first + i);
    view->Show(rowSlots, CellRules::Gallery, {}, category);
    view->GetTransform().localScale = {1, 1, 1};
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

} // namespace Brimora::Album::detail
