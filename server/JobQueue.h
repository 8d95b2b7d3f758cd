#pragma once
// Runs the hub's slow work (database, password hashes) off the network thread. Jobs that share a
// key (one connection) run one after another in the order they were given; jobs of different keys
// run side by side on a few worker threads. So a client that signs up and logs in at once sees
// its calls handled in order, while one player's log-in does not hold up another's.
//
// A job may hold its key (Hold): the key's later jobs then wait, without keeping a worker, until
// the holder hands over a continuation, which runs before them. A log-in so waits for its
// password check on another pool while the other players' work goes on.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gameserver {

class JobQueue {
public:
    // `threads` 0: every job runs at once on the thread that submits it (the fuzz target, tests
    // that want no threads), continuations as soon as they are handed over.
    explicit JobQueue(std::size_t threads);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // False, and the job is dropped, while the queue is drained. A job that throws is logged.
    bool Submit(const std::string& key, std::function<void()> job);
    // Refuses new jobs and waits until every queued job has run, held keys included.
    void Drain();
    // Takes jobs again after Drain.
    void Resume();
    std::size_t threads() const { return workers_.size(); }

    // Keeps the key of the job running on this thread busy after the job returns. Then() hands
    // over the job that goes on (at most once; a Hold dropped without it just lets the key go).
    class Hold {
    public:
        Hold() = default;
        ~Hold();
        Hold(Hold&&) noexcept;
        Hold& operator=(Hold&&) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        void Then(std::function<void()> job);
        bool valid() const { return queue_ != nullptr; }

    private:
        friend class JobQueue;
        JobQueue* queue_ = nullptr;
        std::string key_;
    };
    // Only from inside a job of this queue; an invalid Hold elsewhere.
    Hold HoldCurrent();

private:
    struct Entry {
        std::deque<std::function<void()>> jobs;  // the front one is running
        bool waiting = false;                    // held: waits for the continuation
        bool handedOver = false;                 // the continuation came before the holder ended
        std::function<void()> handover;
    };
    // A key's entry after its job ran: the next job ready, or the entry gone. Under the lock.
    void Advance(std::unordered_map<std::string, Entry>::iterator it, std::string key);
    void Work();
    void Release(const std::string& key, std::function<void()> job);
    static void RunJob(const std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::unordered_map<std::string, Entry> pending_;  // by key, running included
    std::deque<std::string> ready_;                   // keys whose next job may start
    std::size_t running_ = 0;
    bool accepting_ = true;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace gameserver
