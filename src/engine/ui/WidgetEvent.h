#pragma once
// A widget's notification (a click, a changed value). Listeners added in code belong to the
// widget they were added to: a copy of the widget (a cloned list row) starts with none, so a row
// made from a template never calls the template's handlers.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class WidgetEvent {
public:
    using Listener = std::function<void(Args...)>;
    using Id = std::uint64_t;

    WidgetEvent() = default;
    WidgetEvent(const WidgetEvent&) {}
    WidgetEvent& operator=(const WidgetEvent&) { return *this; }

    Id AddListener(Listener listener) {
        listeners_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    void RemoveListener(Id id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }

    // Listeners added or removed by a listener take effect from the next Invoke.
    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (const Entry& e : snapshot)
            if (e.listener) e.listener(args...);
    }

private:
    struct Entry {
        Id id;
        Listener listener;
    };
    std::vector<Entry> listeners_;
    Id lastId_ = 0;
};

}  // namespace engine::ui
