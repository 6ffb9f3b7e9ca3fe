/*
 * Shows one category's pictures in a recycled grid inside a full-screen window, and keeps in
 * GameMgr which category is open and how far it is scrolled. ShowLevelListDialog creates the
 * dialog and hands the category to SetData, which fills the list view; the view then answers the
 * scroller from a PictureGrid that reads its level list through a pointer. Start writes the open
 * category to GameMgr, the back button clears it, and OnDestroy saves the position only when back
 * was not used.
 */
#include "app/library/LevelListDialog.h"

#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace Brimora::Album {

using Module::GameMgr;
using Module::PlayerMgr;

void LevelDialogListView::Awake() {
    if (!vScroller)
        vScroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

bool LevelDialogListView::Bind() { return binding.Bind(*this, vScroller, *this) != detail::Bound::Missing; }

void LevelDialogListView::SetData(const std::string& cate) {
    if (cate.empty())
        return;
    // An empty category returned above, leaving the earlier data as it was. From here the old list
    // is dropped, so without a PlayerMgr the grid is empty.
    data = {-1, cate, {}};
    if (PlayerMgr* player = PlayerMgr::Instance())
        data.levelList = player->GetLevelListByCategory(cate);
    // The grid keeps a pointer to this member, so a list assigned later by ReloadLevelList is seen
    // without setting it again.
    grid.levels = &data.levelList;
    grid.category = cate;
    GameMgr* game = GameMgr::Instance();
    // The offset is the one SetOffsetY stored, or 0 after a back press.
    if (Bind())
        vScroller->ReloadData(game ? game->curPopOffset : 0);
}

void LevelDialogListView::SetOffsetY() {
    GameMgr* game = GameMgr::Instance();
    Engine::RecycledScroller* list = vScroller.Get();
    if (!game || !list)
        return;
    // A position at or above the top is stored as 0, so an overscroll is not carried into the next
    // opening.
    game->curPopOffset = list->ScrollPosition() <= 0 ? 0 : list->NormalizedScrollPosition();
}

void LevelDialogListView::ReloadLevelList() {
    if (data.category.empty())
        return;
    if (PlayerMgr* player = PlayerMgr::Instance())
        data.levelList = player->GetLevelListByCategory(data.category);
    if (Bind()) {
        // The new list may differ in length, so the old position is given up and the grid starts
        // at its first row.
        vScroller->ReloadData(0);
        vScroller->JumpToDataIndex(0);
    }
}

void LevelDialogListView::RefreshVisibleRows() {
    if (Engine::RecycledScroller* list = vScroller.Get())
        list->RefreshActiveCellViews();
}

// The scroller counts rows, not pictures, so every dataIndex here is a row index.
int LevelDialogListView::GetNumberOfCells(Engine::RecycledScroller&) { return grid.RowCount(); }

float LevelDialogListView::GetCellSize(Engine::RecycledScroller&, int) { return grid.RowSize(); }

Engine::RecycledCellView* LevelDialogListView::GetCellView(Engine::RecycledScroller& list, int dataIndex) {
    return grid.CategoryRowFor(list, dataIndex);
}


// Runs from both Awake and SetData, so either may come first; a widget already found is not looked
// up again.
void LevelListDialog::BindWidgets() {
    Engine::Node& root = GetNode();
    if (!levelDialogListView)
        levelDialogListView = Engine::BindWidget<LevelDialogListView>(root, "Container/Grid");
    if (!titleText)
        titleText = Engine::BindWidget<Engine::Text>(root, "Container/Header/Title");
    if (!backBtn)
        backBtn = Engine::BindWidget<Engine::Button>(root, "Container/Header/Back");
}

void LevelListDialog::Awake() {
    UIWindow::Awake();
    BindWidgets();
}

void LevelListDialog::SetData(const std::string& p, const std::string& pn) {
    BindWidgets();
    pop = p;
    popName = pn;
    if (LevelDialogListView* grid = levelDialogListView.Get())
        grid->SetData(p);
    if (Engine::Text* title = titleText.Get())
        title->SetText(Module::StringExtension::ToLocale(popName));
}

void LevelListDialog::Start() {
    if (backBtn)
        backBtn->AddListener([this] { OnBackBtn(); });
    using Module::EventHandler;
    subscriptions.Add(Module::Msg::RemoveRecord, EventHandler::Of(this, &LevelListDialog::RemoveRecordHandler));
    subscriptions.Add(Module::Msg::ReloadLevel, EventHandler::Of(this, &LevelListDialog::ReloadLevelHandler));
    // Copies what SetData stored, so SetData has to run before Start.
    if (GameMgr* game = GameMgr::Instance()) {
        game->curPop = pop;
        game->curPopName = popName;
    }
}

void LevelListDialog::OnBack() {
    if (!isBack)
        OnBackBtn();
}

void LevelListDialog::OnBackBtn() {
    if (GameMgr* game = GameMgr::Instance()) {
        game->curPop.clear();
        game->curPopName.clear();
        game->curPopOffset = 0;
    }
    // Must be set before Hide: OnDestroy saves the scroll position while this is false, which
    // would overwrite the 0 just stored.
    isBack = true;
    Hide();
}

void LevelListDialog::OnDestroy() {
    subscriptions.RemoveAll();
    UIWindow::OnDestroy();
    if (!isBack)
        if (LevelDialogListView* grid = levelDialogListView.Get())
            grid->SetOffsetY();
}

void LevelListDialog::RemoveRecordHandler(const Engine::Object*, const Module::EventArgs&) {
    if (LevelDialogListView* grid = levelDialogListView.Get())
        grid->RefreshVisibleRows();
}

void LevelListDialog::ReloadLevelHandler(const Engine::Object*, const Module::EventArgs& e) {
    const std::string* cate = detail::CategoryArg(e);
    // Only the dialog of the named category reloads; a message without a category is ignored.
    if (cate && *cate == pop)
        if (LevelDialogListView* grid = levelDialogListView.Get())
            grid->ReloadLevelList();
}

void RegisterLevelListComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<LevelDialogListView>("LevelDialogListView");
    // After the window components, whose animation fields the dialog takes.
    types.Declare<LevelListDialog>("LevelListDialog").Base(types.Fields<UI::UIWindow>());
    Module::ObjectMgr::RegisterWindow<LevelListDialog>("LevelListDialog");
}

Engine::Node* ShowLevelListDialog(Engine::Node* parent, const std::string& cate, const std::string& cateName, bool force) {
    Module::ObjectMgr* ui = Module::ObjectMgr::Instance();
    LevelListDialog* dialog = ui ? ui->Create<LevelListDialog>("LevelListDialog", parent) : nullptr;
    if (!dialog)
        return nullptr;
    // Filled before it is shown, so the window does not appear with an empty grid and title.
    dialog->SetData(cate, cateName);
    if (force)
        dialog->ShowForce();
    else
        dialog->Show();
    return &dialog->GetNode();
}

} // namespace Brimora::Album
