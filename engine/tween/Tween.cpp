/*
 * Moves tweens along their timelines and ends them. Advance adds up frame time and calls Goto,
 * which turns absolute time into the progress of one loop and passes it to Apply. A Sequence is
 * itself a tween whose Apply calls Goto on its children, so nested tweens follow its clock instead
 * of their own.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

Tween& Tween::SetTarget(const Object* object) {
    hasTarget = object != nullptr;
    target = object ? object->Liveness() : nullptr;
    return *this;
}

bool Tween::Advance(float dt) {
    if (killed || completed)
        return true;
    if (!TargetAlive()) {
        killed = true;
        return true;
    }
    elapsed += dt;
    Goto(elapsed);
    return killed || completed;
}

void Tween::Goto(double elapsedInTween) {
    double local = elapsedInTween - delay;
    if (local < 0 || completed || killed)
        return;
    if (!begun) {
        begun = true;
        Begin();
    }
    const bool forever = loops < 0;
    const double total = forever ? std::numeric_limits<double>::infinity() : double(duration) * std::max(loops, 1);
    // A duration of zero ends at once, even with endless loops.
    if (duration <= 0 || local >= total) {
        // An even number of yoyo loops finishes on the way back, at the start value.
        bool endsReversed = loopType == LoopType::Yoyo && !forever && std::max(loops, 1) % 2 == 0;
        Apply(endsReversed ? 0.0f : 1.0f);
        if (onUpdate)
            onUpdate();
        Finish(true);
        return;
    }
    // With duration 2 and local 2.5, loopIndex is 1 and p is 0.25; a yoyo tween plays that loop
    // backwards, at 0.75.
    double loopIndex = std::floor(local / duration);
    float p = static_cast<float>((local - loopIndex * duration) / duration);
    if (loopType == LoopType::Yoyo && static_cast<long long>(loopIndex) % 2 == 1)
        p = 1 - p;
    Apply(p);
    if (onUpdate)
        onUpdate();
}

void Tween::Finish(bool runCallback) {
    // Set before the callback, so a Kill or Complete made from inside it returns at once.
    completed = true;
    if (runCallback && onComplete && TargetAlive()) {
        auto callback = onComplete; // the callback may drop the last reference to this tween
        callback();
    }
}

void Tween::Complete() {
    if (!IsActive())
        return;
    if (!TargetAlive()) {
        killed = true;
        return;
    }
    // An endless tween has no last loop, so it jumps to the end of a single one.
    if (loops < 0) {
        if (!begun) {
            begun = true;
            Begin();
        }
        Apply(1);
        Finish(true);
        return;
    }
    // The small extra puts the time safely past the end despite rounding.
    Goto(double(delay) + double(duration) * std::max(loops, 1) + 1e-3);
    if (!completed)
        Finish(true);
}

void Tween::Kill(bool complete) {
    if (!IsActive())
        return;
    if (complete)
        Complete();
    killed = true;
}

// A tween with delay 0.5, duration 1 and 2 loops placed at 3 extends the sequence to 5.5. An
// endless one counts as one loop. The span is read now, so later changes to the child do not move
// the end.
void Sequence::Place(float at, std::shared_ptr<Tween> tween) {
    tween->nested = true;
    float span = tween->delay + tween->duration * float(std::max(tween->loops, 1));
    duration = std::max(duration, at + span);
    lastStart = at;
    items.push_back({at, std::move(tween), {}});
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
    Place(duration, std::move(tween));
    return *this;
}

Sequence& Sequence::Join(std::shared_ptr<Tween> tween) {
    Place(lastStart, std::move(tween));
    return *this;
}

Sequence& Sequence::Insert(float at, std::shared_ptr<Tween> tween) {
    // Restored below so that a later Join still lines up with the item before this insert.
    float keep = lastStart;
    Place(at, std::move(tween));
    lastStart = keep;
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) { return InsertCallback(duration, std::move(callback)); }

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    items.push_back({at, nullptr, std::move(callback)});
    duration = std::max(duration, at);
    return *this;
}

void Sequence::Apply(float p) {
    const float t = Eased(p) * duration;
    // Items in placement order; a callback placed at t runs once the timeline reaches t.
    for (size_t i = 0; i < items.size() && IsActive(); ++i) {
        Item& item = items[i];
        // The tolerance lets an item start when rounding leaves t just short of its time.
        if (item.done || t + 1e-6f < item.at)
            continue;
        if (item.callback) {
            item.done = true;
            // The callback may add items, and a growing vector would move the stored function
            // while it runs.
            auto cb = item.callback;
            cb();
        } else if (item.tween) {
            if (!item.tween->IsActive()) {
                item.done = true;
                continue;
            }
            Tween& child = *item.tween;
            // At the end, the child is sent past its own finish, so rounding cannot leave a finite
            // one just short of completing.
            child.Goto(p >= 1 ? double(child.delay) + double(child.duration) * std::max(child.loops, 1) + 1e-3 : double(t - item.at));
            if (!item.tween->IsActive())
                item.done = true;
        }
    }
}

} // namespace Engine
