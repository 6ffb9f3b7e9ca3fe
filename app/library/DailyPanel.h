#pragma once

#include "app/core/EventMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/detail/PictureSlot.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora::Album {

using Module::DailyLevelData;
using Module::LevelData;

// One past day of the daily list: a picture cell with the day of the month. Its state is read
// whenever it is used, so a picture deleted from the level dialog taps as new at once.
class DailyCell final : public detail::PictureSlot {
public:
    Engine::Ref<Engine::Text> dayTxt;
    std::optional<LevelData> levelData;

    void Show(const LevelData& level, int day);
    void Hide();
    void Recycle();

    void Awake() override;
    void OnDestroy() override { Recycle(); }

    void OnCellBtn() override;
    void OnFavBtn() override;

protected:
    void ThumbnailShown() override;

private:
    std::string Id() const { return levelData ? levelData->n : std::string(); }
};

// Today's large cell: the picture beside today's date.
class DailyCellView1 final : public detail::PictureSlot {
public:
    Engine::Ref<Engine::Text> dateTxt;
    std::string level;

    void Show();
    void Hide();
    void Recycle();
    void RefreshCellView() override { Show(); }

    void Awake() override;
    void OnDestroy() override { Recycle(); }

    void OnCellBtn() override;
    void OnFavBtn() override;

protected:
    void ThumbnailShown() override;
};

// A row of past days: two slots on phones, three on tablets, made from "DailyCell".
class DailyRowView : public Engine::RecycledCellView {
public:
    std::vector<Engine::Ref<DailyCell>> cells;
    std::vector<std::optional<LevelData>> levels;
    std::vector<int> days;

    // Pictures of the entry's indexes (none outside 0..9999 or without a picture) and days.
    void Show(const std::vector<std::optional<LevelData>>& row, const std::vector<int>& rowDays);
    void RefreshCellView() override;
    void Recycle();
    void Awake() override;

protected:
    explicit DailyRowView(std::vector<const char*> slotNames);

private:
    void Bind();
    std::vector<const char*> slotNames;
};

class DailyCellView2 final : public DailyRowView {
public:
    DailyCellView2() : DailyRowView({"Left", "Right"}) {}
};

class DailyCellView3 final : public DailyRowView {
public:
    DailyCellView3() : DailyRowView({"Left", "Mid", "Right"}) {}
};

// The daily list: today, then month titles and rows of earlier days, as the player data
// groups them. Its position is GameMgr.dailyOffset.
class DailyListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> vScroller;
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
    void OnDestroy() override;

private:
    void CloseHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ResetScrollHandler(const Engine::Object* sender, const Module::EventArgs& e);
    detail::Subscriptions subscriptions;
};

void RegisterDailyComponents();

} // namespace Brimora::Album
