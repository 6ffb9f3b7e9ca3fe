/*
 * Turns a scroll position into a small window of live cells over a long row list. ReloadData asks
 * the data source for row sizes and stores each row's start and end; later queries, placement and
 * jumps read those arrays. Position changes, whether from the ScrollRect's listener,
 * SetScrollPosition or LateUpdate, go through OnPositionChanged to UpdateActiveCells, which
 * recycles cells that left the window and asks the source for those that entered. The source
 * normally answers through GetCellView, which takes a cell from a pool or clones the template.
 * Ready binds the ScrollRect and its content, so it has to succeed before content is touched.
 */
#include "engine/ui/RecycledScroller.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

// Only stores the source: the rows shown stay as they are until ReloadData asks the new one.
void RecycledScroller::SetDataSource(IRecycledScrollerDataSource* source) {
    dataSource = source;
    auto* object = dynamic_cast<Object*>(source);
    sourceIsObject = object != nullptr;
    dataSourceObject = object;
}

IRecycledScrollerDataSource* RecycledScroller::DataSource() const {
    // An empty reference alone is ambiguous: the source may never have been an Object, or it may
    // have been destroyed. The flag tells the two apart, so a dangling raw pointer is not returned
    // for a destroyed one.
    if (sourceIsObject && !dataSourceObject)
        return nullptr;
    return dataSource;
}

// Binds lazily and repeatably: each step runs only when its part is absent or has changed, so it
// is cheap to call every frame and copes with a ScrollRect or content swapped at run time. Callers
// do nothing when it returns false.
bool RecycledScroller::Ready() {
    ScrollRect* sr = scrollRect.Get();
    if (!sr) {
        sr = GetNode().GetComponent<ScrollRect>();
        scrollRect = sr;
    }
    if (!sr)
        return false;
    // A different ScrollRect has to lose the listener on the old one first, or the old one would
    // go on driving this list.
    if (boundRect.Get() != sr) {
        if (ScrollRect* old = boundRect.Get())
            old->RemoveValueChangedListener(listenerId);
        listenerId = sr->AddValueChangedListener([this](Vec2) { OnPositionChanged(); });
        boundRect = sr;
        // Set once, so an owner may still lock the list by clearing its axis flag.
        sr->horizontal = axis == Axis::Horizontal;
        sr->vertical = axis == Axis::Vertical;
    }
    if (!sr->ContentRect()) {
        RectTransform* view = sr->ViewRect();
        if (!view)
            return false;
        Node* container = sr->content.Get();
        // An existing child of that name is reused before a new one is created.
        if (!container)
            container = view->GetNode().Find("Container");
        if (!container)
            container = view->GetNode().CreateChild("Container");
        if (!RectTransform::Of(*container))
            container->ReplaceTransform<RectTransform>().anchoredPosition = {0, 0};
        sr->content = container;
    }
    if (boundContent.Get() != sr->content.Get()) {
        boundContent = sr->content;
        // Cells under a content met for the first time were copied along with a list node;
        // they belong to no pool here and would show stale rows.
        for (const auto& child : boundContent->Children())
            if (auto* cell = child->GetComponent<RecycledCellView>(); cell && cell->poolKey == 0)
                Object::Destroy(child.get());
        LayOutContent();
    }
    return true;
}

RectTransform* RecycledScroller::Content() const {
    ScrollRect* sr = scrollRect.Get();
    return sr ? sr->ContentRect() : nullptr;
}

// The viewport's length along the scrolling axis, or 0 while there is no viewport.
float RecycledScroller::ViewportSize() const {
    ScrollRect* sr = scrollRect.Get();
    RectTransform* view = sr ? sr->ViewRect() : nullptr;
    if (!view)
        return 0;
    Vec2 size = view->Size();
    return axis == Axis::Vertical ? size.y : size.x;
}

float RecycledScroller::ScrollSize() const { return std::max(0.0f, contentLength - ViewportSize()); }

// The content moves up (positive y) as a vertical list advances but left (negative x) as a
// horizontal one does, hence the sign: an x of -250 is position 250.
float RecycledScroller::ScrollPosition() const {
    RectTransform* c = Content();
    if (!c)
        return 0;
    return axis == Axis::Vertical ? c->anchoredPosition.y : -c->anchoredPosition.x;
}

// Does not clamp; ReloadData and JumpToDataIndex limit the position before they call it.
void RecycledScroller::SetScrollPosition(float position) {
    if (!Ready())
        return;
    RectTransform* c = Content();
    Vec2 pos = c->anchoredPosition;
    if (axis == Axis::Vertical)
        pos.y = position;
    else
        pos.x = -position;
    scrollRect->SetContentAnchoredPosition(pos);
    // Called directly so that the cells match the new position on return. If the listener has
    // already reported this position, the comparison in OnPositionChanged keeps it from being
    // reported twice.
    OnPositionChanged();
}

float RecycledScroller::NormalizedScrollPosition() const {
    float size = ScrollSize();
    // Content that fits the viewport has a scroll size of 0, which must not be divided by.
    return size > 0 ? ScrollPosition() / size : 0;
}

float RecycledScroller::CellSize(int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= NumberOfCells())
        return 0;
    return cellEnds[size_t(dataIndex)] - cellStarts[size_t(dataIndex)];
}

float RecycledScroller::CellPosition(int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= NumberOfCells())
        return 0;
    return cellStarts[size_t(dataIndex)];
}

// May also be null for a row inside the active range, when the source gave no cell for it or the
// cell was destroyed.
RecycledCellView* RecycledScroller::GetCellViewAtDataIndex(int dataIndex) const {
    if (activeStart < 0 || dataIndex < activeStart || dataIndex > EndDataIndex())
        return nullptr;
    return active[size_t(dataIndex - activeStart)].Get();
}

// Resets only the position across the list; the position along it is left for SetScrollPosition.
void RecycledScroller::LayOutContent() {
    RectTransform* c = Content();
    if (!c)
        return;
    if (axis == Axis::Vertical) {
        c->anchorMin = {0, 1};
        c->anchorMax = {1, 1};
        c->pivot = {0, 1};
        c->sizeDelta = {0, contentLength};
        c->anchoredPosition.x = 0;
    } else {
        c->anchorMin = {0, 0};
        c->anchorMax = {0, 1};
        c->pivot = {0, 1};
        c->sizeDelta = {contentLength, 0};
        c->anchoredPosition.y = 0;
    }
}

// Works out the edges as offsets from the anchors, then converts them to a size and pivot
// position. A vertical row from 110 to 210 with side paddings of 8 gets offsets (8, -210) and (-8,
// -110), so a size delta of (-16, 100) and, with a centred pivot, the position (0, -160).
void RecycledScroller::PlaceCell(RecycledCellView& cell, int dataIndex) const {
    Node& node = cell.GetNode();
    RectTransform* rect = RectTransform::Of(node);
    if (!rect)
        rect = &node.ReplaceTransform<RectTransform>();
    float start = CellPosition(dataIndex), end = start + CellSize(dataIndex);
    Vec2 offsetMin, offsetMax;
    if (axis == Axis::Vertical) {
        rect->anchorMin = {0, 1};
        rect->anchorMax = {1, 1};
        offsetMin = {padding.left, -end};
        offsetMax = {-padding.right, -start};
    } else {
        rect->anchorMin = {0, 0};
        rect->anchorMax = {0, 1};
        offsetMin = {start, padding.bottom};
        offsetMax = {end, -padding.top};
    }
    // The template's pivot is kept (a cell may scale about its centre).
    rect->sizeDelta = offsetMax - offsetMin;
    rect->anchoredPosition = {offsetMin.x + rect->sizeDelta.x * rect->pivot.x, offsetMin.y + rect->sizeDelta.y * rect->pivot.y};
}

RecycledCellView* RecycledScroller::GetCellView(const RecycledCellView& cellTemplate) {
    if (!Ready())
        return nullptr;
    // Pools are keyed by the template's instance id, so cells of different templates never mix.
    const InstanceId key = cellTemplate.GetInstanceID();
    auto pool = std::find_if(pools.begin(), pools.end(), [key](const Pool& p) { return p.key == key; });
    if (pool == pools.end()) {
        pools.push_back({key, {}});
        pool = pools.end() - 1;
    }
    while (!pool->cells.empty()) {
        RecycledCellView* cell = pool->cells.back().Get();
        pool->cells.pop_back();
        // Pooled cells are held by reference and may have been destroyed meanwhile; such entries
        // are dropped and the next is tried.
        if (cell && !cell->IsDestroying()) {
            cell->GetNode().SetActive(true);
            return cell;
        }
    }
    std::unique_ptr<Node> copy = cellTemplate.GetNode().Clone();
    if (!copy)
        return nullptr; // Clone said which component cannot be copied
    // Templates are often kept hidden; their copies show.
    copy->SetActive(true);
    if (!RectTransform::Of(*copy))
        copy->ReplaceTransform<RectTransform>();
    Node* node = Content()->GetNode().AddChild(std::move(copy));
    auto* cell = node->GetComponent<RecycledCellView>();
    if (!cell) {
        Log::Error("RecycledScroller", "the copy of " + cellTemplate.GetNode().Name() + " has no cell view");
        Object::Destroy(node);
        return nullptr;
    }
    // Recycle finds the way back to this pool by the key, and Ready treats a cell with key 0 as a
    // stray copy.
    cell->poolKey = key;
    return cell;
}

RecycledCellView* RecycledScroller::GetCellView(const Node& templateNode) {
    if (auto* cellTemplate = templateNode.GetComponent<RecycledCellView>())
        return GetCellView(*cellTemplate);
    Log::Error("RecycledScroller", "the template " + templateNode.Name() + " has no cell view");
    return nullptr;
}

void RecycledScroller::Recycle(RecycledCellView& cell) {
    // The hook and the callback run while the cell still knows its row and before its node is
    // deactivated.
    cell.Recycle();
    if (cellViewWillRecycle)
        cellViewWillRecycle(cell);
    cell.dataIndex = -1;
    cell.GetNode().SetActive(false);
    auto pool = std::find_if(pools.begin(), pools.end(), [&cell](const Pool& p) { return p.key == cell.poolKey; });
    if (pool == pools.end()) {
        // Not made from a template here, so nothing would ever take it out of a pool.
        Object::Destroy(&cell.GetNode());
        return;
    }
    pool->cells.emplace_back(&cell);
}

void RecycledScroller::RecycleAll() {
    for (auto& ref : active)
        if (RecycledCellView* cell = ref.Get())
            Recycle(*cell);
    active.clear();
    activeStart = -1;
}

void RecycledScroller::ClearRecycled() {
    for (Pool& pool : pools) {
        for (auto& ref : pool.cells)
            if (RecycledCellView* cell = ref.Get())
                Object::Destroy(&cell->GetNode());
        pool.cells.clear();
    }
}

void RecycledScroller::RefreshActiveCellViews() {
    // Goes by index and reads the size each time, since RefreshCellView is subclass code that may
    // change the list.
    for (size_t i = 0; i < active.size(); ++i)
        if (RecycledCellView* cell = active[i].Get())
            cell->RefreshCellView();
}

void RecycledScroller::ReloadData(float normalizedPosition) {
    if (!Ready())
        return;
    CancelJump();
    scrollRect->StopMovement();
    // Cells go back to the pools before the source is asked for anything, so the rebuild at the
    // end can reuse them, and the empty window makes every row in range count as new.
    RecycleAll();
    IRecycledScrollerDataSource* source = DataSource();
    const int count = source ? std::max(0, source->GetNumberOfCells(*this)) : 0;
    cellStarts.resize(size_t(count));
    cellEnds.resize(size_t(count));
    const bool vertical = axis == Axis::Vertical;
    // Running sum along the axis. With a top padding of 20, spacing 10, sizes 100 and 50 and a
    // bottom padding of 20, the rows span 20 to 120 and 130 to 180, and the content is 200 long.
    // An empty list is just its paddings.
    float at = vertical ? padding.top : padding.left;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            at += spacing;
        cellStarts[size_t(i)] = at;
        // A negative size counts as 0, so a row never ends before it starts.
        at += std::max(0.0f, source->GetCellSize(*this, i));
        cellEnds[size_t(i)] = at;
    }
    contentLength = at + (vertical ? padding.bottom : padding.right);
    LayOutContent();
    // Needs the new content length, which sets the scroll size; this call also builds the cells.
    SetScrollPosition(Clamp01(normalizedPosition) * ScrollSize());
}

void RecycledScroller::UpdateActiveCells() {
    const int count = NumberOfCells();
    const float pos = ScrollPosition();
    // With rows of 100 spaced by 10 and a viewport of 300 at position 105, the range is 105 to
    // 405. The first end beyond 105 is 210 (row 1) and the last start before 405 is 330 (row 3),
    // so rows 1 to 3 get cells.
    const float lo = pos - lookAhead, hi = pos + ViewportSize() + lookAhead;
    // The first row ending after the range's start and the last starting before its end.
    int first = int(std::upper_bound(cellEnds.begin(), cellEnds.end(), lo) - cellEnds.begin());
    int last = int(std::lower_bound(cellStarts.begin(), cellStarts.end(), hi) - cellStarts.begin()) - 1;
    if (count == 0 || first > last || first >= count || last < 0)
        first = last = -1;
    const int oldFirst = activeStart, oldLast = EndDataIndex();
    bool missing = false;
    // An empty slot, from a destroyed cell or a source that returned none, forces a pass even when
    // the range is unchanged, so the row is tried again.
    for (const auto& ref : active)
        missing = missing || !ref;
    if (first == oldFirst && last == oldLast && !missing)
        return;

    // Leaving cells are recycled before entering rows ask for theirs, so one pass can hand the
    // same cell over. With an empty range, last is -1 and all of them leave.
    for (size_t k = 0; k < active.size(); ++k) {
        int index = oldFirst + int(k);
        if (index < first || index > last)
            if (RecycledCellView* cell = active[k].Get())
                Recycle(*cell);
    }
    // Rows in both ranges keep their cells unbound again; entering rows get empty slots to fill
    // below. Swapping the two vectors keeps their capacity for the next pass.
    scratch.clear();
    for (int index = first; first >= 0 && index <= last; ++index) {
        if (index >= oldFirst && index <= oldLast && oldFirst >= 0)
            scratch.push_back(active[size_t(index - oldFirst)]);
        else
            scratch.emplace_back();
    }
    std::swap(active, scratch);
    scratch.clear();
    activeStart = first;

    IRecycledScrollerDataSource* source = DataSource();
    for (size_t k = 0; k < active.size(); ++k) {
        if (active[k])
            continue;
        const int index = first + int(k);
        RecycledCellView* cell = source ? source->GetCellView(*this, index) : nullptr;
        if (!cell)
            continue;
        Node& node = cell->GetNode();
        if (RectTransform* c = Content(); c && node.Parent() != &c->GetNode() && node.Parent())
            node.SetParent(&c->GetNode());
        cell->dataIndex = index;
        PlaceCell(*cell, index);
        if (!node.ActiveSelf())
            node.SetActive(true);
        active[k] = cell;
        if (cellViewBecameVisible)
            cellViewBecameVisible(*cell);
    }
}

void RecycledScroller::OnPositionChanged() {
    // Binding a cell may move the list again (a source that jumps); one pass at a time.
    if (updating)
        return;
    updating = true;
    UpdateActiveCells();
    updating = false;
    const float pos = ScrollPosition();
    // The flag lets the first pass report even a position of 0, which equals the initial
    // lastPosition.
    if (reported && pos == lastPosition)
        return;
    reported = true;
    lastPosition = pos;
    if (scrolled)
        scrolled(*this, NormalizedScrollPosition(), pos);
}

float RecycledScroller::ClampToRange(float position) const {
    ScrollRect* sr = scrollRect.Get();
    if (sr && sr->movementType == ScrollRect::MovementType::Unrestricted)
        return position;
    return std::clamp(position, 0.0f, ScrollSize());
}

void RecycledScroller::CancelJump() {
    jump.active = false;
    jump.completion = nullptr;
}

void RecycledScroller::JumpToDataIndex(int dataIndex, float scrollerOffset, float cellOffset, JumpSpacing useSpacing,
                                       Ease tweenType, float tweenSeconds, std::function<void()> completion) {
    if (!Ready())
        return;
    if (dataIndex < 0 || dataIndex >= NumberOfCells()) {
        // An empty list has nowhere to go; that is no mistake of the caller's.
        if (NumberOfCells() > 0)
            Log::Warning("RecycledScroller", "JumpToDataIndex: no row " + std::to_string(dataIndex));
        return;
    }
    // Comes after the row check, so a request for a row that does not exist leaves a running jump
    // alone.
    CancelJump();
    float start = CellPosition(dataIndex), end = start + CellSize(dataIndex);
    if (useSpacing == JumpSpacing::Counted) {
        if (dataIndex > 0)
            start -= spacing;
        if (dataIndex + 1 < NumberOfCells())
            end += spacing;
    }
    // A row from 220 to 320 with spacing 10 counted on both sides reaches from 210 to 330. In a
    // viewport of 300, both offsets 0 give 210, and both offsets 1 give 330 - 300 = 30.
    const float target = ClampToRange(start + (end - start) * cellOffset - ViewportSize() * scrollerOffset);
    scrollRect->StopMovement();
    if (tweenSeconds <= 0) {
        SetScrollPosition(target);
        if (completion)
            completion();
        return;
    }
    jump.active = true;
    jump.from = ScrollPosition();
    jump.to = target;
    jump.elapsed = 0;
    jump.seconds = tweenSeconds;
    jump.ease = tweenType;
    jump.completion = std::move(completion);
}

void RecycledScroller::AdvanceJump(float dt) {
    if (!jump.active)
        return;
    // The finger wins over an animation.
    if (scrollRect->IsDragging()) {
        CancelJump();
        return;
    }
    jump.elapsed += dt;
    // The duration is above 0 here, since shorter jumps finish at once in JumpToDataIndex. Capping
    // at 1 ends the jump on the target however long the last frame was.
    const float t = float(std::min(1.0, jump.elapsed / double(jump.seconds)));
    scrollRect->StopMovement();
    SetScrollPosition(Lerp(jump.from, jump.to, EaseValue(jump.ease, t)));
    if (t < 1)
        return;
    jump.active = false;
    // The jump is closed and its completion moved out before the call, so the completion may start
    // another jump without it being wiped here.
    auto done = std::move(jump.completion);
    jump.completion = nullptr;
    if (done)
        done();
}

void RecycledScroller::LateUpdate() {
    if (!Ready())
        return;
    // Unscaled time keeps a jump running while the game's time is slowed or stopped.
    AdvanceJump(Time::UnscaledDeltaTime());
    // Also catches moves the ScrollRect has not reported yet this frame and viewport resizes.
    OnPositionChanged();
}

void RecycledScroller::OnDestroy() {
    // The listener captures this object, so it must not outlive it on a ScrollRect that lives on.
    if (ScrollRect* sr = boundRect.Get())
        sr->RemoveValueChangedListener(listenerId);
    CancelJump();
}

} // namespace Engine
