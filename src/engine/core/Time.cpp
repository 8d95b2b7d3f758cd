/*
 * Turns the real duration of each frame into scaled, unscaled and smoothed times, and answers
 * real-time queries from the steady clock or from the sum of those durations. BeginFrame does the
 * per-frame work and writes plain static fields. The real-time state sits apart in atomics, so a
 * query from another thread races with nothing.
 */
#include "engine/core/Time.h"

#include <atomic>
#include <chrono>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

struct RealClock {
    std::atomic<bool> frameClock{false};
    std::atomic<double> frameRealtime{0.0};
    std::atomic<Clock::rep> start{Clock::now().time_since_epoch().count()};
};

RealClock& R() {
    static RealClock clock;
    return clock;
}

}  // namespace

double Time::realtimeAsDouble() {
    RealClock& r = R();
    if (r.frameClock.load(std::memory_order_relaxed)) return r.frameRealtime.load(std::memory_order_relaxed);
    auto elapsed = Clock::now().time_since_epoch() - Clock::duration(r.start.load(std::memory_order_relaxed));
    return std::chrono::duration<double>(elapsed).count();
}

void Time::SetTimeScale(float scale) {
    // Written as a negated test so that NaN is refused too; `scale < 0` would let it through.
    if (!(scale >= 0.0f)) {
        Log::Error("engine", "Time scale must not be negative: " + std::to_string(scale));
        return;
    }
    timeScale_ = scale;
}

void Time::UseFrameClock(bool frameClock) {
    RealClock& r = R();
    r.frameClock = frameClock;
    // Switching either way restarts real time at zero.
    r.frameRealtime = 0.0;
    r.start = Clock::now().time_since_epoch().count();
}

void Time::BeginFrame(double realDeltaSeconds) {
    if (!(realDeltaSeconds >= 0.0)) realDeltaSeconds = 0.0;
    RealClock& r = R();
    if (r.frameClock) r.frameRealtime = r.frameRealtime.load() + realDeltaSeconds;
    // Counted before the average below, which recognises the first frame by a count of 1.
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(realDeltaSeconds);
    unscaledTime_ += realDeltaSeconds;
    // The limit applies before the scale: a 0.5 s frame with a limit of 1/3 s and scale 0.5 gives
    // a deltaTime of about 0.167, while unscaled time still advances by 0.5.
    double clamped = realDeltaSeconds < maximumDeltaTime_ ? realDeltaSeconds : maximumDeltaTime_;
    double scaled = clamped * timeScale_;
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;
    // The first frame seeds the average; after that each frame moves it a fifth of the way.
    smoothDeltaTime_ = frameCount_ == 1 ? deltaTime_ : smoothDeltaTime_ + (deltaTime_ - smoothDeltaTime_) * 0.2f;
}

void Time::ResetForTests() {
    deltaTime_ = unscaledDeltaTime_ = smoothDeltaTime_ = 0;
    time_ = unscaledTime_ = 0;
    frameCount_ = 0;
    timeScale_ = 1;
    maximumDeltaTime_ = 1.0f / 3.0f;
    UseFrameClock(true);
}

}  // namespace engine
