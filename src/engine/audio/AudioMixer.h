#pragma once
// The one mixer of the process. A device (SDL's audio callback, or the headless device that tests
// and the headless frame driver advance) pulls interleaved float frames from it; every audio source
// and the hit-sound pool feed it. All playback state is guarded by the mixer's lock, which the
// audio thread holds for one buffer and the main thread for one call.
//
// A device that mixes in buffers gives the mixer a steady clock. The mixer then keeps a model of
// when each output frame plays (a line through the callback times, averaged so that the jitter of
// the audio thread falls out), and sources read their time from it: between two callbacks the time
// moves on smoothly instead of in steps of one buffer. Without a clock (the headless device) a
// source's time is exactly what was mixed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace engine {

// Something that adds its sound to the mix (an audio source, the sound pool).
class MixerInput {
public:
    virtual ~MixerInput() = default;
    // Adds `frames` frames of `channels` interleaved samples at `rate` Hz into `out`. Called with the
    // mixer's lock held; mixedFrames() is the index of the first of these frames.
    virtual void Render(float* out, std::size_t frames, int channels, int rate) = 0;
};

class AudioMixer {
public:
    static constexpr int kDefaultRate = 48000;
    static constexpr int kDefaultChannels = 2;
    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    // The game's mixer; tests may make mixers of their own.
    static AudioMixer& Main();
    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The device's output format. Sources keep their positions; only the resampling changes.
    void Configure(int sampleRate, int channels);
    int sampleRate() const { return rate_.load(std::memory_order_relaxed); }
    int channels() const { return channels_.load(std::memory_order_relaxed); }

    // Overwrites `out` with the next `frames` frames of the mix.
    void Mix(float* out, std::size_t frames);
    // Frames mixed since start: the device's clock.
    std::uint64_t mixedFrames() const { return mixedFrames_.load(std::memory_order_relaxed); }

    // Set by a device that mixes in buffers (null: times are what was mixed). The model starts
    // afresh with the next buffer.
    void SetPlaybackClock(Clock clock);
    // The output frame (counted as mixedFrames counts) that is playing now, fractional; nothing
    // without a clock or before the first buffer. Needs the lock.
    std::optional<double> PlayingFrameLocked() const;

    void setMasterVolume(float volume);
    float masterVolume() const;

    std::mutex& mutex() { return mutex_; }
    void Add(MixerInput* input);
    void Remove(MixerInput* input);

private:
    void FollowCallback(double now, std::uint64_t firstFrame, int rate, std::size_t frames);

    std::mutex mutex_;
    std::vector<MixerInput*> inputs_;
    std::atomic<int> rate_{kDefaultRate};
    std::atomic<int> channels_{kDefaultChannels};
    std::atomic<std::uint64_t> mixedFrames_{0};
    float masterVolume_ = 1.0f;

    // The playback model: output frame f plays at modelBase_ + f / modelRate_ seconds.
    Clock clock_;
    bool modelValid_ = false;
    double modelBase_ = 0.0;
    int modelRate_ = kDefaultRate;
    std::uint64_t modelCallbacks_ = 0;
};

}  // namespace engine
