/*
 * Shows the download queue kept by MapsDownloadQueuerBackground as a column of rows, the first of
 * which is the fixed header row. A new task enters the background queue first, and its place there
 * decides which row AddItem gives it. RefreshItems then sorts open tasks to the front, renumbers
 * the queue and binds row i to task i, so a row belongs to a place and not to one download.
 * Between refreshes each row polls its task's state in Update. Close empties the queue at once,
 * while the rows stay until the closing slide is over.
 */
#include "menu/queue/MapsDownloadQueuer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "maps/CoversManager.h"
#include "menu/lists/TrackListUI.h"

using namespace engine;

namespace InGame::Menu::Maps {

using State = MapDownloadTask::State;
using Background = MapsDownloadQueuerBackground;

// Binds the row to a task and sets the parts that both kinds of row share. With a null task the
// binding is cleared, which makes Update idle, but the texts and marks keep their last look.
void MapsDownloadQueueItem::RefreshCommon(const TaskPtr& t) {
    task = t;
    if (!t) return;
    if (tracknameText) tracknameText->SetText(t->trackname);
    if (mapperText) mapperText->SetText(t->Mapper);
    if (coverImage && t->Cover) coverImage->texture = t->Cover;
    // Cancel stays available after an error or a cancellation, so that such a row can still be
    // taken off the list.
    if (cancelBtn) cancelBtn->SetActive(t->state != State::Completed);
    if (progressCircle) SetProgressShown(t->state == State::Downloading);
    if (completeCheckmark) completeCheckmark->SetActive(t->state == State::Completed);
    if (completeError) completeError->SetActive(t->state == State::Error || t->state == State::Canceled);
    if (t->state == State::Downloading) ShowProgress(t->ProgressPercentage);
}

void MapsDownloadQueueItem::SetProgressShown(bool shown) {
    // Prefers progressRoot, because what is drawn around the circle has to vanish with it; falls
    // back to the circle's own object, and does nothing when neither is set.
    if (GameObject* o = progressRoot ? progressRoot.get() : progressCircle ? progressCircle->gameObject() : nullptr)
        o->SetActive(shown);
}

void MapsDownloadQueueItem::RefreshFirst(const TaskPtr& t, int count, bool closeShown) {
    RefreshCommon(t);
    // Places count from 0 in the queue and from 1 on screen: pos 0 of three tasks reads "1/3".
    if (t && placeText) placeText->SetText(std::to_string(t->pos + 1) + "/" + std::to_string(count));
    if (hideQueueWindowBtn) hideQueueWindowBtn->SetActive(true);
    if (closeWindowBtn) closeWindowBtn->SetActive(closeShown);
    if (background) background->color = kFirstBackground;
}

void MapsDownloadQueueItem::RefreshRegular(const TaskPtr& t) {
    RefreshCommon(t);
    if (t && placeText) placeText->SetText(std::to_string(t->pos + 1));
    if (hideQueueWindowBtn) hideQueueWindowBtn->SetActive(false);
    if (closeWindowBtn) closeWindowBtn->SetActive(false);
    if (background) background->color = kRegularBackground;
}

void MapsDownloadQueueItem::ShowProgress(int percentage) {
    if (!progressCircle) return;
    // The fill runs from 0 to 1, so 45 percent fills 0.45 of the circle.
    progressCircle->SetFillAmount(percentage / 100.0f);
    if (progressText) progressText->SetText(std::to_string(percentage) + "%");
}

// Switches the marks directly without touching the task's state. The cancel button remains after a
// failure, as in RefreshCommon.
void MapsDownloadQueueItem::ShowOutcome(bool success) {
    if (!progressCircle) return;
    SetProgressShown(false);
    if (completeCheckmark) completeCheckmark->SetActive(success);
    if (completeError) completeError->SetActive(!success);
    if (cancelBtn) cancelBtn->SetActive(!success);
}

void MapsDownloadQueueItem::OnCancelBtnClick() {
    if (queuer) queuer->RemoveTask(this);
}

void MapsDownloadQueueItem::Awake() {
    // The listeners hold a Ref and test it on each click instead of keeping a bare pointer to a
    // row that may be destroyed. They look up queuer at click time, so AddItem may set it after a
    // copied row has woken.
    Ref<MapsDownloadQueueItem> self = this;
    if (cancelButton)
        cancelButton->onClick.AddListener([self] {
            if (self) self->OnCancelBtnClick();
        });
    if (hideButton)
        hideButton->onClick.AddListener([self] {
            if (self && self->queuer) self->queuer->OnExpandBtnClick();
        });
    if (closeButton)
        closeButton->onClick.AddListener([self] {
            if (self && self->queuer) self->queuer->OnCloseBtnClick();
        });
}

void MapsDownloadQueueItem::Update() {
    if (!task) return;
    switch (task->state) {
        case State::Downloading:
            if (progressCircle) SetProgressShown(true);
            ShowProgress(task->ProgressPercentage);
            if (completeCheckmark) completeCheckmark->SetActive(false);
            if (completeError) completeError->SetActive(false);
            break;
        case State::Completed:
            if (progressCircle) SetProgressShown(false);
            if (completeCheckmark) completeCheckmark->SetActive(true);
            if (completeError) completeError->SetActive(false);
            break;
        case State::Error:
            if (progressCircle) SetProgressShown(false);
            if (completeCheckmark) completeCheckmark->SetActive(false);
            if (completeError) completeError->SetActive(true);
            break;
        // Waiting and canceled tasks keep the look that the last refresh gave them.
        default:
            break;
    }
}

void MapsDownloadQueuer::Play(const std::string& state) {
    // The name is kept even when there is no animator to play it.
    lastState_ = state;
    if (animator) animator->Play(state);
}

void MapsDownloadQueuer::Start() {
    // The callback is static and can outlast this window, hence the tested Ref. It is set before
    // the early return below, so that downloads added later report here too.
    Background::onTaskCompletedCallback = [self = Ref<MapsDownloadQueuer>(this)] {
        if (self) self->OnTaskCompleted();
    };
    if (Background::uncompletedQueue().empty()) return;
    auto& q = Background::queue();
    // Completed and failed tasks left in the queue are dropped before rows are built. Renumber has
    // to follow, because AddItem recognises the first task by pos 0.
    q.erase(std::remove_if(q.begin(), q.end(),
                           [](const TaskPtr& t) { return t->state == State::Completed || t->state == State::Error; }),
            q.end());
    Background::Renumber();
    for (const TaskPtr& t : q) AddItem(t);
    Background::ActiveItem = nullptr;
    for (const auto& item : items)
        if (item && item->task && item->task->state == State::Downloading) {
            Background::ActiveItem = item.get();
            break;
        }
    RefreshItems();
    Play("Show");
}

void MapsDownloadQueuer::AddItem(const TaskPtr& task) {
    MapsDownloadQueueItem* row = nullptr;
    // A task at place 0 starts the list over and takes the header row; with a header present,
    // later tasks get a copy of the template.
    if (task->pos == 0 || !headerItem) {
        // The fixed first row stays; every copied row goes.
        if (content)
            for (int i = content->childCount() - 1; i >= 0; --i) {
                GameObject* child = content->GetChild(i)->gameObject();
                if (child != rowTemplate.get() && (!headerItem || child != headerItem->gameObject())) Destroy(child);
            }
        items.clear();
        row = headerItem.get();
    }
    if (!row && rowTemplate && content) {
        GameObject* copy = Instantiate(rowTemplate.get(), content.get());
        // The template is switched off itself, so its copy has to be switched on.
        copy->SetActive(true);
        row = copy->GetComponent<MapsDownloadQueueItem>();
    }
    if (!row) return;
    row->gameObject()->SetActive(true);
    row->queuer = this;
    row->task = task;
    // Clears what a reused header row still shows from an earlier download. The refresh below puts
    // the real percentage back if the task is already downloading.
    row->ShowProgress(0);
    items.push_back(row);
    if (task->pos == 0)
        row->RefreshFirst(task, static_cast<int>(Background::queue().size()), false);
    else
        row->RefreshRegular(task);
    if (task->Cover) {
        if (row->coverImage) row->coverImage->texture = task->Cover;
    } else if (row->coverImage) {
        // A weak pointer keeps a pending cover request from holding a removed task alive. The
        // texture is stored on the task because a later refresh may show that task in another row.
        std::weak_ptr<MapDownloadTask> weak = task;
        auto package = std::make_shared<CoversManagement::CoverRequestPackage>(
            row->coverImage, task->trackname, task->Mapper, true, [weak](CoversManagement::TexturePtr texture) {
                if (auto t = weak.lock()) t->Cover = texture;
            });
        CoversManagement::CoversManager::AddPackage(package);
    }
}

TaskPtr MapsDownloadQueuer::AddTask(const std::string& trackname, const std::string& mapper) {
    TaskPtr task = Background::AddTask(trackname, mapper);
    AddItem(task);
    Background::ActiveItem = items.empty() ? nullptr : items.front().get();
    RefreshItems();
    // The window slides in for the first task alone; with more in the queue it stays as it is,
    // expanded or collapsed.
    if (Background::queue().size() == 1) Play("Show");
    return task;
}

void MapsDownloadQueuer::RemoveTask(MapsDownloadQueueItem* row) {
    if (!row) return;
    // Copied before the pop, since the row clicked may be the very one destroyed below. With tasks
    // A, B and C, removing B destroys the third row, and RefreshItems then shows C in the second.
    TaskPtr task = row->task;
    // The last row goes; the rows left show the queue afresh from the first.
    if (!items.empty()) {
        Ref<MapsDownloadQueueItem> last = items.back();
        items.pop_back();
        if (last && last.get() != headerItem.get()) Destroy(last->gameObject());
    }
    Background::RemoveTask(task);
    RefreshItems();
    if (Background::queue().empty()) Close();
}

TaskPtr MapsDownloadQueuer::ActiveTask() const {
    // ActiveItem is not typed as this kind of row, so the cast yields null for any other kind, and
    // for no row at all.
    auto* row = dynamic_cast<MapsDownloadQueueItem*>(Background::ActiveItem.get());
    return row ? row->task : nullptr;
}

void MapsDownloadQueuer::RefreshItems() {
    auto& q = Background::queue();
    bool anyOpen = std::any_of(q.begin(), q.end(), [](const TaskPtr& t) {
        return t->state == State::Waiting || t->state == State::Downloading;
    });
    if (closeImage) closeImage->SetActive(!anyOpen);
    // Open tasks move ahead of finished ones, and both groups keep their order: completed A,
    // waiting B, failed C, downloading D becomes B, D, A, C. Renumber must come after this and
    // before the rows are refreshed, as they print pos.
    std::stable_partition(q.begin(), q.end(), [](const TaskPtr& t) {
        return t->state == State::Waiting || t->state == State::Downloading;
    });
    Background::Renumber();
    const int count = static_cast<int>(q.size());
    // Stops at the shorter of the two lists, because AddItem can leave a task without a row.
    for (int i = 0; i < static_cast<int>(items.size()) && i < count; ++i) {
        if (!items[i]) continue;
        if (i == 0)
            items[i]->RefreshFirst(q[i], count, !anyOpen);
        else
            items[i]->RefreshRegular(q[i]);
    }
    Background::ActiveItem = items.empty() ? nullptr : items.front().get();
    // The empty queue is ruled out because all_of is true for it. One failed or canceled task is
    // enough to keep the window from closing by itself.
    bool allCompleted =
        !q.empty() && std::all_of(q.begin(), q.end(), [](const TaskPtr& t) { return t->state == State::Completed; });
    if (!isExpanded && allCompleted) Close();
}

void MapsDownloadQueuer::OnTaskCompleted() {
    if (listUI) listUI->ReloadDownloadedList();
    // This may close the window and clear the queue, so onDownloaded can find the queue already
    // empty.
    RefreshItems();
    if (onDownloaded) onDownloaded();
}

void MapsDownloadQueuer::OnCloseBtnClick() { Close(); }

void MapsDownloadQueuer::OnExpandBtnClick() {
    // The flag still tells the old position here and is flipped afterwards.
    Play(isExpanded ? "Collapse" : "Expand");
    isExpanded = !isExpanded;
}

void MapsDownloadQueuer::Close() {
    Background::queue().clear();
    Background::ActiveItem = nullptr;
    // The state is chosen by the position being left, so isExpanded may be reset only after this
    // call.
    Play(isExpanded ? "Close-Collapse" : "Close-Expand");
    isExpanded = false;
    StartCoroutine(IClose());
}

Routine MapsDownloadQueuer::IClose() {
    // The rows move into the coroutine, which empties items before the wait while the rows
    // themselves remain on screen. The wait of 0.4 seconds outlasts the 0.3 second slide set up in
    // QueueWindow.cpp.
    std::vector<Ref<MapsDownloadQueueItem>> closing = std::move(items);
    items.clear();
    co_await WaitForSecondsRealtime{0.4f};
    for (auto& row : closing)
        if (row && row.get() != headerItem.get()) Destroy(row->gameObject());
    if (headerItem) headerItem->task = nullptr;
}

}  // namespace InGame::Menu::Maps
