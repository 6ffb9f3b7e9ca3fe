#pragma once

// Step sequences as C++20 coroutines. A Task is lazy: it runs when started on an owner
// (Component::StartCoroutine) or when another task awaits it. Waits are resumed by the
// frame loop at one fixed point of each frame, on the main thread; a wait never ends in the
// frame it began, so "a wait shorter than a frame lasts one frame" (UnlessDone aside).

#include "engine/core/Object.h"

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Engine {

class TaskScheduler;

// Awaitables.
struct NextFrame {};
// Constructors rather than aggregates: clang 14 has no parenthesised aggregate initialisation.
struct Seconds {
    constexpr explicit Seconds(double seconds) : value(seconds) {}
    double value;
};
struct SecondsRealtime {
    constexpr explicit SecondsRealtime(double seconds) : value(seconds) {}
    double value;
};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> until) : condition(std::move(until)) {}
    std::function<bool()> condition;
};

// Anything with IsDone() can be awaited: the task resumes in the first frame it reads true.
template <class T>
concept Pollable = requires(const T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};

template <class T>
class Task;

// co_await UnlessDone(request) waits as co_await request does, except that a request already
// done goes on at once, in the same frame: a sequence whose steps take work started earlier
// would otherwise spend a frame on each step.
// It refers to the request: a temporary that owns one is destroyed twice by GCC 12 when it is
// the operand of co_await.
template <Pollable P>
struct UnlessDone {
    const std::shared_ptr<P>& request;
};
template <Pollable P>
UnlessDone(const std::shared_ptr<P>&) -> UnlessDone<P>;

namespace detail {

struct Wait {
    enum class Kind { None, Frame, GameTime, RealTime, Condition };
    Kind kind = Kind::None;
    uint64_t afterFrame = 0;
    double until = 0; // a duration until Suspend makes it a deadline
    std::function<bool()> condition;

    static Wait For(Kind kind, double seconds = 0, std::function<bool()> condition = {}) {
        Wait w;
        w.kind = kind;
        w.until = seconds;
        w.condition = std::move(condition);
        return w;
    }
};

struct PromiseBase;

// One started task: its root frame, the frame that is waiting, and what it waits for.
struct TaskRoot {
    TaskScheduler* scheduler = nullptr;
    std::shared_ptr<Liveness> owner;
    InstanceId ownerId = 0;
    std::coroutine_handle<> frame;
    PromiseBase* promise = nullptr;
    std::coroutine_handle<> leaf;
    Wait wait;
    bool running = false;
    bool cancelled = false;
    bool finished = false;
};

void Suspend(TaskRoot* root, std::coroutine_handle<> leaf, Wait wait);

struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        Suspend(h.promise().root, h, std::move(wait));
    }
    void await_resume() const noexcept {}
};

template <class U>
struct TaskAwaiter;

struct UnlessDoneAwaiter : WaitAwaiter {
    bool done = false;
    bool await_ready() const noexcept { return done; }
};

struct PromiseBase {
    TaskRoot* root = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation)
                return p.continuation;
            if (p.root)
                p.root->finished = true;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) { return {Wait::For(Wait::Kind::Frame)}; }
    WaitAwaiter await_transform(Seconds s) { return {Wait::For(Wait::Kind::GameTime, s.value)}; }
    WaitAwaiter await_transform(SecondsRealtime s) { return {Wait::For(Wait::Kind::RealTime, s.value)}; }
    WaitAwaiter await_transform(WaitUntil w) { return {Wait::For(Wait::Kind::Condition, 0, std::move(w.condition))}; }
    template <Pollable P>
    WaitAwaiter await_transform(std::shared_ptr<P> p) {
        return {Wait::For(Wait::Kind::Condition, 0, [p] { return p->IsDone(); })};
    }
    template <Pollable P>
    UnlessDoneAwaiter await_transform(UnlessDone<P> u) {
        const bool done = !u.request || u.request->IsDone();
        return {{Wait::For(Wait::Kind::Condition, 0, [p = u.request] { return !p || p->IsDone(); })}, done};
    }
    template <Pollable P>
    WaitAwaiter await_transform(P& p) {
        return {Wait::For(Wait::Kind::Condition, 0, [&p] { return p.IsDone(); })};
    }
    template <class U>
    TaskAwaiter<U> await_transform(Task<U>&& task) {
        return TaskAwaiter<U>{std::move(task)};
    }
    template <class U>
    TaskAwaiter<U> await_transform(Task<U>& task) {
        return TaskAwaiter<U>{std::move(task)};
    }
};

template <class T>
struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class V>
    void return_value(V&& v) {
        value.emplace(std::forward<V>(v));
    }
};

template <>
struct Promise<void> : PromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};

} // namespace detail

template <class T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle(h) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle)
                handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle)
            handle.destroy();
    }

    bool Valid() const { return static_cast<bool>(handle); }
    Handle Release() { return std::exchange(handle, {}); }
    Handle Get() const { return handle; }

private:
    Handle handle;
};

namespace detail {

template <class T>
Task<T> Promise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

template <class U>
struct TaskAwaiter {
    Task<U> task;

    bool await_ready() const noexcept { return !task.Valid() || task.Get().done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) {
        auto child = task.Get();
        child.promise().root = parent.promise().root;
        child.promise().continuation = parent;
        return child;
    }
    U await_resume() {
        if (!task.Valid())
            throw std::logic_error("awaited an empty task");
        auto& p = task.Get().promise();
        if (p.error)
            std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<U>)
            return std::move(*p.value);
    }
};

} // namespace detail

// Refers to a started task; reads done once it finished or was stopped.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<detail::TaskRoot> r) : root(std::move(r)) {}
    bool IsDone() const {
        auto r = root.lock();
        return !r || r->finished || r->cancelled;
    }
    std::shared_ptr<detail::TaskRoot> Lock() const { return root.lock(); }

private:
    std::weak_ptr<detail::TaskRoot> root;
};

} // namespace Engine
