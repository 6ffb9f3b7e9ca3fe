#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/ui/ScrollRect.h"

#include <concepts>
#include <functional>
#include <vector>

namespace Engine {

class RecycledScroller;

// A cell of a recycled list: the component on the root of a cell's node. Subclasses show a
// row of data; one cell object shows many rows over its life.
class RecycledCellView : public Component {
public:
    // The row shown, or -1 while the cell waits in its pool.
    int DataIndex() const { return dataIndex; }
    // Binds the row again from its data (after the data changed, not the row).
    virtual void RefreshCellView() {}
    // Lets go of what the row holds as it goes back to its pool (before cellViewWillRecycle).
    virtual void Recycle() {}

private:
    friend class RecycledScroller;
    int dataIndex = -1;
    InstanceId poolKey = 0;
};

// What a recycled list asks its owner. Sizes are along the scrolling axis, in canvas units.
class IRecycledScrollerDataSource {
public:
    virtual ~IRecycledScrollerDataSource() = default;
    virtual int GetNumberOfCells(RecycledScroller& scroller) = 0;
    virtual float GetCellSize(RecycledScroller& scroller, int dataIndex) = 0;
    // A bound cell for the row, normally taken from scroller.GetCellView(template).
    virtual RecycledCellView* GetCellView(RecycledScroller& scroller, int dataIndex) = 0;
};

// A long list on a ScrollRect that keeps cell objects only for the rows in view: rows
// leaving the view give their cells back to a pool (one per template), rows entering take
// one from it, so the number of cells follows the viewport, not the data.
//
// It drives the ScrollRect on its node (any subclass: paging, nested, ...), or the one set
// in scrollRect. It lays out the content itself: the content (the ScrollRect's, or a child
// "Container" of the viewport it creates) is pinned to the viewport's top (vertical) or left
// (horizontal) edge and sized to hold every row; cells are stretched across the list, with
// the padding of the sides, and placed end to end with the spacing between them (their own
// pivot is kept, so a cell may scale about its centre). A cell given back to its pool stays
// under the content with its node deactivated, so its components see OnDisable and OnEnable
// each time it leaves and comes back.
//
// Positions here run from the start of the list: 0 shows the first row at the top (or left)
// edge, ScrollSize() the last row at the far edge. The normalised position is the position
// over the scroll size, so 0 is the top of a vertical list; the ScrollRect's own vertical
// normalised position runs the other way.
//
// Sizes are asked for only by ReloadData; nothing is allocated while scrolling once the
// pools hold enough cells.
class RecycledScroller : public Component {
public:
    enum class Axis { Vertical, Horizontal };
    enum class JumpSpacing { Ignored, Counted };
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    Ref<ScrollRect> scrollRect; // the ScrollRect on this node when empty
    Axis axis = Axis::Vertical;
    float spacing = 0;
    Padding padding;
    // Units beyond each end of the viewport whose rows also keep cells (built before they show).
    float lookAhead = 0;

    std::function<void(RecycledCellView&)> cellViewWillRecycle;
    std::function<void(RecycledCellView&)> cellViewBecameVisible;
    // After the position changed: (scroller, normalised position, position).
    std::function<void(RecycledScroller&, float, float)> scrolled;

    // A source that is an Object (a component) is let go of when it is destroyed.
    void SetDataSource(IRecycledScrollerDataSource* source);
    IRecycledScrollerDataSource* DataSource() const;

    // Asks the source for the rows again, recycles every cell and shows the rows at the
    // normalised position. Stops any movement and jump.
    void ReloadData(float normalizedPosition = 0);
    // Binds the cells in view again (RefreshCellView) without asking for rows or sizes.
    void RefreshActiveCellViews();
    // Destroys the cells waiting in the pools (the cells in view stay).
    void ClearRecycled();

    // A cell of the template's kind for the data source: one from the template's pool, or a
    // copy of the template's node (its components must support Clone) under the content.
    RecycledCellView* GetCellView(const RecycledCellView& cellTemplate);
    // The same for a template node, by the cell view on it.
    RecycledCellView* GetCellView(const Node& templateNode);
    template <class T>
        requires std::derived_from<T, RecycledCellView>
    T* GetCellView(const T& cellTemplate) {
        return static_cast<T*>(GetCellView(static_cast<const RecycledCellView&>(cellTemplate)));
    }

    // Scrolls so that the point at cellOffset (0 the start, 1 the end) of the row lies at
    // scrollerOffset of the viewport (0 its start, 1 its end). With the spacing counted, the
    // row reaches a spacing further on the sides that have a neighbour. The target is kept
    // inside the scrollable range unless the ScrollRect is unrestricted. The completion runs
    // when the row is reached (at once for an immediate jump, tweenSeconds 0); a jump cut
    // short by a drag, a reload or another jump does not run it.
    void JumpToDataIndex(int dataIndex, float scrollerOffset = 0, float cellOffset = 0,
                         JumpSpacing useSpacing = JumpSpacing::Counted, Ease tweenType = Ease::Linear,
                         float tweenSeconds = 0, std::function<void()> completion = {});
    bool IsJumping() const { return jump.active; }

    float ScrollPosition() const;
    void SetScrollPosition(float position);
    float NormalizedScrollPosition() const;
    void SetNormalizedScrollPosition(float value) { SetScrollPosition(value * ScrollSize()); }
    // How far the list can scroll: the content's length beyond the viewport's.
    float ScrollSize() const;
    float ContentSize() const { return contentLength; }
    float ViewportSize() const;

    int NumberOfCells() const { return int(cellStarts.size()); }
    float CellSize(int dataIndex) const;
    // Where the row starts, from the start of the content.
    float CellPosition(int dataIndex) const;
    // The rows that have cells now (those in view plus the look-ahead); -1 when none.
    int StartDataIndex() const { return activeStart; }
    int EndDataIndex() const { return activeStart < 0 ? -1 : activeStart + int(active.size()) - 1; }
    RecycledCellView* GetCellViewAtDataIndex(int dataIndex) const;
    RectTransform* Content() const;

    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Pool {
        InstanceId key;
        std::vector<Ref<RecycledCellView>> cells;
    };

    bool Ready();
    void LayOutContent();
    void PlaceCell(RecycledCellView& cell, int dataIndex) const;
    void Recycle(RecycledCellView& cell);
    void RecycleAll();
    void OnPositionChanged();
    // Gives the cells of rows that left the range back and builds cells for rows that entered.
    void UpdateActiveCells();
    float ClampToRange(float position) const;
    void AdvanceJump(float dt);
    void CancelJump();

    IRecycledScrollerDataSource* dataSource = nullptr;
    Ref<Object> dataSourceObject;
    bool sourceIsObject = false;

    Ref<ScrollRect> boundRect;
    Ref<Node> boundContent;
    int listenerId = 0;

    // Where each row starts and ends, from the start of the content.
    std::vector<float> cellStarts, cellEnds;
    float contentLength = 0;

    std::vector<Ref<RecycledCellView>> active; // rows activeStart, activeStart + 1, ...
    std::vector<Ref<RecycledCellView>> scratch;
    int activeStart = -1;
    std::vector<Pool> pools;

    float lastPosition = 0;
    bool reported = false;
    bool updating = false;

    struct Jump {
        bool active = false;
        float from = 0, to = 0, seconds = 0;
        double elapsed = 0; // a float sum of frame times falls short of the duration
        Ease ease = Ease::Linear;
        std::function<void()> completion;
    } jump;
};

} // namespace Engine
