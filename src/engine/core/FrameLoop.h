#pragma once
// One frame of the game, in the order documented in Component.h. Backends call RunFrame once per
// frame with the frame's real duration; `draw` runs after LateUpdate and before the end-of-frame
// routines.
#include <functional>

namespace engine {

class FrameLoop {
public:
    static void RunFrame(double realDeltaSeconds, const std::function<void()>& draw = {});
    // Frees every object of every scene, ends all routines, resets time and scenes (tests).
    static void ResetForTests();
};

}  // namespace engine
