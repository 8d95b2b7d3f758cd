#pragma once
// A few worker threads for work that must not hold up the frame (decoding, file work, scene
// preparation). Jobs run in the order queued, spread over the workers; a job that throws is logged.
#include <cstddef>
#include <functional>

namespace engine {

class WorkerPool {
public:
    using Job = std::function<void()>;
    // Starts the workers on first use.
    static void Post(Job job);
    static bool IsWorkerThread();
    static std::size_t workerCount();
    // Waits until every job queued so far has run (tests and shutdown).
    static void WaitIdle();
};

// The thread that runs the frames. It is the thread that started the process unless a backend
// says otherwise.
class MainThread {
public:
    static bool IsCurrent();
    static void SetCurrentThreadAsMain();
};

}  // namespace engine
