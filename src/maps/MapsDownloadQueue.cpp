/*
 * Keeps the list of download tasks and moves it forward: adding a task starts it when nothing is
 * running, and each end of a download, whether done, failed or removed, goes through
 * OnTaskCompleted, which starts the first waiting task. Finished and failed tasks stay in the list
 * until RemoveTask takes them out. The list, the row, the callback and the downloader are static
 * and shared by the whole process, with no locking here.
 */
#include "maps/MapsDownloadQueue.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/StaticServices.h"

namespace InGame::Menu::Maps {

using State = MapDownloadTask::State;

engine::Ref<DownloadRow> MapsDownloadQueuerBackground::ActiveItem;
std::function<void()> MapsDownloadQueuerBackground::onTaskCompletedCallback;

namespace {

Downloader& TheDownloader() {
    static Downloader downloader;
    return downloader;
}

// Gives a new vector that shares the tasks, so a caller can go through it while the queue itself
// changes.
std::vector<TaskPtr> Where(bool (*keep)(State)) {
    std::vector<TaskPtr> out;
    for (const TaskPtr& t : MapsDownloadQueuerBackground::queue())
        if (keep(t->state)) out.push_back(t);
    return out;
}

}  // namespace

std::vector<TaskPtr>& MapsDownloadQueuerBackground::queue() {
    static std::vector<TaskPtr> tasks;
    return tasks;
}

std::vector<TaskPtr> MapsDownloadQueuerBackground::waitingQueue() {
    return Where([](State s) { return s == State::Waiting; });
}

std::vector<TaskPtr> MapsDownloadQueuerBackground::uncompletedQueue() {
    return Where([](State s) { return s == State::Waiting || s == State::Downloading; });
}

TaskPtr MapsDownloadQueuerBackground::AddTask(const std::string& trackname, const std::string& mapper) {
    // The queue's size is the next free position because Renumber closes the gaps after a removal:
    // with three tasks at 0, 1 and 2, the new one gets 3.
    auto task = std::make_shared<MapDownloadTask>(trackname, mapper, static_cast<int>(queue().size()));
    queue().push_back(task);
    bool busy =
        std::any_of(queue().begin(), queue().end(), [](const TaskPtr& t) { return t->state == State::Downloading; });
    if (!busy) StartDownloading(task);
    return task;
}

void MapsDownloadQueuerBackground::Renumber() {
    int i = 0;
    for (const TaskPtr& t : queue()) t->pos = i++;
}

void MapsDownloadQueuerBackground::RemoveTask(const TaskPtr& task) {
    if (!task) return;
    State was = task->state;
    // Set before cancel() is called, so that a completion handler run by the cancelling sees a
    // cancelled task and returns without moving the queue a second time.
    task->state = State::Canceled;
    auto& q = queue();
    q.erase(std::remove(q.begin(), q.end(), task), q.end());
    std::stable_sort(q.begin(), q.end(), [](const TaskPtr& a, const TaskPtr& b) { return a->pos < b->pos; });
    Renumber();
    if (was == State::Downloading) {
        if (TheDownloader().cancel) TheDownloader().cancel();
        OnTaskCompleted();
    }
}

void MapsDownloadQueuerBackground::StartDownloading(const TaskPtr& task) {
    // Only a waiting task can start, so a finished one is not run again. Callers check first that
    // no other task is downloading.
    if (!task || task->state != State::Waiting) return;
    task->state = State::Downloading;
    Downloader& d = TheDownloader();
    if (!d.start) {
        engine::Log::Error("maps", "No map download is set up; " + task->trackname + " cannot be downloaded");
        task->state = State::Error;
        // Moves on to the next waiting task, which ends the same way, so without a downloader the
        // whole waiting list turns to Error.
        OnTaskCompleted();
        return;
    }
    // The handlers hold the task weakly: once it is dropped everywhere, a late call finds nothing
    // and returns.
    std::weak_ptr<MapDownloadTask> weak = task;
    d.start(
        task->trackname, task->Mapper,
        [weak](int percentage) {
            TaskPtr t = weak.lock();
            if (!t || t->state == State::Canceled) return;
            t->ProgressPercentage = percentage;
            if (t->OnProgress) t->OnProgress(percentage);
            if (ActiveItem) ActiveItem->ShowProgress(percentage);
        },
        [weak](Downloader::Outcome outcome) {
            TaskPtr t = weak.lock();
            // A removed task's download is over for the queue: its removal started the next one.
            if (!t || t->state == State::Canceled) return;
            // A download cancelled from elsewhere ends its task as cancelled, never as completed.
            t->state = outcome == Downloader::Outcome::Done     ? State::Completed
                       : outcome == Downloader::Outcome::Failed ? State::Error
                                                                : State::Canceled;
            if (t->state == State::Completed) {
                t->ProgressPercentage = 100;
                if (t->OnDownloaded) t->OnDownloaded();
            }
            if (ActiveItem) ActiveItem->ShowOutcome(t->state == State::Completed);
            OnTaskCompleted();
        });
}

void MapsDownloadQueuerBackground::OnTaskCompleted() {
    bool busy =
        std::any_of(queue().begin(), queue().end(), [](const TaskPtr& t) { return t->state == State::Downloading; });
    // The ended task must have left the Downloading state by now, or the queue would count as busy
    // and stall.
    if (!busy) {
        auto waiting = waitingQueue();
        if (!waiting.empty()) StartDownloading(waiting.front());
    }
    if (onTaskCompletedCallback) onTaskCompletedCallback();
}

void MapsDownloadQueuerBackground::SetDownloader(Downloader downloader) { TheDownloader() = std::move(downloader); }

void MapsDownloadQueuerBackground::ResetForTests() {
    queue().clear();
    ActiveItem = nullptr;
    onTaskCompletedCallback = nullptr;
    TheDownloader() = Downloader{};
}

namespace {
const engine::StaticServices::Registration registration("map download queue", engine::StaticServices::Stage::Game,
                                                        &MapsDownloadQueuerBackground::ResetForTests);
}  // namespace

}  // namespace InGame::Menu::Maps
