#pragma once
// The one mixer of the process. A device (SDL's audio callback, or the headless device that tests
// and the headless frame driver advance) pulls interleaved float frames from it; every audio source
// and the hit-sound pool feed it. All playback state is guarded by the mixer's lock, which the
// audio thread holds for one buffer and the main thread for one call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

// Something that adds its sound to the mix (an audio source, the sound pool).
class MixerInput {
public:
    virtual ~MixerInput() = default;
    // Adds `frames` frames of `channels` interleaved samples at `rate` Hz into `out`. Called with the
    // mixer's lock held.
    virtual void Render(float* out, std::size_t frames, int channels, int rate) = 0;
};

class AudioMixer {
public:
    static constexpr int kDefaultRate = 48000;
    static constexpr int kDefaultChannels = 2;

    static AudioMixer& Main();

    // The device's output format. Sources keep their positions; only the resampling changes.
    void Configure(int sampleRate, int channels);
    int sampleRate() const { return rate_.load(std::memory_order_relaxed); }
    int channels() const { return channels_.load(std::memory_order_relaxed); }

    // Overwrites `out` with the next `frames` frames of the mix.
    void Mix(float* out, std::size_t frames);
    // Frames mixed since start: the device's clock.
    std::uint64_t mixedFrames() const { return mixedFrames_.load(std::memory_order_relaxed); }

    void setMasterVolume(float volume);
    float masterVolume() const;

    std::mutex& mutex() { return mutex_; }
    void Add(MixerInput* input);
    void Remove(MixerInput* input);

private:
    AudioMixer() = default;

    std::mutex mutex_;
    std::vector<MixerInput*> inputs_;
    std::atomic<int> rate_{kDefaultRate};
    std::atomic<int> channels_{kDefaultChannels};
    std::atomic<std::uint64_t> mixedFrames_{0};
    float masterVolume_ = 1.0f;
};

}  // namespace engine
