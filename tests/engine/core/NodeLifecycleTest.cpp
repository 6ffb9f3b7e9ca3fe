/*
 * Records component hooks as text in a journal and compares their order with what is expected.
 * Components wake once their node is active in a scene; stepping frames then drives Start and
 * Update, and requested destruction and scene loads take effect at the end of a frame. Many tests
 * step one frame to get past waking and Start, clear the journal, do one action and step again.
 * The last group runs a table of ways to free a node and counts the destroy hooks.
 */
#include "support/RuntimeFixture.h"

#include "engine/core/Component.h"
#include "engine/core/Node.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Engine;

namespace {

using Journal = std::vector<std::string>;

struct Hooks : Component {
    Journal* j = nullptr;
    std::string tag;
    // AddComponent on an active scene node calls Awake before it returns, so the journal has to
    // come through the constructor. Set afterwards, it would still be null when Awake writes to
    // it.
    Hooks(Journal* journal, std::string t) : j(journal), tag(std::move(t)) {}
    void Awake() override { j->push_back(tag + ".Awake"); }
    void OnEnable() override { j->push_back(tag + ".OnEnable"); }
    void Start() override { j->push_back(tag + ".Start"); }
    void Update() override { j->push_back(tag + ".Update"); }
    void OnDisable() override { j->push_back(tag + ".OnDisable"); }
    void OnDestroy() override { j->push_back(tag + ".OnDestroy"); }
    void OnApplicationQuit() override { j->push_back(tag + ".Quit"); }
};

// Binds a child by path when it wakes, as screen components do.
struct Binder : Component {
    Node* found = nullptr;
    // The path starts at the component's own node and is looked up once, so the children must be
    // in place before the wake.
    void Awake() override { found = GetNode().Find("panel/label"); }
};

class NodeLifecycleTest : public TestSupport::RuntimeFixture {
protected:
    Journal j;
};

} // namespace

TEST_F(NodeLifecycleTest, HooksRunInOrderAndStartComesBeforeTheFirstUpdate) {
    ActiveScene().CreateNode("n")->AddComponent<Hooks>(&j, "a");
    EXPECT_EQ(j, (Journal{"a.Awake", "a.OnEnable"}));
    j.clear();
    Frames(2);
    EXPECT_EQ(j, (Journal{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(NodeLifecycleTest, AFreeTreeSleepsUntilAttachedThenWakesWithItsChildrenInPlace) {
    auto root = Node::Create("window");
    auto* binder = root->AddComponent<Binder>();
    // These children are added after the Binder, yet its Awake finds them, because nothing wakes
    // while the tree is free.
    root->CreateChild("panel")->CreateChild("label");
    root->AddComponent<Hooks>(&j, "w");
    EXPECT_TRUE(j.empty());
    EXPECT_FALSE(binder->HasAwoken());

    ActiveScene().Root().AddChild(std::move(root));
    EXPECT_EQ(j, (Journal{"w.Awake", "w.OnEnable"}));
    ASSERT_NE(binder->found, nullptr);
    EXPECT_EQ(binder->found->Name(), "label");
}

TEST_F(NodeLifecycleTest, DeactivationDisablesTheSubtreeAndReactivationEnablesIt) {
    Node* parent = ActiveScene().CreateNode("parent");
    Node* child = parent->CreateChild("child");
    child->AddComponent<Hooks>(&j, "c");
    Frames(1);
    j.clear();

    parent->SetActive(false);
    Frames(1);
    EXPECT_EQ(j, (Journal{"c.OnDisable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    // Switching off the parent leaves the child's own flag alone, which is why switching the
    // parent on again is enough to bring the child back.
    EXPECT_TRUE(child->ActiveSelf());

    j.clear();
    parent->SetActive(true);
    Frames(1);
    // Awake and Start run once per component, so neither appears again after reactivation.
    EXPECT_EQ(j, (Journal{"c.OnEnable", "c.Update"}));

    j.clear();
    child->GetComponent<Hooks>()->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(j, (Journal{"c.OnDisable"}));
}

TEST_F(NodeLifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsThenReadEmpty) {
    Node* n = ActiveScene().CreateNode("n");
    auto* h = n->AddComponent<Hooks>(&j, "h");
    Ref<Node> nodeRef = n;
    Ref<Hooks> hooksRef = h;
    Frames(1);
    j.clear();

    Object::Destroy(n);
    // Destroy only marks the node here. It stays alive until the frame ends, so it still gets the
    // Update expected below.
    EXPECT_TRUE(nodeRef);
    EXPECT_TRUE(n->IsDestroying());
    EXPECT_TRUE(j.empty());
    Frames(1);
    EXPECT_EQ(j, (Journal{"h.Update", "h.OnDisable", "h.OnDestroy"}));
    EXPECT_FALSE(nodeRef);
    EXPECT_FALSE(hooksRef);
    EXPECT_EQ(ActiveScene().Root().ChildCount(), 0u);
}

TEST_F(NodeLifecycleTest, DelayedDestroyWaitsForGameTime) {
    Ref<Node> n = ActiveScene().CreateNode("fx");
    Object::Destroy(n.Get(), 3.0f);
    // At 60 frames a second, 3 seconds are 180 frames, so the node must outlive 179 and go with
    // the next one.
    Frames(179);
    EXPECT_TRUE(n);
    Frames(1);
    EXPECT_FALSE(n);
}

TEST_F(NodeLifecycleTest, ASceneLoadHappensAtTheEndOfTheFrameAndKeepsOnlyPersistentObjects) {
    Node* sceneObject = ActiveScene().CreateNode("scene object");
    sceneObject->AddComponent<Hooks>(&j, "s");
    Node* keeper = ActiveScene().CreateNode("keeper");
    keeper->AddComponent<Hooks>(&j, "p");
    runtime->DontDestroyOnLoad(*keeper);
    Ref<Node> sceneRef = sceneObject, keeperRef = keeper;
    Frames(1);
    j.clear();

    runtime->LoadScene(1);
    // The load is only requested so far; the old scene stays active until the frame has run.
    EXPECT_EQ(runtime->ActiveScene()->Index(), 0);
    Frames(1);
    EXPECT_EQ(runtime->ActiveScene()->Index(), 1);
    EXPECT_FALSE(sceneRef);
    EXPECT_TRUE(keeperRef);
    // Both objects still update in the frame of the request. Then only the scene's object is torn
    // down, while the keeper is not even disabled and enabled again.
    EXPECT_EQ(j, (Journal{"s.Update", "p.Update", "s.OnDisable", "s.OnDestroy"}));

    j.clear();
    Frames(1);
    EXPECT_EQ(j, (Journal{"p.Update"}));
}

TEST_F(NodeLifecycleTest, ShutdownSendsQuitThenDestroysEverything) {
    ActiveScene().CreateNode("n")->AddComponent<Hooks>(&j, "n");
    Frames(1);
    j.clear();
    runtime->Shutdown();
    EXPECT_EQ(j, (Journal{"n.Quit", "n.OnDisable", "n.OnDestroy"}));
}

TEST_F(NodeLifecycleTest, TheScenesObjectsHearTheQuitBeforeTheOnesThatSurviveLoads) {
    // Created first, as the app-wide managers are, so it comes first in every other pass.
    Node* kept = ActiveScene().CreateNode("p");
    kept->AddComponent<Hooks>(&j, "p");
    runtime->DontDestroyOnLoad(*kept);
    ActiveScene().CreateNode("s")->AddComponent<Hooks>(&j, "s");
    Frames(1);
    j.clear();
    runtime->Shutdown();
    // Fatal, so the two reads below cannot run past the end of the journal.
    ASSERT_GE(j.size(), 2u);
    EXPECT_EQ(j[0], "s.Quit");
    EXPECT_EQ(j[1], "p.Quit");
}

TEST_F(NodeLifecycleTest, FindObjectsOfTypeSeesActiveObjectsOfBothScenes) {
    ActiveScene().CreateNode("a")->AddComponent<Binder>();
    Node* hidden = ActiveScene().CreateNode("b");
    hidden->AddComponent<Binder>();
    hidden->SetActive(false);
    Node* kept = ActiveScene().CreateNode("c");
    kept->AddComponent<Binder>();
    runtime->DontDestroyOnLoad(*kept);
    // Of the three binders, b is inactive and left out, while c still counts after its move to the
    // persistent objects.
    EXPECT_EQ(runtime->FindObjectsOfType<Binder>().size(), 2u);
}

TEST_F(NodeLifecycleTest, WorldPositionsComposeParentTransforms) {
    Node* parent = ActiveScene().CreateNode("parent");
    parent->GetTransform().SetLocalPosition({100, 50});
    parent->GetTransform().localScale = {2, 2, 1};
    Node* child = parent->CreateChild("child");
    child->GetTransform().SetLocalPosition({10, -5});
    // The parent's scale applies to the child's offset before the parent's position is added: 100
    // + 2 * 10 = 120 and 50 + 2 * -5 = 40.
    EXPECT_EQ(child->GetTransform().Position(), (Vec3{120, 40, 0}));
    child->GetTransform().SetPosition({0, 0});
    // The same sum backwards: (0 - 100) / 2 = -50 and (0 - 50) / 2 = -25.
    EXPECT_EQ(child->GetTransform().LocalPosition(), (Vec3{-50, -25, 0}));
}

// Each way a woken node can be freed; its components' destroy hooks run once, whichever.
struct FreeingPath {
    const char* name;
    std::function<void(Node& node, TestSupport::RuntimeFixture& fixture)> free;
};

class NodeFreeingTest : public NodeLifecycleTest, public ::testing::WithParamInterface<FreeingPath> {
public:
    // Public, because the lambdas in the table stand outside the class and need a way to step
    // frames.
    void Step(int n) { Frames(n); }
    void LoadOtherScene() {
        runtime->LoadScene(1);
        Frames(1);
    }
};

TEST_P(NodeFreeingTest, EveryPathThatFreesAWokenNodeRunsItsDestroyHooksOnce) {
    Node* parent = ActiveScene().CreateNode("parent");
    Node* node = parent->CreateChild("node");
    node->AddComponent<Hooks>(&j, "n");
    node->CreateChild("child")->AddComponent<Hooks>(&j, "c");
    Frames(1);
    j.clear();
    GetParam().free(*node, *this);
    // Finishes the paths that only queue the work. For those that free the node at once, it gives
    // a second run of the hooks the chance to show up.
    Frames(1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "n.OnDestroy"), 1);
    EXPECT_EQ(std::count(j.begin(), j.end(), "c.OnDestroy"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, NodeFreeingTest,
    ::testing::Values(FreeingPath{"DetachedAndDropped", [](Node& n, auto&) { n.Detach().reset(); }},
                      FreeingPath{"DetachedDroppedLater",
                                  [](Node& n, auto& f) {
                                      // For the next two frames the node belongs to this lambda
                                      // alone, outside any scene, and its hooks must still run
                                      // when it is dropped.
                                      auto kept = n.Detach();
                                      // The cast holds because the table's functions are called
                                      // only from the NodeFreeingTest body, which passes itself.
                                      static_cast<NodeFreeingTest&>(f).Step(2);
                                      kept.reset();
                                  }},
                      FreeingPath{"Destroyed", [](Node& n, auto&) { Object::Destroy(&n); }},
                      FreeingPath{"DestroyedThenDetached",
                                  [](Node& n, auto&) {
                                      Object::Destroy(&n);
                                      // Frees the node while its destruction is still queued, so
                                      // the end of the frame must not run the hooks a second time.
                                      n.Detach().reset();
                                  }},
                      FreeingPath{"ParentDestroyed", [](Node& n, auto&) { Object::Destroy(n.Parent()); }},
                      FreeingPath{"ParentDetachedAndDropped", [](Node& n, auto&) { n.Parent()->Detach().reset(); }},
                      FreeingPath{"SceneLeft", [](Node&, auto& f) { static_cast<NodeFreeingTest&>(f).LoadOtherScene(); }}),
    [](const auto& param) { return std::string(param.param.name); });
