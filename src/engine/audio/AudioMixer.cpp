#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Each callback moves the model this share of the way towards its own time once the first ones
// have been averaged: slow enough that a few milliseconds of thread jitter shrink to a fraction of
// a millisecond, fast enough to follow a device clock that runs a little off the steady clock.
constexpr double kFollowShare = 0.05;
// A callback this far off the line (in buffers, and at least kResyncSeconds) means the device
// stalled or ran dry: the played sound starts a new line.
constexpr double kResyncBuffers = 3.0;
constexpr double kResyncSeconds = 0.015;

}  // namespace

AudioMixer& AudioMixer::Main() {
    static AudioMixer mixer;
    return mixer;
}

void AudioMixer::Configure(int sampleRate, int channels) {
    std::lock_guard lock(mutex_);
    rate_.store(std::max(sampleRate, 1), std::memory_order_relaxed);
    channels_.store(std::clamp(channels, 1, 8), std::memory_order_relaxed);
    modelValid_ = false;
}

void AudioMixer::Mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    const int channels = channels_.load(std::memory_order_relaxed);
    const int rate = rate_.load(std::memory_order_relaxed);
    if (clock_) FollowCallback(clock_(), mixedFrames_.load(std::memory_order_relaxed), rate, frames);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    std::fill_n(out, count, 0.0f);
    for (MixerInput* input : inputs_) input->Render(out, frames, channels, rate);
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i] * masterVolume_, -1.0f, 1.0f);
    mixedFrames_.fetch_add(frames, std::memory_order_relaxed);
}

void AudioMixer::FollowCallback(double now, std::uint64_t firstFrame, int rate, std::size_t frames) {
    const double lineTime = static_cast<double>(firstFrame) / rate;
    const double error = now - (modelBase_ + lineTime);
    const double resync = std::max(kResyncBuffers * static_cast<double>(frames) / rate, kResyncSeconds);
    if (!modelValid_ || modelRate_ != rate || std::fabs(error) > resync) {
        modelBase_ = now - lineTime;
        modelRate_ = rate;
        modelValid_ = true;
        modelCallbacks_ = 1;
        return;
    }
    ++modelCallbacks_;
    // The first callbacks are averaged evenly, so the line does not keep the first one's jitter.
    modelBase_ += error * std::max(1.0 / static_cast<double>(modelCallbacks_), kFollowShare);
}

void AudioMixer::SetPlaybackClock(Clock clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
    modelValid_ = false;
}

std::optional<double> AudioMixer::PlayingFrameLocked() const {
    if (!clock_ || !modelValid_) return std::nullopt;
    return (clock_() - modelBase_) * modelRate_;
}

void AudioMixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::masterVolume() const { return masterVolume_; }

void AudioMixer::Add(MixerInput* input) {
    std::lock_guard lock(mutex_);
    inputs_.push_back(input);
}

void AudioMixer::Remove(MixerInput* input) {
    std::lock_guard lock(mutex_);
    std::erase(inputs_, input);
}

}  // namespace engine
