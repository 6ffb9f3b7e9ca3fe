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
#include "engine/core/Time.h"

namespace Brimora::Album {

using Module::GameMgr;
using Module::LevelState;
using Module::PlayerMgr;
using Utility::DefineUtility;

namespace {

LevelState StateOf(const std::string& id) {
    PlayerMgr* player = PlayerMgr::Instance();
    return player && !id.empty() ? player->GetState(id) : LevelState::Normal;
}

// A started or new picture opens at once; a finished one asks first.
void TapPicture(const std::string& id) {
    if (id.empty())
        return;
    if (StateOf(id) == LevelState::Finished)
        detail::PictureSlot::ShowEnterDialog(id, LevelState::Finished);
    else
        detail::PictureSlot::PostEnterLevel(id);
}

void ToggleFav(const std::string& id) {
    if (PlayerMgr* player = PlayerMgr::Instance(); player && !id.empty())
        player->ModifyFav(id);
}

std::optional<LevelData> DailyPicture(int index) {
    PlayerMgr* player = PlayerMgr::Instance();
    if (!player || index < 0 || index > 9999)
        return std::nullopt;
    return player->GetDailyLevelDataAt(index);
}

constexpr int MonthTitleBase = 10000;

} // namespace

void DailyCell::Awake() {
    PictureSlot::Awake();
    dayTxt = Engine::BindWidget<Engine::Text>(GetNode(), "Content/Day/Label");
}

void DailyCell::Show(const LevelData& level, int day) {
    levelData = level;
    BindPicture(level.n);
    if (Engine::Text* t = dayTxt.Get())
        t->SetText(std::to_string(day));
}

void DailyCell::ThumbnailShown() {
    ShowMarks(Id(), StateOf(Id()));
    ShowHeart(Id(), true);
}

void DailyCell::OnCellBtn() { TapPicture(Id()); }

void DailyCell::OnFavBtn() {
    if (Id().empty())
        return;
    ToggleFav(Id());
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::RefreshCollection);
    ShowHeart(Id(), true);
}

void DailyCell::Recycle() {
    Release(Id());
    levelData.reset();
}

void DailyCell::Hide() {
    Recycle();
    SetShown(content, false);
}


void DailyCellView1::Awake() {
    PictureSlot::Awake();
    dateTxt = Engine::BindWidget<Engine::Text>(GetNode(), "Date");
}

void DailyCellView1::Show() {
    const Engine::DateTime now = Engine::Time::LocalNow();
    if (Engine::Text* t = dateTxt.Get())
        t->SetText(Module::StringExtension::ToLocale("DAILY_DATE", {DailyListView::MonthName(now.Month()), std::to_string(now.Day())}));
    BindPicture(level);
}

void DailyCellView1::ThumbnailShown() {
    ShowMarks(level, StateOf(level));
    ShowHeart(level, true);
}

void DailyCellView1::OnCellBtn() { TapPicture(level); }

void DailyCellView1::OnFavBtn() {
    if (level.empty())
        return;
    ToggleFav(level);
    ShowHeart(level, true);
}

void DailyCellView1::Recycle() { Release(level); }

void DailyCellView1::Hide() { Recycle(); }


DailyRowView::DailyRowView(std::vector<const char*> names) : slotNames(std::move(names)) {
    levels.resize(slotNames.size());
    days.resize(slotNames.size(), 0);
}

void DailyRowView::Awake() { Bind(); }

void DailyRowView::Bind() {
    if (!cells.empty())
        return;
    for (detail::PictureSlot* slot : detail::MakeSlots(GetNode(), slotNames, "DailyCell"))
        cells.emplace_back(dynamic_cast<DailyCell*>(slot));
}

void DailyRowView::Show(const std::vector<std::optional<LevelData>>& row, const std::vector<int>& rowDays) {
    Bind();
    for (size_t i = 0; i < slotNames.size(); ++i) {
        levels[i] = i < row.size() ? row[i] : std::nullopt;
        days[i] = i < rowDays.size() ? rowDays[i] : 0;
    }
    RefreshCellView();
}

void DailyRowView::RefreshCellView() {
    Bind();
    for (size_t i = 0; i < cells.size(); ++i)
        if (DailyCell* cell = cells[i].Get()) {
            if (levels[i])
                cell->Show(*levels[i], days[i]);
            else
                cell->Hide();
        }
}

void DailyRowView::Recycle() {
    for (size_t i = 0; i < cells.size(); ++i)
        if (DailyCell* cell = cells[i].Get(); cell && levels[i])
            cell->Hide();
}


void DailyListView::Awake() {
    if (!vScroller)
        vScroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

std::string DailyListView::MonthName(int month) {
    if (month < 1 || month > 12)
        return {};
    return Module::StringExtension::ToLocale("MONTH_" + std::to_string(month));
}

void DailyListView::SetData() {
    PlayerMgr* player = PlayerMgr::Instance();
    dailyLevelList = player ? player->GetDailyAvailableLevels() : std::vector<DailyLevelData>{};
    Engine::RecycledScroller* list = vScroller.Get();
    if (!list) {
        Engine::Log::Error("DailyListView", "no RecycledScroller on " + GetNode().Name());
        return;
    }
    list->SetDataSource(this);
    list->cellViewWillRecycle = [](Engine::RecycledCellView& cell) {
        if (auto* todayCell = dynamic_cast<DailyCellView1*>(&cell))
            todayCell->Hide();
        else if (auto* row = dynamic_cast<DailyRowView*>(&cell))
            row->Recycle();
        else if (auto* text = dynamic_cast<TextCellView*>(&cell))
            text->Hide();
        detail::MoveOutOfSight(cell);
    };
    list->scrolled = [](Engine::RecycledScroller&, float normalized, float position) {
        if (GameMgr* game = GameMgr::Instance())
            game->dailyOffset = position <= 0 ? 0 : normalized;
    };
    GameMgr* game = GameMgr::Instance();
    list->ReloadData(game ? game->dailyOffset : 0);
}

void DailyListView::ResetScroll() {
    if (Engine::RecycledScroller* list = vScroller.Get(); list && !dailyLevelList.empty())
        list->JumpToDataIndex(0, 0, 0, Engine::RecycledScroller::JumpSpacing::Counted, Engine::Ease::Linear, 0.3f);
}

int DailyListView::GetNumberOfCells(Engine::RecycledScroller&) { return int(dailyLevelList.size()); }

float DailyListView::GetCellSize(Engine::RecycledScroller&, int i) {
    if (i == 0)
        return DefineUtility::DailyDateHeight;
    if (dailyLevelList[size_t(i)].l > MonthTitleBase)
        return DefineUtility::TextCellHeight;
    return detail::PictureGrid::RowHeight();
}

Engine::RecycledCellView* DailyListView::GetCellView(Engine::RecycledScroller& list, int i) {
    const DailyLevelData& entry = dailyLevelList[size_t(i)];
    Engine::RecycledCellView* view = nullptr;
    if (i == 0) {
        if (DailyCellView1* t = today.Get<DailyCellView1>())
            if (auto* cell = list.GetCellView(*t)) {
                const std::optional<LevelData> picture = DailyPicture(entry.l);
                cell->level = picture ? picture->n : std::string();
                cell->Show();
                view = cell;
            }
    } else if (entry.l > MonthTitleBase) {
        if (TextCellView* t = title.Get<TextCellView>())
            if (auto* cell = list.GetCellView(*t)) {
                cell->SetData(MonthName(entry.l - MonthTitleBase), 40, Engine::FontStyle::Regular);
                view = cell;
            }
    } else if (detail::PictureGrid::PerRow() == DefineUtility::Level3CellNumber) {
        if (DailyCellView3* t = row3.Get<DailyCellView3>())
            if (auto* cell = list.GetCellView(*t)) {
                cell->Show({DailyPicture(entry.l), DailyPicture(entry.m), DailyPicture(entry.r)}, {entry.ld, entry.md, entry.rd});
                view = cell;
            }
    } else if (DailyCellView2* t = row2.Get<DailyCellView2>()) {
        if (auto* cell = list.GetCellView(*t)) {
            cell->Show({DailyPicture(entry.l), DailyPicture(entry.r)}, {entry.ld, entry.rd});
            view = cell;
        }
    }
    if (!view)
        return nullptr;
    view->GetTransform().localScale = {1, 1, 1};
    const std::string name = std::to_string(i);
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

void DailyPanel::OnDestroy() { subscriptions.RemoveAll(); }

void DailyPanel::CloseHandler(const Engine::Object*, const Module::EventArgs&) { Engine::Object::Destroy(&GetNode()); }

void DailyPanel::ResetScrollHandler(const Engine::Object*, const Module::EventArgs&) {
    if (DailyListView* list = dailyListView.Get())
        list->ResetScroll();
}

void RegisterDailyComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<DailyCell>("DailyCell");
    types.Declare<DailyCellView1>("DailyCellView1");
    types.Declare<DailyCellView2>("DailyCellView2");
    types.Declare<DailyCellView3>("DailyCellView3");
    types.Declare<DailyListView>("DailyListView");
    types.Declare<DailyPanel>("DailyPanel");
    Module::ObjectMgr::RegisterWindow<DailyPanel>("DailyPanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
