/*
 * Checks the map download queue at three depths: its bookkeeping alone, the window that draws it,
 * and real downloads from the local server. The queue is static and reaches the network through a
 * replaceable Downloader, so the first two use one that merely stores the handlers it is given. A
 * test then plays the network's part by calling those handlers, which moves the tasks on at once,
 * without a frame passing. The downloader has to be installed before the first AddTask, since a
 * task added to an idle queue starts immediately.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ThemedControls.h"
#include "maps/MapsDownloadQueue.h"
#include "menu/queue/MapsDownloadQueuer.h"
#include "menu/queue/QueueWindow.h"
#include "net/WebAPI.h"

using namespace engine;
using namespace InGame::Menu::Maps;
using State = MapDownloadTask::State;
using Outcome = Downloader::Outcome;

namespace {

// Downloads that run only when the test says: each start is kept with its handlers.
struct HeldDownloads {
    // Handlers are kept for the whole test, even for a cancelled download, so a test can also send
    // reports that come too late.
    struct Started {
        std::string trackname, mapper;
        std::function<void(int)> progress;
        std::function<void(Outcome)> completed;
    };
    std::vector<Started> started;
    int cancels = 0;

    // Both functions capture `this`, so this object has to outlive their use by the queue.
    // Cancelling merely counts: no completion is reported until the test sends one, which keeps
    // the two events apart.
    void Install() {
        Downloader d;
        d.start = [this](const std::string& t, const std::string& m, std::function<void(int)> p,
                         std::function<void(Outcome)> c) {
            started.push_back({t, m, std::move(p), std::move(c)});
        };
        d.cancel = [this] { ++cancels; };
        MapsDownloadQueuerBackground::SetDownloader(std::move(d));
    }
};

// States are listed in queue order, so one comparison checks both the order and the progress of
// the tasks.
std::vector<State> States() {
    std::vector<State> out;
    for (const auto& t : MapsDownloadQueuerBackground::queue()) out.push_back(t->state);
    return out;
}

// The stored places count from 0; the window shows them from 1.
std::vector<int> Places() {
    std::vector<int> out;
    for (const auto& t : MapsDownloadQueuerBackground::queue()) out.push_back(t->pos);
    return out;
}

class DownloadQueueTest : public testing_support::EngineTest {
protected:
    HeldDownloads held;
    void SetUp() override {
        EngineTest::SetUp();
        held.Install();
    }
};

TEST_F(DownloadQueueTest, OneDownloadAtATimeFirstComeFirstServed) {
    auto a = MapsDownloadQueuerBackground::AddTask("A-One", "m");
    auto b = MapsDownloadQueuerBackground::AddTask("B-Two", "m");
    auto c = MapsDownloadQueuerBackground::AddTask("C-Three", "m");
    EXPECT_EQ(States(), (std::vector<State>{State::Downloading, State::Waiting, State::Waiting}));
    ASSERT_EQ(held.started.size(), 1u);
    EXPECT_EQ(held.started[0].trackname, "A-One");
    // The running task counts as uncompleted but not as waiting, hence 2 and 3.
    EXPECT_EQ(MapsDownloadQueuerBackground::waitingQueue().size(), 2u);
    EXPECT_EQ(MapsDownloadQueuerBackground::uncompletedQueue().size(), 3u);

    int reported = -1, downloaded = 0;
    // The handlers can be attached after the start because the held download has reported nothing
    // yet.
    a->OnProgress = [&](int p) { reported = p; };
    a->OnDownloaded = [&] { ++downloaded; };
    held.started[0].progress(40);
    EXPECT_EQ(a->ProgressPercentage, 40);
    EXPECT_EQ(reported, 40);
    // Within this call the task ends, its handler runs and the next download starts.
    held.started[0].completed(Outcome::Done);
    EXPECT_EQ(downloaded, 1);
    // A completed task stays in the queue and keeps its place.
    EXPECT_EQ(States(), (std::vector<State>{State::Completed, State::Downloading, State::Waiting}));
    ASSERT_EQ(held.started.size(), 2u);
    EXPECT_EQ(held.started[1].trackname, "B-Two");

    // The running second task is cancelled: its download stops and the third starts.
    MapsDownloadQueuerBackground::RemoveTask(b);
    EXPECT_EQ(b->state, State::Canceled);
    EXPECT_EQ(held.cancels, 1);
    ASSERT_EQ(held.started.size(), 3u);
    EXPECT_EQ(held.started[2].trackname, "C-Three");
    EXPECT_EQ(c->state, State::Downloading);
    // Removing B-Two moves C-Three from place 2 to 1, while the finished A-One stays at 0.
    EXPECT_EQ(Places(), (std::vector<int>{0, 1}));
    // The cancelled download's late reports change nothing.
    held.started[1].progress(90);
    // B-Two is out of the queue by now, but the test's pointer still lets its fields be read. If a
    // late report were credited to whatever is running, it would end C-Three here.
    held.started[1].completed(Outcome::Cancelled);
    EXPECT_EQ(b->state, State::Canceled);
    EXPECT_EQ(b->ProgressPercentage, 0);
    EXPECT_EQ(c->state, State::Downloading);
}

TEST_F(DownloadQueueTest, CancellingAWaitingTaskLeavesTheRunningDownloadAndRenumbers) {
    auto a = MapsDownloadQueuerBackground::AddTask("A-One", "m");
    auto b = MapsDownloadQueuerBackground::AddTask("B-Two", "m");
    auto c = MapsDownloadQueuerBackground::AddTask("C-Three", "m");
    MapsDownloadQueuerBackground::RemoveTask(b);
    // A waiting task has no download of its own. Calling cancel for it would stop A-One's.
    EXPECT_EQ(held.cancels, 0);
    EXPECT_EQ(held.started.size(), 1u);
    EXPECT_EQ(a->state, State::Downloading);
    EXPECT_EQ(c->pos, 1);
    EXPECT_EQ(Places(), (std::vector<int>{0, 1}));
}

TEST_F(DownloadQueueTest, AFailedOrCancelledDownloadEndsItsTaskSoAndTheNextStarts) {
    auto a = MapsDownloadQueuerBackground::AddTask("A-One", "m");
    auto b = MapsDownloadQueuerBackground::AddTask("B-Two", "m");
    auto c = MapsDownloadQueuerBackground::AddTask("C-Three", "m");
    int downloaded = 0;
    for (auto& t : {a, b, c}) t->OnDownloaded = [&] { ++downloaded; };
    // A failure frees the queue just as a success does, but OnDownloaded stays silent; the shared
    // counter proves that for all three tasks at the end.
    held.started[0].completed(Outcome::Failed);
    EXPECT_EQ(a->state, State::Error);
    EXPECT_EQ(b->state, State::Downloading);
    // Cancelled elsewhere (the map page's cancel): never reported as completed.
    held.started[1].completed(Outcome::Cancelled);
    EXPECT_EQ(b->state, State::Canceled);
    EXPECT_EQ(c->state, State::Downloading);
    EXPECT_EQ(downloaded, 0);
}

TEST_F(DownloadQueueTest, ATaskAddedBesideACompletedOneStartsAtOnce) {
    MapsDownloadQueuerBackground::AddTask("A-One", "m");
    held.started[0].completed(Outcome::Done);
    auto b = MapsDownloadQueuerBackground::AddTask("B-Two", "m");
    EXPECT_EQ(b->state, State::Downloading);
    // Place 1 shows that the completed task is still in the queue, and Downloading shows that it
    // doesn't block the next one.
    EXPECT_EQ(b->pos, 1);
}

class QueueWindowTest : public DownloadQueueTest {
protected:
    MapsDownloadQueuer* window = nullptr;
    // Kept out of SetUp so that a test can fill the queue before the window exists, as happens on
    // a return to the menu.
    void Build() {
        ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
        window = menu::BuildQueueWindow(canvas->transform(), nullptr);
        Step();
    }
    // Each row's place, track name and what it shows: "ring", "check", "error" or "".
    std::vector<std::string> Rows() {
        // Rows that are gone or hidden are skipped. The marks are tested in the order ring, check,
        // error, so a row showing two of them reports the first. With no mark the text has two
        // spaces before the x, as in "2 B-Two  x".
        std::vector<std::string> out;
        for (const auto& row : window->items) {
            if (!row || !row->gameObject()->activeInHierarchy()) continue;
            std::string mark = row->progressRoot->activeSelf()        ? "ring"
                               : row->completeCheckmark->activeSelf() ? "check"
                               : row->completeError->activeSelf()     ? "error"
                                                                      : "";
            out.push_back(row->placeText->text() + " " + row->tracknameText->text() + " " + mark +
                          (row->cancelBtn->activeSelf() ? " x" : ""));
        }
        return out;
    }
};

TEST_F(QueueWindowTest, RowsShowPlacesStatesAndTheRunningTaskFirst) {
    Build();
    window->AddTask("A-One", "m");
    EXPECT_EQ(window->lastState(), "Show");
    window->AddTask("B-Two", "m");
    window->AddTask("C-Three", "m");
    Step();
    // The first row alone carries the total, "1/3"; the others show just their place.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/3 A-One ring x", "2 B-Two  x", "3 C-Three  x"}));
    // Climbs from each part to its parents until it meets the row. Ending at null means the field
    // points into some other row, and changing this row's state would then alter that one.
    for (int i = 1; i < 3; ++i) {
        GameObject* row = window->items[i]->gameObject();
        for (GameObject* part : {window->items[i]->completeError.get(), window->items[i]->completeCheckmark.get(),
                                 window->items[i]->progressRoot.get(), window->items[i]->cancelBtn.get()}) {
            Transform* up = part->transform();
            while (up && up->gameObject() != row) up = up->parent();
            EXPECT_TRUE(up) << part->name << " of row " << i << " is not the row's own";
        }
        // A waiting row shows no state at all, so everything below "State" must be off, including
        // parts that have no field in the row.
        auto* state = row->transform()->Find("State");
        ASSERT_TRUE(state);
        for (int c = 0; c < state->childCount(); ++c)
            EXPECT_FALSE(state->GetChild(c)->gameObject()->activeSelf()) << state->GetChild(c)->gameObject()->name;
    }
    EXPECT_FALSE(window->closeImage->activeSelf());
    EXPECT_EQ(window->ActiveTask()->trackname, "A-One");

    held.started[0].progress(62);
    Step();
    // The percentage is a whole number from 0 to 100, while the circle is filled from 0 to 1.
    EXPECT_FLOAT_EQ(window->items[0]->progressCircle->fillAmount(), 0.62f);
    EXPECT_EQ(window->items[0]->progressText->text(), "62%");

    // Once the first is done the running one comes first and the finished one last.
    window->OnExpandBtnClick();
    EXPECT_EQ(window->lastState(), "Expand");
    held.started[0].completed(Outcome::Done);
    Step();
    // The shown places are counted anew from the display order: running, waiting, finished. The
    // total is still 3, as a completed task counts until it leaves the queue.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/3 B-Two ring x", "2 C-Three  x", "3 A-One check"}));

    // The second row's cancel: the waiting task goes, the places close up.
    window->items[1]->cancelButton->onClick.Invoke();
    Step();
    // The total drops with the removed task, and A-One moves up to place 2. No download is
    // stopped, because C-Three had not started.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/2 B-Two ring x", "2 A-One check"}));
    EXPECT_EQ(held.cancels, 0);
}

TEST_F(QueueWindowTest, TheWindowClosesByItselfWhenAllIsDoneWhileCollapsed) {
    Build();
    window->AddTask("A-One", "m");
    window->AddTask("B-Two", "m");
    held.started[0].completed(Outcome::Done);
    // One task is still to run, so finishing the first must not close the window.
    EXPECT_NE(window->lastState(), "Close-Expand");
    held.started[1].completed(Outcome::Done);
    EXPECT_EQ(window->lastState(), "Close-Expand");
    // The queue is emptied in the same call that starts the closing, whereas the rows are checked
    // after 30 further steps.
    EXPECT_TRUE(MapsDownloadQueuerBackground::queue().empty());
    Step(30);
    EXPECT_TRUE(window->items.empty());
    EXPECT_EQ(window->content->childCount(), 0);
}

TEST_F(QueueWindowTest, BackInTheMenuOnlyTheRunningTaskIsShownAtPlaceOneOfOne) {
    MapsDownloadQueuerBackground::AddTask("A-One", "m");
    MapsDownloadQueuerBackground::AddTask("B-Two", "m");
    held.started[0].completed(Outcome::Done);
    Build();
    EXPECT_EQ(window->lastState(), "Show");
    // Building the window drops the completed A-One, so B-Two is numbered as if it were alone. The
    // next check shows that it left the queue itself and not just the display.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/1 B-Two ring x"}));
    EXPECT_EQ(MapsDownloadQueuerBackground::queue().size(), 1u);
}

TEST_F(QueueWindowTest, CancellingTheLastTaskClosesTheWindow) {
    Build();
    window->AddTask("A-One", "m");
    window->items[0]->OnCancelBtnClick();
    // The task was running, so its download is stopped, and the window closes with nothing left to
    // show.
    EXPECT_EQ(held.cancels, 1);
    EXPECT_EQ(window->lastState(), "Close-Expand");
}

// The queue with the game's own downloads from the local game server.
class ServedQueueTest : public menu_test::MenuServedTest {};

// Here a download counts as done after its archive is unpacked, so an unpacking failure has to
// reach the queue as an error and still let the third map start.
TEST_F(ServedQueueTest, DownloadsUnpackOneAfterAnotherAndAFailedUnpackMovesOn) {
    Publish(3);
    ui::Canvas* canvas = ui::controls::ScreenCanvas("Menu canvas");
    // The game's downloader, as the menu scene installs it.
    Downloader d;
    // Adapts the web calls to the queue's two handlers: progress is reduced to its percentage and
    // the result to one Outcome.
    d.start = [](const std::string& t, const std::string& m, std::function<void(int)> p,
                 std::function<void(Outcome)> c) {
        Web::WebAPI::DownloadMap(
            t, m, [p](const platform::http::Progress& pr) { p(pr.percentage); },
            [c](const Web::DownloadCompleted& done) {
                // Cancellation is tested before the error, so a download that reports both ends as
                // cancelled and not as failed.
                c(done.cancelled ? Outcome::Cancelled : done.error ? Outcome::Failed : Outcome::Done);
            });
    };
    d.cancel = [] { Web::WebAPI::CancelMapDownloading(); };
    MapsDownloadQueuerBackground::SetDownloader(d);
    MapsDownloadQueuer* window = menu::BuildQueueWindow(canvas->transform(), nullptr);
    Step();
    // A file where the second map's folder would go: its archive cannot be unpacked.
    std::filesystem::create_directories(dataPath() + "/maps");
    // A plain file takes the name that the map's folder needs, so creating the folder fails
    // although the download itself succeeds.
    std::ofstream(dataPath() + "/maps/Author1-Track1") << "in the way";
    std::vector<int> progress;
    auto first = window->AddTask("Author0-Track0", "mapper0");
    first->OnProgress = [&](int p) { progress.push_back(p); };
    auto second = window->AddTask("Author1-Track1", "mapper1");
    auto third = window->AddTask("Author2-Track2", "mapper2");
    // Set before the downloads finish: a collapsed window closes and clears the queue once all is
    // done.
    window->isExpanded = true;
    // Waiting for the third task is enough, since downloads run one at a time and the earlier two
    // have ended by then. On a timeout the three states are printed as numbers.
    ASSERT_TRUE(FramesUntil([&] { return third->state == State::Completed; }))
        << static_cast<int>(first->state) << static_cast<int>(second->state) << static_cast<int>(third->state);
    EXPECT_EQ(first->state, State::Completed);
    EXPECT_EQ(second->state, State::Error);
    EXPECT_FALSE(progress.empty());
    // The last report for the first map must be the full 100, not some value short of it.
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded("Author0", "Track0", "mapper0"));
    EXPECT_TRUE(ProjectManagement::ProjectManager::IsMapDownloaded("Author2", "Track2", "mapper2"));
    auto downloads = TargetsOf("/Maps/Download");
    // Three requests in the order of adding: the failed map is not fetched a second time.
    ASSERT_EQ(downloads.size(), 3u);
    EXPECT_NE(downloads[0].find("Track0"), std::string::npos);
    EXPECT_NE(downloads[1].find("Track1"), std::string::npos);
    EXPECT_NE(downloads[2].find("Track2"), std::string::npos);
}

}  // namespace
