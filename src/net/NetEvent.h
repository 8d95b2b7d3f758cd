#pragma once
// A multicast event whose subscriptions may belong to an owner: a handler whose owner is gone is
// skipped, so a server event or a log-in that arrives after a scene change never reaches a
// destroyed screen. Adding, clearing and raising are safe from any thread; raising works on a
// snapshot, so the subscriber list can be captured when an event arrives and run later.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace GameNet {

// What a subscription hangs on: the owner's lifetime token. Components hand out theirs; a
// subscription without an owner lives as long as the event keeps it.
using Owner = std::weak_ptr<const void>;

template <typename... Args>
class NetEvent {
public:
    using Handler = std::function<void(Args...)>;
    struct Subscriber {
        bool owned = false;
        Owner owner;
        Handler handler;
    };
    using List = std::shared_ptr<const std::vector<Subscriber>>;

    NetEvent() = default;
    NetEvent(const NetEvent&) = delete;
    NetEvent& operator=(const NetEvent&) = delete;

    void Add(Handler handler) { Append({false, Owner(), std::move(handler)}); }
    void Add(const std::shared_ptr<const void>& owner, Handler handler) {
        Append({true, Owner(owner), std::move(handler)});
    }
    NetEvent& operator+=(Handler handler) {
        Add(std::move(handler));
        return *this;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        list_.reset();
    }

    // True when no live subscriber is left.
    bool empty() const {
        List list = Snapshot();
        if (!list) return true;
        for (const Subscriber& s : *list)
            if (!s.owned || !s.owner.expired()) return false;
        return true;
    }

    List Snapshot() const {
        std::lock_guard lock(mutex_);
        return list_;
    }

    // Runs the live handlers of `list` in the order they were added. A handler's exception ends the
    // raise and reaches the caller, as with any call.
    static void Raise(const List& list, const Args&... args) {
        if (!list) return;
        for (const Subscriber& s : *list) {
            if (s.owned && s.owner.expired()) continue;
            if (s.handler) s.handler(args...);
        }
    }

    void Invoke(const Args&... args) const { Raise(Snapshot(), args...); }

private:
    void Append(Subscriber subscriber) {
        std::lock_guard lock(mutex_);
        auto next = list_ ? std::make_shared<std::vector<Subscriber>>(*list_)
                          : std::make_shared<std::vector<Subscriber>>();
        // Drop subscriptions whose owners are gone while copying anyway.
        std::erase_if(*next, [](const Subscriber& s) { return s.owned && s.owner.expired(); });
        next->push_back(std::move(subscriber));
        list_ = std::move(next);
    }

    mutable std::mutex mutex_;
    List list_;
};

}  // namespace GameNet
