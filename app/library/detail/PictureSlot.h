#pragma once

#include "app/data/StatArchive.h"
#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"

#include <memory>
#include <string>
#include <vector>

namespace Brimora::Module {
class ImageLoadTask;
}

namespace Brimora::Album::detail {

// What the daily and works cells share with the gallery's picture cell: the widgets of the
// cell template found by path ("Content", "Content/Thumb", "Content/Fav/Heart", ...), the
// delayed thumbnail request with one reused task, the progress marks and the heart.
class PictureSlot : public Engine::RecycledCellView {
public:
    static constexpr double RequestDelay = 0.06;

    Engine::Ref<Engine::Node> content;
    Engine::Ref<Engine::Image> thumbnail;
    Engine::Ref<Engine::Node> loading;
    Engine::Ref<Engine::Node> finish;
    Engine::Ref<Engine::Image> favImg;
    Engine::Ref<Engine::Image> progImg;
    Engine::Ref<Engine::Node> progBg;
    Engine::Ref<Engine::Button> favBtn;
    Engine::Ref<Engine::Button> cellBtn;
    std::shared_ptr<Module::ImageLoadTask> imageLoadTask;

    const std::string& PendingLevel() const { return pendingLevel; }
    bool Loaded() const { return loaded; }

    virtual void OnCellBtn() = 0;
    virtual void OnFavBtn() = 0;

    // The level dialog for a started or finished picture, from the scene's pop-up layer.
    static void ShowEnterDialog(const std::string& id, Module::LevelState state);
    static void PostEnterLevel(const std::string& id);

    void Awake() override;
    void Start() override;
    void Update() override;

protected:
    // The thumbnail has been set on the cell.
    virtual void ThumbnailShown() = 0;

    void BindWidgets();
    // Hides the marks and the heart, shows the loading look and asks for `id` after the delay.
    void BindPicture(const std::string& id);
    // Lets go of the texture and of any request; releases `id` in the pool when not empty.
    void Release(const std::string& id);
    // The finished mark iff finished, the progress bar iff in progress.
    void ShowMarks(const std::string& id, Module::LevelState state);
    void ShowHeart(const std::string& id, bool shown);
    static void SetShown(const Engine::Ref<Engine::Node>& node, bool shown);

private:
    void ThumbnailArrived(const std::shared_ptr<Engine::Texture>& texture);
    bool bound = false;
    bool loaded = false;
    Engine::Ref<Engine::Node> favObj;
    std::string pendingLevel;
    double requestAt = 0;
};

// Makes, once, a cell from `templateName` in each named child of a row and returns them left
// to right (null where the child or the template is missing).
std::vector<PictureSlot*> MakeSlots(Engine::Node& row, const std::vector<const char*>& slotNames, const char* templateName);

} // namespace Brimora::Album::detail
