#pragma once
// The process-wide queue of map downloads: one download at a time, first come first served, the
// tasks kept across scene changes, progress handed to whoever listens. The download itself (the
// archive to "/temp/" and its unpacking into the maps folder) is the HTTP helper's, installed
// through SetDownloader by the menu when its scene is built.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Texture.h"

namespace InGame::Menu::Maps {

class MapDownloadTask {
public:
    enum class State { Waiting = 0, Downloading = 1, Completed = 2, Error = 3, Canceled = 4 };

    MapDownloadTask(std::string trackname_, std::string mapper, int position)
        : trackname(std::move(trackname_)), Mapper(std::move(mapper)), pos(position) {}

    std::string trackname;
    std::string Mapper;
    std::shared_ptr<engine::Texture> Cover;
    State state = State::Waiting;
    int pos = 0;
    int ProgressPercentage = 0;
    std::function<void(int)> OnProgress;
    std::function<void()> OnDownloaded;

    const std::string& Trackname() const { return trackname; }
    State TaskState() const { return state; }
    int TaskPosition() const { return pos; }
};

using TaskPtr = std::shared_ptr<MapDownloadTask>;

// What the queue tells the window's row that shows the running task.
class DownloadRow : public engine::Component {
public:
    virtual void ShowProgress(int percentage) = 0;
    virtual void ShowOutcome(bool success) = 0;
};

// How a download is run: started with its progress and completion handlers, cancelled.
struct Downloader {
    enum class Outcome { Done, Failed, Cancelled };
    std::function<void(const std::string& trackname, const std::string& mapper, std::function<void(int)> progress,
                       std::function<void(Outcome)> completed)>
        start;
    std::function<void()> cancel;
};

class MapsDownloadQueuerBackground {
public:
    static std::vector<TaskPtr>& queue();
    static engine::Ref<DownloadRow> ActiveItem;
    static std::function<void()> onTaskCompletedCallback;

    static std::vector<TaskPtr> waitingQueue();
    static std::vector<TaskPtr> uncompletedQueue();

    static TaskPtr AddTask(const std::string& trackname, const std::string& mapper);
    static void RemoveTask(const TaskPtr& task);
    static void StartDownloading(const TaskPtr& task);
    static void OnTaskCompleted();
    // Numbers the tasks 0, 1, 2, ... in queue order.
    static void Renumber();

    static void SetDownloader(Downloader downloader);
    static void ResetForTests();
};

}  // namespace InGame::Menu::Maps
