#pragma once
// Asynchronous work as C++20 coroutines. A function returning Task<T> runs at once up to its first
// co_await; awaiting another task (a server call, an HTTP request, work on the worker pool) goes on
// on the thread that awaited it: the main thread through the dispatcher, a worker through the
// worker pool. Nobody has to await a task (fire and forget); an exception that ends a task and is
// never awaited is logged when the task is let go.
//
//   Task<void> ShopPage::Buy(std::string id) {
//       buyButton->SetInteractable(false);
//       PurchaseModel bought = co_await NetCore::ServerActions::Shop_TryBuy(nick, id);  // main thread again
//       Refresh(bought);   // skipped when the call failed: the exception ends the task
//   }
//
// Platform code that learns a result on its own thread completes a TaskCompletionSource<T>; the
// awaiting side resumes on its own thread as above. A frame-stepped Routine can also co_await a
// task: it resumes in the first routine pass after the task is done.
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

template <class T = void>
class Task;

namespace detail {

// Where an awaiting coroutine goes on once the awaited task is done.
class ResumeContext {
public:
    enum class Kind { MainThread, Worker, AnyThread };
    static ResumeContext Current();
    bool IsCurrent() const;
    void Resume(std::coroutine_handle<> handle) const;
    Kind kind() const { return kind_; }

private:
    Kind kind_ = Kind::AnyThread;
};

void LogUnobservedTaskError(const std::exception_ptr& error);

template <class T>
class TaskState {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    ~TaskState() {
        if (error_ && !observed_) LogUnobservedTaskError(error_);
    }

    bool isDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    bool isFaulted() const {
        std::lock_guard lock(mutex_);
        return done_ && error_;
    }

    // False when the task was already complete.
    bool SetValue(Stored value) { return Complete(std::move(value), nullptr); }
    bool SetException(std::exception_ptr error) { return Complete(std::nullopt, std::move(error)); }

    // True: the continuation was stored and runs on completion; false: done already, go on now.
    bool SetContinuation(std::coroutine_handle<> handle) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuation_ = handle;
        context_ = ResumeContext::Current();
        return true;
    }

    Stored TakeResult() {
        std::lock_guard lock(mutex_);
        if (!done_) throw std::logic_error("the task has not finished");
        observed_ = true;
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

    void Wait() const {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
    }

    void AddCallback(std::function<void()> callback) {
        {
            std::lock_guard lock(mutex_);
            if (!done_) {
                callbacks_.push_back(std::move(callback));
                return;
            }
        }
        callback();
    }

private:
    bool Complete(std::optional<Stored> value, std::exception_ptr error) {
        std::coroutine_handle<> continuation;
        ResumeContext context;
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            done_ = true;
            value_ = std::move(value);
            error_ = std::move(error);
            continuation = std::exchange(continuation_, {});
            context = context_;
            callbacks.swap(callbacks_);
        }
        finished_.notify_all();
        for (auto& callback : callbacks) callback();
        if (continuation) context.Resume(continuation);
        return true;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable finished_;
    bool done_ = false;
    bool observed_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> continuation_;
    ResumeContext context_;
    std::vector<std::function<void()>> callbacks_;
};

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    void return_value(T value) { result.emplace(std::move(value)); }
    std::optional<T> result;
    void Finish() {
        if (result) state->SetValue(std::move(*result));
    }
};
template <>
struct TaskPromiseBase<void> {
    std::shared_ptr<TaskState<void>> state = std::make_shared<TaskState<void>>();
    void return_void() { returned = true; }
    bool returned = false;
    void Finish() {
        if (returned) state->SetValue(std::monostate{});
    }
};

}  // namespace detail

template <class T>
class Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::TaskPromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        // The frame frees itself first; then the result is published, which may resume an awaiter.
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
                promise_type& p = h.promise();
                std::shared_ptr<State> state = p.state;
                std::exception_ptr error = p.error;
                bool hasResult = !error;
                if (hasResult) p.Finish();
                h.destroy();
                if (error) state->SetException(error);
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void unhandled_exception() { error = std::current_exception(); }
        std::exception_ptr error;
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return !state_ || state_->isDone(); }
    bool isFaulted() const { return state_ && state_->isFaulted(); }
    // Blocks until the task is done. Never on the main thread for work that needs the main thread.
    void Wait() const {
        if (state_) state_->Wait();
    }
    // The result of a finished task; rethrows its exception.
    T result() const {
        if constexpr (std::is_void_v<T>)
            state_->TakeResult();
        else
            return state_->TakeResult();
    }
    // Runs `callback` once the task is done, on the completing thread (or at once when done).
    void OnCompleted(std::function<void()> callback) const {
        if (state_) state_->AddCallback(std::move(callback));
    }
    const std::shared_ptr<State>& state() const { return state_; }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const { return !state || state->isDone(); }
        bool await_suspend(std::coroutine_handle<> h) const { return state->SetContinuation(h); }
        T await_resume() const {
            if (!state) throw std::logic_error("awaited an empty task");
            if constexpr (std::is_void_v<T>)
                state->TakeResult();
            else
                return state->TakeResult();
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    std::shared_ptr<State> state_;
};

// The producing side of a task, for results learnt on another thread (a socket, a timer, curl).
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> task() const { return Task<T>(state_); }
    // False when the task was completed before.
    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool SetResult(U value) const {
        return state_->SetValue(std::move(value));
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool SetResult() const {
        return state_->SetValue(std::monostate{});
    }
    bool SetException(std::exception_ptr error) const { return state_->SetException(std::move(error)); }
    template <class E>
    bool SetException(E error) const {
        return SetException(std::make_exception_ptr(std::move(error)));
    }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

class Tasks {
public:
    // Runs `work` on the worker pool; awaiting the task goes on on the awaiter's thread.
    template <class F>
    static auto Run(F work) -> Task<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        TaskCompletionSource<R> source;
        PostToWorker([source, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    source.SetResult();
                } else {
                    source.SetResult(work());
                }
            } catch (...) {
                source.SetException(std::current_exception());
            }
        });
        return source.task();
    }

    // Done after this many real seconds.
    static Task<void> Delay(double seconds);

    template <class T>
    static Task<T> FromResult(T value) {
        TaskCompletionSource<T> source;
        source.SetResult(std::move(value));
        return source.task();
    }
    static Task<void> CompletedTask();

    // co_await Tasks::SwitchToMainThread() / SwitchToWorker(): go on on that thread.
    struct SwitchAwaiter {
        bool toMain;
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> h) const;
        void await_resume() const noexcept {}
    };
    static SwitchAwaiter SwitchToMainThread() { return {true}; }
    static SwitchAwaiter SwitchToWorker() { return {false}; }

private:
    static void PostToWorker(std::function<void()> job);
};

}  // namespace engine
