/*
 * Declares the daily panel and the list inside it. The panel answers messages and passes calls on,
 * while the list is both a component and the data source of its own scroller, which calls back
 * into it for each row.
 */
#pragma once

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/PictureCell.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora::Album {

using Module::DailyLevelData;
using Module::LevelData;

// The daily list: today, then month titles and rows of earlier days, as the player data
// groups them. Its position is GameMgr.dailyOffset.
class DailyListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> vScroller;
    // The scroller's row index is used directly as the index here, so a change to the entries has
    // to be followed by a reload.
    std::vector<DailyLevelData> dailyLevelList;

    void SetData();
    void ResetScroll();

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;

    // The month's full name in the app's language (1..12).
    static std::string MonthName(int month);

private:
    // The lambda looks GameMgr up whenever it is called, not when the list is built, and gives
    // null while there is none.
    detail::ListBinding binding{"DailyListView", {[] {
                                    Module::GameMgr* game = Module::GameMgr::Instance();
                                    return game ? &game->dailyOffset : nullptr;
                                }}};
    // Pictures of the picture row bound last; GetCellView hands out pointers into this array.
    std::optional<LevelData> rowLevels[3];
    detail::OwnedTemplate today{"DailyCellView1"};
    detail::OwnedTemplate row2{"DailyCellView2"};
    detail::OwnedTemplate row3{"DailyCellView3"};
    detail::OwnedTemplate title{"HomeTitle"};
};

class DailyPanel final : public Engine::Component {
public:
    Engine::Ref<DailyListView> dailyListView;

    void SetData();
    void Show();

    void Awake() override;
    void Start() override;

private:
    void CloseHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ResetScrollHandler(const Engine::Object* sender, const Module::EventArgs& e);
    detail::Subscriptions subscriptions;
};

void RegisterDailyComponents();

} // namespace Brimora::Album
