#pragma once

#include "app/core/GameTypes.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/StatArchive.h"
#include "app/library/detail/PictureSlot.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Brimora::Module {
class ImageLoadTask;
}

namespace Brimora::Album {

using Module::LevelData;
using Module::LevelState;

// One picture slot of a library grid: the rounded thumbnail with a loading indicator until
// it arrives, then the progress bar or the finished mark, the new tag and the heart.
// Widgets are found by path below the node when it wakes ("Content", "Content/Thumb", ...).
class GalleryCell final : public detail::PictureSlot {
public:
    Engine::Ref<Engine::Node> tagObj;
    std::optional<LevelData> levelData;
    std::string category;
    LevelState levelState = LevelState::Normal;

    void Show(const LevelData& level, const std::string& cate);
    void Hide();
    void Recycle();
    void SetProgress();
    void SetTag();
    void SetFill();
    void OnFavBtn() override;
    void OnCellBtn() override;

    void Awake() override;
    void OnDestroy() override;

protected:
    void ThumbnailShown() override;

private:
    bool HasPicture() const { return levelData && !levelData->n.empty(); }
    // The picture whose texture use this cell holds, empty when it holds none.
    std::string UsedPicture() const { return Loaded() && HasPicture() ? levelData->n : std::string(); }
};

// A row of picture slots of a recycled grid. The slots are made from the "GalleryCell"
// template under the row's children named in `slotNames`, once the row wakes.
class GalleryRowView : public Engine::RecycledCellView {
public:
    std::vector<Engine::Ref<GalleryCell>> cells;
    std::vector<std::optional<LevelData>> levels;
    std::string category;

    // Binds the slots left to right; a null level empties its slot.
    void SetLevels(std::span<const LevelData* const> row, const std::string& cate);
    void RefreshCellView() override;
    void Recycle();

    void Awake() override;

protected:
    explicit GalleryRowView(std::vector<const char*> slotNames);

private:
    void MakeSlots();
    std::vector<const char*> slotNames;
};

// Two slots a row (phones).
class GalleryCellView2 final : public GalleryRowView {
public:
    GalleryCellView2() : GalleryRowView({"Left", "Right"}) {}
    void SetData(const LevelData* left, const LevelData* right, const std::string& cate);
    GalleryCell* leftCell() const { return cells.size() > 0 ? cells[0].Get() : nullptr; }
    GalleryCell* rightCell() const { return cells.size() > 1 ? cells[1].Get() : nullptr; }
};

// Three slots a row (tablets).
class GalleryCellView3 final : public GalleryRowView {
public:
    GalleryCellView3() : GalleryRowView({"Left", "Mid", "Right"}) {}
    void SetData(const LevelData* level1, const LevelData* level2, const LevelData* level3, const std::string& cate);
    GalleryCell* leftCell() const { return cells.size() > 0 ? cells[0].Get() : nullptr; }
    GalleryCell* midCell() const { return cells.size() > 1 ? cells[1].Get() : nullptr; }
    GalleryCell* rightCell() const { return cells.size() > 2 ? cells[2].Get() : nullptr; }
};

// The placeholder row of a list whose pictures have not arrived yet: a turning spinner.
class LoadingCellView final : public Engine::RecycledCellView {
public:
    Engine::Ref<Engine::Node> spinner;
    void Awake() override;
    void Update() override;
};

void RegisterCellComponents();

} // namespace Brimora::Album
