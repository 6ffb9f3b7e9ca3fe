#include "app/library/WorksPanel.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/import/ImageChooser.h"
#include "app/library/detail/PictureGrid.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace Brimora::Album {

using Module::GameMgr;
using Module::LevelState;
using Module::PlayerMgr;
using Utility::DefineUtility;

namespace {

float* OffsetOf(WorksType type) {
    GameMgr* game = GameMgr::Instance();
    if (!game)
        return nullptr;
    size_t tab = size_t(type);
    if (tab > 2)
        tab = 0;
    if (game->worksOffset.size() < 3)
        game->worksOffset.resize(3, 0);
    return &game->worksOffset[tab];
}

} // namespace

const std::string& WorksData::At(size_t i) const {
    static const std::string none;
    return i < Count() ? (*levelList)[i] : none;
}

void WorksData::Init(WorksType type) {
    worksType = type;
    levelList = nullptr;
    PlayerMgr* player = PlayerMgr::Instance();
    if (!player)
        return;
    switch (type) {
    case WorksType::InProgress: levelList = &player->GetInProgress(); break;
    case WorksType::Finished: levelList = &player->GetFinished(); break;
    case WorksType::Favorite: levelList = &player->GetFav(); break;
    }
}


void WorksCell::Show(const std::string& id, WorksType type) {
    level = id;
    worksType = type;
    PlayerMgr* player = PlayerMgr::Instance();
    levelState = player ? player->GetState(id) : LevelState::Normal;
    BindPicture(id);
}

void WorksCell::ThumbnailShown() {
    ShowMarks(level, levelState);
    ShowHeart(level, worksType == WorksType::Favorite);
}

void WorksCell::OnCellBtn() {
    if (level.empty())
        return;
    if (levelState != LevelState::Normal)
        ShowEnterDialog(level, levelState);
    else if (worksType == WorksType::Favorite)
        PostEnterLevel(level);
}

void WorksCell::OnFavBtn() {
    if (level.empty())
        return;
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->ModifyFav(level);
    ShowHeart(level, worksType == WorksType::Favorite);
    // The favourites grid is rebuilt without the picture; the cell may go with it.
    if (worksType == WorksType::Favorite)
        if (Module::EventMgr* bus = Module::EventMgr::Instance())
            bus->PostMessage(Module::Msg::RefreshCollection);
}

void WorksCell::Recycle() {
    Release(level);
    level.clear();
}

void WorksCell::Hide() {
    Recycle();
    SetShown(content, false);
}


WorksRowView::WorksRowView(std::vector<const char*> names) : slotNames(std::move(names)) { levels.resize(slotNames.size()); }

void WorksRowView::Awake() { Bind(); }

void WorksRowView::Bind() {
    if (!cells.empty())
        return;
    for (detail::PictureSlot* slot : detail::MakeSlots(GetNode(), slotNames, "WorksCell"))
        cells.emplace_back(dynamic_cast<WorksCell*>(slot));
}

void WorksRowView::SetData(const std::vector<std::string>& ids, WorksType type) {
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = i < ids.size() ? ids[i] : std::string();
    worksType = type;
    RefreshCellView();
}

void WorksRowView::RefreshCellView() {
    Bind();
    for (size_t i = 0; i < cells.size(); ++i)
        if (WorksCell* cell = cells[i].Get()) {
            if (!levels[i].empty())
                cell->Show(levels[i], worksType);
            else
                cell->Hide();
        }
}

void WorksRowView::Recycle() {
    for (size_t i = 0; i < cells.size(); ++i)
        if (WorksCell* cell = cells[i].Get(); cell && !levels[i].empty())
            cell->Hide();
}


const char* WorksListView::TypeName(WorksType type) {
    switch (type) {
    case WorksType::InProgress: return "InProgress";
    case WorksType::Finished: return "Finished";
    case WorksType::Favorite: return "Favorite";
    }
    return "InProgress";
}

void WorksListView::Awake() {
    if (!vScroller)
        vScroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

bool WorksListView::Bind() {
    Engine::RecycledScroller* list = vScroller.Get();
    if (!list) {
        Engine::Log::Error("WorksListView", "no RecycledScroller on " + GetNode().Name());
        return false;
    }
    if (list->DataSource() != this) {
        list->SetDataSource(this);
        list->cellViewWillRecycle = [](Engine::RecycledCellView& cell) {
            if (auto* row = dynamic_cast<WorksRowView*>(&cell))
                row->Recycle();
            detail::MoveOutOfSight(cell);
        };
        list->scrolled = [this](Engine::RecycledScroller&, float normalized, float position) {
            if (float* offset = OffsetOf(worksType))
                *offset = position <= 0 ? 0 : normalized;
        };
    }
    return true;
}

void WorksListView::Start() { RefreshView(); }

void WorksListView::RefreshView() {
    data.Init(worksType);
    if (!Bind())
        return;
    vScroller->ClearRecycled();
    const float* offset = OffsetOf(worksType);
    vScroller->ReloadData(offset ? *offset : 0);
}

void WorksListView::ChangeType(WorksType type) {
    if (type == worksType)
        return;
    worksType = type;
    RefreshView();
}

void WorksListView::ResetScroll() {
    if (Engine::RecycledScroller* list = vScroller.Get(); list && data.Count() > 0)
        list->JumpToDataIndex(0, 0, 0, Engine::RecycledScroller::JumpSpacing::Counted, Engine::Ease::Linear, 0.3f);
}

int WorksListView::GetNumberOfCells(Engine::RecycledScroller&) {
    const size_t n = size_t(detail::PictureGrid::PerRow());
    return int((data.Count() + n - 1) / n);
}

float WorksListView::GetCellSize(Engine::RecycledScroller&, int) { return detail::PictureGrid::RowHeight(); }

Engine::RecycledCellView* WorksListView::GetCellView(Engine::RecycledScroller& list, int row) {
    const int perRow = detail::PictureGrid::PerRow();
    WorksRowView* view = nullptr;
    if (perRow == DefineUtility::Level3CellNumber) {
        if (WorksCellView3* t = row3.Get<WorksCellView3>())
            view = list.GetCellView(*t);
    } else if (WorksCellView2* t = row2.Get<WorksCellView2>()) {
        view = list.GetCellView(*t);
    }
    if (!view)
        return nullptr;
    // Kept between rows: a fling binds a row every frame or two.
    rowIds.resize(size_t(perRow));
    for (int i = 0; i < perRow; ++i)
        rowIds[size_t(i)] = data.At(size_t(row * perRow + i));
    view->SetData(rowIds, worksType);
    view->GetTransform().localScale = {1, 1, 1};
    rowName = TypeName(worksType);
    rowName += std::to_string(row);
    if (view->GetNode().Name() != rowName)
        view->GetNode().SetName(rowName);
    return view;
}


void WorksPanel::BindWidgets() {
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    empty = root.Find("Empty");
    emptyTxt = Engine::BindWidget<Engine::Text>(root, "Empty/Text");
    worksListView = Engine::BindWidget<WorksListView>(root, "List");
    // Each tab is a button with its own look; the options button has no look.
    const std::tuple<const char*, Engine::Ref<UI::ImageTextTrigger> WorksPanel::*, void (WorksPanel::*)()> buttons[] = {
        {"InProgressBtn", &WorksPanel::inProgressBtn, &WorksPanel::SwitchInProgress},
        {"FinishedBtn", &WorksPanel::finishedBtn, &WorksPanel::SwitchFinished},
        {"FavoriteBtn", &WorksPanel::favoriteBtn, &WorksPanel::SwitchCollection},
        {"OptionBtn", nullptr, &WorksPanel::OnOptionBtn},
        {"CreateBtn", nullptr, &WorksPanel::OnCreateBtn},
    };
    for (const auto& [name, look, op] : buttons) {
        Engine::Button* button = Engine::BindNamed<Engine::Button>(root, name);
        if (button)
            button->AddListener([this, handler = op] { (this->*handler)(); });
        if (look)
            this->*look = button ? button->GetNode().GetComponent<UI::ImageTextTrigger>() : nullptr;
    }
}

void WorksPanel::Awake() { BindWidgets(); }

void WorksPanel::SetData() {
    BindWidgets();
    GameMgr* game = GameMgr::Instance();
    curWorkType = game ? game->curWorksType : WorksType::InProgress;
    if (WorksListView* list = worksListView.Get())
        list->worksType = curWorkType;
    ApplyTabLooks();
    ApplyEmptyState();
}

void WorksPanel::Show() {
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
}

void WorksPanel::ApplyTabLooks() {
    const std::pair<Engine::Ref<UI::ImageTextTrigger>*, WorksType> tabs[] = {
        {&inProgressBtn, WorksType::InProgress}, {&finishedBtn, WorksType::Finished}, {&favoriteBtn, WorksType::Favorite}};
    for (const auto& [tab, type] : tabs)
        if (UI::ImageTextTrigger* trigger = tab->Get()) {
            if (type == curWorkType)
                trigger->On();
            else
                trigger->Off();
        }
}

void WorksPanel::ApplyEmptyState() {
    PlayerMgr* player = PlayerMgr::Instance();
    int count = 0;
    if (player)
        switch (curWorkType) {
        case WorksType::InProgress: count = player->GetInProgressCount(); break;
        case WorksType::Finished: count = player->GetFinishedCount(); break;
        case WorksType::Favorite: count = player->FavLevelCount(); break;
        }
    if (Engine::Node* e = empty.Get(); e && e->ActiveSelf() != (count == 0))
        e->SetActive(count == 0);
    if (Engine::Text* t = emptyTxt.Get())
        t->SetText(Module::StringExtension::ToLocale(curWorkType == WorksType::Favorite ? "FAVORITES_EMPTY" : "WORKS_EMPTY"));
}

void WorksPanel::Switch(WorksType type) {
    if (type == curWorkType)
        return;
    curWorkType = type;
    if (GameMgr* game = GameMgr::Instance())
        game->curWorksType = type;
    ApplyTabLooks();
    ApplyEmptyState();
    if (WorksListView* list = worksListView.Get())
        list->ChangeType(type);
}

void WorksPanel::OnCreateBtn() { UI::ChooseImageToImport(); }

void WorksPanel::OnOptionBtn() {
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    GameMgr* game = GameMgr::Instance();
    if (ui && game)
        ui->ShowOptionPanel(game->uiTrans.Get());
}

void WorksPanel::Start() {
    using Module::EventHandler;
    subscriptions.Add(Module::Msg::RemoveRecord, EventHandler::Of(this, &WorksPanel::RemoveRecordHandler));
    subscriptions.Add(Module::Msg::CloseWorksPanel, EventHandler::Of(this, &WorksPanel::CloseHandler));
    subscriptions.Add(Module::Msg::ResetScroll, EventHandler::Of(this, &WorksPanel::ResetScrollHandler));
    subscriptions.Add(Module::Msg::RefreshCollection, EventHandler::Of(this, &WorksPanel::RefreshCollectionHandler));
}

void WorksPanel::OnDestroy() { subscriptions.RemoveAll(); }

void WorksPanel::RemoveRecordHandler(const Engine::Object*, const Module::EventArgs&) {
    if (WorksListView* list = worksListView.Get())
        list->RefreshView();
    ApplyEmptyState();
}

void WorksPanel::CloseHandler(const Engine::Object*, const Module::EventArgs&) { Engine::Object::Destroy(&GetNode()); }

void WorksPanel::ResetScrollHandler(const Engine::Object*, const Module::EventArgs&) {
    if (WorksListView* list = worksListView.Get())
        list->ResetScroll();
}

void WorksPanel::RefreshCollectionHandler(const Engine::Object*, const Module::EventArgs&) {
    if (curWorkType != WorksType::Favorite)
        return;
    if (WorksListView* list = worksListView.Get())
        list->RefreshView();
    ApplyEmptyState();
}

void RegisterWorksComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<WorksCell>("WorksCell");
    types.Declare<WorksCellView2>("WorksCellView2");
    types.Declare<WorksCellView3>("WorksCellView3");
    types.Declare<WorksListView>("WorksListView");
    types.Declare<WorksPanel>("WorksPanel");
    Module::ObjectMgr::RegisterWindow<WorksPanel>("WorksPanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
