/*
 * Plays constant-level clips through a headless device and checks the time, the playing state and
 * the mixed samples. No real time passes: each test makes a device and a source, starts the
 * source, then calls Advance with a number of seconds, which mixes that much output and moves the
 * source on. What a test reads afterwards therefore depends on the seconds asked for so far and
 * not on the machine's speed. The device's lastOutput belongs to the latest Advance, so the
 * stretch to be looked at gets a step of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayback.h"
#include "engine/audio/HeadlessAudioDevice.h"

using engine::AudioClip;
using engine::AudioPlayback;
using engine::HeadlessAudioDevice;

namespace {

// A mono clip of `seconds` of a constant level, at 44.1 kHz.
engine::AudioClipPtr ConstantClip(double seconds, float level = 0.25f, int frequency = 44100) {
    // The length is cut to whole frames. With one channel, samples() is also the number of floats
    // to fill.
    auto clip = AudioClip::Create("level", static_cast<std::size_t>(seconds * frequency), 1, frequency);
    std::vector<float> data(clip->samples(), level);
    clip->SetData(data.data(), data.size(), 0);
    return clip;
}

struct PitchCase {
    float pitch;
    int deviceRate;
};

class SourceClockTest : public testing::TestWithParam<PitchCase> {};

// At 60 frames per second the music time moves by pitch x frame time, whatever the output rate.
TEST_P(SourceClockTest, TimeAdvancesByPitchTimesFrameTime) {
    const auto [pitch, rate] = GetParam();
    HeadlessAudioDevice device(rate, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(10.0));
    source.setPitch(pitch);
    source.Play();
    const double frame = 1.0 / 60.0;
    for (int i = 1; i <= 120; ++i) {
        device.Advance(frame);
        // The expected time is counted from the start, not from the last frame, so a small loss in
        // each step adds up and shows. At 22050 Hz a step is 367.5 output frames; losing the half
        // each time would be 60 frames off after 120 steps, against a tolerance of two.
        ASSERT_NEAR(source.time(), pitch * frame * i, 2.0 / rate) << "frame " << i;
    }
    EXPECT_TRUE(source.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Pitches, SourceClockTest,
                         testing::Values(PitchCase{1.0f, 48000}, PitchCase{1.0f, 44100}, PitchCase{1.5f, 48000},
                                         PitchCase{0.75f, 44100}, PitchCase{1.3f, 22050}, PitchCase{0.0f, 48000}));

TEST(AudioPlaybackTest, PitchZeroStandsStillAndStaysPlaying) {
    HeadlessAudioDevice device(48000, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(2.0));
    // Set before Play, which starts from this time and not from zero.
    source.setTime(0.5f);
    source.setPitch(0.0f);
    source.Play();
    for (int i = 0; i < 30; ++i) device.Advance(1.0 / 60.0);
    EXPECT_FLOAT_EQ(source.time(), 0.5f);
    EXPECT_TRUE(source.isPlaying());
    // The clip's level is 0.25, so zeros here mean that a source at pitch 0 adds nothing to the
    // mix, instead of holding its current sample.
    for (float v : device.lastOutput()) EXPECT_EQ(v, 0.0f);
    source.setPitch(1.0f);
    device.Advance(0.25);
    EXPECT_NEAR(source.time(), 0.75f, 1e-4);
}

TEST(AudioPlaybackTest, TheEndOfTheClipStopsReadsZeroAndFlagsPlayedToEnd) {
    HeadlessAudioDevice device(48000, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(0.5));
    source.Play();
    device.Advance(0.25);
    EXPECT_FALSE(source.playedToEnd());
    // 0.25 + 0.3 runs 0.05 s past the end of the 0.5 s clip, so this step holds both the last
    // sound and the silence after it.
    device.Advance(0.3);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_TRUE(source.playedToEnd());
    // The part of the last frame after the end is silent.
    EXPECT_EQ(device.lastOutput().back(), 0.0f);
    source.Play();
    EXPECT_FALSE(source.playedToEnd());
    EXPECT_TRUE(source.isPlaying());
}

TEST(AudioPlaybackTest, SettingTheTimeToTheLengthEndsTheClipAtTheNextMix) {
    HeadlessAudioDevice device(48000, 2);
    AudioPlayback source;
    auto clip = ConstantClip(1.0);
    source.setClip(clip);
    source.Play();
    device.Advance(0.1);
    // The length lies just past the last sample. It is accepted as a time, and the source ends
    // only when the next mix finds nothing left to play.
    source.setTime(clip->length());
    device.Advance(1.0 / 60.0);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_TRUE(source.playedToEnd());
}

TEST(AudioPlaybackTest, LoopWrapsInsteadOfEnding) {
    HeadlessAudioDevice device(44100, 1);
    AudioPlayback source;
    source.setClip(ConstantClip(0.5));
    source.setLoop(true);
    source.Play();
    // 0.75 s through a 0.5 s clip is one wrap, which leaves the time at 0.25 s.
    device.Advance(0.75);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_FALSE(source.playedToEnd());
    EXPECT_NEAR(source.time(), 0.25f, 1e-4);
}

TEST(AudioPlaybackTest, PauseKeepsTheTimeStopRewindsAndPlayResumes) {
    HeadlessAudioDevice device(48000, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(5.0));
    source.setTime(1.0f);
    source.Play();
    device.Advance(0.5);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    device.Advance(0.5);
    EXPECT_NEAR(source.time(), 1.5f, 1e-4);
    // Play on a paused source goes on from 1.5 s. Stop, further down, does rewind, and leaves
    // playedToEnd false because the clip did not run out.
    source.Play();
    device.Advance(0.5);
    EXPECT_NEAR(source.time(), 2.0f, 1e-4);
    source.Pause();
    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    EXPECT_EQ(source.time(), 0.0f);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.playedToEnd());
}

TEST(AudioPlaybackTest, VolumeMuteAndOneShotsShapeTheMix) {
    HeadlessAudioDevice device(44100, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(2.0, 0.5f));
    source.setVolume(0.5f);
    source.Play();
    device.Advance(0.1);
    // Stereo output is interleaved, so index 100 is the left sample of frame 50: level 0.5 x
    // volume 0.5 = 0.25.
    EXPECT_FLOAT_EQ(device.lastOutput()[100], 0.25f);

    source.PlayOneShot(ConstantClip(0.05, 0.2f), 0.5f);
    device.Advance(0.01);
    // The one-shot is scaled by its own volume and the source's: 0.2 x 0.5 x 0.5 = 0.05, on top of
    // the clip. It lasts 0.05 s, so the next 0.1 s step outlives it.
    EXPECT_FLOAT_EQ(device.lastOutput()[10], 0.25f + 0.05f);
    device.Advance(0.1);
    EXPECT_FLOAT_EQ(device.lastOutput().back(), 0.25f);

    // Muted, the source is silent yet its own output (and so its spectrum) goes on.
    source.setMute(true);
    device.Advance(0.1);
    EXPECT_EQ(device.lastOutput()[100], 0.0f);
    std::vector<float> recent(64);
    source.GetOutputData(recent, 1);
    EXPECT_FLOAT_EQ(recent.back(), 0.25f);
    EXPECT_TRUE(source.isPlaying());
}

TEST(AudioPlaybackTest, OutputDataIsSilentOnceTheSourceStops) {
    HeadlessAudioDevice device(44100, 2);
    AudioPlayback source;
    source.setClip(ConstantClip(1.0, 0.5f));
    source.Play();
    device.Advance(0.1);
    // 0.1 s at 44.1 kHz is 4410 frames, more than enough to fill these 1024 with sound.
    std::vector<float> recent(1024);
    source.GetOutputData(recent, 0);
    EXPECT_FLOAT_EQ(recent.front(), 0.5f);
    source.Stop();
    device.Advance(0.5);
    source.GetOutputData(recent, 0);
    for (float v : recent) ASSERT_EQ(v, 0.0f);
    EXPECT_THROW(source.GetOutputData(recent, 2), std::invalid_argument);
}

}  // namespace
