#pragma once
// Runs the hub's slow work (database, password hashes) off the network thread. Jobs that share a
// key (one connection) run one after another in the order they were given; jobs of different keys
// run side by side on a few worker threads. So a client that signs up and logs in at once sees
// its calls handled in order, while one player's log-in does not hold up another's.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace gameserver {

class JobQueue {
public:
    // `threads` 0: every job runs at once on the thread that submits it (the fuzz target, tests
    // that want no threads).
    explicit JobQueue(std::size_t threads);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // False, and the job is dropped, while the queue is drained. A job that throws is logged.
    bool Submit(const std::string& key, std::function<void()> job);
    // Refuses new jobs and waits until every queued job has run.
    void Drain();
    // Takes jobs again after Drain.
    void Resume();
    std::size_t threads() const { return workers_.size(); }

private:
    void Work();
    static void RunJob(const std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::unordered_map<std::string, std::deque<std::function<void()>>> pending_;  // by key, running included
    std::deque<std::string> ready_;                                               // keys whose next job may start
    std::size_t running_ = 0;
    bool accepting_ = true;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace gameserver
