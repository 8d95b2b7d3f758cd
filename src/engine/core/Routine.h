#pragma once
// Frame-stepped routines: C++20 coroutines that a component starts and the engine resumes once per
// frame. A routine function returns `Routine` and waits with co_await:
//
//   Routine Fader::FadeOut() {
//       while (volume > 0.01f) {
//           volume -= volume * 0.05f;
//           co_await WaitForEndOfFrame{};
//       }
//       co_await WaitForSeconds{0.5f};     // game time: stands still while the time scale is 0
//       co_await LoadNext();               // another routine, run to its end first
//   }
//   StartCoroutine(FadeOut());
//
// A routine runs at once up to its first wait. It ends with its owner: when the component is
// destroyed or its object deactivated, the routine is dropped at its current wait and its locals
// are destroyed. An exception thrown inside ends the routine (and any routine awaiting it) and is
// logged. Main thread only.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Task.h"

namespace engine {

class Component;

namespace detail {
struct RoutineEntry;
struct RoutineState {
    bool done = false;
    RoutineEntry* entry = nullptr;
};
}  // namespace detail

template <class T>
struct WaitForTask;
namespace detail {
template <class A>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};
}  // namespace detail

class Routine {
public:
    struct promise_type {
        // A task awaited inside a routine is polled in the routine passes, so the routine keeps
        // its place in the frame.
        template <class A>
        requires(!detail::IsTask<std::remove_cvref_t<A>>::value) A && await_transform(A&& awaitable)
        noexcept { return std::forward<A>(awaitable); }
        template <class T>
        WaitForTask<T> await_transform(const Task<T>& task) {
            return WaitForTask<T>{task};
        }
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine inside a routine runs it to its end before the awaiting one goes on.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(std::coroutine_handle<>) const;
        void await_resume() const noexcept {}
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{release()}; }

private:
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// Reports whether a started routine has finished (run to its end, stopped, or ended by its owner).
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
    bool isDone() const { return !state_ || state_->done; }
    const std::shared_ptr<detail::RoutineState>& state() const { return state_; }

    // Inside a routine: waits until this other routine has finished.
    bool await_ready() const noexcept { return isDone(); }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<detail::RoutineState> state_;
};

// Waits: resume in the next frame's routine pass.
struct WaitForNextFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
// Resume after this frame has been drawn.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
// Resume once this much game time (scaled by the time scale) has passed.
struct WaitForSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
// Resume once this much real time has passed, whatever the time scale.
struct WaitForSecondsRealtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
// Resume in the first routine pass (from the next frame on) in which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<>) const;
    void await_resume() const noexcept {}
};

template <class T>
struct WaitForTask {
    Task<T> task;
    bool await_ready() const { return task.isDone(); }
    bool await_suspend(std::coroutine_handle<> h) const {
        WaitUntil until{[state = task.state()] { return state->isDone(); }};
        return until.await_suspend(h);
    }
    T await_resume() const { return task.result(); }
};

// The engine's side: started by Component::StartCoroutine, stepped by the frame loop.
class Routines {
public:
    static RoutineHandle Start(Component* owner, Routine routine);
    static void Stop(const RoutineHandle& handle);
    static void StopAllOwnedBy(const Component* owner);
    // Resumes every routine whose wait is over; `endOfFrame` selects the end-of-frame waits.
    static void Step(bool endOfFrame);
    static std::size_t runningCount();
    static void ResetForTests();
};

}  // namespace engine
