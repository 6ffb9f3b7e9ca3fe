#pragma once

#include "engine/core/Runtime.h"
#include "engine/tween/Tween.h"

#include <string_view>

namespace Engine {

class Node;

// Drives every playing tween once per frame, after components and tasks.
class TweenMgr final : public Subsystem {
public:
    // The current runtime's tween manager, created on first use.
    static TweenMgr& Get();

    template <class T>
    std::shared_ptr<PropertyTween<T>> To(const Object* target, std::function<T()> get, std::function<void(T)> set,
                                         T end, float seconds) {
        auto t = std::make_shared<PropertyTween<T>>(std::move(get), std::move(set), end, seconds);
        t->SetTarget(target);
        Add(t);
        return t;
    }
    std::shared_ptr<Sequence> NewSequence();
    // A tween that only waits, then completes (useful as a timer with an id).
    std::shared_ptr<Tween> Delay(float seconds, std::function<void()> callback);

    std::shared_ptr<PropertyTween<Vec3>> MoveLocal(Node& node, Vec3 to, float seconds);
    std::shared_ptr<PropertyTween<Vec3>> Move(Node& node, Vec3 to, float seconds);
    std::shared_ptr<PropertyTween<Vec3>> Scale(Node& node, Vec3 to, float seconds);
    std::shared_ptr<PropertyTween<float>> Rotate(Node& node, float toDegrees, float seconds);

    // Kills every top-level tween with this id; returns how many.
    int Kill(std::string_view id, bool complete = false);
    int KillTarget(const Object& target, bool complete = false);
    void KillAll(bool complete = false);
    bool IsTweening(std::string_view id) const;
    size_t PlayingCount() const;

    void Update() override;
    void Shutdown() override { KillAll(); }

private:
    void Add(std::shared_ptr<Tween> tween);
    std::vector<std::shared_ptr<Tween>> tweens;
};

} // namespace Engine
