/*
 * Shows gallery pictures in rows of two or three and runs the loading cell's spinner. A row copies
 * the level data it is given, makes its slots' cells when needed and passes each picture to
 * GalleryCell::Show. The cell binds the picture, and its marks, new tag and heart follow in
 * ThumbnailShown. Taps open a dialog for a finished picture and post EnterLevel for others.
 * Recycling gives back the picture a cell uses, so a cell must be recycled or shown anew before
 * its data is dropped.
 */
#include "app/library/GalleryCell.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/RectExtension.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

#include <array>

namespace Brimora::Album {

using Module::ImageMgr;
using Module::PlayerMgr;

void GalleryCell::Awake() {
    PictureSlot::Awake();
    tagObj = GetNode().Find("Content/Tag");
    if (!tagObj)
        Engine::Log::Error("GalleryCell", "missing \"Content/Tag\" below " + GetNode().Name());
}

void GalleryCell::Show(const LevelData& level, const std::string& cate) {
    BindWidgets();
    // A list's refresh binds a shown cell again without recycling it: the use counted for
    // the texture it shows is given back here, or every refresh would pin one more.
    Release(UsedPicture());
    levelData = level;
    category = cate;
    PlayerMgr* player = PlayerMgr::Instance();
    // The state is read once per Show and kept, so the marks and the tap both go by this value
    // until the cell is shown again.
    levelState = player ? player->GetState(level.n) : LevelState::Normal;
    // A reused cell may still carry the last picture's tag; it stays hidden until SetTag decides
    // for the new one.
    SetShown(tagObj, false);
    // The node is activated before the check below, since a node that is itself inactive never
    // counts as active in the hierarchy.
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    // A slot of a page that is not on screen asks for nothing until it is shown again.
    BindPicture(GetNode().ActiveInHierarchy() ? level.n : std::string());
}

void GalleryCell::ThumbnailShown() {
    SetProgress();
    SetTag();
    SetFill();
}

void GalleryCell::SetProgress() {
    if (levelData)
        ShowMarks(levelData->n, levelState);
}

void GalleryCell::SetTag() {
    if (!levelData)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    SetShown(tagObj, player && player->IsLevelTagNew(levelData->u, levelData->n));
}

void GalleryCell::SetFill() {
    if (levelData)
        ShowHeart(levelData->n, true);
}

void GalleryCell::OnFavBtn() {
    if (!HasPicture())
        return;
    if (PlayerMgr* player = PlayerMgr::Instance())
        player->ModifyFav(levelData->n);
    SetFill();
}

void GalleryCell::OnCellBtn() {
    if (!HasPicture())
        return;
    if (levelState == LevelState::Finished) {
        ShowEnterDialog(levelData->n, levelState);
        return;
    }
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::EnterLevel, this, Module::TwoEventArgs(levelData->n, 1));
}

// Hides the content but leaves the node active, so the slot keeps its place in the row.
void GalleryCell::Hide() {
    Recycle();
    SetShown(content, false);
}

// Also runs on destruction, so a cell destroyed while showing a picture still gives back its use.
void GalleryCell::Recycle() {
    Release(UsedPicture());
    levelData.reset();
    category.clear();
    levelState = LevelState::Normal;
}

void GalleryCell::OnDestroy() { Recycle(); }

GalleryRowView::GalleryRowView(std::vector<const char*> names) : slotNames(std::move(names)) {
    cells.resize(slotNames.size());
    levels.resize(slotNames.size());
}

void GalleryRowView::Awake() { MakeSlots(); }

// Uses a cell already below the slot, or else creates one and stretches it over the slot. A slot
// that fails stays null and is tried again on the next call, while the other slots work as usual.
void GalleryRowView::MakeSlots() {
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    for (size_t i = 0; i < slotNames.size(); ++i) {
        if (cells[i])
            continue;
        Engine::Node* slot = GetNode().Find(slotNames[i]);
        if (!slot) {
            Engine::Log::Error("GalleryRowView", std::string("missing slot \"") + slotNames[i] + "\" below " + GetNode().Name());
            continue;
        }
        GalleryCell* cell = slot->GetComponentInChildren<GalleryCell>(true);
        if (!cell && objects) {
            auto instance = objects->CreateObject("GalleryCell");
            if (!instance)
                continue;
            Engine::Node* node = slot->AddChild(std::move(instance));
            if (auto* rect = Engine::RectTransform::Of(*node))
                UI::RectExtension::StretchFull(*rect, 0, 0, 0, 0);
            cell = node->GetComponent<GalleryCell>();
        }
        cells[i] = cell;
    }
}

// Slots beyond the end of the row, or given null, are hidden: a row of one picture in a three-slot
// view fills the first slot and hides two.
void GalleryRowView::SetLevels(std::span<const LevelData* const> row, const std::string& cate) {
    MakeSlots();
    category = cate;
    for (size_t i = 0; i < cells.size(); ++i) {
        const LevelData* level = i < row.size() ? row[i] : nullptr;
        // Stored as a copy, so the caller's pointers need to hold only for the duration of this
        // call.
        if (level)
            levels[i] = *level;
        else
            levels[i].reset();
        if (GalleryCell* cell = cells[i].Get()) {
            if (levels[i])
                cell->Show(*levels[i], category);
            else
                cell->Hide();
        }
    }
}

// Sends the row's own copies through SetLevels again. The array has room for three, so a row type
// with more slots would need a larger one, as the span takes its length from levels.
void GalleryRowView::RefreshCellView() {
    std::array<const LevelData*, 3> row{};
    for (size_t i = 0; i < levels.size() && i < row.size(); ++i)
        row[i] = levels[i] ? &*levels[i] : nullptr;
    SetLevels(std::span(row.data(), levels.size()), category);
}

// Leaves levels filled, so that RefreshCellView can show the same pictures again. Slots without a
// picture were already hidden by SetLevels.
void GalleryRowView::Recycle() {
    for (size_t i = 0; i < cells.size(); ++i)
        if (levels[i])
            if (GalleryCell* cell = cells[i].Get())
                cell->Hide();
}

// Either pointer may be null for an empty slot. The span refers to the local array, which lives
// until SetLevels returns.
void GalleryCellView2::SetData(const LevelData* left, const LevelData* right, const std::string& cate) {
    const std::array<const LevelData*, 2> row{left, right};
    SetLevels(row, cate);
}

void GalleryCellView3::SetData(const LevelData* level1, const LevelData* level2, const LevelData* level3, const std::string& cate) {
    const std::array<const LevelData*, 3> row{level1, level2, level3};
    SetLevels(row, cate);
}


void LoadingCellView::Awake() { spinner = GetNode().Find("Spinner"); }

void LoadingCellView::Update() {
    // Scaling by the frame time keeps the speed the same at any frame rate: a frame of 1/60 second
    // turns it by 4.
    if (Engine::Node* s = spinner.Get())
        s->GetTransform().localRotation -= 240.0f * Engine::Time::DeltaTime();
}

void RegisterCellComponents() {
    // No fields: the widgets a cell shows are found below its node when it wakes, so a copy
    // binds its own tree's.
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<GalleryCell>("GalleryCell");
    types.Declare<GalleryCellView2>("GalleryCellView2");
    types.Declare<GalleryCellView3>("GalleryCellView3");
    types.Declare<LoadingCellView>("LoadingCellView");
}

} // namespace Brimora::Album
