#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Engine {

class Scene;

// A scene object: a name, an active flag, ordered children and components, a transform.
// A node owns its children and components; everything else refers to it through Ref<Node>.
class Node final : public Object {
public:
    explicit Node(std::string name = "Node");
    ~Node() override;

    // A free node belongs to no scene: its components sleep (no Awake) until it is attached
    // under a node of a loaded scene, so a whole tree can be built before it wakes.
    static std::unique_ptr<Node> Create(std::string name) { return std::make_unique<Node>(std::move(name)); }

    Node* Parent() const { return parent; }
    Scene* GetScene() const;
    bool IsSceneRoot() const { return ownerScene != nullptr; }

    // Takes ownership and attaches the child as the last sibling; returns it.
    Node* AddChild(std::unique_ptr<Node> child);
    Node* CreateChild(std::string childName);
    // Moves this node under another parent (nullptr: the root of its current scene).
    void SetParent(Node* newParent, bool keepWorldPosition = false);
    std::unique_ptr<Node> Detach();

    size_t ChildCount() const { return children.size(); }
    Node* Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
    // "a/b/c", relative to this node; empty segments are ignored.
    Node* Find(std::string_view path) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    bool IsChildOf(const Node* ancestor) const;

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    Transform& GetTransform() const { return *transform; }
    // Swaps in another kind of transform (a RectTransform for UI), keeping position, scale and rotation.
    template <class T>
    T& ReplaceTransform() {
        auto next = std::make_unique<T>(*this);
        next->SetLocalPosition(transform->LocalPosition());
        next->localScale = transform->localScale;
        next->localRotation = transform->localRotation;
        T& ref = *next;
        transform = std::move(next);
        return ref;
    }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    // Takes a component made elsewhere (a template, a registry).
    Component* AddComponent(std::unique_ptr<Component> component) {
        Component* raw = component.get();
        AttachComponent(std::move(component));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying())
                return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying())
                out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy())
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (const auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n && !n->IsSceneRoot(); n = n->parent)
            if (auto* t = n->GetComponent<T>())
                return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Pre-order walk of this node and its descendants.
    void Walk(const std::function<void(Node&)>& visit);

    // A deep copy of this node's tree: names, active flags, transforms and every component.
    // nullptr (with an error naming the type) when a component in the tree cannot be copied:
    // a copy without one of them would look whole and behave wrong. The copy is free (in no
    // scene) until attached.
    std::unique_ptr<Node> Clone() const;

    bool IsAttachedToScene() const;

protected:
    void DestroyNow() override;

private:
    friend class Scene;
    friend class Runtime;
    friend class Component;

    void AttachComponent(std::unique_ptr<Component> component);
    void RemoveComponent(Component* component);
    void OnAttachedToScene();
    void ActivateTree();
    void DeactivateTree();
    void RunDestroyHooks();

    Node* parent = nullptr;
    Scene* ownerScene = nullptr; // set only on a scene's root node
    bool activeSelf = true;
    bool destroyHooksRan = false;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::unique_ptr<Transform> transform;
};

template <class T>
T* Component::GetComponent() const {
    return node->GetComponent<T>();
}

} // namespace Engine
