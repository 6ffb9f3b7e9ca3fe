/*
 * Implements the shared parts of the library lists: templates made once, bus handlers that are
 * removed with their screen, and the link between a recycled list and its owner. Binding installs
 * the scroll callback that stores the position, and Reload later hands that position back to the
 * list.
 */
#include "app/library/detail/LibraryParts.h"

#include "app/core/GameMgr.h"
#include "app/library/LevelListDialog.h"
#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/ui/RecycledScroller.h"

namespace Brimora::Album::detail {

// Success and failure are both remembered, so CreateObject is called once at most. The result
// points into the node owned here and lives as long as this object; typeName serves the log alone.
Engine::Component* OwnedTemplate::Root(const char* typeName) {
    if (root || missing)
        return root;
    Module::ObjectMgr* objects = Module::ObjectMgr::Instance();
    node = objects ? objects->CreateObject(name) : nullptr;
    // The list asks for every row; one line in the log is enough.
    missing = !node;
    if (node) {
        root = node->GetComponent<Engine::RecycledCellView>();
        if (!root) {
            Engine::Log::Error("OwnedTemplate", "template \"" + name + "\" has no cell view (" + typeName + ")");
            missing = true;
            node.reset();
        }
    }
    return root;
}

void Subscriptions::Add(const char* message, Module::EventHandler handler) {
    if (Module::EventMgr* bus = Module::EventMgr::Instance()) {
        // The bus gets its handler before the next line moves it away. The message is kept as a
        // pointer, so its text must outlive the subscription. Without a bus nothing is recorded.
        bus->AddMessageHandler(message, handler);
        handlers.emplace_back(message, std::move(handler));
    }
}

void Subscriptions::RemoveAll() {
    if (Module::EventMgr* bus = Module::EventMgr::Instance())
        for (const auto& [message, handler] : handlers)
            bus->RemoveEventHandler(message, handler);
    handlers.clear();
}

Bound ListBinding::Bind(Engine::Component& owner, Engine::Ref<Engine::RecycledScroller>& field,
                        Engine::IRecycledScrollerDataSource& source) {
    if (!field)
        field = owner.GetNode().GetComponent<Engine::RecycledScroller>();
    Engine::RecycledScroller* scroller = field.Get();
    if (!scroller) {
        Engine::Log::Error(ownerName, "no RecycledScroller on " + owner.GetNode().Name());
        return Bound::Missing;
    }
    // Returns before the callbacks are installed, so binding again leaves those already on the
    // list alone.
    if (scroller->DataSource() == &source)
        return Bound::Already;
    scroller->SetDataSource(&source);
    if (options.moveOutOfSight)
        scroller->cellViewWillRecycle = [](Engine::RecycledCellView& cell) { MoveOutOfSight(cell); };
    // The offset function may reach into the owner, so the owner is held as a Ref and checked
    // first: a scroll reported after its end does nothing.
    if (options.offset)
        scroller->scrolled = [alive = Engine::Ref<Engine::Component>(&owner), offset = options.offset](Engine::RecycledScroller&,
                                                                                                        float normalized, float position) {
            if (!alive)
                return;
            // At or above the top exactly 0 is kept, so a list pulled down to position -12 reopens
            // at its start.
            if (float* kept = offset())
                *kept = position <= 0 ? 0 : normalized;
        };
    return Bound::Now;
}

float ListBinding::Saved() const {
    const float* kept = options.offset ? options.offset() : nullptr;
    return kept ? *kept : 0;
}

void ListBinding::Reload(Engine::RecycledScroller& list) const { list.ReloadData(Saved()); }

void ListBinding::ResetScroll(Engine::RecycledScroller* list, Engine::RecycledScroller::JumpSpacing spacing, float seconds) {
    if (list && list->NumberOfCells() > 0)
        list->JumpToDataIndex(0, 0, 0, spacing, Engine::Ease::Linear, seconds);
}

void ReopenLevelList() {
    Module::GameMgr* game = Module::GameMgr::Instance();
    if (game && !game->curPop.empty())
        ShowLevelListDialog(game->galleryTrans.Get(), game->curPop, game->curPopName, true);
}

// The pointer leads into the message's own argument and is valid only while e is; null for another
// kind of args or a value that is not a string.
const std::string* CategoryArg(const Module::EventArgs& e) {
    auto* one = dynamic_cast<const Module::OneEventArgs*>(&e);
    return one ? std::get_if<std::string>(&one->arg) : nullptr;
}

void MoveOutOfSight(Engine::Component& cell) {
    Engine::Transform& t = cell.GetTransform();
    // The move is relative: a cell at (20, -300) goes to (10020, 9700).
    t.SetLocalPosition(t.LocalPosition() + Engine::Vec3{10000, 10000, 0});
}

} // namespace Brimora::Album::detail
