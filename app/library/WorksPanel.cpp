/*
 * Runs a panel with three tabs of pictures and the grid below them. The panel keeps the current
 * tab, mirrors it to GameMgr and passes it to the list view, which points its data at the matching
 * PlayerMgr list and answers the recycled scroller row by row. A tab press goes through Switch:
 * tab looks, empty state, then the list. Bus messages reload the list, scroll it back or destroy
 * the panel.
 */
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
using Module::PlayerMgr;
using Utility::DefineUtility;

namespace {

// Answers a pointer into GameMgr's vector, so it holds only until that vector is next resized and
// is fetched anew for every use. A short vector grows to three zeros without losing what it held,
// and a type outside 0 to 2 shares slot 0. Null without a GameMgr, which the list binding reads as
// a position kept nowhere.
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

// The reference is to the list's own string or to one static empty string, so asking past the end
// is allowed; the last, partly filled row depends on it.
const std::string& WorksData::At(size_t i) const {
    static const std::string none;
    return i < Count() ? (*levelList)[i] : none;
}

void WorksData::Init(WorksType type) {
    worksType = type;
    // Cleared first, so that without a player the view reads as empty instead of still showing the
    // previous tab's list.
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

float* WorksListView::SavedOffset() const { return OffsetOf(worksType); }

// Already bound counts as success, so a refresh can call this each time.
bool WorksListView::Bind() { return binding.Bind(*this, vScroller, *this) != detail::Bound::Missing; }

void WorksListView::Start() { RefreshView(); }

// The data has to point at the tab before the reload, because the row count and the rows are
// answered from it.
void WorksListView::RefreshView() {
    data.Init(worksType);
    if (!Bind())
        return;
    vScroller->ClearRecycled();
    binding.Reload(*vScroller);
}

void WorksListView::ChangeType(WorksType type) {
    if (type == worksType)
        return;
    // Set before the refresh: SavedOffset reads worksType, so the reload opens at the new tab's
    // own position and not at the old one's.
    worksType = type;
    RefreshView();
}

void WorksListView::ResetScroll() { detail::ListBinding::ResetScroll(vScroller.Get(), Engine::RecycledScroller::JumpSpacing::Counted, 0.3f); }

int WorksListView::GetNumberOfCells(Engine::RecycledScroller&) {
    const size_t n = size_t(detail::PictureGrid::PerRow());
    // Rounds up, so a partly filled row still counts: 7 pictures at 2 a row give (7 + 1) / 2 = 4
    // rows. An empty list gives 0 rows; the panel's empty node stands in for them.
    return int((data.Count() + n - 1) / n);
}

float WorksListView::GetCellSize(Engine::RecycledScroller&, int) { return detail::PictureGrid::RowHeight(); }

Engine::RecycledCellView* WorksListView::GetCellView(Engine::RecycledScroller& list, int row) {
    const int perRow = detail::PictureGrid::PerRow();
    detail::OwnedTemplate& rowTemplate = perRow == DefineUtility::Level3CellNumber ? row3 : row2;
    PictureRow* t = rowTemplate.Get<PictureRow>();
    PictureRow* view = t ? list.GetCellView(*t) : nullptr;
    if (!view)
        return nullptr;
    // Kept between rows: a fling binds a row every frame or two.
    rowLevels.resize(size_t(perRow));
    // rowSlots points into rowLevels, so rowLevels gets its final size before any address is
    // taken. Both are rewritten for the next row, and the pointers describe this row only until
    // then.
    rowSlots.assign(size_t(perRow), nullptr);
    for (size_t i = 0; i < rowSlots.size(); ++i) {
        // Row 2 at 3 a row starts at position 6. With 8 pictures its ids are 6, 7 and an empty
        // one, and the empty one leaves its slot null.
        const std::string& id = data.At(size_t(row * perRow) + i);
        rowLevels[i].n = id;
        if (!id.empty())
            rowSlots[i] = &rowLevels[i];
    }
    view->Show(rowSlots, CellRules::Works(worksType));
    view->GetTransform().localScale = {1, 1, 1};
    rowName = TypeName(worksType);
    rowName += std::to_string(row);
    // A view bound again to the same row and tab already has its name, such as "Finished2", and is
    // not renamed.
    if (view->GetNode().Name() != rowName)
        view->GetNode().SetName(rowName);
    return view;
}


// Called from both Awake and SetData, whichever comes first. The flag lets it run once; a second
// pass would add a second listener to each button, and one press would then run its handler twice.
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
        // The member pointer is copied into the listener, since the table it comes from ends with
        // this call.
        if (button)
            button->AddListener([this, handler = op] { (this->*handler)(); });
        if (look)
            this->*look = button ? button->GetNode().GetComponent<UI::ImageTextTrigger>() : nullptr;
    }
}

void WorksPanel::Awake() { BindWidgets(); }

// Hands the tab to the list without a reload. The list's Start builds the first rows from it, so
// this has to run before that Start.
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

// Counts through PlayerMgr and not through the list's data, so Switch can call it before the list
// has changed tab. Without a player the count stays 0 and the empty node shows.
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

// The choice is stored in GameMgr as well, where the SetData of a later panel picks it up.
// Pressing the current tab does nothing, so its list is not rebuilt.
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

// The handlers point at this panel; the subscriptions member takes them off the bus when the panel
// is destroyed, as CloseHandler causes.
void WorksPanel::Start() {
    using Module::EventHandler;
    subscriptions.Add(Module::Msg::RemoveRecord, EventHandler::Of(this, &WorksPanel::RemoveRecordHandler));
    subscriptions.Add(Module::Msg::CloseWorksPanel, EventHandler::Of(this, &WorksPanel::CloseHandler));
    subscriptions.Add(Module::Msg::ResetScroll, EventHandler::Of(this, &WorksPanel::ResetScrollHandler));
    subscriptions.Add(Module::Msg::RefreshCollection, EventHandler::Of(this, &WorksPanel::RefreshCollectionHandler));
}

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

// Other tabs have nothing to redraw here: switching to the favourites later reloads that list
// anyway.
void WorksPanel::RefreshCollectionHandler(const Engine::Object*, const Module::EventArgs&) {
    if (curWorkType != WorksType::Favorite)
        return;
    if (WorksListView* list = worksListView.Get())
        list->RefreshView();
    ApplyEmptyState();
}

void RegisterWorksComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<WorksListView>("WorksListView");
    types.Declare<WorksPanel>("WorksPanel");
    Module::ObjectMgr::RegisterWindow<WorksPanel>("WorksPanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
