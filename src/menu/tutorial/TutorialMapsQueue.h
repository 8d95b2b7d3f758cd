#pragma once
// What the tutorial offer needs of the map download queue: to queue a map through the queue's
// window, and to follow the first task of the process-wide task list that downloads a given map.
// The menu's download queue stands behind it.
#include <memory>
#include <string>

namespace InGame::Menu::Tutorial {

// One queued download as the offer follows it.
class QueuedMap {
public:
    // The queue's task states, in its order.
    enum class State { Waiting = 0, Downloading = 1, Completed = 2, Error = 3, Canceled = 4 };

    virtual ~QueuedMap() = default;
    virtual State state() const = 0;
    virtual int progressPercentage() const = 0;  // 0 to 100
};

class TutorialMapsQueue {
public:
    virtual ~TutorialMapsQueue() = default;
    // Adds a task, and its row in the queue's window.
    virtual void AddTask(const std::string& trackname, const std::string& mapper) = 0;
    // The first task of the queue's task list with this track name and mapper; null when there is none.
    virtual std::shared_ptr<QueuedMap> FindTask(const std::string& trackname, const std::string& mapper) const = 0;
};

}  // namespace InGame::Menu::Tutorial
