#pragma once

#include "app/core/EventMgr.h"
#include "app/data/CatalogueRecords.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/detail/PictureGrid.h"
#include "app/widgets/ScrollViews.h"
#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <functional>
#include <string>
#include <vector>

namespace Brimora::Album {

class GalleryPageView;

// One tab of the category bar.
struct NavData {
    int index = 0;
    std::string n; // the category id, also the text key of its name
    bool isSelected = false;
};

using NavCellClickDelegate = std::function<void(int index)>;

// A tab: the category's name over a background that is opaque only when selected.
class NavCellView final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Text> categoryTxt;
    Engine::Ref<Engine::Image> bgImg;
    Engine::Ref<Engine::Button> navBtn;
    NavData data;
    NavCellClickDelegate navCellClickDelegate;
    Engine::Color selectedColor{1, 1, 1, 1};
    Engine::Color unselectedColor{0.55f, 0.53f, 0.6f, 1};

    void SetData(const NavData& d);
    void RefreshCellView() override;
    void Recycle() override { data = {}; }

    void Awake() override;
    void Start() override;

private:
    void BindWidgets();
    bool bound = false;
};

// The category tab bar: tabs as wide as their names, the selected one kept in view.
class NavListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    static constexpr float TabPadding = 80;
    static constexpr float TabMoveSeconds = 0.2f;

    Engine::Ref<GalleryPageView> pageView;
    Engine::Ref<Engine::Text> preText;
    Engine::Ref<Engine::RecycledScroller> hScroller;
    std::vector<NavData> data;
    int curIndex = 0;
    float minWidth = 150;

    void Init();
    void SetIndex(int index, bool move);
    void InitCurIndex(int index);
    void OnNavCell(int index);

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;
    void Start() override;

private:
    bool Bind();
    int Select(int index);
    detail::ListBinding binding{"NavListView", {}};
    detail::OwnedTemplate tabTemplate{"NavCell"};
};

// The pictures of one category page.
struct GalleryLevelData {
    int index = 0;
    std::string category;
    std::vector<Module::LevelData> levelList;
};

// A category page of the pager, and the data source of its own vertical grid.
class GalleryListView final : public Engine::RecycledCellView, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> scroller;
    GalleryLevelData data;
    bool hasData = false;

    void SetData(const GalleryLevelData* d);
    // Gives back the pictures of its rows as the page leaves the pager.
    void Recycle() override;
    void Reload(bool reset);
    void ScrollToTop();
    void RefreshCellView() override;

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;
    void Start() override;

private:
    void ReloadLevelHandler(const Engine::Object* sender, const Module::EventArgs& e);
    bool Bind();
    float* SavedOffset() const;
    detail::ListBinding binding{"GalleryListView", {[this] { return SavedOffset(); }}};
    detail::PictureGrid grid;
    detail::Subscriptions subscriptions;
};

// The pager of category pages, one design width each, kept in step with the tab bar.
class GalleryPageView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<NavListView> navListView;
    Engine::Ref<Engine::RecycledScroller> hScroller;
    Engine::Ref<UI::ScrollRectPage> page;
    Engine::Ease pageEase = Engine::Ease::Linear;
    float pageSeconds = 0.25f;
    std::vector<GalleryLevelData> data;
    int curIndex = -1;

    void Init();
    void ChangePage(int index, std::function<void()> then = {});
    void ChangePageImmediate(int index, std::function<void()> then = {});
    void SetCurrentChapter(int index);
    // The vertical list of the page shown, or none when that page is not on screen.
    Engine::RecycledScroller* CurrentList() const;
    GalleryListView* CurrentPage() const;
    std::string CurrentCategory() const;
    void RefreshPages();

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;
    void Start() override;

private:
    bool Bind();
    void MovePage(int index, float seconds, std::function<void()> then);
    detail::ListBinding binding{"GalleryPageView", {{}, false}};
    void OnEndDrag(int target, const std::function<void(bool)>& done);
    void TellPage();
    Engine::Task<> RestoreCategory();
    detail::OwnedTemplate pageTemplate{"GalleryPage"};
    bool loaded = false;
};

// The gallery: the tab bar over the pager; category and offsets live in GameMgr.
class GalleryPanel final : public Engine::Component {
public:
    Engine::Ref<NavListView> navListView;
    Engine::Ref<GalleryPageView> galleryPageView;

    void SetData();
    void Show();
    void ScrollToTop();

    void Awake() override;
    void Start() override;

private:
    void RemoveRecordHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ResetScrollHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void CloseHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void BindWidgets();
    Engine::Task<> RebuildAfterRefresh();
    detail::Subscriptions subscriptions;
};

void RegisterGalleryComponents();

} // namespace Brimora::Album
