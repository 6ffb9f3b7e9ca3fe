#pragma once

// Pieces every library list shares: cell templates kept outside the scene, the message
// handlers a screen holds while it lives, and moving a recycled cell out of sight.

#include "app/core/EventMgr.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/ui/RecycledScroller.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Brimora::Album::detail {

// A template of the UI archive instantiated once and kept free: it never wakes or shows,
// and a recycled list's pool is keyed by it.
class OwnedTemplate {
public:
    explicit OwnedTemplate(std::string templateName) : name(std::move(templateName)) {}

    // The component T on the template's root, made on first use; logged once when missing.
    template <class T>
    T* Get() {
        return dynamic_cast<T*>(Root(typeid(T).name()));
    }
    const std::string& Name() const { return name; }

private:
    Engine::Component* Root(const char* typeName);
    std::string name;
    std::unique_ptr<Engine::Node> node;
    Engine::Component* root = nullptr;
    bool missing = false;
};

// The handlers a screen registers when it starts; all removed again, if the bus still
// exists, when it is destroyed.
class Subscriptions {
public:
    void Add(const char* message, Module::EventHandler handler);
    void RemoveAll();

private:
    std::vector<std::pair<const char*, Module::EventHandler>> handlers;
};

// Makes `source` the data source of the recycled list in `field` (the one on the owner's
// node when empty). Now: it just became the source, so its callbacks are to be installed.
enum class Bound { Missing, Already, Now };
Bound BindScroller(Engine::Component& owner, Engine::Ref<Engine::RecycledScroller>& field,
                   Engine::IRecycledScrollerDataSource& source, const char* ownerName);

// A panel made while a level list dialog was open (GameMgr.curPop) shows it again at once,
// without its opening animation.
void ReopenLevelList();

// The category id a "ReloadLevel" message carries, or none.
const std::string* CategoryArg(const Module::EventArgs& e);

// Where a recycled cell goes: far enough that it never shows, whatever the list's size.
void MoveOutOfSight(Engine::Component& cell);

} // namespace Brimora::Album::detail
