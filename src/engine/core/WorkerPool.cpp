/*
 * Runs queued jobs on a small fixed set of threads and remembers which thread counts as the main
 * one. Post puts a job in one shared queue, and each worker loops in Run, taking the front job and
 * running it outside the lock. The queue, the pending count and the stop flag share one mutex. Two
 * conditions keep the waits apart: one wakes workers, the other those in WaitIdle.
 */
#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {

thread_local bool isWorker = false;

class Pool {
public:
    Pool() {
        // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into
        // 2, and 16 into 4.
        unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { Run(); });
    }
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            // Set under the lock so that a worker between testing the condition and going to sleep
            // cannot miss the wake-up.
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void Post(WorkerPool::Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            // Counts jobs from queueing until they have finished, so WaitIdle also covers one that
            // has left the queue but still runs.
            ++pending_;
        }
        wake_.notify_one();
    }
    // Must not be called from inside a job: that job is itself pending, so the count would never
    // reach zero.
    void WaitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }
    std::size_t size() const { return threads_.size(); }

private:
    void Run() {
        isWorker = true;
        for (;;) {
            WorkerPool::Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Reached with an empty queue only when stopping, so jobs queued before the
                // destructor still run.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // An exception that left the thread function would end the process.
            try {
                job();
            } catch (const std::exception& e) {
                Log::Error("engine", std::string("Worker job failed: ") + e.what());
            } catch (...) {
                Log::Error("engine", "Worker job failed with an unknown exception");
            }
            // Destroys what the job captured before it is counted as done, so nothing captured
            // outlives WaitIdle.
            job = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (--pending_ == 0) idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<WorkerPool::Job> jobs_;
    std::size_t pending_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

Pool& P() {
    static Pool pool;
    return pool;
}

std::mutex mainMutex;
std::thread::id mainId = std::this_thread::get_id();  // static initialisation runs on the main thread

}  // namespace

void WorkerPool::Post(Job job) {
    // An empty function is dropped here; calling it would throw in the worker.
    if (job) P().Post(std::move(job));
}
bool WorkerPool::IsWorkerThread() { return isWorker; }
std::size_t WorkerPool::workerCount() { return P().size(); }
void WorkerPool::WaitIdle() { P().WaitIdle(); }

bool MainThread::IsCurrent() {
    std::lock_guard lock(mainMutex);
    return std::this_thread::get_id() == mainId;
}

void MainThread::SetCurrentThreadAsMain() {
    std::lock_guard lock(mainMutex);
    mainId = std::this_thread::get_id();
}

}  // namespace engine
