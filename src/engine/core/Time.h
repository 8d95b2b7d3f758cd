#pragma once
// Frame time. Game time is scaled by the time scale (0 stops it: pause); unscaled and real time are
// not. Values are those of the current frame, set when it begins. Main thread only, except
// realtimeSinceStartup, which any thread may read.
#include <cstdint>

namespace engine {

class Time {
public:
    // Scaled duration of this frame, at most maximumDeltaTime × timeScale.
    static float deltaTime() { return deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    // deltaTime smoothed over the last frames (the frame-rate display reads it).
    static float smoothDeltaTime() { return smoothDeltaTime_; }
    // Game time at the start of this frame.
    static float time() { return static_cast<float>(time_); }
    static double timeAsDouble() { return time_; }
    static float unscaledTime() { return static_cast<float>(unscaledTime_); }
    static double unscaledTimeAsDouble() { return unscaledTime_; }
    // Real seconds since the process (or the test) started. With the frame clock (headless runs and
    // tests) it is the sum of the frame durations, so waits in real time are exact.
    static float realtimeSinceStartup() { return static_cast<float>(realtimeAsDouble()); }
    static double realtimeAsDouble();
    static int frameCount() { return frameCount_; }

    static float timeScale() { return timeScale_; }
    // Negative scales are refused (logged) and leave the scale unchanged.
    static void SetTimeScale(float scale);
    static float maximumDeltaTime() { return maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

    // Real time from frame durations (true) or from the steady clock (false, the windowed game).
    static void UseFrameClock(bool frameClock);

    // Called by the frame loop at the start of each frame with its real duration.
    static void BeginFrame(double realDeltaSeconds);
    static void ResetForTests();

private:
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline float smoothDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline int frameCount_ = 0;
    static inline float timeScale_ = 1;
    static inline float maximumDeltaTime_ = 1.0f / 3.0f;
};

}  // namespace engine
