/*
 * Holds one process-wide queue of actions behind a mutex; Enqueue appends under the lock, and
 * Drain takes the whole batch and runs it on the calling thread.
 */
#include "engine/core/Dispatcher.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<Dispatcher::Action> actions;
};

Queue& Q() {
    static Queue queue;
    return queue;
}

}  // namespace

void Dispatcher::Enqueue(Action action) {
    // An empty std::function would throw bad_function_call when run.
    if (!action) return;
    std::lock_guard lock(Q().mutex);
    Q().actions.push_back(std::move(action));
}

std::size_t Dispatcher::Drain() {
    std::vector<Action> batch;
    {
        std::lock_guard lock(Q().mutex);
        // Swapping empties the queue and lets the actions run unlocked, so one that calls Enqueue
        // does not deadlock on the mutex.
        batch.swap(Q().actions);
    }
    for (Action& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error("engine", std::string("Dispatcher action failed: ") + e.what());
        } catch (...) {
            Log::Error("engine", "Dispatcher action failed with an unknown exception");
        }
    }
    // Counts failed actions too: three queued with one throwing still gives 3.
    return batch.size();
}

std::size_t Dispatcher::pendingCount() {
    std::lock_guard lock(Q().mutex);
    return Q().actions.size();
}

void Dispatcher::ResetForTests() {
    std::lock_guard lock(Q().mutex);
    Q().actions.clear();
}

namespace {
const StaticServices::Registration registration("dispatcher", StaticServices::Stage::Engine,
                                                &Dispatcher::ResetForTests);
}  // namespace

}  // namespace engine
