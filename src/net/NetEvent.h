#pragma once
// A registry field: an event like engine::Event, with subscriptions tied to an owner (a handler
// whose object or component has been destroyed never runs), that can also hand out its subscriber
// list as it stands. The hub's delivery takes that list when a server event arrives and runs it on
// the main thread later, so a registry reset in between does not cancel an event that has arrived.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace GameNet {

template <typename... Args>
class NetEvent {
public:
    using Handler = std::function<void(Args...)>;
    struct Subscriber {
        bool owned = false;
        std::shared_ptr<engine::detail::ObjectLife> owner;
        Handler handler;
        bool Alive() const { return !owned || !owner->destroyed.load(std::memory_order_relaxed); }
    };
    using List = std::shared_ptr<const std::vector<Subscriber>>;

    NetEvent() = default;
    NetEvent(const NetEvent&) = delete;
    NetEvent& operator=(const NetEvent&) = delete;

    void Subscribe(const engine::Object* owner, Handler handler) {
        if (owner)
            Append({true, owner->life(), std::move(handler)});
        else
            Append({false, nullptr, std::move(handler)});
    }
    void Subscribe(const engine::OwnerToken& owner, Handler handler) {
        Append({true, owner.life(), std::move(handler)});
    }
    // Lives as long as the registry: for services that live for the process.
    void Subscribe(Handler handler) { Append({false, nullptr, std::move(handler)}); }

    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

    // The subscriber list of this moment, owners gone or not (they are checked when it runs).
    List Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

    std::size_t subscriberCount() const {
        List list = Snapshot();
        std::size_t n = 0;
        if (list)
            for (const Subscriber& s : *list) n += s.Alive();
        return n;
    }

    // Runs the handlers of `list` whose owners are still there, in the order they subscribed. A
    // handler's exception ends the raise and reaches the caller.
    static void Raise(const List& list, const Args&... args) {
        if (!list) return;
        for (const Subscriber& s : *list)
            if (s.Alive() && s.handler) s.handler(args...);
    }

    void Invoke(const Args&... args) const { Raise(Snapshot(), args...); }

private:
    void Append(Subscriber subscriber) {
        if (!subscriber.handler) return;
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<std::vector<Subscriber>>();
        if (list_)
            for (const Subscriber& s : *list_)
                if (s.Alive()) next->push_back(s);
        next->push_back(std::move(subscriber));
        list_ = std::move(next);
    }

    mutable std::mutex mutex_;
    List list_;
};

}  // namespace GameNet
