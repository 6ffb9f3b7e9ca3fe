/*
 * Shows a list of colours as a scrolling bar of recycled cells and reports the colour the player
 * picks. The rows in the list's data are the truth: a cell holds a copy of its row, so a change
 * goes into the row first and is then copied to the cell if one is in view. A tap runs from the
 * cell's button through its delegate to the list, which moves the selection and posts
 * PaletteSelect. Removing a colour takes two calls: RemoveCell plays the animation and blocks
 * picks, and DoDelete then erases the row and allows them again.
 */
#include "app/colouring/PaletteListView.h"

#include "app/colouring/PatternOverlay.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/tween/TweenMgr.h"

#include <algorithm>
#include <unordered_set>

namespace Brimora::GamePlay {

using Engine::BindWidget;

namespace {

constexpr float DeleteStepSeconds = 0.2f;
constexpr float JumpSeconds = 0.2f;
// Far enough that a recycled cell never shows, whatever the bar's size.
constexpr Engine::Vec3 RecycledOffset{10000, 10000, 0};

} // namespace

// Sets neither the selected mark nor the pattern index; the list fills those in separately.
void PaletteData::Init(int id, Engine::Color c, float p, int zonesLeft) {
    paletteId = id;
    color = c;
    progress = p;
    left = zonesLeft;
}

void PaletteData::SetCur(bool flag) { isCur = flag; }


// Called from several entry points because a cell may be given its data before Awake has run. The
// flag is set before the lookups, so a missing child is reported once and not searched for again.
void PaletteCellView::BindWidgets() {
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    button = BindWidget<Engine::Button>(root, "");
    bg = root.Find("Bg");
    if (!bg)
        Engine::Log::Error("PaletteCellView", "missing \"Bg\" below " + root.Name());
    progImg = BindWidget<Engine::Image>(root, "Ring");
    paletteImg = BindWidget<Engine::Image>(root, "Disc");
    numTxt = BindWidget<Engine::Text>(root, "Num");
    leftBadge = root.Find("Left");
    leftTxt = BindWidget<Engine::Text>(root, "Left/Count");
    check = root.Find("Check");
    if (!check)
        Engine::Log::Error("PaletteCellView", "missing \"Check\" below " + root.Name());
}

void PaletteCellView::Awake() { BindWidgets(); }

// The listener is added once per cell and looks up the delegate at the moment of the tap, so the
// list can hand a reused cell a new delegate without piling up listeners.
void PaletteCellView::Start() {
    if (button)
        button->AddListener([this] { OnBtn(); });
}

void PaletteCellView::OnBtn() {
    // False means no jump: the bar stays where it is when a cell in view is tapped.
    if (paletteCellBtnDelegate)
        paletteCellBtnDelegate(paletteId, false);
}

void PaletteCellView::SetData(const PaletteData& cellData) {
    BindWidgets();
    data = cellData;
    paletteId = cellData.paletteId;
    const Engine::Color c = cellData.color;
    const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    // A light colour would vanish in a light ring and under a white number.
    const bool light = luminance > 0.75f;
    // The ring is the disc's colour halved or doubled, with each channel capped at 1. Yellow (1,
    // 1, 0) has luminance 0.886, so its ring is (0.5, 0.5, 0) and its number black; (0.3, 0.2,
    // 0.6) has about 0.28, so its ring is (0.6, 0.4, 1) and its number white.
    const float k = light ? 0.5f : 2.0f;
    if (progImg)
        progImg->color = {std::min(1.0f, k * c.r), std::min(1.0f, k * c.g), std::min(1.0f, k * c.b), 1};
    if (numTxt) {
        numTxt->color = light ? Engine::Color{0, 0, 0, 1} : Engine::Color{1, 1, 1, 1};
        numTxt->SetText(std::to_string(paletteId));
    }
    if (paletteImg)
        paletteImg->color = c;
    ShowPattern();
    if (check)
        check->SetActive(false);
    if (progImg)
        progImg->fillAmount = data.progress;
    RefreshCellView();
}

void PaletteCellView::ShowPattern() {
    const Module::GameMgr* game = Module::GameMgr::Instance();
    const bool on = game && game->patternMode && data.patternIndex >= 0 && paletteImg;
    if (!on) {
        // A reused cell may still carry the pattern of its former row, so it is hidden, not just
        // left alone.
        if (patternImg)
            patternImg->GetNode().SetActive(false);
        return;
    }
    // Made on first need and then kept for the cell's later rows. Anchors from 0 to 1 with no
    // extra size stretch it over the whole disc, and it takes no touches, so they still reach the
    // button.
    if (!patternImg) {
        Engine::Node* node = paletteImg->GetNode().CreateChild("Pattern");
        auto& rect = node->ReplaceTransform<Engine::RectTransform>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        auto* img = node->AddComponent<Engine::Image>();
        img->raycastTarget = false;
        patternImg = img;
    }
    patternImg->sprite = PatternDisc(data.patternIndex, TakesLightInk(data.color));
    patternImg->color = {1, 1, 1, 0.7f};
    patternImg->GetNode().SetActive(true);
}

// Brings up to date only what changes during play: size, selection background, ring and count.
// Colours, number and pattern belong to SetData, so giving a cell another palette's row needs
// SetData, not this.
void PaletteCellView::RefreshCellView() {
    BindWidgets();
    const float s = data.isCur ? 1.1f : 1.0f;
    GetTransform().localScale = {s, s, 1};
    if (bg)
        bg->SetActive(data.isCur);
    if (progImg)
        progImg->fillAmount = data.progress;
    if (leftTxt)
        leftTxt->SetText(std::to_string(data.left));
    if (leftBadge)
        leftBadge->SetActive(data.left > 0);
}

// Built from the instance id so that two cells shrinking together do not share a tween. IsDeleting
// asks the tween manager for this id, so no separate flag has to be kept in step.
std::string PaletteCellView::DeleteTweenId() const { return std::to_string(GetInstanceID()) + "sketch_deleted"; }

bool PaletteCellView::IsDeleting() const { return Engine::TweenMgr::Get().IsTweening(DeleteTweenId()); }

// Shows the cell as complete for 0.2 s, then shrinks it to nothing in another 0.2 s. The button is
// off meanwhile and comes back on at the end, since the cell may be used again.
void PaletteCellView::Delete(std::function<void(bool)> onComplete) {
    BindWidgets();
    if (button)
        button->interactable = false;
    if (progImg)
        progImg->fillAmount = 1;
    if (check)
        check->SetActive(true);
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    auto sequence = tweens.NewSequence();
    // The ring was set to 1 above, so this step is seen as a pause with the check showing. The
    // interval in the other branch keeps the timing the same for a cell without a ring.
    if (Engine::Ref<Engine::Image> ring = progImg)
        sequence->Append(tweens.To<float>(ring.Get(), [ring] { return ring ? ring->fillAmount : 1.0f; },
                                          [ring](float v) {
                                              if (ring)
                                                  ring->fillAmount = v;
                                          },
                                          1.0f, DeleteStepSeconds));
    else
        sequence->AppendInterval(DeleteStepSeconds);
    sequence->Append(tweens.Scale(GetNode(), {0, 0, 0}, DeleteStepSeconds));
    // Tied to the cell: a cell destroyed mid-way (the scene left) ends without the callback.
    sequence->SetTarget(this);
    sequence->SetId(DeleteTweenId());
    sequence->OnComplete([this, onComplete = std::move(onComplete)] {
        if (button)
            button->interactable = true;
        if (onComplete)
            onComplete(true);
        // The list has already taken another cell in place of one set aside, so nothing else would
        // use or remove it.
        if (setAside)
            Engine::Object::Destroy(&GetNode());
    });
}

// Only hides the cell. Destroying it now would end the animation without its callback, and the
// row's removal depends on that callback.
void PaletteCellView::SetAside() {
    setAside = true;
    GetNode().SetActive(false);
}

void PaletteCellView::Recyle() {
    // The row's removal waits for this animation's end, even when the cell leaves the view.
    if (IsDeleting())
        return;
    if (check)
        check->SetActive(false);
    if (button)
        button->interactable = true;
}


void PaletteListView::Start() { Bind(); }

// Called from Start and from Init, whichever comes first, and connects the scroller only once.
// False means there is no scroller; the rows are still kept, but nothing is shown.
bool PaletteListView::Bind() {
    if (!hScroller)
        hScroller = GetNode().GetComponent<Engine::RecycledScroller>();
    Engine::RecycledScroller* scroller = hScroller.Get();
    if (!scroller) {
        Engine::Log::Error("PaletteListView", "no RecycledScroller on " + GetNode().Name());
        return false;
    }
    if (scroller->DataSource() != this) {
        scroller->SetDataSource(this);
        Engine::Ref<PaletteListView> self = this;
        scroller->cellViewWillRecycle = [self](Engine::RecycledCellView& cell) {
            if (PaletteListView* list = self.Get())
                list->RecycleCellView(cell);
        };
    }
    return true;
}

// Uses the template already assigned, or else creates one by name and keeps ownership of it, since
// the cells are made from it. After one failure it returns null without trying again.
PaletteCellView* PaletteListView::CellTemplate() {
    if (PaletteCellView* cell = paletteCellViewTemplate.Get())
        return cell;
    if (templateMissing)
        return nullptr;
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    ownedTemplate = objects ? objects->CreateObject(cellTemplateName) : nullptr;
    PaletteCellView* cell = ownedTemplate ? ownedTemplate->GetComponent<PaletteCellView>() : nullptr;
    if (!cell) {
        // Logged once: the list would otherwise ask again for every row.
        templateMissing = true;
        ownedTemplate.reset();
        Engine::Log::Error("PaletteListView", "template \"" + cellTemplateName + "\" has no PaletteCellView");
        return nullptr;
    }
    paletteCellViewTemplate = cell;
    return cell;
}

int PaletteListView::GetNumberOfCells(Engine::RecycledScroller&) { return int(data.size()); }

float PaletteListView::GetCellSize(Engine::RecycledScroller&, int) { return Utility::DefineUtility::PaletteCellWidth; }

Engine::RecycledCellView* PaletteListView::GetCellView(Engine::RecycledScroller& scroller, int dataIndex) {
    PaletteCellView* cellTemplate = CellTemplate();
    if (!cellTemplate || dataIndex < 0 || dataIndex >= int(data.size()))
        return nullptr;
    PaletteCellView* cell = scroller.GetCellView(*cellTemplate);
    // A cell recycled while it shrinks away would show another row shrinking: it is set
    // aside until its animation, which the row's removal waits for, has ended.
    while (cell && cell->IsDeleting()) {
        cell->SetAside();
        cell = scroller.GetCellView(*cellTemplate);
    }
    if (!cell)
        return nullptr;
    Engine::Transform& t = cell->GetTransform();
    // A cell that shrank away in an earlier Delete comes back with scale zero and would stay
    // invisible.
    t.localScale = {1, 1, 1};
    Engine::Ref<PaletteListView> self = this;
    cell->paletteCellBtnDelegate = [self](int value, bool isJump) {
        if (PaletteListView* list = self.Get())
            list->OnPaletteCellDelegate(value, isJump);
    };
    Engine::Vec3 p = t.LocalPosition();
    t.SetLocalPosition({p.x, p.y, 0});
    const PaletteData& row = data[size_t(dataIndex)];
    cell->GetNode().SetName(std::to_string(row.paletteId));
    cell->SetData(row);
    return cell;
}

// Builds one row per entry of sketchList, in the same order, so an index means the same colour in
// both until a row is removed. With 8 zones of which 6 are finished, a row gets progress 0.75 and
// 2 left; a palette without zones gets 0 for both.
void PaletteListView::Init(const std::vector<int>& sketchList, const DrawMarkData& paintMarkData, const DrawProgress& paintProgress) {
    data.clear();
    curIndex = -1;
    const std::unordered_set<int> finished(paintProgress.finishZones.begin(), paintProgress.finishZones.end());
    for (int id : sketchList) {
        const PaletteMarkData* palette = paintMarkData.GetPalette(id);
        PaletteData row;
        if (!palette) {
            Engine::Log::Warning("PaletteListView", "no palette " + std::to_string(id) + " in the mark data");
            // An unknown palette still gets a row, black and without progress, because skipping it
            // would shift the indexes of the rows after it.
            row.Init(id, Engine::Color{0, 0, 0, 1}, 0);
            data.push_back(row);
            continue;
        }
        float progress = 0;
        int left = 0;
        if (!palette->zones.empty()) {
            const auto done = std::count_if(palette->zones.begin(), palette->zones.end(), [&](int uid) { return finished.contains(uid); });
            progress = float(done) / float(palette->zones.size());
            left = int(palette->zones.size()) - int(done);
        }
        row.Init(id, Engine::Color{float(palette->r) / 255.0f, float(palette->g) / 255.0f, float(palette->b) / 255.0f, 1}, progress,
                 left);
        // The palette's position in the mark data, taken by pointer distance: the third palette
        // gets 2. Unlike the row's index it does not shift when colours leave the bar, so a colour
        // keeps its pattern.
        row.patternIndex = int(palette - paintMarkData.sketches.data());
        data.push_back(row);
    }
    // The scroller asks for its count and cells while reloading, so the rows must be complete by
    // now. The selection follows, and refreshes the cells just made.
    if (Bind())
        hScroller->ReloadData(0);
    SetCurIndex(0);
}

// Null when the row has no cell at the moment, usually because it is scrolled out of view; callers
// then change the row alone.
PaletteCellView* PaletteListView::VisibleCell(int index) const {
    Engine::RecycledScroller* scroller = hScroller.Get();
    return scroller ? dynamic_cast<PaletteCellView*>(scroller->GetCellViewAtDataIndex(index)) : nullptr;
}

void PaletteListView::RefreshVisibleCells() {
    Engine::RecycledScroller* scroller = hScroller.Get();
    if (!scroller)
        return;
    // A negative start index ends the loop at once. The test against the row count covers a
    // scroller range that is longer than the data.
    for (int i = scroller->StartDataIndex(); i >= 0 && i <= scroller->EndDataIndex(); ++i)
        if (PaletteCellView* cell = VisibleCell(i); cell && i < int(data.size())) {
            cell->data = data[size_t(i)];
            cell->RefreshCellView();
        }
}

// An index out of range selects the first row. On an empty list curIndex becomes 0 with no row
// behind it, so code that uses curIndex must compare it with the row count first.
void PaletteListView::SetCurIndex(int index) {
    const int n = int(data.size());
    if (curIndex >= 0 && curIndex < n)
        data[size_t(curIndex)].SetCur(false);
    if (index < 0 || index >= n)
        index = 0;
    curIndex = index;
    if (index < n)
        data[size_t(index)].SetCur(true);
    RefreshVisibleCells();
}

// A negative left keeps the count as it was. The row is changed even when its cell is out of view,
// and GetCellView shows the new values once it scrolls in.
void PaletteListView::UpdateProgress(int index, float progress, int left) {
    if (index < 0 || index >= int(data.size()))
        return;
    data[size_t(index)].progress = progress;
    if (left >= 0)
        data[size_t(index)].left = left;
    if (PaletteCellView* cell = VisibleCell(index)) {
        cell->data = data[size_t(index)];
        cell->RefreshCellView();
    }
}

void PaletteListView::Nudge() {
    PaletteCellView* cell = curIndex >= 0 && curIndex < int(data.size()) ? VisibleCell(curIndex) : nullptr;
    if (!cell)
        return;
    Engine::TweenMgr& tweens = Engine::TweenMgr::Get();
    const std::string id = cell->NudgeTweenId();
    // The earlier nudge goes first and the resting scale is put back, or quick repeated calls
    // would start from a swollen cell and leave it too large. From 1.1 the swell reaches 1.342;
    // four runs of 0.09 s take 0.36 s and, being an even number, end at rest.
    tweens.Kill(id, true);
    Engine::Node& node = cell->GetNode();
    const float s = cell->data.isCur ? 1.1f : 1.0f;
    node.GetTransform().localScale = {s, s, 1};
    // A quick swell and back, twice: seen at a glance, over before the next tap.
    tweens.Scale(node, {s * 1.22f, s * 1.22f, 1}, 0.09f)->SetLoops(4, Engine::LoopType::Yoyo).SetId(id);
}

// Plays the removal but leaves the row in place for DoDelete. With no cell in view there is
// nothing to animate: the callback gets false at once, and picks are not blocked.
void PaletteListView::RemoveCell(int index, std::function<void(bool)> onComplete) {
    PaletteCellView* cell = index >= 0 && index < int(data.size()) ? VisibleCell(index) : nullptr;
    if (!cell) {
        if (onComplete)
            onComplete(false);
        return;
    }
    inAnim = true;
    cell->Delete(std::move(onComplete));
}

// Here pre counts in the list as it stands and cur in the list after the removal: taking out row 1
// turns old row 2 into row 1, so selecting that one needs cur 1. Only curIndex moves; the row's
// selected mark is set by SetCurIndex.
void PaletteListView::DoDelete(int pre, int cur) {
    const int n = int(data.size());
    if (pre < 0 || cur >= n || cur < 0 || pre >= n)
        return;
    data.erase(data.begin() + pre);
    curIndex = cur;
    if (Engine::RecycledScroller* scroller = hScroller.Get())
        scroller->ReloadData(scroller->NormalizedScrollPosition());
    inAnim = false;
}

void PaletteListView::OnPaletteCellDelegate(int value, bool isJump) {
    // A pick during a removal is dropped, because the indexes are about to shift.
    if (inAnim)
        return;
    const int n = int(data.size());
    if (curIndex >= 0 && curIndex < n && data[size_t(curIndex)].paletteId == value)
        return;
    int index = -1;
    for (int i = n - 1; i >= 0; --i)
        if (data[size_t(i)].paletteId == value) {
            index = i;
            break;
        }
    // A palette that is not found leaves index at -1, which SetCurIndex turns into the first row.
    SetCurIndex(index);
    if (isJump && n > 0)
        if (Engine::RecycledScroller* scroller = hScroller.Get())
            // Far edge to far edge, so the pick shows with its right-hand neighbour.
            scroller->JumpToDataIndex(std::min(index + 1, n - 1), 1, 1, Engine::RecycledScroller::JumpSpacing::Counted,
                                      Engine::Ease::Linear, JumpSeconds);
    // Posted after the selection has moved, so a listener that asks the bar finds the new state.
    // Picking the colour already selected returned earlier and posts nothing.
    if (Module::EventMgr* events = Module::EventMgr::Instance())
        events->PostMessage(Module::Msg::PaletteSelect, nullptr, Module::OneEventArgs(value));
}

// The cell is moved away even when Recyle leaves it alone because it is still shrinking; its
// animation then ends out of sight and still calls back.
void PaletteListView::RecycleCellView(Engine::RecycledCellView& cell) {
    auto* palette = dynamic_cast<PaletteCellView*>(&cell);
    if (palette)
        palette->Recyle();
    Engine::Transform& t = cell.GetTransform();
    t.SetPosition(t.Position() + RecycledOffset);
}

} // namespace Brimora::GamePlay
