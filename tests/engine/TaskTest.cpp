/*
 * Checks where awaiting code resumes, where exceptions end up, and which event handlers still run
 * once their owners are gone. Work finishes on pool or foreign threads, while continuations of the
 * main thread wait for a Step. The usual order is therefore to release the work, call WaitIdle,
 * and then Step before looking at results. Flags shared between running threads are atomic; plain
 * locals are read after a wait or join.
 */
#include <atomic>
#include <chrono>
#include <vector>
#include <stdexcept>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "engine/core/Dispatcher.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"
#include "engine/core/WorkerPool.h"

using namespace engine;

namespace {

class TaskTest : public testing_support::EngineTest {};
class Screen : public Component {};

TEST_F(TaskTest, AwaitGoesOnOnTheThreadThatAwaited) {
    const auto mainId = std::this_thread::get_id();
    std::thread::id workId, resumedId;
    int answer = 0;
    std::atomic<bool> go{false};
    // The captures live in the lambda object and not in the coroutine frame, so the lambda must
    // stay in scope until its task is done. The same holds for the other coroutine lambdas here.
    auto onMain = [&]() -> Task<void> {
        answer = co_await Tasks::Run([&] {
            while (!go) std::this_thread::yield();  // finish only once the caller is waiting
            workId = std::this_thread::get_id();
            return 42;
        });
        resumedId = std::this_thread::get_id();
    };
    Task<void> task = onMain();
    // Set after onMain() has returned, so the await has already suspended. A result ready earlier
    // could let it go straight on, and the isDone check below would fail.
    go = true;
    WorkerPool::WaitIdle();
    EXPECT_FALSE(task.isDone());  // waits for the main thread's dispatcher pass
    EXPECT_NE(workId, mainId);
    Step();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(resumedId, mainId);

    // A task on a worker that awaits a result completed on a foreign thread goes on on a worker.
    TaskCompletionSource<std::string> reply;
    std::atomic<bool> resumedOnWorker{false};
    std::string got;
    auto onWorker = [&]() -> Task<void> {
        co_await Tasks::SwitchToWorker();
        got = co_await reply.task();
        resumedOnWorker = WorkerPool::IsWorkerThread();
    };
    Task<void> second = onWorker();
    // Returns although `reply` is still unset, so a suspended task does not hold a worker.
    WorkerPool::WaitIdle();
    // A plain thread is not a pool worker, so resuming directly inside SetResult would leave
    // resumedOnWorker false.
    std::thread([&] { reply.SetResult("pong"); }).join();
    second.Wait();
    EXPECT_EQ(got, "pong");
    EXPECT_TRUE(resumedOnWorker);
    // The first result stands; a later one is refused with false.
    EXPECT_FALSE(reply.SetResult("late"));
}

TEST_F(TaskTest, ExceptionsReachTheAwaiterOrAreLoggedWhenNobodyAwaits) {
    auto failing = []() -> Task<int> {
        // Moves to a worker first, so that the exception has to cross threads to reach its
        // awaiter.
        co_await Tasks::SwitchToWorker();
        throw std::runtime_error("Shop_TryBuy failed");
    };
    std::string caught;
    auto awaiting = [&]() -> Task<void> {
        try {
            co_await failing();
        } catch (const std::exception& e) {
            caught = e.what();
        }
    };
    Task<void> observed = awaiting();
    WorkerPool::WaitIdle();
    Step();
    EXPECT_EQ(caught, "Shop_TryBuy failed");
    // Has to come before the second half, which logs the same text on purpose.
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Shop_TryBuy"));

    // Fire and forget: the later steps are skipped and the failure is logged.
    bool laterStep = false;
    auto button = [&]() -> Task<void> {
        co_await failing();
        laterStep = true;
    };
    // The returned task is dropped at once, yet the coroutine runs on. The exception passes from
    // failing() into this task, which nobody awaits, so it ends in the log.
    button();
    WorkerPool::WaitIdle();
    Step();
    EXPECT_FALSE(laterStep);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Shop_TryBuy failed"));
}

TEST_F(TaskTest, ARoutineAwaitsATaskInItsOwnPass) {
    auto* host = GameObject::Create("Host")->AddComponent<Screen>();
    TaskCompletionSource<int> source;
    int got = 0;
    auto routine = [&]() -> Routine { got = co_await source.task(); };
    host->StartCoroutine(routine());
    Step(3);
    EXPECT_EQ(got, 0);
    std::thread([&] { source.SetResult(7); }).join();
    // The result is already set, but the routine picks it up during this frame, on the main
    // thread.
    Step();
    EXPECT_EQ(got, 7);
}

TEST_F(TaskTest, DelayCompletesAfterRealTime) {
    auto start = std::chrono::steady_clock::now();
    Task<void> delay = Tasks::Delay(0.02);
    delay.Wait();
    // Only a lower bound is checked, since a busy machine may wake the waiter late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(TaskTest, EventHandlersOfGoneOwnersNeverRun) {
    Event<int> onLogIn;
    std::vector<std::string> heard;
    auto* menu = GameObject::Create("Menu")->AddComponent<Screen>();
    auto* shop = GameObject::Create("Shop")->AddComponent<Screen>();
    // Gives an owner that is no component or object a way to end its subscriptions, through
    // Revoke.
    OwnerToken service;
    onLogIn.Subscribe(menu, [&](int n) { heard.push_back("menu " + std::to_string(n)); });
    onLogIn.Subscribe(shop->gameObject(), [&](int n) { heard.push_back("shop " + std::to_string(n)); });
    onLogIn.Subscribe(service, [&](int n) { heard.push_back("service " + std::to_string(n)); });
    // With no owner, this handler runs until it is unsubscribed by id.
    SubscriptionId forever = onLogIn.Subscribe([&](int n) { heard.push_back("process " + std::to_string(n)); });

    onLogIn.Invoke(1);
    Destroy(menu->gameObject());  // gone at once, freed later
    onLogIn.Invoke(2);
    Step();
    service.Revoke();
    onLogIn.Unsubscribe(forever);
    onLogIn.Invoke(3);
    // Handlers run in the order they subscribed. Invoke(1) reaches all four, Invoke(2) skips the
    // destroyed menu even before it is freed, and Invoke(3) finds the shop alone after the revoke
    // and the unsubscribe.
    EXPECT_EQ(heard, (std::vector<std::string>{"menu 1", "shop 1", "service 1", "process 1", "shop 2", "service 2",
                                               "process 2", "shop 3"}));

    // A handler that destroys a later subscriber's owner keeps that one from running.
    heard.clear();
    Event<> onScene;
    auto* first = GameObject::Create("First")->AddComponent<Screen>();
    onScene.Subscribe(first, [&] {
        heard.push_back("first");
        Destroy(shop->gameObject());
    });
    onScene.Subscribe(shop, [&] { heard.push_back("shop"); });
    onScene.Invoke();
    // Owners are checked just before each handler and not once at the start of Invoke, so a
    // destroy halfway through takes effect in the same call.
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    EXPECT_EQ(onScene.subscriberCount(), 1u);

    // From another thread, as the hub client raises its connection events.
    std::atomic<int> calls{0};
    Event<> onDisconnect;
    onDisconnect.Subscribe(first, [&] { ++calls; });
    std::thread([&] { onDisconnect.Invoke(); }).join();
    // The handler has run by the time the thread is joined, with no Step, so Invoke does not queue
    // it for the main thread. Handlers must therefore cope with the caller's thread.
    EXPECT_EQ(calls, 1);
}

}  // namespace
