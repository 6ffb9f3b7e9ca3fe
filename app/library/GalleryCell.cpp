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

namespace {

Engine::Ref<Engine::Node> FindNode(Engine::Node& root, const char* path) {
    Engine::Node* n = root.Find(path);
    if (!n)
        Engine::Log::Error("GalleryCell", std::string("missing \"") + path + "\" below " + root.Name());
    return n;
}

void SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* n = node.Get(); n && n->ActiveSelf() != shown)
        n->SetActive(shown);
}

} // namespace

void GalleryCell::BindWidgets() {
    if (bound)
        return;
    bound = true;
    Engine::Node& root = GetNode();
    content = FindNode(root, "Content");
    thumbnail = Engine::BindWidget<Engine::Image>(root, "Content/Thumb");
    loading = FindNode(root, "Content/Loading");
    finish = FindNode(root, "Content/Finish");
    tagObj = FindNode(root, "Content/Tag");
    favImg = Engine::BindWidget<Engine::Image>(root, "Content/Fav/Heart");
    favBtn = Engine::BindWidget<Engine::Button>(root, "Content/Fav");
    favObj = FindNode(root, "Content/Fav");
    progBg = FindNode(root, "Content/Prog");
    progImg = Engine::BindWidget<Engine::Image>(root, "Content/Prog/Fill");
    cellBtn = Engine::BindWidget<Engine::Button>(root, "Content");
}

void GalleryCell::Awake() { BindWidgets(); }

void GalleryCell::Start() {
    if (cellBtn)
        cellBtn->AddListener([this] { OnCellBtn(); });
    if (favBtn)
        favBtn->AddListener([this] { OnFavBtn(); });
}

void GalleryCell::Show(const LevelData& level, const std::string& cate) {
    BindWidgets();
    // A list's refresh binds a shown cell again without recycling it: the use counted for
    // the texture it shows is given back here, or every refresh would pin one more.
    if (loaded && HasPicture())
        if (ImageMgr* images = ImageMgr::Instance())
            images->UnUse(levelData->n);
    loaded = false;
    levelData = level;
    category = cate;
    PlayerMgr* player = PlayerMgr::Instance();
    levelState = player ? player->GetState(level.n) : LevelState::Normal;
    SetShown(tagObj, false);
    SetShown(favObj, false);
    SetShown(finish, false);
    SetShown(progBg, false);
    if (thumbnail)
        thumbnail->SetEnabled(false);
    SetShown(loading, true);
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    SetShown(content, true);
    if (GetNode().ActiveInHierarchy() && !level.n.empty())
        StartThumbnailStep();
}

void GalleryCell::ReleaseTexture() {
    // A texture outside the pool was delivered to this cell alone, so letting go of it frees
    // it; a pooled one stays with the loader (InPool by its name) and is only let go of here.
    if (Engine::Image* image = thumbnail.Get())
        image->sprite = nullptr;
}

void GalleryCell::StartThumbnailStep() {
    ReleaseTexture();
    if (!imageLoadTask) {
        Engine::Ref<GalleryCell> self(this);
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(std::to_string(GetInstanceID()), 1,
                                                                [self](const std::shared_ptr<Engine::Texture>& texture) {
                                                                    if (GalleryCell* cell = self.Get(); cell && texture)
                                                                        cell->LoadThumbnailCallback(texture);
                                                                });
    }
    imageLoadTask->level = levelData->n;
    pendingLevel = levelData->n;
    // The wait runs in Update: a coroutine frame per bind would allocate on every row a
    // fling passes.
    requestAt = Engine::Time::Now() + RequestDelay;
}

void GalleryCell::Update() {
    if (pendingLevel.empty() || Engine::Time::Now() + 1e-9 < requestAt)
        return;
    const bool current = imageLoadTask && imageLoadTask->level == pendingLevel;
    pendingLevel.clear();
    if (!current)
        return;
    if (ImageMgr* images = ImageMgr::Instance())
        images->LoadThumbnail(imageLoadTask);
}

void GalleryCell::LoadThumbnailCallback(const std::shared_ptr<Engine::Texture>& texture) {
    Engine::Image* image = thumbnail.Get();
    if (!image)
        return;
    image->sprite = texture;
    image->SetEnabled(true);
    SetShown(loading, false);
    SetProgress();
    SetTag();
    SetFill();
    loaded = true;
}

void GalleryCell::SetProgress() {
    if (!levelData)
        return;
    SetShown(finish, levelState == LevelState::Finished);
    SetShown(progBg, levelState == LevelState::InProgress);
    if (levelState == LevelState::InProgress && progImg)
        if (PlayerMgr* player = PlayerMgr::Instance())
            progImg->fillAmount = float(player->GetProgress(levelData->n)) / 100.0f;
}

void GalleryCell::SetTag() {
    if (!levelData)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    SetShown(tagObj, player && player->IsLevelTagNew(levelData->u, levelData->n));
}

void GalleryCell::SetFill() {
    if (!levelData || !favImg)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    SetShown(favObj, true);
    if (objects)
        favImg->sprite = objects->GetTexture(player && player->IsFav(levelData->n) ? "like_fill" : "like_nofill");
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
        Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
        Module::GameMgr* game = Module::GameMgr::Instance();
        if (objects && game)
            objects->ShowEnterDialog(game->uiTrans.Get(), levelData->n, Module::NotifyType::Finish);
        return;
    }
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::EnterLevel, this, Module::TwoEventArgs(levelData->n, 1));
}

void GalleryCell::Hide() {
    Recycle();
    SetShown(content, false);
}

void GalleryCell::Recycle() {
    ReleaseTexture();
    if (thumbnail)
        thumbnail->SetEnabled(false);
    pendingLevel.clear();
    if (imageLoadTask)
        imageLoadTask->Cancel();
    if (loaded && HasPicture())
        if (ImageMgr* images = ImageMgr::Instance())
            images->UnUse(levelData->n);
    loaded = false;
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

void GalleryRowView::SetLevels(std::span<const LevelData* const> row, const std::string& cate) {
    MakeSlots();
    category = cate;
    for (size_t i = 0; i < cells.size(); ++i) {
        const LevelData* level = i < row.size() ? row[i] : nullptr;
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

void GalleryRowView::RefreshCellView() {
    std::array<const LevelData*, 3> row{};
    for (size_t i = 0; i < levels.size() && i < row.size(); ++i)
        row[i] = levels[i] ? &*levels[i] : nullptr;
    SetLevels(std::span(row.data(), levels.size()), category);
}

void GalleryRowView::Recycle() {
    for (size_t i = 0; i < cells.size(); ++i)
        if (levels[i])
            if (GalleryCell* cell = cells[i].Get())
                cell->Hide();
}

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
