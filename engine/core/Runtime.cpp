/*
 * Drives the engine frame by frame and keeps the lists of what has to run. Activate and Deactivate
 * maintain the live components, and Step advances the time, then passes over systems, components
 * and tasks in a fixed order. Destruction and scene changes are only requested during a frame and
 * carried out near its end, when no pass over the components is under way. Shutdown tells the
 * components, stops the systems and then unloads both scenes.
 */
#include "engine/core/Runtime.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>
#include <chrono>

namespace Engine {

Runtime* Runtime::current = nullptr;

const TimeState& Time::State() {
    static const TimeState idle;
    return Runtime::Current() ? Runtime::Current()->GetTime() : idle;
}

void Time::SetTimeScale(float scale) {
    // A negative scale becomes 0, so game time can stop but not run backwards. Without a runtime
    // the call does nothing.
    if (Runtime* rt = Runtime::Current())
        rt->MutableTime().timeScale = scale < 0 ? 0 : scale;
}

DateTime Time::LocalNow() {
    static const SystemClock system;
    return Runtime::Current() ? Runtime::Current()->GetClock().LocalNow() : system.LocalNow();
}

DateTime Time::UtcNow() {
    static const SystemClock system;
    return Runtime::Current() ? Runtime::Current()->GetClock().UtcNow() : system.UtcNow();
}

Runtime::Runtime(Clock& c) : clock(c) {
    static uint64_t runs = 0;
    runId = ++runs;
    assert(!current && "only one runtime at a time");
    current = this;
    // Both start equal, so the first Step measures its delta from construction.
    lastClock = startClock = clock.MonotonicSeconds();
    persistentScene = std::make_unique<Scene>(-1, "DontDestroyOnLoad");
}

Runtime::~Runtime() {
    Shutdown();
    // Taken from the back, so a system goes before those added earlier. The current pointer is
    // cleared last, which leaves the runtime reachable from their destructors.
    while (!systems.empty())
        systems.pop_back();
    systemIndex.clear();
    current = nullptr;
}

Runtime& Runtime::Get() {
    assert(current && "no runtime");
    return *current;
}

Subsystem& Runtime::AddSystem(std::type_index type, std::unique_ptr<Subsystem> system) {
    Subsystem& ref = *system;
    systems.push_back(std::move(system));
    // Adding a second system of one type redirects the lookup to it, but the first stays in the
    // list and still gets its frame calls.
    systemIndex[type] = &ref;
    return ref;
}

void Runtime::RegisterScene(int index, std::string name, SceneBuilder builder) {
    sceneBuilders[index] = {std::move(name), std::move(builder)};
}

void Runtime::LoadScene(int index) {
    if (!sceneBuilders.contains(index)) {
        Log::Error("Runtime", "LoadScene: no scene with index " + std::to_string(index));
        return;
    }
    // Only noted here; Step swaps scenes after its passes. A later valid request in the same frame
    // replaces this one.
    pendingScene = index;
}

void Runtime::DontDestroyOnLoad(Node& node) {
    Node* top = &node;
    // Climbs to the ancestor directly below the scene root, so the whole top-level tree moves, not
    // just the given node. A tree outside any scene has no such parent and is left alone.
    while (top->Parent() && !top->Parent()->IsSceneRoot())
        top = top->Parent();
    Node* from = top->Parent();
    Node& to = persistentScene->Root();
    if (!from || from == &to)
        return;
    // A plain move: the node stays active in a loaded scene, so no lifecycle hook runs.
    auto& siblings = from->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [top](const auto& c) { return c.get() == top; });
    // Ownership has to leave the slot before the erase, which would otherwise destroy the node.
    std::unique_ptr<Node> owned = std::move(*it);
    siblings.erase(it);
    owned->parent = &to;
    to.children.push_back(std::move(owned));
}

void Runtime::Activate(Component& c) {
    // Awake runs once, even for a disabled component. The conditions below are checked afterwards
    // because Awake may itself change them.
    if (!c.awoken) {
        c.awoken = true;
        c.Awake();
    }
    if (!c.enabled || c.live || c.destroyedHookRan || !c.node->ActiveInHierarchy())
        return;
    // The bookkeeping is complete before OnEnable, so a hook that disables its own component finds
    // a valid slot to give up.
    c.live = true;
    c.updateSlot = static_cast<int>(live.size());
    live.push_back(&c);
    ++liveCount;
    c.OnEnable();
    if (!c.started)
        pendingStart.emplace_back(&c);
}

void Runtime::Deactivate(Component& c) {
    if (!c.live)
        return;
    c.live = false;
    Forget(c);
    c.OnDisable();
}

void Runtime::Forget(Component& c) {
    if (c.updateSlot >= 0) {
        // The slot is emptied, not erased, because a pass may be walking the list by index: [A, B,
        // C] without B becomes [A, null, C]. Step closes the gaps later.
        live[static_cast<size_t>(c.updateSlot)] = nullptr;
        c.updateSlot = -1;
        --liveCount;
        liveDirty = true;
    }
}

void Runtime::DestroyLater(Object& object, double delaySeconds) {
    if (delaySeconds > 0) {
        // A delayed object is not yet marked as destroying. The due time is in game time, so a
        // time scale of 0 holds it back.
        delayedDestroys.push_back({Ref<Object>(&object), timeState.time + delaySeconds});
        return;
    }
    if (object.destroying)
        return;
    object.destroying = true;
    destroyQueue.emplace_back(&object);
}

template <class F>
void Runtime::ForEachLive(F&& f) {
    // Components enabled during the pass wait for the next frame (they have not started).
    const size_t count = live.size();
    // The element is read anew on each turn, since a callback can grow the vector or empty a slot
    // further on.
    for (size_t i = 0; i < count; ++i)
        if (Component* c = live[i]; c && c->started)
            f(*c);
}

void Runtime::RunStarts() {
    // A Start may enable more components; they land in the emptied list and are started by the
    // next turn of this loop.
    while (!pendingStart.empty()) {
        auto batch = std::move(pendingStart);
        pendingStart.clear();
        for (auto& ref : batch) {
            Component* c = ref.Get();
            // A component disabled before its Start is skipped and queued again by Activate. One
            // queued twice starts once, thanks to the flag.
            if (c && c->live && !c->started) {
                c->started = true;
                c->Start();
            }
        }
    }
}

void Runtime::Step() {
    const double now = clock.MonotonicSeconds();
    const double delta = std::max(0.0, now - lastClock);
    lastClock = now;

    TimeState& t = timeState;
    ++t.frameCount;
    t.realtimeSinceStartup = now - startClock;
    t.unscaledDeltaTime = static_cast<float>(delta);
    t.unscaledTime += delta;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a 2 second stall
    // advances game time by 0.05, while unscaledTime gains the full 2.
    t.deltaTime = static_cast<float>(std::min(delta, double(t.maximumDeltaTime))) * t.timeScale;
    t.time += t.deltaTime;
    // Moves a fifth of the way to the new delta: from 0.010 with a delta of 0.020 it becomes
    // 0.012. The first frame seeds it.
    t.smoothDeltaTime = t.frameCount == 1 ? t.deltaTime : t.smoothDeltaTime + (t.deltaTime - t.smoothDeltaTime) * 0.2f;
    tasks.BeginFrame(t.frameCount, t.time, t.realtimeSinceStartup);

    using Steady = std::chrono::steady_clock;
    Steady::time_point mark = timeSteps ? Steady::now() : Steady::time_point{};
    // Stores the milliseconds since the previous mark and moves the mark, so consecutive calls
    // split the frame without gaps.
    auto phase = [&](float& into) {
        if (!timeSteps)
            return;
        const auto at = Steady::now();
        into = std::chrono::duration<float, std::milli>(at - mark).count();
        mark = at;
    };
    stepTimes.loadedScene = -1;

    for (auto& s : systems)
        s->EarlyUpdate();
    phase(stepTimes.early);

    if (t.fixedDeltaTime > 0) {
        fixedAccumulator += t.deltaTime;
        // The remainder carries over: a delta of 0.05 with steps of 0.02 runs two steps and keeps
        // 0.01. The small tolerance stops rounding from delaying a step that is due.
        while (fixedAccumulator + 1e-9 >= t.fixedDeltaTime) {
            fixedAccumulator -= t.fixedDeltaTime;
            RunStarts();
            ForEachLive([](Component& c) { c.FixedUpdate(); });
        }
    }
    phase(stepTimes.fixed);

    RunStarts();
    ForEachLive([](Component& c) { c.Update(); });
    phase(stepTimes.update);
    tasks.Tick();
    phase(stepTimes.tasks);
    for (auto& s : systems)
        s->Update();
    phase(stepTimes.systems);
    ForEachLive([](Component& c) { c.LateUpdate(); });
    phase(stepTimes.late);
    for (auto& s : systems)
        s->Render();
    phase(stepTimes.render);

    ProcessDestroys();

    // Compacting moves components to other slots, so it waits until the passes are over, and each
    // updateSlot is then rewritten to match.
    if (liveDirty) {
        std::erase(live, nullptr);
        for (size_t i = 0; i < live.size(); ++i)
            live[i]->updateSlot = static_cast<int>(i);
        liveDirty = false;
    }
    phase(stepTimes.cleanup);

    if (pendingScene) {
        int index = *pendingScene;
        // Cleared before any hook or builder runs, so a LoadScene made from one of them survives
        // for the next frame.
        pendingScene.reset();
        UnloadScene(activeScene);
        auto& [name, builder] = sceneBuilders[index];
        activeScene = std::make_unique<Scene>(index, name);
        builder(*activeScene);
        stepTimes.loadedScene = index;
    }
    phase(stepTimes.sceneLoad);
}

void Runtime::ProcessDestroys() {
    for (auto it = delayedDestroys.begin(); it != delayedDestroys.end();) {
        if (!it->object) {
            it = delayedDestroys.erase(it);
        } else if (timeState.time + 1e-9 >= it->due) {
            // Due objects join the queue drained just below, so they go in this same call.
            DestroyLater(*it->object, 0);
            it = delayedDestroys.erase(it);
        } else {
            ++it;
        }
    }
    // Destroy hooks may queue further objects, hence the repeat until none are left. An object
    // already freed, for instance along with its parent, reads as an empty Ref.
    while (!destroyQueue.empty()) {
        auto batch = std::move(destroyQueue);
        destroyQueue.clear();
        for (auto& ref : batch)
            if (Object* o = ref.Get())
                o->DestroyNow();
    }
}

void Runtime::UnloadScene(std::unique_ptr<Scene>& scene) {
    if (!scene)
        return;
    Node& root = scene->Root();
    for (size_t i = 0; i < root.children.size(); ++i)
        root.children[i]->RunDestroyHooks();
    scene.reset();
}

// Skips an inactive node with its whole subtree, but still visits disabled components. Indices
// instead of iterators let the visitor add nodes or components.
void Runtime::ForEachComponent(const std::function<void(Component&)>& visit) const {
    auto walk = [&](Node& n, auto& self) -> void {
        if (!n.ActiveSelf() || n.IsDestroying())
            return;
        for (size_t i = 0; i < n.components.size(); ++i)
            if (!n.components[i]->IsDestroying() && n.components[i]->Liveness()->object)
                visit(*n.components[i]);
        for (size_t i = 0; i < n.children.size(); ++i)
            self(*n.children[i], self);
    };
    if (activeScene)
        walk(activeScene->Root(), walk);
    if (persistentScene)
        walk(persistentScene->Root(), walk);
}

void Runtime::SetApplicationPaused(bool paused) {
    // The hooks may destroy components or change the live list, so the walk uses weak handles to a
    // copy. Emptied slots become empty Refs and are passed over.
    std::vector<Ref<Component>> snapshot(live.begin(), live.end());
    for (auto& ref : snapshot)
        if (Component* c = ref.Get())
            c->OnApplicationPause(paused);
}

void Runtime::SetApplicationFocused(bool focused) {
    std::vector<Ref<Component>> snapshot(live.begin(), live.end());
    for (auto& ref : snapshot)
        if (Component* c = ref.Get())
            c->OnApplicationFocus(focused);
}

void Runtime::Shutdown() {
    if (shutDown)
        return;
    shuttingDown = true;
    {
        // The scene's objects hear it before the ones that survive scene loads: a screen may
        // still save through the app-wide managers, which stop answering once told.
        std::vector<Ref<Component>> snapshot(live.begin(), live.end());
        std::stable_partition(snapshot.begin(), snapshot.end(), [&](const Ref<Component>& ref) {
            const Component* c = ref.Get();
            return c && c->GetNode().GetScene() != persistentScene.get();
        });
        for (auto& ref : snapshot)
            if (Component* c = ref.Get())
                c->OnApplicationQuit();
    }
    // Systems shut down before the scenes unload, so destroy hooks run when the systems have
    // already been told to stop.
    for (auto& s : systems)
        s->Shutdown();
    UnloadScene(activeScene);
    UnloadScene(persistentScene);
    tasks.StopEverything();
    // Whatever the unloading hooks queued is dropped, as no further frame will handle it.
    pendingStart.clear();
    destroyQueue.clear();
    delayedDestroys.clear();
    shutDown = true;
}

} // namespace Engine
