#pragma once
// The main-thread dispatcher: any thread may queue an action; the main thread drains the queue
// once per frame and runs the actions in the order they were queued. An action that throws is
// logged and the actions after it still run.
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class Dispatcher {
public:
    using Action = std::function<void()>;

    static void Enqueue(Action action);
    // Runs every action queued before the call; actions queued while draining wait for the next pass.
    // Returns how many ran.
    static std::size_t Drain();
    static std::size_t pendingCount();
    static void ResetForTests();
};

}  // namespace engine
