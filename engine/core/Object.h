#pragma once

#include <memory>
#include <string>
#include <cstddef>
#include <type_traits>

namespace Engine {

using InstanceId = int;

class Object;

namespace detail {
// Shared between an object and every Ref to it; cleared when the object is destroyed,
// so a Ref reads empty without the object having to know its Refs.
struct Liveness {
    Object* object = nullptr;
};
} // namespace detail

// Base of nodes and components: an instance id, a name and destruction that Refs observe.
class Object {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    InstanceId GetInstanceID() const { return instanceId; }
    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }

    // True once Destroy was asked for, before the end of the frame actually removes it.
    bool IsDestroying() const { return destroying; }

    // Deferred to the end of the current frame; destroy hooks run then.
    static void Destroy(Object* object);
    // Destroys after the given seconds of game time (at the end of that frame).
    static void Destroy(Object* object, float delaySeconds);

    const std::shared_ptr<detail::Liveness>& Liveness() const { return liveness; }

protected:
    explicit Object(std::string name = {});

    // Runs the destroy hooks and frees the object. Called by the runtime at the end of a frame.
    virtual void DestroyNow() = 0;
    void MarkDead() { liveness->object = nullptr; }

private:
    friend class Runtime;
    friend class Node;

    InstanceId instanceId;
    std::string name;
    bool destroying = false;
    std::shared_ptr<detail::Liveness> liveness;
};

// A weak handle: reads empty once the object has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr(object) {
        if (object)
            life = object->Liveness();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return life && life->object ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() {
        life.reset();
        ptr = nullptr;
    }

private:
    std::shared_ptr<detail::Liveness> life;
    T* ptr = nullptr;
};

} // namespace Engine
