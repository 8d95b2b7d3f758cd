/*
 * Checks the audio component inside the engine's frame loop, where Step mixes the sound and no
 * test drives a device itself. MusicSource puts a filled clip on a new object; the tests then
 * change settings, step whole frames and read the time and the playing state. A step is a sixtieth
 * of a second, so frame counts turn directly into music seconds.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

class AudioSourceTest : public testing_support::EngineTest {
protected:
    AudioSource* MusicSource(double seconds) {
        auto clip = AudioClip::Create("song", static_cast<std::size_t>(seconds * 44100), 2, 44100);
        // Two channels here, so the buffer needs twice samples(), which counts one channel.
        std::vector<float> data(clip->samples() * 2, 0.1f);
        clip->SetData(data.data(), data.size(), 0);
        auto* source = GameObject::Create("Music")->AddComponent<AudioSource>();
        source->setClip(clip);
        return source;
    }
};

// The frame driver mixes each frame's time: a test's music clock is exact, and game time scale
// (a pause) does not touch it.
TEST_F(AudioSourceTest, MusicTimeFollowsThePitchAndTheFramesExactly) {
    AudioSource* music = MusicSource(10.0);
    music->setPitch(1.3f);
    music->Play();
    Step(60);
    EXPECT_NEAR(music->time(), 1.3f, 1e-4f);
    Time::SetTimeScale(0.0f);
    Step(30);
    // 30 frames at pitch 1.3 add 0.65 s to the 1.3 s before, although the time scale is 0.
    EXPECT_NEAR(music->time(), 1.95f, 1e-4f);
    Time::SetTimeScale(1.0f);
    music->setPitch(0.0f);
    Step(30);
    EXPECT_NEAR(music->time(), 1.95f, 1e-4f);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, TheEndOfTheSongStopsItAtTimeZeroWithThePlayedToEndFlag) {
    AudioSource* music = MusicSource(0.5);
    music->Play();
    // 0.5 s is 30 frames: after 29 the song still plays, and 31 are surely past its end.
    Step(29);
    EXPECT_TRUE(music->isPlaying());
    Step(2);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->time(), 0.0f);
    EXPECT_TRUE(music->playedToEnd());
}

TEST_F(AudioSourceTest, DisablingStopsACopyKeepsTheSettingsNotThePlay) {
    AudioSource* music = MusicSource(5.0);
    music->setVolume(0.4f);
    music->setLoop(true);
    music->Play();
    Step(10);
    AudioSource* copy = Instantiate(music);
    EXPECT_EQ(copy->clip(), music->clip());
    EXPECT_FLOAT_EQ(copy->volume(), 0.4f);
    EXPECT_TRUE(copy->loop());
    EXPECT_FALSE(copy->isPlaying());
    // Deactivating the object stops the source and rewinds it, unlike a pause.
    music->gameObject()->SetActive(false);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->time(), 0.0f);

    auto* autoplay = GameObject::Create("Theme");
    // Inactive before the component is added, so that the clip and playOnAwake are in place when
    // activation starts the play.
    autoplay->SetActive(false);
    auto* theme = autoplay->AddComponent<AudioSource>();
    theme->setClip(music->clip());
    theme->playOnAwake = true;
    EXPECT_FALSE(theme->isPlaying());
    autoplay->SetActive(true);
    EXPECT_TRUE(theme->isPlaying());
}

}  // namespace
