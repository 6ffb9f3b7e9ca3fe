/*
 * Draws one picture cell, the rows that group cells, and a spinning placeholder. Show resets a
 * cell, paints marks, heart and label at once, and leaves an id with a due time; the coroutine
 * begun in Start waits for that time and hands ImageMgr a load task, whose callbacks end in
 * ThumbnailArrived or ThumbnailFailed. Cells are reused, so both compare the id they get with the
 * one now bound. Release drops the thumbnail and the pending request at every bind, hide and
 * destroy. Lists differ through the CellRules they pass.
 */
#include "app/library/PictureCell.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/library/DailyPanel.h"
#include "app/ui/ObjectMgr.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"

#include <array>

namespace Brimora::Album {

using Module::ImageMgr;
using Module::PlayerMgr;
using Tap = CellRules::Tap;
using Extra = CellRules::Extra;

// The values are, in order: tap, heart, heartRefreshesLists, extra.
const CellRules CellRules::Gallery{Tap::EnterUnlessFinished, true, false, Extra::NewTag};
const CellRules CellRules::Daily{Tap::EnterUnlessFinished, true, true, Extra::DayOfMonth};
const CellRules CellRules::Today{Tap::EnterUnlessFinished, true, false, Extra::TodaysDate};

// Cells keep the address of their rules, so both sets are statics that outlive them. Every tab but
// Favorite gets the first set.
const CellRules& CellRules::Works(Module::WorksType tab) {
    static const CellRules own{Tap::AskOnceStarted, false, false, Extra::None};
    static const CellRules favourites{Tap::AskOnceStartedElseEnter, true, true, Extra::None};
    return tab == Module::WorksType::Favorite ? favourites : own;
}

void PictureCell::SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* n = node.Get(); n && n->ActiveSelf() != shown)
        n->SetActive(shown);
}

void PictureCell::BindWidgets() {
    if (bound)
        return;
    // Marked before the lookups, so they run once; a widget the template lacks stays null and is
    // not searched for again.
    bound = true;
    Engine::Node& root = GetNode();
    content = root.Find("Content");
    thumbnail = Engine::BindWidget<Engine::Image>(root, "Content/Thumb");
    loading = root.Find("Content/Loading");
    spinner = root.Find("Content/Loading/Spinner");
    retryObj = root.Find("Content/Loading/Retry");
    finish = root.Find("Content/Finish");
    favImg = Engine::BindWidget<Engine::Image>(root, "Content/Fav/Heart");
    favBtn = Engine::BindWidget<Engine::Button>(root, "Content/Fav");
    favObj = root.Find("Content/Fav");
    progBg = root.Find("Content/Prog");
    progImg = Engine::BindWidget<Engine::Image>(root, "Content/Prog/Fill");
    cellBtn = Engine::BindWidget<Engine::Button>(root, "Content");
    // The extra labels a cell may carry; a template holds the one its list shows.
    tagObj = root.Find("Content/Tag");
    // The first path that yields a text wins.
    for (const char* path : {"Content/Day/Label", "Date"})
        if (Engine::Node* n = root.Find(path); n && !extraTxt)
            extraTxt = n->GetComponent<Engine::Text>();
}

void PictureCell::Awake() { BindWidgets(); }

void PictureCell::Start() {
    // A Show that ran before Start loses nothing: its request waits in pendingId until this loop
    // looks at it.
    StartCoroutine(Requests());
    if (cellBtn)
        cellBtn->AddListener([this] { OnCellBtn(); });
    if (favBtn)
        favBtn->AddListener([this] { OnFavBtn(); });
}

// The reference points into levelData and ends with the next bind or hide, so a caller that may
// set one off has to copy it.
const std::string& PictureCell::Id() const {
    static const std::string none;
    return levelData ? levelData->n : none;
}

// With no player or no picture bound the answer is Normal, which the taps treat as not started.
LevelState PictureCell::State() const {
    PlayerMgr* player = PlayerMgr::Instance();
    return player && !Id().empty() ? player->GetState(Id()) : LevelState::Normal;
}

void PictureCell::Show(const LevelData& level, const CellRules& listRules, int day) {
    BindWidgets();
    // A list's refresh binds a shown cell again without recycling it: what it holds goes first.
    Release();
    // Set before the calls below, which read the id and the rules from the members.
    levelData = level;
    rules = &listRules;
    if (thumbnail) {
        thumbnail->sprite = nullptr;
        thumbnail->SetEnabled(false);
    }
    SetShown(loading, true);
    // A reused cell may still show the retry sign of an earlier failed load.
    ShowWaiting(true);
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    SetShown(content, true);
    ShowExtra(day);
    // Set once, not hidden first and shown again: a fling binds every cell many times.
    ShowMarks();
    ShowHeart();
    PlayerMgr* player = PlayerMgr::Instance();
    SetShown(tagObj, rules->extra == Extra::NewTag && player && player->IsLevelTagNew(level.u, level.n));
    // A slot of a page that is not on screen asks for nothing until it is shown again.
    if (!level.n.empty() && GetNode().ActiveInHierarchy()) {
        // Each bind overwrites the id and the due time. Binds at 1.00 and 1.03 with a delay of
        // 0.06 move the due time from 1.06 to 1.09, and only the second picture is asked for.
        pendingId = level.n;
        requestAt = Engine::Time::Now() + RequestDelay;
    }
}

void PictureCell::ShowExtra(int day) {
    Engine::Text* text = extraTxt.Get();
    if (!text)
        return;
    if (rules->extra == Extra::DayOfMonth) {
        text->SetText(std::to_string(day));
    } else if (rules->extra == Extra::TodaysDate) {
        const Engine::DateTime now = Engine::Time::LocalNow();
        text->SetText(Module::StringExtension::ToLocale("DAILY_DATE", {DailyListView::MonthName(now.Month()), std::to_string(now.Day())}));
    }
}

// Both nodes lie below the loading node, so neither is seen once the thumbnail has arrived.
void PictureCell::ShowWaiting(bool waiting) {
    SetShown(spinner, waiting);
    SetShown(retryObj, !waiting);
}

// Loops for as long as the cell lives, sleeping until a bind falls due or, after a failure, until
// the network returns.
Engine::Task<> PictureCell::Requests() {
    for (;;) {
        co_await Engine::WaitUntil([this] {
            if (failed) {
                const ImageMgr* images = ImageMgr::Instance();
                // If the load failed at count 3, a count of 4 wakes the loop. A tap or a new bind
                // clears the flag instead, and the due time below decides.
                return images && images->NetworkReturns() != failedAtReturn;
            }
            // The small slack keeps a rounding error in the summed due time from costing another
            // wait.
            return !pendingId.empty() && Engine::Time::Now() + 1e-9 >= requestAt;
        });
        if (failed) {
            // Retry sets a due time of now, so the next wait ends without the bind delay.
            Retry();
            continue;
        }
        // One task object serves the cell for every picture. Its callbacks hold a Ref instead of
        // this, since they may run after the cell is gone.
        if (!imageLoadTask) {
            Engine::Ref<PictureCell> self(this);
            imageLoadTask = std::make_shared<Module::ImageLoadTask>(
                std::to_string(GetInstanceID()), 1,
                [self](Module::ThumbnailLease arrived) {
                    if (PictureCell* cell = self.Get())
                        cell->ThumbnailArrived(std::move(arrived));
                },
                [self](const std::string& level) {
                    if (PictureCell* cell = self.Get())
                        cell->ThumbnailFailed(level);
                });
        }
        imageLoadTask->level = std::move(pendingId);
        // A moved-from string has no guaranteed content; unless it is cleared, the wait above
        // could end again for the same request.
        pendingId.clear();
        if (ImageMgr* images = ImageMgr::Instance())
            images->LoadThumbnail(imageLoadTask);
    }
}

void PictureCell::ThumbnailArrived(Module::ThumbnailLease arrived) {
    Engine::Image* image = thumbnail.Get();
    // An arrival for a picture bound earlier is dropped here, so it cannot appear in a cell that
    // has moved on.
    if (!image || !arrived || arrived.Id() != Id())
        return;
    // The cell holds the lease for as long as the image uses its texture. The texture is read from
    // the member, because the parameter is empty-handed after the move.
    lease = std::move(arrived);
    image->sprite = lease.Texture();
    image->SetEnabled(true);
    SetShown(loading, false);
}

void PictureCell::ThumbnailFailed(const std::string& level) {
    // A late failure for another picture, or one after a thumbnail is already held, changes
    // nothing.
    if (level != Id() || lease)
        return;
    failed = true;
    const ImageMgr* images = ImageMgr::Instance();
    // Taken at the moment of failure, so only a later return of the network starts a retry.
    failedAtReturn = images ? images->NetworkReturns() : 0;
    ShowWaiting(false);
}

void PictureCell::Retry() {
    if (!failed || Id().empty())
        return;
    failed = false;
    ShowWaiting(true);
    pendingId = Id();
    requestAt = Engine::Time::Now();
}

void PictureCell::Release() {
    // The image lets go of the texture before the lease on it is given up below.
    if (Engine::Image* image = thumbnail.Get()) {
        image->sprite = nullptr;
        image->SetEnabled(false);
    }
    pendingId.clear();
    failed = false;
    // Every bind gets its one retrying tap back.
    tapRetried = false;
    if (imageLoadTask)
        imageLoadTask->Cancel();
    lease.Reset();
}

void PictureCell::Hide() {
    Release();
    // With no level bound Id() is empty, so a late callback for the old picture fails its id
    // check.
    levelData.reset();
    SetShown(content, false);
}

void PictureCell::ShowMarks() {
    const LevelState state = State();
    SetShown(finish, state == LevelState::Finished);
    SetShown(progBg, state == LevelState::InProgress);
    // Progress is a percentage and the fill a fraction: 45 becomes 0.45.
    if (state == LevelState::InProgress && progImg)
        if (PlayerMgr* player = PlayerMgr::Instance())
            progImg->fillAmount = float(player->GetProgress(Id())) / 100.0f;
}

void PictureCell::ShowHeart() {
    SetShown(favObj, rules->heart && !Id().empty());
    if (!rules->heart || !favImg || Id().empty())
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    if (Module::ObjectMgr* objects = Module::ObjectMgr::Instance())
        favImg->sprite = objects->GetTexture(player && player->IsFav(Id()) ? "like_fill" : "like_nofill");
}

void PictureCell::OnCellBtn() {
    // A copy, because a dialog or message handler run from here may rebind the cell and end the
    // reference.
    const std::string id = Id();
    if (id.empty())
        return;
    // One tap asks again; when that fails too the picture itself may still open, so the next
    // tap does what a tap does.
    if (failed && !tapRetried) {
        tapRetried = true;
        Retry();
        return;
    }
    const LevelState state = State();
    // A picture in progress is entered from the gallery, but opens the dialog under either works
    // rule. A finished one opens the dialog everywhere.
    const bool ask = rules->tap == Tap::EnterUnlessFinished ? state == LevelState::Finished : state != LevelState::Normal;
    if (ask) {
        Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
        Module::GameMgr* game = Module::GameMgr::Instance();
        if (objects && game)
            objects->ShowEnterDialog(game->uiTrans.Get(), id,
                                     state == LevelState::Finished ? Module::NotifyType::Finish : Module::NotifyType::Progress);
    } else if (rules->tap != Tap::AskOnceStarted) {
        if (Module::EventMgr* bus = Module::EventMgr::Instance())
            bus->PostMessage(Module::Msg::EnterLevel, this, Module::TwoEventArgs(id, 1));
    }
}

void PictureCell::OnFavBtn() {
    const std::string id = Id();
    if (id.empty())
        return;
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->ModifyFav(id);
    // Redrawn from the record just changed, and before the message below, after which the cell may
    // show something else.
    ShowHeart();
    // The favourites grid is rebuilt without the picture; this cell may go with it.
    if (rules->heartRefreshesLists)
        if (Module::EventMgr* bus = Module::EventMgr::Instance())
            bus->PostMessage(Module::Msg::RefreshCollection);
}


void PictureRow::Awake() { FindCells(); }

// Searches once; a row that found no cells searches and logs again at the next call.
void PictureRow::FindCells() {
    if (!cells.empty())
        return;
    // Direct slots only: a slot holds one cell, and a cell never holds another.
    for (const auto& slot : GetNode().Children())
        if (PictureCell* cell = slot->GetComponentInChildren<PictureCell>(true))
            cells.emplace_back(cell);
    if (cells.empty())
        Engine::Log::Error("PictureRow", "no picture cells below " + GetNode().Name());
    // Both lists are sized to the cells, so one index is valid in all three.
    levels.resize(cells.size());
    days.resize(cells.size(), 0);
}

void PictureRow::Show(std::span<const LevelData* const> row, const CellRules& listRules, std::span<const int> rowDays,
                      const std::string& cate) {
    FindCells();
    rules = &listRules;
    if (category != cate)
        category = cate;
    // The levels are copied, so the caller's row need not outlive the call. With three cells and a
    // row of two, the third is emptied and gets hidden.
    for (size_t i = 0; i < cells.size(); ++i) {
        const LevelData* level = i < row.size() ? row[i] : nullptr;
        if (level)
            levels[i] = *level;
        else
            levels[i].reset();
        days[i] = i < rowDays.size() ? rowDays[i] : 0;
    }
    RefreshCellView();
}

// Rebinds from the stored copies, and each cell's Show reads the player's records afresh, so marks
// and hearts follow without new data.
void PictureRow::RefreshCellView() {
    FindCells();
    for (size_t i = 0; i < cells.size(); ++i)
        if (PictureCell* cell = cells[i].Get()) {
            if (levels[i])
                cell->Show(*levels[i], *rules, days[i]);
            else
                cell->Hide();
        }
}

// Slots without a level were hidden when the row was bound, so they are skipped. The stored levels
// stay until the next Show replaces them.
void PictureRow::Recycle() {
    for (size_t i = 0; i < cells.size(); ++i)
        if (PictureCell* cell = cells[i].Get(); cell && levels[i])
            cell->Hide();
}


void LoadingCellView::Awake() { spinner = GetNode().Find("Spinner"); }

void LoadingCellView::Update() {
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.05
    // turns it by 12.
    if (Engine::Node* s = spinner.Get())
        s->GetTransform().localRotation -= 240.0f * Engine::Time::DeltaTime();
}

void RegisterCellComponents() {
    // No fields: the widgets a cell shows are found below its node when it wakes, so a copy
    // binds its own tree's. The list names are the ones the templates were written with.
    auto& types = Engine::ComponentTypes::Instance();
    // Every name creates the same class; what sets the lists apart is the CellRules given to Show.
    for (const char* name : {"GalleryCell", "WorksCell", "DailyCell", "DailyCellView1", "PictureCell"})
        types.Declare<PictureCell>(name);
    for (const char* name : {"GalleryCellView2", "GalleryCellView3", "WorksCellView2", "WorksCellView3", "DailyCellView2",
                             "DailyCellView3", "PictureRow"})
        types.Declare<PictureRow>(name);
    types.Declare<LoadingCellView>("LoadingCellView");
}

} // namespace Brimora::Album
