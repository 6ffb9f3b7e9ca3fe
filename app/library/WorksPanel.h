/*
 * Declares the tab data, the grid view that serves it to a recycled scroller, and the panel that
 * chooses the tab. The panel sets the view's type, the view points its data at the player's list
 * for that type, and the scroller then asks the view for row count, height and cells.
 */
#pragma once

#include "app/core/EventMgr.h"
#include "app/core/GameTypes.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/PictureCell.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace Brimora::Album {

using Module::WorksType;

// The ids of one tab: the player data's own list, never a copy.
struct WorksData {
    WorksType worksType = WorksType::InProgress;
    // Borrowed from PlayerMgr; null before Init or without a player, which counts as 0. As it is
    // the live list, rows already built go stale when it changes and need RefreshView.
    const std::vector<std::string>* levelList = nullptr;

    void Init(WorksType type);
    size_t Count() const { return levelList ? levelList->size() : 0; }
    // The id at position i, empty past the end.
    const std::string& At(size_t i) const;
};

// The grid of one tab; each tab keeps its own position in GameMgr.worksOffset.
class WorksListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> vScroller;
    WorksData data;
    // Also picks the saved scroll position. After the first build it is changed through
    // ChangeType, which reloads the rows.
    WorksType worksType = WorksType::InProgress;

    void RefreshView();
    void ChangeType(WorksType type);
    void ResetScroll();

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;
    void Start() override;

    static const char* TypeName(WorksType type);

private:
    bool Bind();
    // The position is looked up at each call, not held as a pointer, so it follows worksType when
    // the tab changes.
    detail::ListBinding binding{"WorksListView", {[this] { return SavedOffset(); }}};
    float* SavedOffset() const;
    // One template per row width; each is instantiated on first use, so a width that is not asked
    // for costs nothing.
    detail::OwnedTemplate row2{"WorksCellView2"};
    detail::OwnedTemplate row3{"WorksCellView3"};
    // Scratch for the row being bound, with rowSlots pointing into it.
    std::vector<LevelData> rowLevels;
    std::vector<const LevelData*> rowSlots;
    std::string rowName;
};

class WorksPanel final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> empty;
    Engine::Ref<Engine::Text> emptyTxt;
    Engine::Ref<WorksListView> worksListView;
    Engine::Ref<UI::ImageTextTrigger> inProgressBtn;
    Engine::Ref<UI::ImageTextTrigger> finishedBtn;
    Engine::Ref<UI::ImageTextTrigger> favoriteBtn;
    WorksType curWorkType = WorksType::InProgress;

    void SetData();
    void Show();
    void SwitchInProgress() { Switch(WorksType::InProgress); }
    void SwitchFinished() { Switch(WorksType::Finished); }
    void SwitchCollection() { Switch(WorksType::Favorite); }
    void OnOptionBtn();
    // A picture of the player's own, from an image file they choose.
    void OnCreateBtn();

    void Awake() override;
    void Start() override;
private:
    void Switch(WorksType type);
    void ApplyTabLooks();
    void ApplyEmptyState();
    void RemoveRecordHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void CloseHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ResetScrollHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void RefreshCollectionHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void BindWidgets();
    bool bound = false;
    // Declared last, so destroyed first: the handlers leave the bus while the other members still
    // exist.
    detail::Subscriptions subscriptions;
};

void RegisterWorksComponents();

} // namespace Brimora::Album
