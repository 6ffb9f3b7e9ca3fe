#pragma once

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Runtime.h"
#include "engine/core/TypeName.h"

#include <mutex>

namespace Brimora::Module {

// Base of the app-wide managers: one live instance per type, created on first use on a node
// that survives scene changes, and none for good once the app quits or the instance is gone.
template <class T>
class Singleton : public Engine::Component {
public:
    static T* Instance() {
        State& s = StateForThisRun();
        if (s.applicationIsQuitting)
            return nullptr;
        std::lock_guard lock(s.lock);
        if (!s.instance) {
            Engine::Runtime* rt = Engine::Runtime::Current();
            if (!rt || rt->IsShuttingDown())
                return nullptr;
            auto found = rt->FindObjectsOfType<T>();
            T* instance = found.empty() ? nullptr : found.front();
            if (found.size() > 1) {
                // Several placed by hand: the first one found serves, silently.
            } else if (!instance) {
                // Built free and attached afterwards, so that T's Awake already finds the instance.
                auto node = Engine::Node::Create("Singleton_" + Engine::TypeName<T>());
                instance = node->template AddComponent<T>();
                s.instance = instance;
                rt->PersistentScene().Root().AddChild(std::move(node));
            } else {
                Engine::Log::Error("Singleton", "Using instance already created: " + instance->GetNode().Name());
            }
            s.instance = instance;
        }
        return s.instance.Get();
    }

protected:
    void OnApplicationQuit() override { StateForThisRun().applicationIsQuitting = true; }
    void OnDestroy() override { StateForThisRun().applicationIsQuitting = true; }

private:
    struct State {
        Engine::Ref<T> instance;
        bool applicationIsQuitting = false;
        std::recursive_mutex lock;
        uint64_t run = 0;
    };

    // The fields are per type and per run: a new runtime (a restart in tests) starts clean.
    static State& StateForThisRun() {
        static State state;
        Engine::Runtime* rt = Engine::Runtime::Current();
        uint64_t run = rt ? rt->RunId() : 0;
        if (state.run != run) {
            std::lock_guard lock(state.lock);
            state.instance.Reset();
            state.applicationIsQuitting = false;
            state.run = run;
        }
        return state;
    }
};

} // namespace Brimora::Module
