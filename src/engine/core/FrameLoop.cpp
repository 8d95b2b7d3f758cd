/*
 * Runs one frame as a fixed sequence of phases on the calling thread, each seeing what the earlier
 * ones changed.
 */
#include "engine/core/FrameLoop.h"

#include <exception>
#include <string>

#include "engine/core/Dispatcher.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"
#include "engine/core/Time.h"

namespace engine {

void FrameLoop::RunFrame(double realDeltaSeconds, const std::function<void()>& draw) {
    Time::BeginFrame(realDeltaSeconds);
    SceneManager::ProcessPendingLoads();
    Lifecycle::RunDelayedDestroys();
    Lifecycle::RunStarts();
    Lifecycle::RunUpdates();
    Routines::Step(false);
    Dispatcher::Drain();
    Lifecycle::RunLateUpdates();
    // Objects destroyed during the updates go before drawing; the second call below takes those
    // destroyed by drawing or by end-of-frame routines.
    Lifecycle::FreeDestroyed();
    if (draw) {
        // A std::exception from drawing is logged here, so the end-of-frame routines and the last
        // clean-up still run.
        try {
            draw();
        } catch (const std::exception& e) {
            Log::Error("engine", std::string("Drawing the frame failed: ") + e.what());
        }
    }
    Routines::Step(true);
    Lifecycle::FreeDestroyed();
}

void FrameLoop::ResetForTests() {
    Lifecycle::ResetForTests();
    SceneManager::ResetForTests();
    Time::ResetForTests();
}

namespace {
const StaticServices::Registration registration("frame loop", StaticServices::Stage::Scene, &FrameLoop::ResetForTests);
}  // namespace

}  // namespace engine
