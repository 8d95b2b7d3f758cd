#pragma once
// An event with subscriptions tied to an owner: a handler whose owning object or component has
// been destroyed never runs again, so a screen that is gone is never called back. Static services
// that are not scene objects own their subscriptions through an OwnerToken.
//
//   NetCore::OnLogIn.Subscribe(this, [this] { RefreshCoins(); });   // inside a component
//
// Handlers run in the order they subscribed; one added while the event is being raised waits for
// the next raise. An exception from a handler goes to the raiser and the handlers after it do not
// run. Any thread may subscribe and raise; handlers run on the raising thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Owner of subscriptions for code that is not a scene object. Revoke (or destruction) ends them.
class OwnerToken {
public:
    OwnerToken() : life_(std::make_shared<detail::ObjectLife>()) {}
    OwnerToken(const OwnerToken&) = delete;
    OwnerToken& operator=(const OwnerToken&) = delete;
    ~OwnerToken() { Revoke(); }
    // Ends every subscription made with this token; later ones are live again.
    void Revoke() {
        life_->destroyed = true;
        life_ = std::make_shared<detail::ObjectLife>();
    }
    const std::shared_ptr<detail::ObjectLife>& life() const { return life_; }

private:
    std::shared_ptr<detail::ObjectLife> life_;
};

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

private:
    struct Subscription {
        SubscriptionId id;
        std::shared_ptr<detail::ObjectLife> owner;
        bool owned;
        Handler handler;
        bool Alive() const { return !owned || !owner->destroyed.load(std::memory_order_relaxed); }
    };

public:
    // The subscribers of one moment, to be run later: an event that arrived on another thread and
    // is delivered on the main thread keeps the subscribers it arrived to, whatever changes in
    // between. Owners are checked again when it runs.
    class Snapshot {
    public:
        bool empty() const { return subscriptions_.empty(); }
        void Invoke(Args... args) const {
            for (const Subscription& s : subscriptions_)
                if (s.Alive()) s.handler(args...);  // an owner may go away during an earlier handler
        }

    private:
        friend class Event;
        std::vector<Subscription> subscriptions_;
    };

    Event() = default;
    // A copied event has no subscribers: a cloned component does not call the template's listeners.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }

    SubscriptionId Subscribe(const Object* owner, Handler handler) {
        return owner ? Add(owner->life(), true, std::move(handler)) : Add(nullptr, false, std::move(handler));
    }
    SubscriptionId Subscribe(const OwnerToken& owner, Handler handler) {
        return Add(owner.life(), true, std::move(handler));
    }
    // Lives as long as the event: for listeners that live as long as the process.
    SubscriptionId Subscribe(Handler handler) { return Add(nullptr, false, std::move(handler)); }

    void Unsubscribe(SubscriptionId id) {
        std::lock_guard lock(mutex_);
        std::erase_if(subscriptions_, [id](const Subscription& s) { return s.id == id; });
    }
    void UnsubscribeAll(const Object* owner) {
        if (!owner) return;
        std::lock_guard lock(mutex_);
        std::erase_if(subscriptions_, [&](const Subscription& s) { return s.owner == owner->life(); });
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        subscriptions_.clear();
    }

    void Invoke(Args... args) const { TakeSnapshot().Invoke(args...); }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

    Snapshot TakeSnapshot() const {
        Snapshot snapshot;
        std::lock_guard lock(mutex_);
        std::erase_if(subscriptions_, [](const Subscription& s) { return !s.Alive(); });
        snapshot.subscriptions_ = subscriptions_;
        return snapshot;
    }

    // Subscriptions whose owner is still there.
    std::size_t subscriberCount() const {
        std::lock_guard lock(mutex_);
        std::size_t n = 0;
        for (const Subscription& s : subscriptions_) n += s.Alive();
        return n;
    }

private:
    SubscriptionId Add(std::shared_ptr<detail::ObjectLife> owner, bool owned, Handler handler) {
        if (!handler) return 0;
        std::lock_guard lock(mutex_);
        SubscriptionId id = ++nextId_;
        subscriptions_.push_back(Subscription{id, std::move(owner), owned, std::move(handler)});
        return id;
    }

    mutable std::mutex mutex_;
    mutable std::vector<Subscription> subscriptions_;
    SubscriptionId nextId_ = 0;
};

}  // namespace engine
