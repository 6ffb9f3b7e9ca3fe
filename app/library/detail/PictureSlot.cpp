/*
 * Drives one picture slot from binding to release. BindPicture blanks the slot and notes the
 * wanted id, Update sends the request once a short delay has passed, and ThumbnailArrived shows
 * the texture and lets the subclass add its marks. Release undoes this at whichever stage the slot
 * has reached. MakeSlots fills a row's named slots with such cells.
 */
#include "app/library/detail/PictureSlot.h"

#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/widgets/RectExtension.h"
#include "engine/assets/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

namespace Brimora::Album::detail {

using Module::ImageMgr;
using Module::PlayerMgr;

void PictureSlot::SetShown(const Engine::Ref<Engine::Node>& node, bool shown) {
    if (Engine::Node* n = node.Get(); n && n->ActiveSelf() != shown)
        n->SetActive(shown);
}

void PictureSlot::BindWidgets() {
    if (bound)
        return;
    // Set first, so the lookups run once whether Awake or BindPicture comes first.
    bound = true;
    Engine::Node& root = GetNode();
    content = root.Find("Content");
    thumbnail = Engine::BindWidget<Engine::Image>(root, "Content/Thumb");
    loading = root.Find("Content/Loading");
    finish = root.Find("Content/Finish");
    favImg = Engine::BindWidget<Engine::Image>(root, "Content/Fav/Heart");
    favBtn = Engine::BindWidget<Engine::Button>(root, "Content/Fav");
    favObj = root.Find("Content/Fav");
    progBg = root.Find("Content/Prog");
    progImg = Engine::BindWidget<Engine::Image>(root, "Content/Prog/Fill");
    cellBtn = Engine::BindWidget<Engine::Button>(root, "Content");
}

void PictureSlot::Awake() { BindWidgets(); }

// Listeners go to the virtual handlers, so each kind of cell decides what a tap does.
void PictureSlot::Start() {
    if (cellBtn)
        cellBtn->AddListener([this] { OnCellBtn(); });
    if (favBtn)
        favBtn->AddListener([this] { OnFavBtn(); });
}

void PictureSlot::BindPicture(const std::string& id) {
    BindWidgets();
    // A reused slot may still show the last picture's marks; they stay hidden until the new
    // thumbnail is in.
    SetShown(favObj, false);
    SetShown(finish, false);
    SetShown(progBg, false);
    if (thumbnail) {
        thumbnail->sprite = nullptr;
        thumbnail->SetEnabled(false);
    }
    SetShown(loading, true);
    if (!GetNode().ActiveSelf())
        GetNode().SetActive(true);
    SetShown(content, true);
    // Drops any request still waiting for the previous picture. With an empty id the slot stops
    // here, blank and with its loading node shown.
    pendingLevel.clear();
    if (id.empty())
        return;
    if (!imageLoadTask) {
        // The callback holds a Ref rather than this and tests it, since a texture may arrive after
        // the slot is gone.
        Engine::Ref<PictureSlot> self(this);
        imageLoadTask = std::make_shared<Module::ImageLoadTask>(std::to_string(GetInstanceID()), 1,
                                                                [self](const std::shared_ptr<Engine::Texture>& texture) {
                                                                    if (PictureSlot* slot = self.Get(); slot && texture)
                                                                        slot->ThumbnailArrived(texture);
                                                                });
    }
    // One task serves the slot for life and is pointed at each new picture in turn.
    imageLoadTask->level = id;
    pendingLevel = id;
    // Each bind restarts the delay, so a slot rebound or released during a fast scroll never
    // requests the pictures it merely passed.
    requestAt = Engine::Time::Now() + RequestDelay;
}

void PictureSlot::Update() {
    // The tiny tolerance keeps rounding from pushing a request that is due now to the next frame.
    if (pendingLevel.empty() || Engine::Time::Now() + 1e-9 < requestAt)
        return;
    const bool current = imageLoadTask && imageLoadTask->level == pendingLevel;
    // Cleared before loading, so each bind sends at most one request.
    pendingLevel.clear();
    if (current)
        if (ImageMgr* images = ImageMgr::Instance())
            images->LoadThumbnail(imageLoadTask);
}

void PictureSlot::ThumbnailArrived(const std::shared_ptr<Engine::Texture>& texture) {
    Engine::Image* image = thumbnail.Get();
    if (!image)
        return;
    image->sprite = texture;
    image->SetEnabled(true);
    SetShown(loading, false);
    // Set before the hook, so ThumbnailShown already sees the slot as loaded.
    loaded = true;
    ThumbnailShown();
}

// Works at any stage: it clears the picture, drops a waiting request, cancels the task and tells
// ImageMgr the id is no longer used. An empty id skips that last step.
void PictureSlot::Release(const std::string& id) {
    if (Engine::Image* image = thumbnail.Get()) {
        image->sprite = nullptr;
        image->SetEnabled(false);
    }
    pendingLevel.clear();
    if (imageLoadTask)
        imageLoadTask->Cancel();
    if (!id.empty())
        if (ImageMgr* images = ImageMgr::Instance())
            images->UnUse(id);
    loaded = false;
}

// Finished and in progress exclude each other; any other state hides both marks.
void PictureSlot::ShowMarks(const std::string& id, Module::LevelState state) {
    SetShown(finish, state == Module::LevelState::Finished);
    SetShown(progBg, state == Module::LevelState::InProgress);
    if (state == Module::LevelState::InProgress && progImg)
        if (PlayerMgr* player = PlayerMgr::Instance())
            progImg->fillAmount = float(player->GetProgress(id)) / 100.0f;
}

// The icon is looked up only when the heart is to show; without a player it is the unfilled one.
void PictureSlot::ShowHeart(const std::string& id, bool shown) {
    SetShown(favObj, shown);
    if (!shown || !favImg)
        return;
    PlayerMgr* player = PlayerMgr::Instance();
    if (Module::ObjectMgr* objects = Module::ObjectMgr::Instance())
        favImg->sprite = objects->GetTexture(player && player->IsFav(id) ? "like_fill" : "like_nofill");
}

// Any state but Finished is announced as progress, so callers pass only started or finished
// pictures.
void PictureSlot::ShowEnterDialog(const std::string& id, Module::LevelState state) {
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    Module::GameMgr* game = Module::GameMgr::Instance();
    if (objects && game)
        objects->ShowEnterDialog(game->uiTrans.Get(), id,
                                 state == Module::LevelState::Finished ? Module::NotifyType::Finish : Module::NotifyType::Progress);
}

void PictureSlot::PostEnterLevel(const std::string& id) {
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        bus->PostMessage(Module::Msg::EnterLevel, nullptr, Module::TwoEventArgs(id, 1));
}

// Returns one entry per name, in order, null where no cell could be found or made; callers rely on
// the positions.
std::vector<PictureSlot*> MakeSlots(Engine::Node& row, const std::vector<const char*>& slotNames,
                                                      const char* templateName) {
    std::vector<PictureSlot*> cells;
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    for (const char* name : slotNames) {
        Engine::Node* slot = row.Find(name);
        PictureSlot* cell = nullptr;
        if (!slot)
            Engine::Log::Error("PictureSlot", std::string("missing slot \"") + name + "\" below " + row.Name());
        else if (slot->ChildCount() > 0)
            cell = slot->Child(0)->GetComponent<PictureSlot>();
        else if (auto instance = objects ? objects->CreateObject(templateName) : nullptr) {
            // Stretched to the slot with no margins, so the slot alone decides the cell's size.
            Engine::Node* node = slot->AddChild(std::move(instance));
            if (auto* rect = Engine::RectTransform::Of(*node))
                UI::RectExtension::StretchFull(*rect, 0, 0, 0, 0);
            cell = node->GetComponent<PictureSlot>();
        }
        cells.push_back(cell);
    }
    return cells;
}

} // namespace Brimora::Album::detail
