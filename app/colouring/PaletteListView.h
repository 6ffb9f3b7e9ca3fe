#pragma once

#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Brimora::GamePlay {

// One colour of the palette bar.
struct PaletteData {
    int32_t paletteId = 0;
    bool isCur = false;
    float progress = 0;
    int32_t left = 0; // zones still to fill
    int32_t patternIndex = -1; // the colour's place in the mark data, which gives its pattern; -1 none
    Engine::Color color;

    void Init(int paletteId, Engine::Color color, float progress, int left = 0);
    void SetCur(bool flag);
};

using PaletteCellBtnDelegate = std::function<void(int value, bool isJump)>;

// One round cell of the bar: the colour disc with its number, the progress ring around it,
// the backing of the selected cell and the tick shown while a finished colour shrinks away.
class PaletteCellView final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Node> bg;
    Engine::Ref<Engine::Image> progImg;
    Engine::Ref<Engine::Image> paletteImg;
    Engine::Ref<Engine::Text> numTxt;
    Engine::Ref<Engine::Node> check;
    Engine::Ref<Engine::Node> leftBadge;
    Engine::Ref<Engine::Text> leftTxt;
    Engine::Ref<Engine::Image> patternImg; // over the disc while the pattern mode is on
    int32_t paletteId = 0;
    // A copy of the row: the list copies rows in again before it refreshes a cell.
    PaletteData data;
    PaletteCellBtnDelegate paletteCellBtnDelegate;

    void Awake() override;
    void Start() override;

    void OnBtn();
    void SetData(const PaletteData& cellData);
    void RefreshCellView() override;
    void Delete(std::function<void(bool)> onComplete);
    void Recyle();

    // The id of the removal sequence: "<instance id>sketch_deleted".
    std::string DeleteTweenId() const;
    // The id of the shake a tap of another colour gives the selected cell.
    std::string NudgeTweenId() const { return std::to_string(GetInstanceID()) + "nudge"; }
    bool IsDeleting() const;
    // Taken out of the list for good: hidden now, destroyed when its removal animation ends.
    void SetAside();

private:
    void BindWidgets();
    void ShowPattern();
    bool bound = false;
    bool setAside = false;
};

// The palette bar: owner of the horizontal recycled list on its node, one cell per colour
// the session still has to fill. It only shows what the session tells it and reports the
// player's pick through "PaletteSelect".
class PaletteListView final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    Engine::Ref<Engine::RecycledScroller> hScroller; // the one on this node when empty
    // The cell every row is copied from; made from the UI template cellTemplateName when empty.
    Engine::Ref<PaletteCellView> paletteCellViewTemplate;
    std::vector<PaletteData> data;
    int32_t curIndex = -1;
    bool inAnim = false;
    std::string cellTemplateName = "PaletteCell"; // "cellTemplate"

    void Start() override;

    int GetNumberOfCells(Engine::RecycledScroller& scroller) override;
    float GetCellSize(Engine::RecycledScroller& scroller, int dataIndex) override;
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& scroller, int dataIndex) override;

    void Init(const std::vector<int>& sketchList, const DrawMarkData& paintMarkData, const DrawProgress& paintProgress);
    void SetCurIndex(int index);
    // left: the zones the colour still has; -1 keeps the count shown.
    void UpdateProgress(int index, float progress, int left = -1);
    // The selected cell gives a short shake: a tap went to a zone of another colour.
    void Nudge();
    void RemoveCell(int index, std::function<void(bool)> onComplete);
    void DoDelete(int pre, int cur);
    void OnPaletteCellDelegate(int value, bool isJump);
    void RecycleCellView(Engine::RecycledCellView& cell);

    // The cell showing the row, or nullptr when the row is out of view.
    PaletteCellView* VisibleCell(int index) const;

private:
    // Becomes the scroller's owner; safe to call again (Init may come before Start).
    bool Bind();
    PaletteCellView* CellTemplate();
    void RefreshVisibleCells();

    // A template made here lives outside the scene, so it never wakes or shows.
    std::unique_ptr<Engine::Node> ownedTemplate;
    bool templateMissing = false;
};

} // namespace Brimora::GamePlay
