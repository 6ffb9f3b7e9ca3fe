/*
 * Keeps the tree of nodes and decides when its components wake, sleep and die. Ownership runs
 * downward through the child and component lists, while parent is a plain back pointer. A tree is
 * live when its topmost node belongs to a scene and no node on the way up is inactive; attaching,
 * detaching and toggling the active flag compare that state and pass changes to the current
 * Runtime. Destruction runs the hooks over the whole tree first and frees memory afterwards.
 */
#include "engine/core/Node.h"

#include "engine/core/Component.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace Engine {

Node::Node(std::string nodeName) : Object(std::move(nodeName)), transform(std::make_unique<Transform>(*this)) {}

Node::~Node() {
    // Whatever freed the node (Destroy, a dropped Detach, a parent or scene going), woken
    // components get their OnDestroy, once: handlers they registered elsewhere go with them.
    RunDestroyHooks();
    // Children first, so a component never outlives the node it points to.
    children.clear();
    components.clear();
}

// Only the topmost node knows its scene, so moving a subtree never has to update its descendants;
// a free tree yields nullptr.
Scene* Node::GetScene() const {
    const Node* n = this;
    while (n->parent)
        n = n->parent;
    return n->ownerScene;
}

bool Node::IsAttachedToScene() const { return GetScene() != nullptr; }

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf)
            return false;
    return true;
}

Node* Node::AddChild(std::unique_ptr<Node> child) {
    if (!child)
        return nullptr;
    Node* raw = child.get();
    raw->parent = this;
    // Linked in both directions before waking, so hooks that run on attachment already see the
    // child in its place.
    children.push_back(std::move(child));
    raw->OnAttachedToScene();
    return raw;
}

Node* Node::CreateChild(std::string childName) { return AddChild(std::make_unique<Node>(std::move(childName))); }

std::unique_ptr<Node> Node::Detach() {
    if (!parent)
        return nullptr;
    bool wasLive = IsAttachedToScene() && ActiveInHierarchy();
    // Done while still linked, so components go to sleep with their parent and scene reachable.
    // The position among the siblings is looked up only afterwards, in case the list changed
    // meanwhile.
    if (wasLive)
        DeactivateTree();
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // The caller becomes the sole owner; dropping the result destroys the node.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent = nullptr;
    return self;
}

void Node::SetParent(Node* newParent, bool keepWorldPosition) {
    if (!newParent) {
        Scene* scene = GetScene();
        if (!scene)
            return;
        newParent = &scene->Root();
    }
    // Moving a node under itself or a descendant would make a cycle that no one owns. With the
    // same parent nothing happens, and the sibling order stays.
    if (newParent == parent || newParent == this || newParent->IsChildOf(this))
        return;
    // Read before detaching, because the world position depends on the old ancestors.
    Vec3 world = transform->Position();
    if (!parent) {
        Log::Error("Node", "SetParent on a free node; use AddChild to hand over ownership");
        return;
    }
    // A live node is put to sleep by Detach and woken again by AddChild if the new place is live;
    // it ends up as the last sibling.
    newParent->AddChild(Detach());
    if (keepWorldPosition)
        transform->SetPosition(world);
}

// Takes the first matching child at each step and never backtracks: with two children "a" where
// only the second holds "b", "a/b" finds nothing. An empty path returns this node, and inactive
// nodes are found too.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty())
            continue;
        const Node* next = nullptr;
        for (const auto& c : cur->children)
            if (c->Name() == part && !c->IsDestroying()) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

int Node::SiblingIndex() const {
    if (!parent)
        return 0;
    const auto& s = parent->children;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this)
            return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent)
        return;
    auto& s = parent->children;
    int from = SiblingIndex();
    // The index is the final position: in A B C D, moving A to 2 erases it, leaving B C D, and
    // inserts it at 2, giving B C A D. Components are not put to sleep, since the node never
    // leaves its parent.
    int to = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (from == to)
        return;
    auto self = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + to, std::move(self));
}

void Node::SetAsLastSibling() { SetSiblingIndex(parent ? static_cast<int>(parent->children.size()) - 1 : 0); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = parent; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

void Node::SetActive(bool value) {
    if (activeSelf == value)
        return;
    bool attached = IsAttachedToScene();
    // Liveness is compared before and after the change, so toggling a node below an inactive
    // ancestor only records the flag.
    bool was = attached && ActiveInHierarchy();
    activeSelf = value;
    bool now = attached && ActiveInHierarchy();
    if (was && !now)
        DeactivateTree();
    else if (!was && now)
        ActivateTree();
}

void Node::Walk(const std::function<void(Node&)>& visit) {
    visit(*this);
    // Indexed so that a visit may append children; those are visited as well.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->Walk(visit);
}

// The copy has no parent or scene while it is being built, so attaching its components and
// children wakes nothing. On failure the partial copy is freed on return.
std::unique_ptr<Node> Node::Clone() const {
    auto copy = std::make_unique<Node>(Name());
    copy->activeSelf = activeSelf;
    // The transform type is kept by cloning through the same kind of object.
    copy->transform = transform->CloneFor(*copy);
    for (const auto& c : components) {
        auto cc = ComponentTypes::Instance().Clone(*c);
        if (!cc)
            return nullptr;
        copy->AttachComponent(std::move(cc));
    }
    for (const auto& child : children) {
        auto cc = child->Clone();
        if (!cc)
            return nullptr;
        copy->AddChild(std::move(cc));
    }
    return copy;
}

void Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The back pointer must be set before activation, as a component reaches its siblings through
    // it.
    raw->node = this;
    components.push_back(std::move(component));
    if (IsAttachedToScene() && ActiveInHierarchy())
        if (Runtime* rt = Runtime::Current())
            rt->Activate(*raw);
}

// Erasing frees the component at once; no hook is called here, and an unknown pointer is ignored.
void Node::RemoveComponent(Component* component) {
    auto it = std::find_if(components.begin(), components.end(), [component](const auto& c) { return c.get() == component; });
    if (it != components.end())
        components.erase(it);
}

void Node::OnAttachedToScene() {
    if (IsAttachedToScene() && ActiveInHierarchy())
        ActivateTree();
}

void Node::ActivateTree() {
    Runtime* rt = Runtime::Current();
    if (!rt)
        return;
    // Indexes, not iterators: Awake and OnEnable may add components and children.
    for (size_t i = 0; i < components.size(); ++i)
        if (!components[i]->IsDestroying())
            rt->Activate(*components[i]);
    // A node's components wake before those of its children. Inactive branches are skipped and
    // wake later through their own SetActive.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->activeSelf)
            children[i]->ActivateTree();
}

void Node::DeactivateTree() {
    Runtime* rt = Runtime::Current();
    if (!rt)
        return;
    for (size_t i = 0; i < components.size(); ++i)
        rt->Deactivate(*components[i]);
    // Unlike ActivateTree this enters inactive branches too, so Deactivate also receives
    // components that were not active.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->DeactivateTree();
}

void Node::RunDestroyHooks() {
    if (destroyHooksRan)
        return;
    // Set before any hook runs, so a nested call, or the destructor after DestroyNow, returns at
    // once.
    destroyHooksRan = true;
    Runtime* rt = Runtime::Current();
    for (size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        if (rt) {
            rt->Deactivate(c);
            // OnDestroy comes after deactivation, and only for components that woke; one that
            // slept all its life gets none.
            if (c.awoken && !c.destroyedHookRan) {
                c.destroyedHookRan = true;
                c.OnDestroy();
            }
            // Stopped after OnDestroy, so tasks started under this ID in that hook end as well.
            rt->Tasks().StopAll(c.GetInstanceID());
            rt->Forget(c);
        }
        c.MarkDead();
    }
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->RunDestroyHooks();
    if (rt)
        rt->Tasks().StopAll(GetInstanceID());
    MarkDead();
}

// A node with a parent is taken out of the tree and freed here, so this must not be touched after
// the reset. Without a parent only the hooks run, and the memory stays with whoever owns the node.
void Node::DestroyNow() {
    RunDestroyHooks();
    if (parent) {
        auto self = Detach();
        // Destroying the tree may run destructors that look at the runtime; it is safe now.
        self.reset();
    }
}

} // namespace Engine
