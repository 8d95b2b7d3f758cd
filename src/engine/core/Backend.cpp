/*
 * Runs the game's main loop on the calling thread, from opening the backend to closing it.
 */
#include "engine/core/Backend.h"

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"

namespace engine {

int RunGame(Backend& backend, long maxFrames) {
    MainThread::SetCurrentThreadAsMain();
    if (!backend.Open()) return 1;
    for (long frame = 0; maxFrames <= 0 || frame < maxFrames; ++frame) {
        if (!backend.PumpEvents() || Application::isQuitting()) break;
        FrameLoop::RunFrame(backend.NextFrameDelta(), [&backend] { backend.Draw(); });
        backend.Pace();
    }
    // Covers a closed window or a reached frame limit; after an earlier Quit it does nothing.
    // Listeners run before the backend is closed.
    Application::Quit();
    backend.Close();
    return 0;
}

}  // namespace engine
