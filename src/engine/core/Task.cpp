/*
 * Decides on which thread a suspended coroutine goes on, and provides delays. TaskState records a
 * ResumeContext when a coroutine starts waiting and calls Resume on it at completion, from
 * whichever thread completed the task. Delays share one timer thread, which sleeps until the
 * earliest due time and then completes that delay's source, so its awaiter returns by the same
 * path.
 */
#include "engine/core/Task.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

#include "engine/core/Dispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"

namespace engine {

namespace detail {

ResumeContext ResumeContext::Current() {
    ResumeContext context;
    if (MainThread::IsCurrent())
        context.kind_ = Kind::MainThread;
    else if (WorkerPool::IsWorkerThread())
        context.kind_ = Kind::Worker;
    return context;
}

bool ResumeContext::IsCurrent() const {
    switch (kind_) {
        case Kind::MainThread:
            return MainThread::IsCurrent();
        case Kind::Worker:
            return WorkerPool::IsWorkerThread();
        case Kind::AnyThread:
            return true;
    }
    return true;
}

void ResumeContext::Resume(std::coroutine_handle<> handle) const {
    // Already on the right kind of thread, so the coroutine runs inside this call until it next
    // suspends or ends.
    if (IsCurrent()) {
        handle.resume();
        return;
    }
    // Only Worker reaches the else branch, since AnyThread counts as current everywhere. The pool
    // thread need not be the one that awaited.
    if (kind_ == Kind::MainThread)
        Dispatcher::Enqueue([handle] { handle.resume(); });
    else
        WorkerPool::Post([handle] { handle.resume(); });
}

void LogUnobservedTaskError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error("engine", std::string("Task ended by an exception: ") + e.what());
    } catch (...) {
        Log::Error("engine", "Task ended by an unknown exception");
    }
}

}  // namespace detail

namespace {

// One thread that completes delays when they are due.
class Timers {
public:
    Timers() : thread_([this] { Run(); }) {}
    ~Timers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void Add(std::chrono::steady_clock::time_point due, TaskCompletionSource<void> source) {
        {
            std::lock_guard lock(mutex_);
            due_.emplace(due, std::move(source));
        }
        wake_.notify_all();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            auto first = due_.begin();
            if (first->first > std::chrono::steady_clock::now()) {
                // Add wakes this wait and the loop looks at the front again: if it sleeps towards
                // 5 s and a 1 s delay arrives, that one is served first.
                wake_.wait_until(lock, first->first);
                continue;
            }
            TaskCompletionSource<void> source = std::move(first->second);
            due_.erase(first);
            // SetResult can run callbacks and continuations on this thread; one that calls Delay
            // would lock mutex_ again in Add and deadlock if it were still held.
            lock.unlock();
            source.SetResult();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::chrono::steady_clock::time_point, TaskCompletionSource<void>> due_;
    bool stopping_ = false;
    // Declared last, so the members above exist before Run starts using them.
    std::thread thread_;
};

Timers& T() {
    static Timers timers;
    return timers;
}

}  // namespace

Task<void> Tasks::Delay(double seconds) {
    TaskCompletionSource<void> source;
    if (seconds <= 0) {
        source.SetResult();
        return source.task();
    }
    auto due = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    // The stored copy shares its state with the task returned below.
    T().Add(due, source);
    return source.task();
}

Task<void> Tasks::CompletedTask() {
    TaskCompletionSource<void> source;
    source.SetResult();
    return source.task();
}

bool Tasks::SwitchAwaiter::await_ready() const {
    return toMain ? MainThread::IsCurrent() : WorkerPool::IsWorkerThread();
}

// The coroutine may resume on another thread before this returns, so nothing touches the awaiter
// after posting.
void Tasks::SwitchAwaiter::await_suspend(std::coroutine_handle<> h) const {
    if (toMain)
        Dispatcher::Enqueue([h] { h.resume(); });
    else
        WorkerPool::Post([h] { h.resume(); });
}

void Tasks::PostToWorker(std::function<void()> job) { WorkerPool::Post(std::move(job)); }

}  // namespace engine
