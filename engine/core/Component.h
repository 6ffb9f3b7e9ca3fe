#pragma once

#include "engine/core/Object.h"
#include "engine/core/Task.h"

#include <cstdint>
#include <memory>

namespace Engine {

class Node;
class Transform;

// Behaviour attached to a node. Hooks run on the main thread in this order: Awake (once,
// when the node first is active in a loaded scene), OnEnable, Start (before the first
// Update), Update / FixedUpdate / LateUpdate every frame while active and enabled,
// OnDisable, OnDestroy (once, if Awake ran).
class Component : public Object {
public:
    ~Component() override;

    Node& GetNode() const { return *node; }
    Transform& GetTransform() const;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;
    bool HasAwoken() const { return awoken; }

    template <class T>
    T* GetComponent() const;

    // Runs the task at once up to its first wait; it then resumes from the frame loop and is
    // destroyed with this component, or by StopCoroutine / StopAllCoroutines.
    TaskHandle StartCoroutine(Task<> task);
    void StopCoroutine(TaskHandle handle);
    void StopAllCoroutines();

    // A copy for Node::Clone when the type has no field table (see ComponentTypes); nullptr:
    // the type cannot be copied.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // What the UI walk needs to know of a component without a dynamic_cast per node.
    enum class UiRole : uint8_t { None, Graphic, Mask, Canvas };
    UiRole GetUiRole() const { return uiRole; }

protected:
    Component();
    UiRole uiRole = UiRole::None;
    void DestroyNow() override;

private:
    friend class Node;
    friend class Runtime;

    Node* node = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool destroyedHookRan = false;
    bool live = false;    // OnEnable ran and OnDisable has not
    int updateSlot = -1;  // index in the runtime's update list while live
};

} // namespace Engine

// Node defines Component::GetComponent once both types are complete.
#include "engine/core/Node.h"
