/*
 * Jobs wait per key in pending_, and ready_ lists the keys whose front job a worker may start,
 * both under mutex_. Submit puts a key in ready_ only when it creates the key's entry; later turns
 * come from Advance, so two workers do not run the same key. An entry outlives its running job and
 * a hold, which is how later submissions know to queue behind. HoldCurrent stops the step to
 * Advance, and Release takes it up again with the continuation in front.
 */
#include "server/JobQueue.h"

#include <exception>

#include "engine/core/Log.h"

namespace gameserver {

namespace {

// The queue and key of the job running on this thread.
thread_local JobQueue* tCurrentQueue = nullptr;
thread_local const std::string* tCurrentKey = nullptr;
thread_local bool tHeld = false;

struct CurrentJob {
    JobQueue* queue;
    const std::string* key;
    bool held;
    // The old values are saved because runs can nest: without workers, a job that submits another
    // runs it inside itself, and the outer job must find its own key and hold flag again.
    CurrentJob(JobQueue* q, const std::string* k) : queue(tCurrentQueue), key(tCurrentKey), held(tHeld) {
        tCurrentQueue = q;
        tCurrentKey = k;
        tHeld = false;
    }
    ~CurrentJob() {
        tCurrentQueue = queue;
        tCurrentKey = key;
        tHeld = held;
    }
};

}  // namespace

JobQueue::JobQueue(std::size_t threads) {
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

JobQueue::~JobQueue() {
    // Draining comes first, so the workers stop with nothing pending. A Hold still outstanding
    // keeps its entry and so keeps the destructor waiting.
    Drain();
    {
        // Set under the mutex, so a worker between its check and its sleep cannot miss the
        // wake-up.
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
        // The lock is already released here, so the job may call Submit itself.
        CurrentJob current(this, &key);
        RunJob(job);
        return true;
    }
    {
        std::lock_guard lock(mutex_);
        if (!accepting_) return false;
        auto [it, fresh] = pending_.try_emplace(key);
        it->second.jobs.push_back(std::move(job));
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
        // Only the function is moved out; its empty slot stays at the front until the job ends,
        // and submissions meanwhile line up behind it.
        std::function<void()> job = std::move(pending_[key].jobs.front());
        ++running_;
        lock.unlock();
        bool held = false;
        {
            CurrentJob current(this, &key);
            RunJob(job);
            held = tHeld;
        }
        // Captures die before the lock is taken: a Hold among them calls Release, which locks
        // mutex_.
        job = nullptr;
        lock.lock();
        --running_;
        // Looked up afresh, since insertions during the run may have rehashed the map.
        auto it = pending_.find(key);
        Entry& entry = it->second;
        entry.jobs.pop_front();
        if (held && !entry.handedOver) {
            entry.waiting = true;
            continue;
        }
        // With B and C queued and continuation A2 handed over, the order becomes A2, B, C. An
        // empty handover just lets B go on.
        if (entry.handedOver) {
            entry.handedOver = false;
            if (entry.handover) entry.jobs.push_front(std::move(entry.handover));
            entry.handover = nullptr;
        }
        Advance(it, std::move(key));
    }
}

void JobQueue::Advance(std::unordered_map<std::string, Entry>::iterator it, std::string key) {
    if (it->second.jobs.empty()) {
        pending_.erase(it);
        if (pending_.empty() && running_ == 0) idle_.notify_all();
    } else {
        ready_.push_back(std::move(key));
        wake_.notify_one();
    }
}

JobQueue::Hold JobQueue::HoldCurrent() {
    Hold hold;
    // One job run gets at most one valid Hold; a second call returns an invalid one.
    if (tCurrentQueue != this || !tCurrentKey || tHeld) return hold;
    tHeld = true;
    hold.queue_ = this;
    hold.key_ = *tCurrentKey;
    return hold;
}

void JobQueue::Release(const std::string& key, std::function<void()> job) {
    if (workers_.empty()) {
        if (job) {
            CurrentJob current(this, &key);
            RunJob(job);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end()) return;
    Entry& entry = it->second;
    if (!entry.waiting) {
        // The holder is still running: its worker takes the continuation when it ends.
        entry.handedOver = true;
        entry.handover = std::move(job);
        return;
    }
    entry.waiting = false;
    if (job) entry.jobs.push_front(std::move(job));
    Advance(it, key);
}

JobQueue::Hold::~Hold() {
    if (queue_) queue_->Release(key_, nullptr);
}

JobQueue::Hold::Hold(Hold&& other) noexcept : queue_(other.queue_), key_(std::move(other.key_)) {
    other.queue_ = nullptr;
}

JobQueue::Hold& JobQueue::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // The key held so far is let go first, or its later jobs would wait forever.
        if (queue_) queue_->Release(key_, nullptr);
        queue_ = other.queue_;
        key_ = std::move(other.key_);
        other.queue_ = nullptr;
    }
    return *this;
}

void JobQueue::Hold::Then(std::function<void()> job) {
    if (!queue_) return;
    JobQueue* queue = queue_;
    // Cleared before Release, so neither a second Then nor the destructor releases the key again.
    queue_ = nullptr;
    queue->Release(key_, std::move(job));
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
