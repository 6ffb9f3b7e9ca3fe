#pragma once

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/detail/PictureGrid.h"
#include "app/widgets/ScrollViews.h"
#include "engine/core/Component.h"
#include "engine/gfx/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora::Album {

// The page dots under the carousel.
class IndicatorCtrl final : public Engine::Component {
public:
    Engine::Ref<Engine::Node> dotTemplate; // the child "Dot", kept hidden
    std::vector<Engine::Ref<Engine::Image>> indicatorList;
    Engine::Color onColor{1, 1, 1, 1};
    Engine::Color offColor{1, 1, 1, 0.45f};
    float spacing = 34; // between dot centres, the row centred on the node

    void Init(int count, int index);
    void SetIndex(int index);
    void Clear();

    void Awake() override;
};

// The carousel's pager: a drag that starts more upright than sideways belongs to the home
// list around it, so Home scrolls wherever the finger lands.
class CarouselScrollRect final : public UI::ScrollRectPage {
public:
    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;

private:
    Engine::ScrollRect* Outer() const;
    bool routed = false;
};

// One page of the carousel: the entry's picture, and its category's name when it opens one.
class TopBarCellView final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Image> thumbnail;
    Engine::Ref<Engine::Text> title;
    std::optional<Module::TopConfigEntity> data;

    void SetData(const Module::TopConfigEntity& entry);
    void Recycle() override;
    void OnBtn();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void BindWidgets();
    Engine::Color placeholderColor{1, 1, 1, 1};
    bool bound = false;
};

// The top row of Home: a carousel that turns a page every ScrollTopTime seconds and wraps
// around at both ends, by itself and under the finger.
class TopBarListView final : public Engine::RecycledCellView, public Engine::IRecycledScrollerDataSource {
public:
    static constexpr float PageSeconds = 0.5f;

    Engine::Ref<Engine::RecycledScroller> hScroller;
    Engine::Ref<UI::ScrollRectPage> page;
    Engine::Ref<IndicatorCtrl> indicator;
    int curIndex = -1;
    std::vector<Module::TopConfigEntity> data;
    int dataCount = 0;

    void SetData(const std::vector<Module::TopConfigEntity>& entries);
    void Recycle() override;
    // Seconds since the carousel last turned, was bound or was let go of.
    double SinceTurn() const;

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;

private:
    void MoveTo(int index);
    void OnEndDrag(int target);
    // Turns to the next entry every ScrollTopTime seconds, counted again from a drag's end.
    void RestartTurning();
    Engine::Task<> Turning();
    Engine::TaskHandle turning;
    double turnedAt = 0;
    detail::OwnedTemplate cellTemplate{"TopBarCell"};
};

// One promotion slot: a category's picture and name.
class PromCell final : public Engine::Component {
public:
    Engine::Ref<Engine::Image> thumbnail;
    Engine::Ref<Engine::Text> nameText;
    Engine::Ref<Engine::Button> button;
    std::optional<Module::PromoteConfigEntity> promote;

    void Show(const Module::PromoteConfigEntity& entry);
    void Recycle();
    void OnBtn();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void BindWidgets();
    bool bound = false;
};

// The promotion strip: as many slots as its layout has, filled in order.
class PromListView final : public Engine::RecycledCellView {
public:
    std::vector<Engine::Ref<PromCell>> promCellList;

    void SetData(const std::vector<Module::PromoteConfigEntity>* entries);
    void Recycle() override;

    void Awake() override;

private:
    void CollectSlots();
};

// A title row.
class TextCellView final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Text> cellText;

    void SetData(const std::string& text, float fontSize, Engine::FontStyle style);
    void Hide();
    void Recycle() override { Hide(); }

    void Awake() override;
};

// The row after the pictures: one button to the gallery.
class MoreCtrl final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Button> button;

    void Awake() override;
    void Start() override;
};

// The home list: carousel, promotion strip, title, the latest pictures and the more row.
class HomeListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    static constexpr int FixedRows = 3;

    Engine::Ref<Engine::RecycledScroller> vScroller;
    std::vector<Module::LevelData> data;
    int levelCount = 0;

    void Init();
    void ResetScroll();
    void ReloadLevelList();
    void RefreshVisibleRows();

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;
    void Start() override;

private:
    bool Bind();
    bool IsMoreRow(int row) const;
    detail::ListBinding binding{"HomeListView", {[] {
                                    Module::GameMgr* game = Module::GameMgr::Instance();
                                    return game ? &game->homeOffset : nullptr;
                                }}};
    detail::PictureGrid grid;
    detail::OwnedTemplate topTemplate{"HomeTopBar"};
    detail::OwnedTemplate promTemplate{"HomeProm"};
    detail::OwnedTemplate textTemplate{"HomeTitle"};
    detail::OwnedTemplate moreTemplate{"HomeMore"};
    std::string rowName;
};

// Home: the first panel of every start; its position lives in GameMgr.homeOffset.
class HomePanel final : public Engine::Component {
public:
    Engine::Ref<HomeListView> homeListView;

    void SetData();
    void Show();

    void Awake() override;
    void Start() override;

private:
    void RefreshHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ResetScrollHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void CloseHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ReloadLevelHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void RefreshCollectionHandler(const Engine::Object* sender, const Module::EventArgs& e);
    detail::Subscriptions subscriptions;
};

void RegisterHomeComponents();

} // namespace Brimora::Album
