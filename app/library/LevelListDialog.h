#pragma once

#include "app/core/EventMgr.h"
#include "app/library/GalleryPanel.h"
#include "app/library/detail/LibraryParts.h"
#include "app/library/detail/PictureGrid.h"
#include "app/ui/UIWindow.h"
#include "engine/ui/Button.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <string>

namespace Brimora::Album {

// The grid of the level list dialog: one category, built like a gallery page. Its position
// is taken only when the dialog goes with its scene, to reopen it there.
class LevelDialogListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> vScroller;
    GalleryLevelData data{-1, {}, {}};

    void SetData(const std::string& cate);
    void SetOffsetY();
    void ReloadLevelList();
    void RefreshVisibleRows();

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Awake() override;

private:
    bool Bind();
    // The position is kept when the dialog closes, not as it scrolls.
    detail::ListBinding binding{"LevelDialogListView", {}};
    detail::PictureGrid grid;
};

// A full-screen window listing one category under its name, with a back button. It stays
// remembered in GameMgr (curPop, curPopName, curPopOffset) until the back button closes it.
class LevelListDialog final : public UI::UIWindow {
public:
    Engine::Ref<LevelDialogListView> levelDialogListView;
    Engine::Ref<Engine::Text> titleText;
    Engine::Ref<Engine::Button> backBtn;
    std::string pop;
    std::string popName;
    bool isBack = false;

    void SetData(const std::string& p, const std::string& pn);
    void OnBackBtn();
    void OnBack() override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void RemoveRecordHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void ReloadLevelHandler(const Engine::Object* sender, const Module::EventArgs& e);
    void BindWidgets();
    detail::Subscriptions subscriptions;
};

void RegisterLevelListComponents();
// A fresh dialog of the category under parent, shown without its animation when force is set;
// its root node, or nullptr when the template is missing.
Engine::Node* ShowLevelListDialog(Engine::Node* parent, const std::string& cate, const std::string& cateName, bool force);

} // namespace Brimora::Album
