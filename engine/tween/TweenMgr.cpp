/*
 * Keeps the shared list of tweens and advances it once per frame. The factory methods build a
 * tween and append it to the list, so it starts moving on the next pass of Update. That pass steps
 * the active top-level tweens and afterwards drops the finished or nested ones. Completion
 * callbacks run in the middle of these walks, so the kill methods walk a copy of the list.
 */
#include "engine/tween/TweenMgr.h"

#include "engine/core/Node.h"

#include <algorithm>

namespace Engine {

TweenMgr& TweenMgr::Get() {
    Runtime& rt = Runtime::Get();
    if (auto* existing = rt.GetSystem<TweenMgr>())
        return *existing;
    return rt.AddSystem(std::make_unique<TweenMgr>());
}

void TweenMgr::Add(std::shared_ptr<Tween> tween) { tweens.push_back(std::move(tween)); }

std::shared_ptr<Sequence> TweenMgr::NewSequence() {
    auto s = std::make_shared<Sequence>();
    Add(s);
    return s;
}

std::shared_ptr<Tween> TweenMgr::Delay(float seconds, std::function<void()> callback) {
    // The float runs to 1 with a setter that does nothing, so only its duration matters. The
    // target is null, so KillTarget cannot match the tween unless the caller sets one; an id works
    // for Kill.
    auto t = To<float>(nullptr, [] { return 0.0f; }, [](float) {}, 1.0f, seconds);
    t->OnComplete(std::move(callback));
    return t;
}

namespace {

// A property of the node's transform, looked up at each step: the node may replace its
// transform meanwhile (ReplaceTransform frees the old one). The tween is tied to the node,
// so it ends quietly when the node goes.
template <class T, class Get, class Set>
std::shared_ptr<PropertyTween<T>> TransformTween(TweenMgr& tweens, Node& node, Get get, Set set, T to, float seconds) {
    // Both closures keep this reference and test it before each use. Once the node is gone the
    // getter returns a default value and the setter does nothing.
    Ref<Node> n = &node;
    return tweens.To<T>(&node, [n, get] { return n ? get(n->GetTransform()) : T{}; },
                        [n, set](T v) {
                            if (n)
                                set(n->GetTransform(), v);
                        },
                        to, seconds);
}

} // namespace

std::shared_ptr<PropertyTween<Vec3>> TweenMgr::MoveLocal(Node& node, Vec3 to, float seconds) {
    return TransformTween<Vec3>(*this, node, [](Transform& t) { return t.LocalPosition(); }, [](Transform& t, Vec3 v) { t.SetLocalPosition(v); },
                                to, seconds);
}

std::shared_ptr<PropertyTween<Vec3>> TweenMgr::Move(Node& node, Vec3 to, float seconds) {
    return TransformTween<Vec3>(*this, node, [](Transform& t) { return t.Position(); }, [](Transform& t, Vec3 v) { t.SetPosition(v); }, to,
                                seconds);
}

std::shared_ptr<PropertyTween<Vec3>> TweenMgr::Scale(Node& node, Vec3 to, float seconds) {
    return TransformTween<Vec3>(*this, node, [](Transform& t) { return t.localScale; }, [](Transform& t, Vec3 v) { t.localScale = v; }, to,
                                seconds);
}

std::shared_ptr<PropertyTween<float>> TweenMgr::Rotate(Node& node, float toDegrees, float seconds) {
    // The end angle is passed on without wrapping: a node at 350 degrees sent to 10 gets 10 as its
    // end value, not 370.
    return TransformTween<float>(*this, node, [](Transform& t) { return t.localRotation; }, [](Transform& t, float v) { t.localRotation = v; },
                                 toDegrees, seconds);
}

int TweenMgr::Kill(std::string_view id, bool complete) {
    int count = 0;
    // A completion callback may start or kill tweens: walk a snapshot.
    auto snapshot = tweens;
    // Activity is tested during the walk, so a tween already ended by an earlier callback is
    // neither killed again nor counted.
    for (auto& t : snapshot)
        if (!t->nested && t->IsActive() && t->Id() == id) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

int TweenMgr::KillTarget(const Object& target, bool complete) {
    int count = 0;
    auto snapshot = tweens;
    for (auto& t : snapshot)
        if (!t->nested && t->IsActive() && t->Target() == &target) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

void TweenMgr::KillAll(bool complete) {
    auto snapshot = tweens;
    for (auto& t : snapshot)
        t->Kill(complete);
    // Tweens that callbacks added during the walk are dropped here too, without a call to Kill.
    tweens.clear();
}

bool TweenMgr::IsTweening(std::string_view id) const {
    return std::any_of(tweens.begin(), tweens.end(), [&](const auto& t) { return !t->nested && t->IsActive() && t->Id() == id; });
}

size_t TweenMgr::PlayingCount() const {
    return static_cast<size_t>(std::count_if(tweens.begin(), tweens.end(), [](const auto& t) { return !t->nested && t->IsActive(); }));
}

void TweenMgr::Update() {
    const TimeState& time = Time::State();
    // Tweens created by callbacks during this pass start moving next frame.
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        // Copying the pointer keeps the tween alive during its callbacks and stays valid when one
        // of them appends to the list and the vector reallocates.
        auto t = tweens[i];
        if (t->nested || !t->IsActive())
            continue;
        t->Advance(t->unscaled ? time.unscaledDeltaTime : time.deltaTime);
    }
    // Removal waits until the loop is over, so that no index shifts under it.
    std::erase_if(tweens, [](const auto& t) { return t->nested || !t->IsActive(); });
}

} // namespace Engine
