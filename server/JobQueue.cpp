#include "server/JobQueue.h"

#include <exception>

#include "engine/core/Log.h"

namespace gameserver {

JobQueue::JobQueue(std::size_t threads) {
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

JobQueue::~JobQueue() {
    Drain();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void JobQueue::RunJob(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        engine::Log::Error("server", std::string("A server job failed: ") + e.what());
    } catch (...) {
        engine::Log::Error("server", "A server job failed");
    }
}

bool JobQueue::Submit(const std::string& key, std::function<void()> job) {
    if (workers_.empty()) {
        {
            std::lock_guard lock(mutex_);
            if (!accepting_) return false;
        }
        RunJob(job);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (!accepting_) return false;
        auto [it, fresh] = pending_.try_emplace(key);
        it->second.push_back(std::move(job));
        if (!fresh) return true;  // the key's earlier job will hand over to this one
        ready_.push_back(key);
    }
    wake_.notify_one();
    return true;
}

void JobQueue::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
        if (ready_.empty()) return;  // stopping, nothing left
        std::string key = std::move(ready_.front());
        ready_.pop_front();
        std::function<void()> job = std::move(pending_[key].front());
        ++running_;
        lock.unlock();
        RunJob(job);
        job = nullptr;
        lock.lock();
        --running_;
        auto it = pending_.find(key);
        it->second.pop_front();
        if (it->second.empty()) {
            pending_.erase(it);
        } else {
            ready_.push_back(std::move(key));
            wake_.notify_one();
        }
        if (pending_.empty() && running_ == 0) idle_.notify_all();
    }
}

void JobQueue::Drain() {
    std::unique_lock lock(mutex_);
    accepting_ = false;
    idle_.wait(lock, [this] { return pending_.empty() && running_ == 0; });
}

void JobQueue::Resume() {
    std::lock_guard lock(mutex_);
    accepting_ = true;
}

}  // namespace gameserver
