// The music time between device buffers: a device that mixes in buffers (as SDL's audio thread
// does) on a simulated steady clock. The device plays its output frames at exactly its rate and
// asks for each buffer a little early or late, as a real audio thread does; the time a source
// reports must move on between buffers, never go back, and stay within a millisecond of what the
// device is playing.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioPlayback.h"

namespace {

using engine::AudioMixer;
using engine::AudioPlayback;

class CallbackDevice {
public:
    CallbackDevice(AudioMixer& mixer, int rate, int bufferFrames, double jitterSeconds)
        : mixer_(mixer), rate_(rate), buffer_(bufferFrames), jitter_(jitterSeconds), out_(bufferFrames * 2) {
        mixer_.Configure(rate, 2);
        mixer_.SetPlaybackClock([this] { return now_; });
    }
    ~CallbackDevice() { mixer_.SetPlaybackClock(nullptr); }

    // Moves the simulated clock to `t`, running every callback due by then at its own moment.
    void RunUntil(double t) {
        while (NextCallback() <= t) {
            now_ = NextCallback();
            mixer_.Mix(out_.data(), static_cast<std::size_t>(buffer_));
            ++buffers_;
            drawn_ = false;
        }
        now_ = t;
    }
    double now() const { return now_; }
    // Seconds of output the device has played by now.
    double played() const { return now_; }

private:
    // Buffer k is needed at k buffers' time after the start; its callback comes up to the jitter
    // earlier or later (the first one on time).
    double NextCallback() {
        if (!drawn_) {
            next_ = static_cast<double>(buffers_) * buffer_ / rate_ +
                    (buffers_ == 0 ? 0.0 : std::uniform_real_distribution<double>(-jitter_, jitter_)(random_));
            drawn_ = true;
        }
        return next_;
    }

    AudioMixer& mixer_;
    int rate_, buffer_;
    double jitter_;
    std::vector<float> out_;
    std::mt19937 random_{7};
    double now_ = 0, next_ = 0;
    bool drawn_ = false;
    std::uint64_t buffers_ = 0;
};

engine::AudioClipPtr Song(double seconds, int frequency = 44100) {
    return engine::AudioClip::Create("song", static_cast<std::size_t>(seconds * frequency), 1, frequency);
}

struct ClockCase {
    int rate;
    int bufferFrames;
    float pitch;
    double jitter;
};

std::ostream& operator<<(std::ostream& out, const ClockCase& c) {
    return out << c.rate << " Hz, " << c.bufferFrames << " frames a buffer, pitch " << c.pitch << ", jitter "
               << c.jitter * 1000 << " ms";
}

class SmoothedClockTest : public testing::TestWithParam<ClockCase> {};

// Read at game frames (60 a second, each a little off), from the first buffer on.
TEST_P(SmoothedClockTest, MovesOnBetweenBuffersNeverBackAndWithinAMillisecondOfThePlayedSound) {
    const ClockCase c = GetParam();
    AudioMixer mixer;
    CallbackDevice device(mixer, c.rate, c.bufferFrames, c.jitter);
    AudioPlayback source(mixer);
    source.setClip(Song(20));
    source.setPitch(c.pitch);
    source.Play();
    std::mt19937 random(3);
    std::uniform_real_distribution<double> frameJitter(-0.002, 0.002);
    float last = 0;
    double worst = 0;
    for (int frame = 1; frame <= 60 * 8; ++frame) {
        device.RunUntil(frame / 60.0 + frameJitter(random));
        const float time = source.time();
        ASSERT_GE(time, last) << "frame " << frame;
        last = time;
        // The model has settled after a fifth of a second of buffers.
        if (device.now() > 0.2) worst = std::max(worst, std::fabs(time - device.played() * c.pitch) / c.pitch);
    }
    EXPECT_LT(worst, 0.001) << "seconds of played sound off";
}

INSTANTIATE_TEST_SUITE_P(Devices, SmoothedClockTest,
                         testing::Values(ClockCase{48000, 256, 1.0f, 0.002}, ClockCase{48000, 512, 1.0f, 0.003},
                                         ClockCase{44100, 1024, 1.6f, 0.003}, ClockCase{48000, 256, 0.75f, 0.001}));

TEST(SmoothedClockTest, BetweenTwoBuffersTheTimeMovesOnWhereWithoutAClockItStandsABufferAhead) {
    AudioMixer mixer;
    CallbackDevice device(mixer, 48000, 512, 0.0);
    AudioPlayback source(mixer);
    source.setClip(Song(5));
    source.Play();
    const double buffer = 512.0 / 48000, callback = 94 * buffer;
    device.RunUntil(callback + 0.0005);
    const float early = source.time();
    device.RunUntil(callback + 0.008);
    EXPECT_NEAR(source.time() - early, 0.0075, 1e-4);
    EXPECT_NEAR(source.time(), device.played(), 1e-4);
    // What the game read before: the position after the last buffer, whole buffers at a time.
    mixer.SetPlaybackClock(nullptr);
    EXPECT_NEAR(source.time(), callback + buffer, 1e-4);
    device.RunUntil(callback + 0.010);
    EXPECT_NEAR(source.time(), callback + buffer, 1e-4);
}

TEST(SmoothedClockTest, JumpsPausesAndPitchChangesReadAtOnce) {
    AudioMixer mixer;
    CallbackDevice device(mixer, 48000, 256, 0.002);
    AudioPlayback source(mixer);
    source.setClip(Song(20));
    source.Play();
    device.RunUntil(1.003);
    // A jump back reads the new place at once, and moves on from there with the next buffer.
    source.setTime(0.25f);
    EXPECT_FLOAT_EQ(source.time(), 0.25f);
    device.RunUntil(device.now() + 0.5);
    EXPECT_NEAR(source.time(), 0.75, 0.008);
    // A pause stands still, also between buffers, and never behind what was read.
    source.Pause();
    const float paused = source.time();
    device.RunUntil(device.now() + 0.3);
    EXPECT_FLOAT_EQ(source.time(), paused);
    EXPECT_GE(paused, 0.749f);
    source.UnPause();
    device.RunUntil(device.now() + 0.2);
    EXPECT_NEAR(source.time(), paused + 0.2, 0.008);
    // A slower pitch: the time goes on at the new rate from the next buffer, never back.
    float before = source.time();
    source.setPitch(0.5f);
    float last = before;
    for (int i = 1; i <= 60; ++i) {
        device.RunUntil(device.now() + 1.0 / 60);
        ASSERT_GE(source.time(), last);
        last = source.time();
    }
    EXPECT_NEAR(last - before, 0.5, 0.003);
}

}  // namespace
