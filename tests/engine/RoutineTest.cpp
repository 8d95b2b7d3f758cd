/*
 * Checks when coroutines started on a component resume, finish and are destroyed, by stepping
 * frames and comparing frame numbers, flags and traces. StartCoroutine runs a body at once up to
 * its first wait; later frames resume it at the point the awaited type stands for. The bodies are
 * lambdas that report through references to the test's locals, so a routine must not be resumed
 * once those locals are gone.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Writes its two callbacks with the frame number into the same trace the routine writes to, so the
// order of entries shows where in the frame the routine resumed.
class Host : public Component {
public:
    // Not owned; while it is null the component records nothing.
    std::vector<std::string>* trace = nullptr;
    void Update() override {
        if (trace) trace->push_back("Update " + std::to_string(Time::frameCount()));
    }
    void LateUpdate() override {
        if (trace) trace->push_back("LateUpdate " + std::to_string(Time::frameCount()));
    }
};

// Counts its own destruction, so tests can see that a routine's locals went away with it.
struct Guard {
    int* destroyed;
    ~Guard() { ++*destroyed; }
};

class RoutineTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        host = GameObject::Create("Host")->AddComponent<Host>();
    }
    Host* host = nullptr;
};

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    struct Case {
        float scale;
        bool realtime;
        int expectedFrame;  // 0: still waiting after 40 frames
    } cases[] = {
        {1.0f, false, 10}, {0.5f, false, 20}, {0.0f, false, 0}, {1.0f, true, 10}, {0.5f, true, 10}, {0.0f, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.realtime ? " real time" : " game time"));
        Time::SetTimeScale(c.scale);
        int doneAt = 0;
        auto wait = [](bool realtime, int& doneAt) -> Routine {
            // The body runs inside StartCoroutine, so this is the frame before the first step. The
            // frame count runs on from case to case, hence the difference below.
            int start = Time::frameCount();
            if (realtime)
                co_await WaitForSecondsRealtime{1.0f};
            else
                co_await WaitForSeconds{1.0f};
            doneAt = Time::frameCount() - start;
        };
        host->StartCoroutine(wait(c.realtime, doneAt));
        // 40 frames of 0.1 s. A wait of 1 s takes 10 frames at scale 1 and 20 at scale 0.5, where
        // each frame adds only 0.05 s of game time; at scale 0 it never ends.
        Step(40, 0.1);
        EXPECT_EQ(doneAt, c.expectedFrame);
        // The routine at scale 0 is still waiting and holds a reference to this pass's doneAt, so
        // it has to end before that variable does.
        host->StopAllCoroutines();
    }
}

TEST_F(RoutineTest, FrameWaitsResumeAtTheirPlaceInTheFrame) {
    std::vector<std::string> trace;
    host->trace = &trace;
    bool drawn = false;
    // A lambda coroutine reaches its captures through the lambda object, not through a copy in its
    // own frame. The lambda is therefore a named local that outlives every resume, not a
    // temporary.
    auto steps = [&]() -> Routine {
        trace.push_back("start " + std::to_string(Time::frameCount()));
        co_await WaitForNextFrame{};
        trace.push_back("next frame " + std::to_string(Time::frameCount()));
        co_await WaitForEndOfFrame{};
        trace.push_back(std::string("end of frame ") + std::to_string(Time::frameCount()) + (drawn ? " drawn" : ""));
        // Awaited at the end of frame 1, this resumes at the end of frame 2, not again in the same
        // frame.
        co_await WaitForEndOfFrame{};
        trace.push_back("end of frame " + std::to_string(Time::frameCount()));
        int polls = 0;
        // The condition is polled once a frame, between Update and LateUpdate, beginning with the
        // frame after the await: polls in frames 3, 4 and 5, so the third one lets it go on in
        // frame 5.
        co_await WaitUntil{[&] { return ++polls == 3; }};
        trace.push_back("until " + std::to_string(Time::frameCount()));
    };
    host->StartCoroutine(steps());
    // The callback stands in for drawing. The flag is never cleared, so it proves the order of
    // drawing and end of frame for frame 1 only.
    for (int i = 0; i < 6; ++i) FrameLoop::RunFrame(0.1, [&] { drawn = true; });
    std::vector<std::string> expected = {
        "start 0",  "Update 1",     "next frame 1",   "LateUpdate 1", "end of frame 1 drawn",
        "Update 2", "LateUpdate 2", "end of frame 2", "Update 3",     "LateUpdate 3",
        "Update 4", "LateUpdate 4", "Update 5",       "until 5",      "LateUpdate 5",
        "Update 6", "LateUpdate 6",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEndFirst) {
    std::vector<std::string> trace;
    auto child = [&]() -> Routine {
        trace.push_back("child begins");
        co_await WaitForNextFrame{};
        co_await WaitForNextFrame{};
        trace.push_back("child ends");
    };
    auto parent = [&]() -> Routine {
        trace.push_back("parent begins");
        co_await child();
        trace.push_back("parent goes on in frame " + std::to_string(Time::frameCount()));
    };
    RoutineHandle handle = host->StartCoroutine(parent());
    EXPECT_EQ(trace, (std::vector<std::string>{"parent begins", "child begins"}));
    Step(3);
    // The child's two waits end in frame 2, and the parent goes on in that same frame without
    // losing one.
    EXPECT_EQ(trace.back(), "parent goes on in frame 2");
    EXPECT_TRUE(handle.isDone());

    // Another routine can wait for that one through its handle.
    auto slow = [&]() -> Routine { co_await WaitForSeconds{0.5f}; };
    RoutineHandle slowHandle = host->StartCoroutine(slow());
    bool waited = false;
    auto waiter = [&]() -> Routine {
        co_await slowHandle;
        waited = true;
    };
    host->StartCoroutine(waiter());
    // 20 frames of 0.02 s make 0.4 s, short of the 0.5 s wait; the 6 after them reach 0.52 s, one
    // frame more than the sum strictly needs.
    Step(20, 0.02);
    EXPECT_FALSE(waited);
    Step(6, 0.02);
    EXPECT_TRUE(waited);
}

TEST_F(RoutineTest, RoutinesEndWithTheirOwnerAndNotWithADisabledComponent) {
    int destroyedLocals = 0;
    int resumed = 0;
    auto forever = [&]() -> Routine {
        // Lives in the coroutine's frame, so the endless loop can only count it as destroyed when
        // the routine itself is destroyed.
        Guard guard{&destroyedLocals};
        for (;;) {
            co_await WaitForNextFrame{};
            ++resumed;
        }
    };
    host->StartCoroutine(forever());
    host->SetEnabled(false);
    Step(2);
    EXPECT_EQ(resumed, 2);

    host->gameObject()->SetActive(false);  // deactivation ends it at once
    EXPECT_EQ(destroyedLocals, 1);
    host->gameObject()->SetActive(true);
    // The component is still disabled here, yet the routine starts: its guard is counted below.
    // Only an inactive object refuses one.
    host->StartCoroutine(forever());
    Destroy(host->gameObject());
    EXPECT_EQ(destroyedLocals, 2);
    Step(2);
    // Still 2: neither the routine ended by deactivation nor the one ended by Destroy was resumed
    // again.
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(Routines::runningCount(), 0u);

    GameObject* inactive = GameObject::Create("Off");
    inactive->SetActive(false);
    // Starting on an inactive object gives a handle that is already done, and a warning that names
    // the object.
    RoutineHandle refused = inactive->AddComponent<Host>()->StartCoroutine(forever());
    EXPECT_TRUE(refused.isDone());
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "Off"));
}

TEST_F(RoutineTest, AnExceptionEndsTheRoutineAndItsAwaiterAndIsLogged) {
    bool parentWentOn = false;
    auto failing = []() -> Routine {
        co_await WaitForNextFrame{};
        throw std::runtime_error("project file unreadable");
    };
    auto parent = [&]() -> Routine {
        co_await failing();
        parentWentOn = true;
    };
    RoutineHandle handle = host->StartCoroutine(parent());
    // The throw comes in frame 1, when the wait ends. It must not leave the frame loop; it ends
    // the awaiting parent too, without running the line after its co_await.
    Step(2);
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(parentWentOn);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "project file unreadable"));
}

}  // namespace
