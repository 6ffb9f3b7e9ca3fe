#pragma once

// Pieces every library list shares: cell templates kept outside the scene, the message
// handlers a screen holds while it lives, and moving a recycled cell out of sight.

#include "app/core/EventMgr.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/ui/RecycledScroller.h"

#include <functional>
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
// exists, when it is destroyed (or earlier, by RemoveAll).
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { RemoveAll(); }

    void Add(const char* message, Module::EventHandler handler);
    void RemoveAll();

private:
    std::vector<std::pair<const char*, Module::EventHandler>> handlers;
};

// Now: the list just became the source's, so what the owner installs on it goes in now.
enum class Bound { Missing, Already, Now };

// What every library list does with its recycled list: binds it to the owner as data
// source, sends recycled rows out of sight, keeps the position where the owner says (a
// GameMgr offset, so the next panel opens where this one was) and goes back to the top.
class ListBinding {
public:
    // Where the position is kept; none, or a null answer, keeps it nowhere.
    using Offset = std::function<float*()>;
    struct Options {
        Offset offset;
        bool moveOutOfSight = true;
    };

    ListBinding(const char* owner, Options opts) : ownerName(owner), options(std::move(opts)) {}

    // The list in `field` (the one on the owner's node when empty) answered by `source`.
    Bound Bind(Engine::Component& owner, Engine::Ref<Engine::RecycledScroller>& field, Engine::IRecycledScrollerDataSource& source);
    // The position kept, 0 when none is.
    float Saved() const;
    // Builds the rows again at the position kept.
    void Reload(Engine::RecycledScroller& list) const;
    // To the first row, when there is one.
    static void ResetScroll(Engine::RecycledScroller* list, Engine::RecycledScroller::JumpSpacing spacing, float seconds);

private:
    const char* ownerName;
    Options options;
};

// A panel made while a level list dialog was open (GameMgr.curPop) shows it again at once,
// without its opening animation.
void ReopenLevelList();

// The category id a "ReloadLevel" message carries, or none.
const std::string* CategoryArg(const Module::EventArgs& e);

// Where a recycled cell goes: far enough that it never shows, whatever the list's size.
void MoveOutOfSight(Engine::Component& cell);

} // namespace Brimora::Album::detail
