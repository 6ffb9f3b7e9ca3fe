/*
 * Builds the home screen as one recycled vertical list: carousel, promotion strip, title, rows of
 * pictures and a closing row. HomeListView copies the latest pictures from PlayerMgr in Init, then
 * answers the scroller's questions about row count, height and cell from that copy, so Init has to
 * run before a reload. The carousel is itself a data source for a horizontal scroller inside the
 * first row, with a coroutine turning its pages and a pager that hands upright drags to the list
 * around it. Taps lead to a level list dialog, a web page or a message on the event bus. HomePanel
 * listens on that bus and turns messages into a refresh, a rebuild, a scroll reset or its own
 * removal.
 */
#include "app/library/HomePanel.h"

#include "app/core/DefineUtility.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/library/LevelListDialog.h"
#include "app/library/PictureCell.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Brimora::Album {

using Module::GameMgr;
using Module::PlayerMgr;
using Module::StringExtension;
using Utility::DefineUtility;

namespace {

constexpr int OpensCategory = 2;  // a carousel entry that opens the level list dialog of `p`
constexpr int OpensLink = 3;      // a carousel entry that opens the web page `p`
constexpr int PromOpensList = 1;  // a promotion slot that opens its category's dialog
constexpr float TitleFontSize = 40;
constexpr float ResetSeconds = 0.3f;
// A tablet's panels are laid out for the phone's width, so rows sized by width take far more
// of its height: the carousel and the promotion strip are shown smaller there, and the
// picture rows square, which leaves the pictures at least the phone's share of the screen.
constexpr float TabletBannerScale = 0.65f;

// Without a GameMgr the layout is the phone's. GetCellSize and GetCellView both ask here, so a
// row's slot and its content agree on the scale.
bool OnTablet() {
    const GameMgr* game = GameMgr::Instance();
    return game && game->isPad;
}

// Lays the row's content out at its full size and shows it scaled about its top centre, in
// a slot the list gives the scaled height. The content moves under one child made for it;
// the widgets the row found when it woke stay its own.
void ShowScaled(Engine::RecycledCellView& row, float scale, float height) {
    // Rows are recycled, so this runs again on a row that already has its "Scaled" child. The
    // widgets are moved on the first call; later calls just set the size and scale.
    Engine::Node& node = row.GetNode();
    Engine::Node* body = node.Find("Scaled");
    if (!body) {
        // The children are listed before "Scaled" is created, so it is not among the nodes moved
        // into it, and the loop that reparents them does not walk a child list it is changing.
        std::vector<Engine::Node*> content;
        for (const auto& child : node.Children())
            content.push_back(child.get());
        body = node.CreateChild("Scaled");
        auto& rect = body->ReplaceTransform<Engine::RectTransform>();
        rect.anchorMin = {0, 1};
        rect.anchorMax = {1, 1};
        rect.pivot = {0.5f, 1};
        rect.anchoredPosition = {0, 0};
        // A carousel's next page lies beside the narrower strip, on screen.
        body->AddComponent<Engine::RectMask2D>();
        for (Engine::Node* child : content)
            child->SetParent(body);
    }
    // The height here is the unscaled one. Content laid out 400 high and shown at 0.65 covers 260,
    // which is the slot height GetCellSize works out with the same factor. The width offset is 0
    // because the anchors already stretch the body across the row.
    if (auto* rect = Engine::RectTransform::Of(*body))
        rect->sizeDelta = {0, height};
    body->GetTransform().localScale = {scale, scale, 1};
}

// The category id does double duty: it selects the pictures and is the text key of the dialog's
// title.
void ShowCategoryDialog(const std::string& category) {
    if (GameMgr* game = GameMgr::Instance())
        ShowLevelListDialog(game->galleryTrans.Get(), category, StringExtension::ToLocale(category), false);
}

// Links come with the catalogue from the configuration server: only web pages are opened.
void OpenWebPage(const std::string& url) {
    // rfind with position 0 can match at the very start alone, so this is a prefix test. It is
    // case-sensitive, and an empty link is refused as well.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        Engine::Log::Warning("TopBarCellView", "refused to open a link that is not a web page: " + url);
        return;
    }
    Engine::Platform::Urls().Open(url);
}

} // namespace

void IndicatorCtrl::Awake() {
    if (!dotTemplate)
        dotTemplate = GetNode().Find("Dot");
    // The template stays hidden for good; Init switches on each copy it makes.
    if (Engine::Node* dot = dotTemplate.Get())
        dot->SetActive(false);
}

void IndicatorCtrl::Clear() {
    for (auto& dot : indicatorList)
        if (Engine::Image* image = dot.Get()) {
            // Hidden now: the node itself goes at the end of the frame.
            image->GetNode().SetActive(false);
            Engine::Object::Destroy(&image->GetNode());
        }
    // Emptied at once, so a following SetIndex colours the new dots and not those waiting to be
    // destroyed.
    indicatorList.clear();
}

void IndicatorCtrl::Init(int count, int index) {
    Clear();
    Engine::Node* dot = dotTemplate.Get();
    for (int i = 0; dot && i < count; ++i) {
        Engine::Node* copy = GetNode().AddChild(dot->Clone());
        copy->SetActive(true);
        // Places the dots evenly about the middle. With a spacing of 34, three dots stand at -34,
        // 0 and 34, and two at -17 and 17.
        if (auto* rect = Engine::RectTransform::Of(*copy))
            rect->anchoredPosition = {(float(i) - float(count - 1) / 2) * spacing, 0};
        // One element is added per dot, even if the copy has no Image, so that position i in the
        // list stays entry i of the carousel.
        indicatorList.emplace_back(copy->GetComponent<Engine::Image>());
    }
    SetIndex(index);
}

// Recolours the whole row, so the caller need not know which dot was lit before. An index outside
// the row leaves them all in the off colour.
void IndicatorCtrl::SetIndex(int index) {
    for (size_t i = 0; i < indicatorList.size(); ++i)
        if (Engine::Image* image = indicatorList[i].Get())
            image->color = int(i) == index ? onColor : offColor;
}


Engine::ScrollRect* CarouselScrollRect::Outer() const {
    // The search starts at the parent, since the carousel is a ScrollRect too and must not find
    // itself.
    Engine::Node* parent = GetNode().Parent();
    return parent ? parent->GetComponentInParent<Engine::ScrollRect>() : nullptr;
}

void CarouselScrollRect::OnInitializePotentialDrag(Engine::PointerEventData& e) {
    // The list around hears of the finger too: it may yet be handed the drag.
    if (Engine::ScrollRect* outer = Outer())
        outer->OnInitializePotentialDrag(e);
    ScrollRectPage::OnInitializePotentialDrag(e);
}

void CarouselScrollRect::OnBeginDrag(Engine::PointerEventData& e) {
    Engine::ScrollRect* outer = Outer();
    // The direction is judged once, from the first movement, and holds until the finger lifts. A
    // delta of (3, -8) goes to the list; (8, 3) and the tie (5, 5) stay with the carousel. With no
    // list around it, nothing is routed.
    routed = outer && std::abs(e.delta.y) > std::abs(e.delta.x);
    if (routed)
        outer->OnBeginDrag(e);
    else
        ScrollRectPage::OnBeginDrag(e);
}

void CarouselScrollRect::OnDrag(Engine::PointerEventData& e) {
    // A routed drag whose outer list has gone is dropped. It does not fall back to the pager,
    // which was not told of its beginning.
    if (!routed)
        ScrollRectPage::OnDrag(e);
    else if (Engine::ScrollRect* outer = Outer())
        outer->OnDrag(e);
}

void CarouselScrollRect::OnEndDrag(Engine::PointerEventData& e) {
    if (!routed) {
        ScrollRectPage::OnEndDrag(e);
        return;
    }
    // A routed drag ends in the list that received its beginning, and the pager's own end handling
    // is skipped.
    routed = false;
    if (Engine::ScrollRect* outer = Outer())
        outer->OnEndDrag(e);
}

void TopBarCellView::BindWidgets() {
    // Both Awake and SetData come here, whichever is first. The guard matters for
    // placeholderColor: read again after a banner was shown, it would pick up white in place of
    // the template's tint.
    if (bound)
        return;
    bound = true;
    button = Engine::BindWidget<Engine::Button>(GetNode(), "Card");
    thumbnail = Engine::BindWidget<Engine::Image>(GetNode(), "Card/Image");
    title = Engine::BindWidget<Engine::Text>(GetNode(), "Card/Title");
    if (Engine::Image* image = thumbnail.Get())
        placeholderColor = image->color;
}

void TopBarCellView::Awake() { BindWidgets(); }

void TopBarCellView::Start() {
    // Added once per cell. OnBtn reads `data` at the moment of the tap, so a reused cell acts for
    // its current entry without a new listener.
    if (button)
        button->AddListener([this] { OnBtn(); });
}

void TopBarCellView::OnDestroy() { Recycle(); }

void TopBarCellView::SetData(const Module::TopConfigEntity& entry) {
    BindWidgets();
    data = entry;
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    if (Engine::Image* image = thumbnail.Get()) {
        image->sprite = objects ? objects->GetTexture(entry.n) : nullptr;
        // The template's tint stands in for a missing banner; a banner shows in its own colours.
        image->color = image->sprite ? Engine::Color{1, 1, 1, 1} : placeholderColor;
    }
    // The text is set even when the entry opens no category, because a reused cell may still show
    // the name of its last one.
    if (Engine::Text* t = title.Get())
        t->SetText(entry.t == OpensCategory ? StringExtension::ToLocale(entry.p) : std::string());
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
}

void TopBarCellView::Recycle() {
    if (Engine::Image* image = thumbnail.Get()) {
        image->sprite = nullptr;
        image->color = placeholderColor;
    }
    // With no entry the button does nothing until the next SetData.
    data.reset();
}

void TopBarCellView::OnBtn() {
    if (!data)
        return;
    // An entry of another type is a plain picture: tapping it has no effect.
    if (data->t == OpensCategory)
        ShowCategoryDialog(data->p);
    else if (data->t == OpensLink)
        OpenWebPage(data->p);
}


void TopBarListView::Awake() {
    Engine::Node& root = GetNode();
    // The scroller and the pager are two components of the same "Carousel" node. A reference that
    // is already set is kept.
    if (!hScroller)
        hScroller = Engine::BindWidget<Engine::RecycledScroller>(root, "Carousel");
    if (!page)
        page = Engine::BindWidget<UI::ScrollRectPage>(root, "Carousel");
    if (!indicator)
        indicator = Engine::BindWidget<IndicatorCtrl>(root, "Dots");
}

void TopBarListView::SetData(const std::vector<Module::TopConfigEntity>& entries) {
    Engine::RecycledScroller* scroller = hScroller.Get();
    if (scroller) {
        scroller->SetDataSource(this);
    }
    // The entries are copied, so later cell requests do not depend on the caller's vector. The
    // copy and dataCount must be in place before ReloadData, because the scroller's callbacks read
    // both.
    data = entries;
    curIndex = 0;
    dataCount = int(data.size());
    if (IndicatorCtrl* dots = indicator.Get())
        dots->Init(dataCount, 0);
    if (UI::ScrollRectPage* p = page.Get()) {
        Engine::Ref<TopBarListView> self(this);
        p->endDragEvent = [self](int target, std::function<void(bool)>) {
            // Never answered: a drag on the carousel always ends on an entry.
            if (TopBarListView* carousel = self.Get())
                carousel->OnEndDrag(target);
        };
        // The pager keeps an index and a page count of its own; they are set along with the
        // list's, and MoveTo keeps the index in step afterwards.
        p->curIndex = 0;
        p->pageCount = dataCount;
    }
    if (scroller) {
        scroller->ReloadData(0);
        scroller->JumpToDataIndex(0);
    }
    RestartTurning();
}

void TopBarListView::Recycle() {
    // A row put back in the pool must not go on turning. SetData sets up the drag handler, the
    // dots and the coroutine afresh when the row is used again.
    StopCoroutine(turning);
    turning = {};
    if (UI::ScrollRectPage* p = page.Get())
        p->endDragEvent = nullptr;
    if (IndicatorCtrl* dots = indicator.Get())
        dots->Clear();
}

int TopBarListView::GetNumberOfCells(Engine::RecycledScroller&) { return dataCount; }

// One page is one design width, whatever the entry.
float TopBarListView::GetCellSize(Engine::RecycledScroller&, int) { return DefineUtility::StandardResolution.x; }

Engine::RecycledCellView* TopBarListView::GetCellView(Engine::RecycledScroller& scroller, int dataIndex) {
    TopBarCellView* t = cellTemplate.Get<TopBarCellView>();
    auto* cell = t ? scroller.GetCellView(*t) : nullptr;
    // The cell is null if the template or the scroller gave none. For an index out of range the
    // cell is returned unfilled, and `data` is not read.
    if (!cell || dataIndex < 0 || dataIndex >= dataCount)
        return cell;
    cell->GetTransform().localScale = {1, 1, 1};
    Engine::Vec3 p = cell->GetTransform().LocalPosition();
    cell->GetTransform().SetLocalPosition({p.x, p.y, 0});
    cell->SetData(data[size_t(dataIndex)]);
    return cell;
}

// The one place that changes page after binding, so the scroller, the pager and the dots cannot
// drift apart. Callers pass an index already wrapped into 0 to dataCount - 1.
void TopBarListView::MoveTo(int index) {
    curIndex = index;
    if (Engine::RecycledScroller* scroller = hScroller.Get())
        scroller->JumpToDataIndex(curIndex, 0, 0, Engine::RecycledScroller::JumpSpacing::Ignored, Engine::Ease::Linear, PageSeconds);
    if (UI::ScrollRectPage* p = page.Get())
        p->curIndex = curIndex;
    if (IndicatorCtrl* dots = indicator.Get())
        dots->SetIndex(curIndex);
}

void TopBarListView::RestartTurning() {
    // The old coroutine is stopped first, so at most one turns the pages. None is started for an
    // empty carousel, which also keeps the remainder by dataCount in Turning from dividing by
    // zero.
    StopCoroutine(turning);
    turnedAt = Engine::Time::Now();
    turning = dataCount > 0 ? StartCoroutine(Turning()) : Engine::TaskHandle{};
}

double TopBarListView::SinceTurn() const { return Engine::Time::Now() - turnedAt; }

Engine::Task<> TopBarListView::Turning() {
    for (;;) {
        // Strictly longer than the interval: the turn comes in the frame after it has passed.
        co_await Engine::WaitUntil([this] { return SinceTurn() > DefineUtility::ScrollTopTime + 1e-6; });
        // Wraps at the end: with four entries, 3 is followed by (3 + 1) % 4 = 0.
        MoveTo((curIndex + 1) % dataCount);
        // Counted from the start of the slide, so the PageSeconds it takes are part of the
        // interval.
        turnedAt = Engine::Time::Now();
    }
}

void TopBarListView::OnEndDrag(int target) {
    if (dataCount <= 0)
        return;
    // The pager may report a page before the first or after the last. In C++ a remainder keeps the
    // sign, hence the second step: with four entries, -1 gives -1, then 3, and 4 gives 0.
    MoveTo(((target % dataCount) + dataCount) % dataCount);
    // Starts the interval again, so the page the user has just chosen stays for a full turn.
    RestartTurning();
}


void PromCell::BindWidgets() {
    // Show may come before Awake, so both bind and the flag lets the first one do the work.
    if (bound)
        return;
    bound = true;
    thumbnail = Engine::BindWidget<Engine::Image>(GetNode(), "Image");
    nameText = Engine::BindWidget<Engine::Text>(GetNode(), "Name");
    button = Engine::BindWidget<Engine::Button>(GetNode(), "");
}

void PromCell::Awake() { BindWidgets(); }

void PromCell::Start() {
    if (button)
        button->AddListener([this] { OnBtn(); });
}

void PromCell::OnDestroy() { Recycle(); }

void PromCell::Show(const Module::PromoteConfigEntity& entry) {
    BindWidgets();
    // The slot keeps its own copy for OnBtn. The field `n` serves as text key, picture name and,
    // for a slot that opens a list, category id.
    promote = entry;
    if (Engine::Text* t = nameText.Get())
        t->SetText(StringExtension::ToLocale(entry.n));
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    if (Engine::Image* image = thumbnail.Get())
        image->sprite = objects ? objects->GetTexture(entry.n) : nullptr;
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
}

// This is a plain component, not a scroller cell, so the strip calls it for each slot when its own
// row is recycled.
void PromCell::Recycle() {
    if (Engine::Image* image = thumbnail.Get())
        image->sprite = nullptr;
    promote.reset();
}

void PromCell::OnBtn() {
    if (!promote)
        return;
    // A slot of this type with an empty category does nothing. A slot of another type asks for the
    // panel switch instead, as the button of the last row does.
    if (promote->t == PromOpensList) {
        if (!promote->n.empty())
            ShowCategoryDialog(promote->n);
        return;
    }
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::SwitchLibraryPanel);
}


void PromListView::CollectSlots() {
    // The slots are gathered once, in the order of the walk, and that order decides which entry
    // each one shows. ShowScaled may later move them under another node; the references collected
    // here still lead to them.
    if (!promCellList.empty())
        return;
    GetNode().Walk([this](Engine::Node& n) {
        if (auto* slot = n.GetComponent<PromCell>())
            promCellList.emplace_back(slot);
    });
}

void PromListView::Awake() { CollectSlots(); }

void PromListView::SetData(const std::vector<Module::PromoteConfigEntity>* entries) {
    CollectSlots();
    if (!entries)
        return;
    // Stops at the shorter of the two: five entries on a strip of three slots show the first
    // three. A null list leaves the slots as they are.
    for (size_t k = 0; k < entries->size() && k < promCellList.size(); ++k)
        if (PromCell* slot = promCellList[k].Get())
            slot->Show((*entries)[k]);
}

void PromListView::Recycle() {
    for (auto& slot : promCellList)
        if (PromCell* cell = slot.Get())
            cell->Recycle();
}


void TextCellView::Awake() { cellText = Engine::BindWidget<Engine::Text>(GetNode(), "Label"); }

void TextCellView::SetData(const std::string& text, float fontSize, Engine::FontStyle style) {
    if (Engine::Text* t = cellText.Get()) {
        t->SetText(text);
        t->fontSize = fontSize;
        t->style = style;
    }
}

void TextCellView::Hide() {
    if (Engine::Text* t = cellText.Get())
        t->SetText({});
}


void MoreCtrl::Awake() { button = Engine::BindWidget<Engine::Button>(GetNode(), "Button"); }

void MoreCtrl::Start() {
    // The listener captures nothing, so it does not depend on this row.
    if (button)
        button->AddListener([] {
            if (Module::EventMgr* bus = Module::EventMgr::Instance())
                bus->PostMessage(Module::Msg::SwitchLibraryPanel);
        });
}


void HomeListView::Awake() {
    if (!vScroller)
        vScroller = GetNode().GetComponent<Engine::RecycledScroller>();
}

// Callers test this before they dereference vScroller: false means there is no scroller to work
// with.
bool HomeListView::Bind() { return binding.Bind(*this, vScroller, *this) != detail::Bound::Missing; }

void HomeListView::Init() {
    PlayerMgr* player = PlayerMgr::Instance();
    // No player gives an empty list, which the rows below show as loading. The grid is handed the
    // address of `data`, so the vector must stay a member; giving it new contents does not move
    // it.
    data = player ? player->GetLevelListByCategory(DefineUtility::LatestLevelKey) : std::vector<Module::LevelData>{};
    levelCount = int(data.size());
    grid.levels = &data;
    grid.category = DefineUtility::LatestLevelKey;
}

void HomeListView::Start() {
    // Init should have run by now, since the reload asks for row counts and cells straight from
    // `data`.
    if (Bind())
        binding.Reload(*vScroller);
}

bool HomeListView::IsMoreRow(int row) const {
    // True for the first row whose first picture would lie past the end. With two per row and five
    // pictures, rows 3, 4 and 5 start at pictures 0, 2 and 4, and row 6 at 6, so row 6 is the one.
    // With no pictures it is also true of row 3, which is why callers check levelCount first.
    return row >= FixedRows && (row - FixedRows) * detail::PictureGrid::PerRow() >= levelCount;
}

int HomeListView::GetNumberOfCells(Engine::RecycledScroller&) {
    // With no pictures there are four rows: the three fixed ones and a loading row.
    if (levelCount <= 0)
        return FixedRows + 1;
    const int n = detail::PictureGrid::PerRow();
    // Rounds up so that a part-filled row counts. Five pictures at two per row give (5 + 1) / 2 =
    // 3 rows, and 3 + 3 + 1 = 7 in all.
    return (levelCount + n - 1) / n + FixedRows + 1;
}

float HomeListView::GetCellSize(Engine::RecycledScroller&, int row) {
    const float banner = OnTablet() ? TabletBannerScale : 1;
    // The order of these tests has to match GetCellView, or a row would get the height of another
    // kind.
    switch (row) {
    case 0: return DefineUtility::HomeTopHeight * banner;
    case 1: return DefineUtility::HomePromHeight * banner;
    case 2: return DefineUtility::HomeTextHeight;
    default: break;
    }
    if (levelCount <= 0)
        return DefineUtility::LoadingCellHeight;
    if (IsMoreRow(row))
        return DefineUtility::OtherCellHeight;
    return OnTablet() ? DefineUtility::StandardResolution.x / float(detail::PictureGrid::PerRow()) : detail::PictureGrid::RowHeight();
}

Engine::RecycledCellView* HomeListView::GetCellView(Engine::RecycledScroller& list, int row) {
    PlayerMgr* player = PlayerMgr::Instance();
    // Stays null when a template is not available or the list returns no cell, and the steps at
    // the end allow for that.
    Engine::RecycledCellView* cell = nullptr;
    if (row == 0) {
        if (TopBarListView* t = topTemplate.Get<TopBarListView>())
            if (auto* top = list.GetCellView(*t)) {
                static const std::vector<Module::TopConfigEntity> none;
                // Without a configuration the carousel is still bound, to no entries: it has no
                // dots and does not turn.
                top->SetData(player && player->topConfig ? player->topConfig->data : none);
                cell = top;
            }
    } else if (row == 1) {
        if (PromListView* t = promTemplate.Get<PromListView>())
            if (auto* prom = list.GetCellView(*t)) {
                prom->SetData(player && player->promoteConfig ? &player->promoteConfig->data : nullptr);
                cell = prom;
            }
    } else if (row == 2) {
        if (TextCellView* t = textTemplate.Get<TextCellView>())
            if (auto* text = list.GetCellView(*t)) {
                text->SetData(StringExtension::ToLocale("RECENT"), TitleFontSize, Engine::FontStyle::Regular);
                cell = text;
            }
    } else if (levelCount <= 0) {
        // Tested before IsMoreRow, which would also claim this row when there are no pictures.
        cell = grid.LoadingRow(list);
    } else if (!IsMoreRow(row)) {
        // The row is named by its place in the whole list, while the grid counts picture rows from
        // 0: list row 3 is the grid's row 0.
        rowName = std::to_string(row);
        cell = grid.RowFor(list, row - FixedRows, rowName);
    } else if (MoreCtrl* t = moreTemplate.Get<MoreCtrl>()) {
        cell = list.GetCellView(*t);
    }
    // Resets the cell's own scale. The tablet scale sits on the child made by ShowScaled, so this
    // does not undo it.
    if (cell)
        cell->GetTransform().localScale = {1, 1, 1};
    // The full height is passed here; GetCellSize has already given the slot the reduced one.
    if (cell && row < 2 && OnTablet())
        ShowScaled(*cell, TabletBannerScale, row == 0 ? DefineUtility::HomeTopHeight : DefineUtility::HomePromHeight);
    return cell;
}

void HomeListView::ResetScroll() {
    detail::ListBinding::ResetScroll(vScroller.Get(), Engine::RecycledScroller::JumpSpacing::Ignored, ResetSeconds);
}

void HomeListView::ReloadLevelList() {
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::FloatDownMessage);
    // The new pictures are read before the reload, because the scroller asks for counts and cells
    // from `data`.
    Init();
    if (Bind())
        vScroller->ReloadData(0);
}

void HomeListView::RefreshVisibleRows() {
    // Redraws the rows on screen in place, without a reload, so neither the row count nor the
    // scroll position is touched. A negative start index ends the loop at once, and the cast
    // passes over missing cells and rows of other kinds.
    Engine::RecycledScroller* list = vScroller.Get();
    if (!list)
        return;
    // Only the picture rows follow the player's data; the fixed rows stay as they are.
    for (int row = list->StartDataIndex(); row >= 0 && row <= list->EndDataIndex(); ++row)
        if (auto* pictures = dynamic_cast<PictureRow*>(list->GetCellViewAtDataIndex(row)))
            pictures->RefreshCellView();
}


void HomePanel::Awake() {
    if (!homeListView)
        homeListView = Engine::BindWidget<HomeListView>(GetNode(), "List");
}

void HomePanel::SetData() {
    // Loads the data but does not reload the scroller; that comes with the list's own Start, or
    // with ReloadLevelList.
    if (HomeListView* list = homeListView.Get())
        list->Init();
}

void HomePanel::Show() { GetNode().SetActive(true); }

void HomePanel::Start() {
    using Module::EventHandler;
    // RemoveRecord and RefreshCollection change how pictures look, so they redraw visible rows,
    // while ReloadLevel reads the list anew.
    subscriptions.Add(Module::Msg::RemoveRecord, EventHandler::Of(this, &HomePanel::RefreshHandler));
    subscriptions.Add(Module::Msg::ResetScroll, EventHandler::Of(this, &HomePanel::ResetScrollHandler));
    subscriptions.Add(Module::Msg::CloseHomePanel, EventHandler::Of(this, &HomePanel::CloseHandler));
    subscriptions.Add(Module::Msg::RefreshCollection, EventHandler::Of(this, &HomePanel::RefreshCollectionHandler));
    subscriptions.Add(Module::Msg::ReloadLevel, EventHandler::Of(this, &HomePanel::ReloadLevelHandler));
    detail::ReopenLevelList();
}

void HomePanel::RefreshHandler(const Engine::Object*, const Module::EventArgs&) {
    if (HomeListView* list = homeListView.Get())
        list->RefreshVisibleRows();
}

void HomePanel::RefreshCollectionHandler(const Engine::Object* sender, const Module::EventArgs& e) { RefreshHandler(sender, e); }

void HomePanel::ResetScrollHandler(const Engine::Object*, const Module::EventArgs&) {
    if (HomeListView* list = homeListView.Get())
        list->ResetScroll();
}

void HomePanel::CloseHandler(const Engine::Object*, const Module::EventArgs&) { Engine::Object::Destroy(&GetNode()); }

void HomePanel::ReloadLevelHandler(const Engine::Object*, const Module::EventArgs& e) {
    const std::string* cate = detail::CategoryArg(e);
    // The message may carry no category or one belonging to another list; Home rebuilds for its
    // own key alone.
    if (cate && *cate == DefineUtility::LatestLevelKey)
        if (HomeListView* list = homeListView.Get())
            list->ReloadLevelList();
}

void RegisterHomeComponents() {
    // The dots and the pager have fields declared here. The other types are declared by name alone
    // and look up their widgets or slots when they wake.
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<IndicatorCtrl>("IndicatorCtrl")
        .Field("onColor", &IndicatorCtrl::onColor)
        .Field("offColor", &IndicatorCtrl::offColor)
        .Field("spacing", &IndicatorCtrl::spacing);
    // After the app's scroll views, whose pager fields the carousel takes.
    types.Declare<CarouselScrollRect>("CarouselScrollRect").Base(types.Fields<UI::ScrollRectPage>());
    types.Declare<TopBarCellView>("TopBarCellView");
    types.Declare<TopBarListView>("TopBarListView");
    types.Declare<PromCell>("PromCell");
    types.Declare<PromListView>("PromListView");
    types.Declare<TextCellView>("TextCellView");
    types.Declare<MoreCtrl>("MoreCtrl");
    types.Declare<HomeListView>("HomeListView");
    types.Declare<HomePanel>("HomePanel");
    Module::ObjectMgr::RegisterWindow<HomePanel>("HomePanel", Module::Placement::Bottom);
}

} // namespace Brimora::Album
