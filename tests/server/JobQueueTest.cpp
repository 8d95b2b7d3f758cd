// The server's work queue: one key's jobs in order, different keys side by side, a held key that
// waits for its continuation, and a drain that waits for all.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/JobQueue.h"

using gameserver::JobQueue;
using namespace std::chrono_literals;

namespace {

// The first job of "a" waits for the job of "b" to run, and jobs 2 to 20 queue up behind it
// meanwhile. Its wait is bounded, so it ends even if "b" never gets a turn.
TEST(JobQueueTest, OneKeysJobsRunInOrderAndOtherKeysAlongside) {
    JobQueue queue(4);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<bool> slowStarted{false}, otherRan{false};
    queue.Submit("a", [&] {
        // Set before the wait, so the main thread submits "b" only once this job occupies its
        // worker.
        slowStarted = true;
        // Another key runs while this one's first job takes its time.
        for (int i = 0; i < 500 && !otherRan; ++i) std::this_thread::sleep_for(1ms);
        std::lock_guard lock(mutex);
        order.push_back(1);
    });
    // i is captured by value because the jobs outlive the loop's steps; the first job may still be
    // waiting when all 19 are queued.
    for (int i = 2; i <= 20; ++i)
        queue.Submit("a", [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        });
    while (!slowStarted) std::this_thread::sleep_for(1ms);
    queue.Submit("b", [&] { otherRan = true; });
    // Waits for every job above, so order can then be read without the mutex.
    queue.Drain();
    EXPECT_TRUE(otherRan);
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    // Drained: nothing more is taken until it resumes.
    EXPECT_FALSE(queue.Submit("a", [] {}));
    queue.Resume();
    // This job captures nothing, so it may still run while the test's other locals go out of
    // scope; the queue, declared first, is destroyed last.
    EXPECT_TRUE(queue.Submit("a", [] {}));
}

// One worker, two passes: the continuation is handed over inside the holding job, or from another
// thread after that job has returned.
TEST(JobQueueTest, AHeldKeyRunsItsContinuationBeforeItsNextJobWithoutKeepingAWorker) {
    for (bool handOverLate : {false, true}) {
        SCOPED_TRACE(handOverLate ? "handed over after the holder ended" : "handed over while it ran");
        JobQueue queue(1);
        std::mutex mutex;
        std::vector<std::string> order;
        auto note = [&](std::string what) {
            std::lock_guard lock(mutex);
            order.push_back(std::move(what));
        };
        std::thread elsewhere;
        std::atomic<bool> held{false};
        queue.Submit("a", [&] {
            // Shared so that the thread's copy keeps the hold alive past the job's return; a
            // dropped hold would let "second" run first.
            auto hold = std::make_shared<JobQueue::Hold>(queue.HoldCurrent());
            ASSERT_TRUE(hold->valid());
            note("first");
            if (!handOverLate) {
                hold->Then([&] { note("continuation"); });
                return;
            }
            elsewhere = std::thread([&, hold] {
                while (!held) std::this_thread::sleep_for(1ms);
                // held is set after "other" is noted, so the continuation in this pass follows it.
                std::this_thread::sleep_for(20ms);
                hold->Then([&] { note("continuation"); });
            });
        });
        queue.Submit("a", [&] { note("second"); });
        // The only worker is free for another key meanwhile.
        queue.Submit("b", [&] {
            note("other");
            held = true;
        });
        queue.Drain();
        // The continuation may have run before the thread itself ends, and a std::thread destroyed
        // while joinable terminates the program.
        if (elsewhere.joinable()) elsewhere.join();
        std::vector<std::string> a;
        for (const auto& o : order)
            if (o != "other") a.push_back(o);
        EXPECT_EQ(a, (std::vector<std::string>{"first", "continuation", "second"}));
        if (handOverLate)
            EXPECT_LT(std::find(order.begin(), order.end(), "other"),
                      std::find(order.begin(), order.end(), "continuation"));
    }
}

// The hold dies with the job's scope and Then is never called.
TEST(JobQueueTest, AHoldDroppedWithoutContinuationLetsTheKeyGoOn) {
    JobQueue queue(2);
    std::atomic<int> ran{0};
    queue.Submit("a", [&] { auto hold = queue.HoldCurrent(); });
    queue.Submit("a", [&] { ++ran; });
    queue.Drain();
    EXPECT_EQ(ran, 1);
    // Outside a job there is nothing to hold.
    EXPECT_FALSE(queue.HoldCurrent().valid());
}

// With no workers Submit runs the job inside the call, and Then runs its continuation inside its
// own call, so 2 lands before 3.
TEST(JobQueueTest, WithoutThreadsJobsAndContinuationsRunAtOnce) {
    JobQueue queue(0);
    std::vector<int> order;
    queue.Submit("a", [&] {
        auto hold = queue.HoldCurrent();
        order.push_back(1);
        hold.Then([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
