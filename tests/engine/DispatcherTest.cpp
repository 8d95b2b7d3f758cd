/*
 * Checks that actions queued from several threads wait for Drain, which runs them on the calling
 * thread.
 */
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Dispatcher.h"

using engine::Dispatcher;

class DispatcherTest : public testing_support::EngineTest {};

TEST_F(DispatcherTest, RunsActionsFromAnyThreadInQueueOrderAndSurvivesFailures) {
    std::vector<int> ran;
    Dispatcher::Enqueue([&] { ran.push_back(1); });
    std::thread([&] {
        Dispatcher::Enqueue([] { throw std::runtime_error("boom"); });
        Dispatcher::Enqueue([&] { ran.push_back(2); });
    }).join();
    Dispatcher::Enqueue([&] {
        ran.push_back(3);
        Dispatcher::Enqueue([&] { ran.push_back(4); });  // waits for the next pass
    });

    // The join above fixes the order. The throwing action counts among the four and is logged; the
    // nested one is left for the second Drain.
    EXPECT_EQ(Dispatcher::Drain(), 4u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "boom"));

    EXPECT_EQ(Dispatcher::Drain(), 1u);
    EXPECT_EQ(ran.back(), 4);
}
