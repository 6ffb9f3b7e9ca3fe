/*
 * Shows the daily pictures as one recycled list with three kinds of row: the first is today, an
 * entry whose l is above 10000 is a month title, and the rest are picture rows. The panel passes
 * SetData on to its list, which takes the entries from PlayerMgr and reloads; the scroller then
 * asks back for the count, the sizes and the cells. Sizes and cells are chosen by the same tests
 * in the same order, and the two must stay in step. Messages close the panel or scroll its list
 * back.
 */
#include "app/library/DailyPanel.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/library/HomePanel.h"
#include "app/library/detail/PictureGrid.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace Brimora::Album {

using Module::GameMgr;
using Module::PlayerMgr;
using Utility::DefineUtility;

namespace {

std::optional<LevelData> DailyPicture(int index) {
    PlayerMgr* player = PlayerMgr::Instance();
    // The upper bound keeps title values from being looked up as pictures.
    if (!player || index < 0 || index > 9999)
        return std::nullopt;
    return player->GetDailyLevelDataAt(index);
}

// A title entry holds this base plus the month, so 10003 is the title of month 3. Picture indexes
// end at 9999, so the two ranges cannot meet.
constexpr int MonthTitleBase = 10000;

} // namespace

void DailyListView::Awake() {
    if (!vScroller)
        vScroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

std::string DailyListView::MonthName(int month) {
    // A title value of 10013 gives month 13 and ends here as an empty title.
    if (month < 1 || month > 12)
        return {};
    return Module::StringExtension::ToLocale("MONTH_" + std::to_string(month));
}

void DailyListView::SetData() {
    PlayerMgr* player = PlayerMgr::Instance();
    // Without a PlayerMgr the list turns empty instead of keeping old rows. The entries are
    // replaced before the reload, because the callbacks below read them.
    dailyLevelList = player ? player->GetDailyAvailableLevels() : std::vector<DailyLevelData>{};
    if (binding.Bind(*this, vScroller, *this) != detail::Bound::Missing)
        binding.Reload(*vScroller);
}

void DailyListView::ResetScroll() { detail::ListBinding::ResetScroll(vScroller.Get(), Engine::RecycledScroller::JumpSpacing::Counted, 0.3f); }

int DailyListView::GetNumberOfCells(Engine::RecycledScroller&) { return int(dailyLevelList.size()); }

float DailyListView::GetCellSize(Engine::RecycledScroller&, int i) {
    // Tested before the value of l, so the first row has today's height whatever its entry holds.
    if (i == 0)
        return DefineUtility::DailyDateHeight;
    if (dailyLevelList[size_t(i)].l > MonthTitleBase)
        return DefineUtility::TextCellHeight;
    return detail::PictureGrid::RowHeight();
}

// Gives null when the row's template or a cell made from it is not to be had; otherwise the cell
// comes back filled for row i.
Engine::RecycledCellView* DailyListView::GetCellView(Engine::RecycledScroller& list, int i) {
    const DailyLevelData& entry = dailyLevelList[size_t(i)];
    Engine::RecycledCellView* view = nullptr;
    if (i == 0) {
        if (PictureCell* t = today.Get<PictureCell>())
            if (auto* cell = list.GetCellView(*t)) {
                const std::optional<LevelData> picture = DailyPicture(entry.l);
                // Only the picture's n is passed on; a day without a picture passes an empty
                // record.
                cell->Show(picture ? LevelData{picture->n} : LevelData{}, CellRules::Today);
                view = cell;
            }
    } else if (entry.l > MonthTitleBase) {
        if (TextCellView* t = title.Get<TextCellView>())
            if (auto* cell = list.GetCellView(*t)) {
                cell->SetData(MonthName(entry.l - MonthTitleBase), 40, Engine::FontStyle::Regular);
                view = cell;
            }
    } else {
        const bool three = detail::PictureGrid::PerRow() == DefineUtility::Level3CellNumber;
        if (PictureRow* t = (three ? row3 : row2).Get<PictureRow>())
            if (auto* cell = list.GetCellView(*t)) {
                // Left, middle, right on tablets; left and right on phones.
                const int indexes[3] = {entry.l, three ? entry.m : entry.r, entry.r};
                const int days[3] = {entry.ld, three ? entry.md : entry.rd, entry.rd};
                // On phones the third entry repeats the right one and is cut off by this count:
                // with l 8 and r 7 the indexes are 8, 7, 7 and the row shows 8 and 7.
                const size_t count = three ? 3 : 2;
                const LevelData* slots[3] = {};
                for (size_t k = 0; k < count; ++k) {
                    // Kept in a member so that the pointers in slots outlive this call; the next
                    // picture row overwrites them.
                    rowLevels[k] = DailyPicture(indexes[k]);
                    slots[k] = rowLevels[k] ? &*rowLevels[k] : nullptr;
                }
                cell->Show(std::span(slots, count), CellRules::Daily, std::span(days, count));
                view = cell;
            }
    }
    if (!view)
        return nullptr;
    view->GetTransform().localScale = {1, 1, 1};
    const std::string name = std::to_string(i);
    // A reused cell still carries the index of its former row, so the name is set again only when
    // it differs.
    if (view->GetNode().Name() != name)
        view->GetNode().SetName(name);
    return view;
}


void DailyPanel::Awake() {
    if (!dailyListView)
        dailyListView = GetNode().GetComponentInChildren<DailyListView>(true);
}

void DailyPanel::SetData() {
    if (DailyListView* list = dailyListView.Get())
        list->SetData();
}

void DailyPanel::Show() {
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
}

void DailyPanel::Start() {
    using Module::EventHandler;
    subscriptions.Add(Module::Msg::CloseDailyPanel, EventHandler::Of(this, &DailyPanel::CloseHandler));
    subscriptions.Add(Module::Msg::ResetScroll, EventHandler::Of(this, &DailyPanel::ResetScrollHandler));
}

// Closing destroys the node instead of hiding it, so the entries go with it, while the scroll
// position lives on in GameMgr.
void DailyPanel::CloseHandler(const Engine::Object*, const Module::EventArgs&) { Engine::Object::Destroy(&GetNode()); }

void DailyPanel::ResetScrollHandler(const Engine::Object*, const Module::EventArgs&) {
    if (DailyListView* list = dailyListView.Get())
        list->ResetScroll();
}

void RegisterDailyComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<DailyListView>("DailyListView");
    types.Declare<DailyPanel>("DailyPanel");
    Module::ObjectMgr::RegisterWindow<DailyPanel>("DailyPanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
