#include "engine/audio/AudioMixer.h"

#include <algorithm>

namespace engine {

AudioMixer& AudioMixer::Main() {
    static AudioMixer mixer;
    return mixer;
}

void AudioMixer::Configure(int sampleRate, int channels) {
    std::lock_guard lock(mutex_);
    rate_.store(std::max(sampleRate, 1), std::memory_order_relaxed);
    channels_.store(std::clamp(channels, 1, 8), std::memory_order_relaxed);
}

void AudioMixer::Mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    const int channels = channels_.load(std::memory_order_relaxed);
    const int rate = rate_.load(std::memory_order_relaxed);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    std::fill_n(out, count, 0.0f);
    for (MixerInput* input : inputs_) input->Render(out, frames, channels, rate);
    for (std::size_t i = 0; i < count; ++i) out[i] = std::clamp(out[i] * masterVolume_, -1.0f, 1.0f);
    mixedFrames_.fetch_add(frames, std::memory_order_relaxed);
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
