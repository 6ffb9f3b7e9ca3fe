#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

class Sequence;

enum class LoopType { Restart, Yoyo };

// One eased animation over time. Created playing through TweenMgr; configured by chaining.
// A tween whose target was destroyed ends quietly, without its completion callback.
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    Tween& SetId(std::string value) {
        id = std::move(value);
        return *this;
    }
    Tween& SetEase(Ease value) {
        ease = value;
        return *this;
    }
    Tween& SetDelay(float seconds) {
        delay = seconds;
        return *this;
    }
    // count < 0 loops for ever.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart) {
        loops = count;
        loopType = type;
        return *this;
    }
    Tween& SetUnscaled(bool value = true) {
        unscaled = value;
        return *this;
    }
    Tween& SetTarget(const Object* object);
    Tween& OnComplete(std::function<void()> callback) {
        onComplete = std::move(callback);
        return *this;
    }
    Tween& OnUpdate(std::function<void()> callback) {
        onUpdate = std::move(callback);
        return *this;
    }

    const std::string& Id() const { return id; }
    float Duration() const { return duration; }
    float Delay() const { return delay; }
    bool IsActive() const { return !killed && !completed; }
    bool IsComplete() const { return completed; }
    bool HasTarget() const { return hasTarget; }
    bool TargetAlive() const { return !hasTarget || (target && target->object); }
    const Object* Target() const { return target ? target->object : nullptr; }

    // Stops the tween; with complete, first jumps to the end and runs the completion callback.
    void Kill(bool complete = false);
    // Jumps to the end and runs the completion callback.
    void Complete();

protected:
    explicit Tween(float durationSeconds) : duration(durationSeconds) {}
    // Takes start values; runs once, when the delay is over.
    virtual void Begin() {}
    // Sets the animated value for linear progress p in [0, 1] of one loop (eased inside).
    virtual void Apply(float p) = 0;
    float Eased(float p) const { return EaseValue(ease, p); }

private:
    friend class TweenMgr;
    friend class Sequence;

    // Advances by dt; returns true when the tween is over (complete, killed or orphaned).
    bool Advance(float dt);
    void Goto(double elapsedInTween);
    void Finish(bool runCallback);

    std::string id;
    float duration;
    float delay = 0;
    double elapsed = 0; // double: a float sum of frame deltas falls short of the duration
    Ease ease = Ease::Linear;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool begun = false;
    bool killed = false;
    bool completed = false;
    bool nested = false;
    bool hasTarget = false;
    std::shared_ptr<detail::Liveness> target;
    std::function<void()> onComplete;
    std::function<void()> onUpdate;
};

template <class T>
class PropertyTween final : public Tween {
public:
    PropertyTween(std::function<T()> get, std::function<void(T)> set, T end, float seconds)
        : Tween(seconds), getter(std::move(get)), setter(std::move(set)), to(end) {}

    // Starts from this value instead of the property's value when the tween begins.
    PropertyTween& From(T value) {
        from = value;
        return *this;
    }
    T StartValue() const { return start; }
    T EndValue() const { return to; }

protected:
    void Begin() override { start = from ? *from : getter(); }
    void Apply(float p) override {
        if (TargetAlive())
            setter(Lerp(start, to, Eased(p)));
    }

private:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T to;
    T start{};
    std::optional<T> from;
};

// Tweens and callbacks placed on one timeline. Nested tweens are driven by the sequence only.
class Sequence final : public Tween {
public:
    Sequence() : Tween(0) {}
    Sequence& Append(std::shared_ptr<Tween> tween);
    Sequence& Join(std::shared_ptr<Tween> tween); // starts with the previous appended item
    Sequence& Insert(float at, std::shared_ptr<Tween> tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float at, std::function<void()> callback);

protected:
    void Apply(float p) override;

private:
    struct Item {
        float at;
        std::shared_ptr<Tween> tween;
        std::function<void()> callback;
        bool done = false;
    };
    void Place(float at, std::shared_ptr<Tween> tween);
    std::vector<Item> items;
    float lastStart = 0;
};

} // namespace Engine
