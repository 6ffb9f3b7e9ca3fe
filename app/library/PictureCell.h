#pragma once

#include "app/core/GameTypes.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/StatArchive.h"
#include "app/images/ImageMgr.h"
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RecycledScroller.h"
#include "engine/ui/Text.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Brimora::Album {

using Module::LevelData;
using Module::LevelState;

// How the cells of one list differ: what a tap does, whether the heart shows and tells the
// other lists, and the extra label beside the picture.
struct CellRules {
    enum class Tap {
        EnterUnlessFinished, // a finished picture opens the level dialog, any other is entered
        AskOnceStarted,      // a started or finished one opens the level dialog, a new one nothing
        AskOnceStartedElseEnter,
    };
    enum class Extra {
        None,
        NewTag,     // "Content/Tag", shown for a picture released lately and never started
        DayOfMonth, // "Content/Day/Label", the day the picture was the daily one
        TodaysDate, // "Date", the month's name over today's day
    };
    Tap tap = Tap::EnterUnlessFinished;
    bool heart = true;
    // A heart toggled here posts "RefreshCollection", so the favourites grid follows.
    bool heartRefreshesLists = false;
    Extra extra = Extra::None;

    static const CellRules Gallery;
    static const CellRules Daily;
    static const CellRules Today;
    // The works panel's tabs: in progress, finished, favourites.
    static const CellRules& Works(Module::WorksType tab);
};

// One picture of a library list: the rounded thumbnail with a loading look until it arrives
// (asked for a moment after binding, so a fling asks for nothing); the progress bar or the
// finished mark, the heart and the list's extra label come from the player's records at the
// bind, whether or not the picture ever arrives. A thumbnail that cannot be had leaves a
// still placeholder that asks again on a tap (once: a second tap opens the picture as ever),
// on the next bind or when the network comes back. Widgets are found by path below the node when it wakes ("Content", "Content/Thumb",
// ...). The state is read whenever it is used, so a picture deleted from the level dialog
// taps as new at once.
class PictureCell : public Engine::RecycledCellView {
public:
    static constexpr double RequestDelay = 0.06;

    Engine::Ref<Engine::Node> content;
    Engine::Ref<Engine::Image> thumbnail;
    Engine::Ref<Engine::Node> loading;
    Engine::Ref<Engine::Node> spinner;  // turns while a load runs
    Engine::Ref<Engine::Node> retryObj; // in its place once the load has failed
    Engine::Ref<Engine::Node> finish;
    Engine::Ref<Engine::Image> favImg;
    Engine::Ref<Engine::Image> progImg;
    Engine::Ref<Engine::Node> progBg;
    Engine::Ref<Engine::Button> favBtn;
    Engine::Ref<Engine::Button> cellBtn;
    Engine::Ref<Engine::Node> tagObj;
    Engine::Ref<Engine::Text> extraTxt;
    std::optional<LevelData> levelData;
    std::shared_ptr<Module::ImageLoadTask> imageLoadTask;

    // Binds the picture (an empty id shows the loading look and asks for nothing); `day` is
    // for the day-of-month label.
    void Show(const LevelData& level, const CellRules& rules, int day = 0);
    // Gives the thumbnail back and hides the picture.
    void Hide();
    void Recycle() override { Hide(); }

    const std::string& Id() const;
    LevelState State() const;
    bool Loaded() const { return static_cast<bool>(lease); }
    // The last load found no thumbnail; the cell waits for a tap, a bind or the network.
    bool Failed() const { return failed; }
    const Module::ThumbnailLease& Lease() const { return lease; }

    void OnCellBtn();
    void OnFavBtn();

    void Awake() override;
    void Start() override;
    void OnDestroy() override { Release(); }

private:
    void BindWidgets();
    void Release();
    // The cell's one request task: asks for the picture bound last, RequestDelay after the
    // bind, so a fling that binds a cell again and again asks once, for the last.
    Engine::Task<> Requests();
    void ThumbnailArrived(Module::ThumbnailLease arrived);
    void ThumbnailFailed(const std::string& level);
    void Retry();
    void ShowWaiting(bool waiting);
    void ShowMarks();
    void ShowHeart();
    void ShowExtra(int day);
    static void SetShown(const Engine::Ref<Engine::Node>& node, bool shown);

    const CellRules* rules = &CellRules::Gallery;
    Module::ThumbnailLease lease;
    std::string pendingId;
    double requestAt = 0;
    Engine::Ref<Engine::Node> favObj;
    bool bound = false;
    bool failed = false;
    bool tapRetried = false; // since the bind
    int failedAtReturn = 0; // ImageMgr::NetworkReturns() when the load failed
};

// A row of a picture grid: its slots are the picture cells its template holds, left to right.
class PictureRow : public Engine::RecycledCellView {
public:
    std::vector<Engine::Ref<PictureCell>> cells;
    std::vector<std::optional<LevelData>> levels;
    std::string category; // of a grid of one category's pictures

    // Binds the slots left to right; a slot past `row` or with a null level is hidden.
    void Show(std::span<const LevelData* const> row, const CellRules& rules, std::span<const int> days = {},
              const std::string& cate = {});
    void RefreshCellView() override;
    void Recycle() override;
    PictureCell* Slot(size_t i) const { return i < cells.size() ? cells[i].Get() : nullptr; }

    void Awake() override;

private:
    void FindCells();
    std::vector<int> days;
    const CellRules* rules = &CellRules::Gallery;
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
