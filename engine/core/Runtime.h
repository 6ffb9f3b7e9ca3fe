#pragma once

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskScheduler.h"
#include "engine/core/Time.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <typeindex>
#include <vector>

namespace Engine {

class Component;
class Node;

// A service the frame loop drives at fixed points (input, network polling, tweens, drawing).
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void EarlyUpdate() {} // before any component update: input, finished requests
    virtual void Update() {}      // after components and tasks: tweens
    virtual void Render() {}      // after late update
    virtual void Shutdown() {}    // before scenes are torn down
};

// The frame loop, the scenes and everything that lives per run. One runtime exists at a time.
class Runtime {
public:
    explicit Runtime(Clock& clock);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current() { return current; }
    // Distinct for every runtime of the process, so per-run statics can tell runs apart.
    uint64_t RunId() const { return runId; }
    static Runtime& Get();

    Clock& GetClock() const { return clock; }
    TaskScheduler& Tasks() { return tasks; }
    const TimeState& GetTime() const { return timeState; }
    TimeState& MutableTime() { return timeState; }

    // One frame: timing, early systems, fixed updates, Start, Update, tasks, system updates,
    // LateUpdate, rendering, deferred destruction, then a pending scene load.
    void Step();

    // Where the last Step's time went, in milliseconds of real time; kept only while
    // SetStepTiming(true), as a frame-time study wants it.
    struct StepTimes {
        float early = 0, fixed = 0, update = 0, tasks = 0, systems = 0, late = 0, render = 0, cleanup = 0, sceneLoad = 0;
        int loadedScene = -1; // the scene a load at the end of the step built, else -1
    };
    void SetStepTiming(bool on) { timeSteps = on; }
    const StepTimes& LastStepTimes() const { return stepTimes; }

    // Scenes by index. Loading happens at the end of the current frame (or of the next
    // Step when asked between frames); the builder fills the fresh scene.
    using SceneBuilder = std::function<void(Scene&)>;
    void RegisterScene(int index, std::string name, SceneBuilder builder);
    void LoadScene(int index);
    bool HasPendingSceneLoad() const { return pendingScene.has_value(); }
    Scene* ActiveScene() const { return activeScene.get(); }
    Scene& PersistentScene() const { return *persistentScene; }
    // Moves a top-level node into the persistent scene, which survives scene loads.
    void DontDestroyOnLoad(Node& node);

    template <class T>
    std::vector<T*> FindObjectsOfType() const;

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    bool IsShuttingDown() const { return shuttingDown; }
    // Quit notifications, then every scene torn down with its destroy hooks. Idempotent.
    void Shutdown();

    void SetApplicationPaused(bool paused);
    void SetApplicationFocused(bool focused);

    Subsystem& AddSystem(std::type_index type, std::unique_ptr<Subsystem> system);
    template <class T>
    T& AddSystem(std::unique_ptr<T> system) {
        return static_cast<T&>(AddSystem(typeid(T), std::move(system)));
    }
    // Runs before every system added so far (input must be read before anything uses it).
    template <class T>
    T& AddSystemFirst(std::unique_ptr<T> system) {
        T& ref = *system;
        systems.insert(systems.begin(), std::move(system));
        systemIndex[typeid(T)] = &ref;
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        auto it = systemIndex.find(typeid(T));
        return it == systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Bookkeeping used by nodes and components.
    void Activate(Component& c);
    void Deactivate(Component& c);
    void Forget(Component& c);
    void DestroyLater(Object& object, double delaySeconds);
    size_t LiveComponentCount() const { return liveCount; }

private:
    void RunStarts();
    template <class F>
    void ForEachLive(F&& f);
    void ProcessDestroys();
    void UnloadScene(std::unique_ptr<Scene>& scene);
    void ForEachComponent(const std::function<void(Component&)>& visit) const;

    static Runtime* current;

    Clock& clock;
    uint64_t runId;
    TimeState timeState;
    double lastClock = 0;
    double startClock = 0;
    double fixedAccumulator = 0;
    bool started = false;
    TaskScheduler tasks;

    std::unique_ptr<Scene> persistentScene;
    std::unique_ptr<Scene> activeScene;
    std::map<int, std::pair<std::string, SceneBuilder>> sceneBuilders;
    std::optional<int> pendingScene;

    std::vector<Component*> live;
    size_t liveCount = 0;
    bool liveDirty = false;
    std::vector<Ref<Component>> pendingStart;

    struct DelayedDestroy {
        Ref<Object> object;
        double due;
    };
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<Ref<Object>> destroyQueue;

    std::vector<std::unique_ptr<Subsystem>> systems;
    std::map<std::type_index, Subsystem*> systemIndex;

    bool timeSteps = false;
    StepTimes stepTimes;

    bool quitRequested = false;
    bool shuttingDown = false;
    bool shutDown = false;
};

template <class T>
std::vector<T*> Runtime::FindObjectsOfType() const {
    std::vector<T*> out;
    ForEachComponent([&](Component& c) {
        if (auto* t = dynamic_cast<T*>(&c))
            out.push_back(t);
    });
    return out;
}

} // namespace Engine
