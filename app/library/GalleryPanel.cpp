/*
 * Shows the picture categories as a strip of tabs above a pager with one page of pictures per
 * category. Tabs and pages are built from the same category list, so an index means the same
 * category in both. A tap on a tab selects it and then moves the pager; a finished drag moves the
 * pager and then selects the tab. GameMgr.curCategory remembers the choice: the tab strip writes
 * it, and both sides read it when they are built again. When the boot refresh brings other
 * categories, the panel finds the old one by its id and rebuilds both.
 */
#include "app/library/GalleryPanel.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/library/PictureCell.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/detail/WidgetBinding.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <algorithm>

namespace Brimora::Album {

using Module::GameMgr;
using Module::PlayerMgr;
using Module::StringExtension;
using Utility::DefineUtility;

namespace {

constexpr float ScrollTopSeconds = 0.3f;

// Returns a reference into the player's live configuration, or to a static empty list that
// outlives the call when there is no player or no configuration yet.
const std::vector<Module::CategoryConfigEntity>& Categories() {
    static const std::vector<Module::CategoryConfigEntity> none;
    PlayerMgr* player = PlayerMgr::Instance();
    return player && player->categoryConfig ? player->categoryConfig->data : none;
}

// Copies the ids, so a list taken before a wait can be compared with the configuration found after
// it.
std::vector<std::string> CategoryIds() {
    std::vector<std::string> ids;
    for (const auto& category : Categories())
        ids.push_back(category.n);
    return ids;
}

} // namespace

void NavCellView::BindWidgets() {
    // Both Awake and SetData come here, so the widgets are there whichever runs first, and the
    // search is done once.
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    categoryTxt = Engine::BindWidget<Engine::Text>(root, "Label");
    bgImg = Engine::BindWidget<Engine::Image>(root, "Bg");
    navBtn = Engine::BindWidget<Engine::Button>(root, "");
}

void NavCellView::Awake() { BindWidgets(); }

void NavCellView::Start() {
    if (navBtn)
        navBtn->AddListener([this] {
            // The index is read at the moment of the click, so a reused tab reports the row it
            // shows now and the listener is added only once.
            if (navCellClickDelegate)
                navCellClickDelegate(data.index);
        });
}

void NavCellView::SetData(const NavData& d) {
    BindWidgets();
    data = d;
    if (categoryTxt)
        categoryTxt->SetText(StringExtension::ToLocale(data.n));
    RefreshCellView();
}

// Works from the tab's own copy of its row, so a selection changed in the list shows only after
// SetData. The label text is set there too, not here.
void NavCellView::RefreshCellView() {
    if (categoryTxt)
        categoryTxt->color = data.isSelected ? selectedColor : unselectedColor;
    if (bgImg)
        bgImg->color.a = data.isSelected ? 1.0f : 0.01f;
}


void NavListView::Awake() {
    if (!preText)
        preText = Engine::BindWidget<Engine::Text>(GetNode(), "PreText");
}

void NavListView::Start() { Bind(); }

// True both on the first binding and when it was already made, so Start and Init may call it in
// either order.
bool NavListView::Bind() { return binding.Bind(*this, hScroller, *this) != detail::Bound::Missing; }

// Rebuilds the rows from the current categories and marks the remembered one as selected. The rows
// must be complete before the reload, which asks for their count and widths.
void NavListView::Init() {
    data.clear();
    GameMgr* game = GameMgr::Instance();
    curIndex = game ? game->curCategory : 0;
    const auto& categories = Categories();
    for (size_t i = 0; i < categories.size(); ++i)
        data.push_back({int(i), categories[i].n, int(i) == curIndex});
    if (Bind())
        hScroller->ReloadData(0);
}

int NavListView::GetNumberOfCells(Engine::RecycledScroller&) { return int(data.size()); }

// Measures a tab by writing its translated name into preText and adding the padding, but never
// goes below minWidth. The result fits the tab's label only while preText has the same font and
// size. Without preText each tab gets minWidth.
float NavListView::GetCellSize(Engine::RecycledScroller&, int dataIndex) {
    if (dataIndex < 0 || dataIndex >= int(data.size()) || !preText)
        return minWidth;
    preText->SetText(StringExtension::ToLocale(data[size_t(dataIndex)].n));
    return std::max(minWidth, preText->PreferredWidth() + TabPadding);
}

Engine::RecycledCellView* NavListView::GetCellView(Engine::RecycledScroller& scroller, int dataIndex) {
    NavCellView* t = tabTemplate.Get<NavCellView>();
    auto* cell = t ? scroller.GetCellView(*t) : nullptr;
    if (!cell || dataIndex < 0 || dataIndex >= int(data.size()))
        return cell;
    const NavData& d = data[size_t(dataIndex)];
    cell->GetTransform().localScale = {1, 1, 1};
    if (cell->GetNode().Name() != d.n)
        cell->GetNode().SetName(d.n);
    // Set once per tab: the handler takes the index as an argument, so reuse for another row needs
    // no new one. It holds a Ref and checks it on the click, so nothing happens when the list can
    // no longer be reached.
    if (!cell->navCellClickDelegate) {
        Engine::Ref<NavListView> self(this);
        cell->navCellClickDelegate = [self](int index) {
            if (NavListView* list = self.Get())
                list->OnNavCell(index);
        };
    }
    cell->SetData(d);
    return cell;
}

void NavListView::OnNavCell(int index) {
    // A tap on the selected tab stops here, so the pager does not jump to the page it already
    // shows.
    if (index == curIndex)
        return;
    // The strip stays where it is, since the tapped tab is already in view. The pager does not
    // call back into the strip from ChangePageImmediate, so the two cannot chase each other.
    SetIndex(index, false);
    if (GalleryPageView* pager = pageView.Get())
        pager->ChangePageImmediate(index);
}

// Marks exactly one row as selected and returns the index really used: with three tabs, 5 or -1
// selects 0. It leaves GameMgr.curCategory alone; SetIndex is what stores it.
int NavListView::Select(int index) {
    curIndex = index >= 0 && index < int(data.size()) ? index : 0;
    for (NavData& d : data)
        d.isSelected = d.index == curIndex;
    // The tabs keep copies of their rows: bind the visible ones again.
    if (Engine::RecycledScroller* scroller = hScroller.Get())
        for (int i = scroller->StartDataIndex(); i >= 0 && i <= scroller->EndDataIndex() && i < int(data.size()); ++i)
            if (auto* tab = dynamic_cast<NavCellView*>(scroller->GetCellViewAtDataIndex(i)))
                tab->SetData(data[size_t(i)]);
    return curIndex;
}

void NavListView::SetIndex(int index, bool move) {
    Select(index);
    if (GameMgr* game = GameMgr::Instance())
        game->curCategory = curIndex;
    if (move && hScroller && !data.empty())
        hScroller->JumpToDataIndex(std::min(index + 2, int(data.size()) - 1), 1, 1, Engine::RecycledScroller::JumpSpacing::Ignored,
                                   Engine::Ease::Linear, TabMoveSeconds);
}

// Used after a rebuild: brings the strip to the remembered tab itself, with no travel time given
// and without storing the index again.
void NavListView::InitCurIndex(int index) {
    Select(index);
    if (hScroller && !data.empty())
        hScroller->JumpToDataIndex(curIndex, 1, 1, Engine::RecycledScroller::JumpSpacing::Ignored);
}


void GalleryListView::Awake() {
    if (!scroller)
        scroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

void GalleryListView::Start() {
    subscriptions.Add(Module::Msg::ReloadLevel, Module::EventHandler::Of(this, &GalleryListView::ReloadLevelHandler));
}

bool GalleryListView::Bind() { return binding.Bind(*this, scroller, *this) != detail::Bound::Missing; }

// Finds this category's remembered scroll position, or null before SetData, without a GameMgr, or
// for an index beyond the stored positions. The pointer leads into a vector of GameMgr, so use it
// at once and do not keep it.
float* GalleryListView::SavedOffset() const {
    GameMgr* game = GameMgr::Instance();
    if (!hasData || !game || data.index < 0 || data.index >= int(game->cateOffset.size()))
        return nullptr;
    return &game->cateOffset[size_t(data.index)];
}

// Binds the page to a category. Only the index and category are taken from the argument; the
// pictures are fetched afresh from PlayerMgr, so a page that is reused or bound again shows the
// current list.
void GalleryListView::SetData(const GalleryLevelData* d) {
    if (!d)
        return;
    data.index = d->index;
    data.category = d->category;
    PlayerMgr* player = PlayerMgr::Instance();
    data.levelList = player ? player->GetLevelListByCategory(d->category) : std::vector<Module::LevelData>{};
    hasData = true;
    // The grid points at this member, so Reload can replace the list's contents without telling
    // the grid again.
    grid.levels = &data.levelList;
    grid.category = data.category;
    if (Bind())
        binding.Reload(*scroller);
}

// Counts rows, not pictures; the grid works out how many pictures share a row.
int GalleryListView::GetNumberOfCells(Engine::RecycledScroller&) { return grid.RowCount(); }

float GalleryListView::GetCellSize(Engine::RecycledScroller&, int) { return grid.RowSize(); }

Engine::RecycledCellView* GalleryListView::GetCellView(Engine::RecycledScroller& list, int dataIndex) {
    return grid.CategoryRowFor(list, dataIndex);
}

// Goes through the content node's direct children and releases each picture row found there;
// children of another kind are left as they are.
void GalleryListView::Recycle() {
    if (Engine::RecycledScroller* list = scroller.Get())
        if (Engine::RectTransform* content = list->Content())
            for (const auto& child : content->GetNode().Children())
                if (auto* row = child->GetComponent<PictureRow>()) {
                    row->Recycle();
                    detail::MoveOutOfSight(*row);
                }
}

void GalleryListView::Reload(bool reset) {
    if (!hasData)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    data.levelList = player ? player->GetLevelListByCategory(data.category) : std::vector<Module::LevelData>{};
    // Cleared before the reload, so a position read during it is already the top. Without reset
    // the remembered position stays.
    if (float* offset = SavedOffset(); offset && reset)
        *offset = 0;
    if (Bind())
        binding.Reload(*scroller);
}

void GalleryListView::ReloadLevelHandler(const Engine::Object*, const Module::EventArgs& e) {
    const std::string* cate = detail::CategoryArg(e);
    // The message reaches each page that is alive, so a page reacts only to its own category and
    // ignores a message that names none.
    if (hasData && cate && *cate == data.category)
        Reload(true);
}

void GalleryListView::ScrollToTop() {
    if (Engine::RecycledScroller* list = scroller.Get())
        list->JumpToDataIndex(0, 0, 0, Engine::RecycledScroller::JumpSpacing::Ignored, Engine::Ease::Linear, ScrollTopSeconds);
}

// Called on a page, this passes the refresh on to the rows of its inner list, which is how
// RefreshPages gets from the pager down to the pictures.
void GalleryListView::RefreshCellView() {
    if (Engine::RecycledScroller* list = scroller.Get())
        list->RefreshActiveCellViews();
}


void GalleryPageView::Awake() {
    if (!page)
        page = GetNode().GetComponent<UI::ScrollRectPage>();
}

void GalleryPageView::Start() {
    // Loads here only when Init has not done so, for instance because the scroller could not be
    // bound at that time; a second load would build the pages twice.
    if (Bind() && !loaded) {
        loaded = true;
        hScroller->ReloadData(0);
    }
}

// Wires the drag callback only on the call that makes the binding. Later calls return true at
// once, and a missing scroller gives false, so callers may use hScroller after true.
bool GalleryPageView::Bind() {
    const detail::Bound bound = binding.Bind(*this, hScroller, *this);
    if (bound != detail::Bound::Now)
        return bound == detail::Bound::Already;
    if (UI::ScrollRectPage* p = page.Get()) {
        Engine::Ref<GalleryPageView> self(this);
        p->endDragEvent = [self](int target, std::function<void(bool)> done) {
            if (GalleryPageView* pager = self.Get())
                pager->OnEndDrag(target, done);
        };
    }
    TellPage();
    return true;
}

// The page component keeps its own copies of the index and the count, so this has to follow each
// change of curIndex or data, or a drag would be judged by old values.
void GalleryPageView::TellPage() {
    if (UI::ScrollRectPage* p = page.Get()) {
        p->curIndex = curIndex;
        p->pageCount = int(data.size());
    }
}

void GalleryPageView::Init() {
    data.clear();
    const auto& categories = Categories();
    // The picture list stays empty here; each page fetches its own when it is bound.
    for (size_t i = 0; i < categories.size(); ++i)
        data.push_back({int(i), categories[i].n, {}});
    if (Bind()) {
        loaded = true;
        hScroller->ReloadData(0);
    }
    GameMgr* game = GameMgr::Instance();
    // A category other than the first is restored a frame after the reload; the first needs no
    // jump, as the reload starts at 0.
    if (game && game->curCategory != 0)
        StartCoroutine(RestoreCategory());
    else
        SetCurrentChapter(0);
    TellPage();
}

Engine::Task<> GalleryPageView::RestoreCategory() {
    co_await Engine::NextFrame{};
    GameMgr* game = GameMgr::Instance();
    if (!game)
        co_return;
    // Read after the wait, so a tab chosen during that frame wins over the one remembered when
    // Init ran.
    const int category = game->curCategory;
    ChangePageImmediate(category);
    if (NavListView* nav = navListView.Get())
        nav->InitCurIndex(category);
}

int GalleryPageView::GetNumberOfCells(Engine::RecycledScroller&) { return int(data.size()); }

// Each page is as wide as the standard resolution, so one page fills that width.
float GalleryPageView::GetCellSize(Engine::RecycledScroller&, int) { return DefineUtility::StandardResolution.x; }

Engine::RecycledCellView* GalleryPageView::GetCellView(Engine::RecycledScroller& scroller, int dataIndex) {
    GalleryListView* t = pageTemplate.Get<GalleryListView>();
    auto* pageView = t ? scroller.GetCellView(*t) : nullptr;
    if (!pageView || dataIndex < 0 || dataIndex >= int(data.size()))
        return pageView;
    pageView->GetTransform().localScale = {1, 1, 1};
    // A reused page may have had its container moved, so it is put back before the new category is
    // shown.
    if (Engine::Node* container = pageView->GetNode().Find("Container"))
        container->GetTransform().SetLocalPosition({0, 0, 0});
    const GalleryLevelData& d = data[size_t(dataIndex)];
    pageView->SetData(&d);
    pageView->GetNode().SetName("Page_" + d.category);
    return pageView;
}

// Answers the drag first, telling the page component whether the target exists, and only then
// moves: with 5 pages, target 5 gets false and nothing changes. A valid target also selects its
// tab, which stores the category.
void GalleryPageView::OnEndDrag(int target, const std::function<void(bool)>& done) {
    const bool exists = target >= 0 && target < int(data.size());
    if (done)
        done(exists);
    if (!exists)
        return;
    ChangePage(target);
    if (NavListView* nav = navListView.Get())
        nav->SetIndex(target, true);
}

// Common path of both page changes. An index out of range moves nothing and skips the callback,
// but the page component is still told the current state. The callback runs before this returns,
// so it does not wait for a timed scroll to finish. GameMgr.curCategory is not touched; the tab
// strip stores it.
void GalleryPageView::MovePage(int index, float seconds, std::function<void()> then) {
    if (index >= 0 && index < int(data.size()) && Bind()) {
        hScroller->JumpToDataIndex(index, 0, 0, Engine::RecycledScroller::JumpSpacing::Ignored, pageEase, seconds);
        SetCurrentChapter(index);
        if (then)
            then();
    }
    TellPage();
}

void GalleryPageView::ChangePage(int index, std::function<void()> then) { MovePage(index, pageSeconds, std::move(then)); }

void GalleryPageView::ChangePageImmediate(int index, std::function<void()> then) { MovePage(index, 0, std::move(then)); }

void GalleryPageView::SetCurrentChapter(int index) {
    if (index == curIndex)
        return;
    curIndex = index >= 0 && index < int(data.size()) ? index : 0;
}

// Null when the scroller has no view for the current index, so callers must check the result.
GalleryListView* GalleryPageView::CurrentPage() const {
    Engine::RecycledScroller* scroller = hScroller.Get();
    return scroller ? dynamic_cast<GalleryListView*>(scroller->GetCellViewAtDataIndex(curIndex)) : nullptr;
}

Engine::RecycledScroller* GalleryPageView::CurrentList() const {
    GalleryListView* pageView = CurrentPage();
    return pageView ? pageView->scroller.Get() : nullptr;
}

// Answers from the pager's own copy of the categories, so it still names the old category after
// the configuration has been replaced and before Init runs.
std::string GalleryPageView::CurrentCategory() const {
    return curIndex >= 0 && curIndex < int(data.size()) ? data[size_t(curIndex)].category : std::string();
}

void GalleryPageView::RefreshPages() {
    if (Engine::RecycledScroller* scroller = hScroller.Get())
        scroller->RefreshActiveCellViews();
}


void GalleryPanel::BindWidgets() {
    Engine::Node& root = GetNode();
    if (!navListView)
        navListView = Engine::BindWidget<NavListView>(root, "Tabs");
    if (!galleryPageView)
        galleryPageView = Engine::BindWidget<GalleryPageView>(root, "Pager");
    // Each side calls the other, so they are linked only when both were found.
    if (navListView && galleryPageView) {
        navListView->pageView = galleryPageView;
        galleryPageView->navListView = navListView;
    }
}

void GalleryPanel::Awake() { BindWidgets(); }

void GalleryPanel::SetData() {
    // Repeated here because data may be set before the panel wakes; widgets already found are
    // kept.
    BindWidgets();
    if (NavListView* nav = navListView.Get())
        nav->Init();
    if (GalleryPageView* pager = galleryPageView.Get())
        pager->Init();
}

void GalleryPanel::Show() { GetNode().SetActive(true); }

void GalleryPanel::Start() {
    using Module::EventHandler;
    subscriptions.Add(Module::Msg::RemoveRecord, EventHandler::Of(this, &GalleryPanel::RemoveRecordHandler));
    subscriptions.Add(Module::Msg::ResetScroll, EventHandler::Of(this, &GalleryPanel::ResetScrollHandler));
    subscriptions.Add(Module::Msg::CloseGalleryPanel, EventHandler::Of(this, &GalleryPanel::CloseHandler));
    detail::ReopenLevelList();
    // Only a refresh still running can replace the categories, so otherwise no wait is started.
    if (PlayerMgr* player = PlayerMgr::Instance(); player && player->IsRefreshing())
        StartCoroutine(RebuildAfterRefresh());
}

// The library opens before the boot refresh ends: a category list that arrives while the
// gallery is shown replaces its tabs and pages, on the category the player was looking at.
Engine::Task<> GalleryPanel::RebuildAfterRefresh() {
    const std::vector<std::string> shown = CategoryIds();
    co_await Engine::WaitUntil(&PlayerMgr::RefreshEnded);
    const std::vector<std::string> ids = CategoryIds();
    // An unchanged list leaves tabs, pages and scroll positions as the player has them.
    if (ids == shown)
        co_return;
    // Indexes may have shifted, so the category is found again by id: with a, b, c before and x,
    // a, b now, a player on b moves from index 1 to 2; a category that is gone gives 0. This must
    // come before SetData, whose two Init calls read curCategory.
    if (GameMgr* game = GameMgr::Instance()) {
        const std::string current = galleryPageView ? galleryPageView->CurrentCategory() : std::string();
        const auto found = std::find(ids.begin(), ids.end(), current);
        game->curCategory = found == ids.end() ? 0 : int(found - ids.begin());
    }
    SetData();
}

// Only the page in view scrolls; the other pages keep their positions.
void GalleryPanel::ScrollToTop() {
    if (GalleryPageView* pager = galleryPageView.Get())
        if (GalleryListView* pageView = pager->CurrentPage())
            pageView->ScrollToTop();
}

void GalleryPanel::RemoveRecordHandler(const Engine::Object*, const Module::EventArgs&) {
    if (GalleryPageView* pager = galleryPageView.Get())
        pager->RefreshPages();
}

void GalleryPanel::ResetScrollHandler(const Engine::Object*, const Module::EventArgs&) { ScrollToTop(); }

void GalleryPanel::CloseHandler(const Engine::Object*, const Module::EventArgs&) { Engine::Object::Destroy(&GetNode()); }

void RegisterGalleryComponents() {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<NavCellView>("NavCellView")
        .Field("selectedColor", &NavCellView::selectedColor)
        .Field("unselectedColor", &NavCellView::unselectedColor);
    types.Declare<NavListView>("NavListView").Field("minWidth", &NavListView::minWidth);
    types.Declare<GalleryListView>("GalleryListView");
    // The page change's duration and curve can be set from data; the curve accepts just the three
    // names listed here.
    types.Declare<GalleryPageView>("GalleryPageView")
        .Field("pageSeconds", &GalleryPageView::pageSeconds)
        .Field("pageEase", &GalleryPageView::pageEase,
               {{"linear", Engine::Ease::Linear}, {"outCubic", Engine::Ease::OutCubic}, {"inOutCubic", Engine::Ease::InOutCubic}});
    types.Declare<GalleryPanel>("GalleryPanel");
    Module::ObjectMgr::RegisterWindow<GalleryPanel>("GalleryPanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
