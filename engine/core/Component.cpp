/*
 * Turns calls on a component into calls on the current Runtime, which activates it, runs its
 * coroutines and forgets it when it dies. Without a Runtime, switching only stores the flag and
 * starting a coroutine gives an empty handle.
 */
#include "engine/core/Component.h"

#include "engine/core/Node.h"
#include "engine/core/Runtime.h"

namespace Engine {

Component::Component() = default;

Component::~Component() {
    // Also covers a component that dies without DestroyNow; one that went through it is forgotten
    // a second time here.
    if (Runtime* rt = Runtime::Current())
        rt->Forget(*this);
}

Transform& Component::GetTransform() const { return node->GetTransform(); }

bool Component::IsActiveAndEnabled() const { return enabled && node && node->IsAttachedToScene() && node->ActiveInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled == value)
        return;
    enabled = value;
    Runtime* rt = Runtime::Current();
    if (!rt || !node || !node->IsAttachedToScene() || !node->ActiveInHierarchy())
        return;
    if (value)
        rt->Activate(*this);
    else
        rt->Deactivate(*this);
}

TaskHandle Component::StartCoroutine(Task<> task) {
    Runtime* rt = Runtime::Current();
    if (!rt || IsDestroying())
        return {};
    return rt->Tasks().Start(*this, std::move(task));
}

void Component::StopCoroutine(TaskHandle handle) {
    if (Runtime* rt = Runtime::Current())
        rt->Tasks().Stop(handle);
}

void Component::StopAllCoroutines() {
    if (Runtime* rt = Runtime::Current())
        rt->Tasks().StopAll(GetInstanceID());
}

void Component::DestroyNow() {
    if (Runtime* rt = Runtime::Current()) {
        rt->Deactivate(*this);
        // OnDestroy pairs with Awake, and the flag is set before the call so that a nested
        // DestroyNow cannot run the hook twice.
        if (awoken && !destroyedHookRan) {
            destroyedHookRan = true;
            OnDestroy();
        }
        rt->Tasks().StopAll(GetInstanceID());
        rt->Forget(*this);
    }
    MarkDead();
    node->RemoveComponent(this);
}

} // namespace Engine
