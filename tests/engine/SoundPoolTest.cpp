/*
 * Plays the packaged hit sounds through a pool with a fixed number of streams and checks the ids
 * it hands out and what is heard. Load gives a sound id and Play turns it into a stream id, with 0
 * meaning failure for both. Time moves only when the headless device is advanced, so a test
 * decides exactly when a sound is still playing or has ended.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "engine/audio/HeadlessAudioDevice.h"
#include "engine/audio/SoundPool.h"
#include "engine/core/Application.h"

namespace {

class SoundPoolTest : public testing_support::EngineTest {
protected:
    static std::string HitSound(int i) {
        return engine::Application::assetsPath() + "/ShortHits/HitShort" + std::to_string(i) + ".ogg";
    }
};

TEST_F(SoundPoolTest, TheTenPackagedHitSoundsLoadAsShortSounds) {
    engine::SoundPool pool(20);
    for (int i = 1; i <= 10; ++i) {
        // Ids in a new pool count up from 1 in load order, which is why they equal the file
        // number.
        EXPECT_EQ(pool.Load(HitSound(i)), i);
        auto clip = engine::AudioClip::LoadFromFile(HitSound(i));
        // The other tests lean on these bounds: advancing by 0.01 stays inside a sound, and
        // advancing by 1.0 runs past its end.
        EXPECT_LT(clip->length(), 0.3f);
        EXPECT_GT(clip->length(), 0.05f);
    }
}

TEST_F(SoundPoolTest, BeyondTheStreamCountTheOldestStreamStops) {
    engine::HeadlessAudioDevice device(48000, 2);
    engine::SoundPool pool(3);
    const int id = pool.Load(HitSound(1));
    ASSERT_GT(id, 0);
    const int first = pool.Play(id, 0.5f);
    const int second = pool.Play(id, 0.5f);
    const int third = pool.Play(id, 0.5f);
    EXPECT_EQ(pool.activeStreams(), 3);
    const int fourth = pool.Play(id, 0.5f);
    EXPECT_EQ(pool.activeStreamIds(), (std::vector<int>{second, third, fourth}));
    // Shows that the first stream did start, so its absence from the list means it was stopped to
    // make room.
    EXPECT_NE(first, 0);
    device.Advance(0.02);
    bool heard = false;
    for (float v : device.lastOutput()) heard = heard || v != 0.0f;
    EXPECT_TRUE(heard);
    // Finished sounds leave the pool.
    device.Advance(1.0);
    EXPECT_EQ(pool.activeStreams(), 0);
}

TEST_F(SoundPoolTest, APausedStreamIsSilentAndKeepsItsPlace) {
    engine::HeadlessAudioDevice device(48000, 2);
    engine::SoundPool pool(1);
    const int id = pool.Load(HitSound(1));
    const int stream = pool.Play(id, 1.0f);
    // Looks at the output of the latest Advance, so each check needs an Advance before it.
    auto loud = [&device] {
        for (float v : device.lastOutput())
            if (v != 0.0f) return true;
        return false;
    };
    device.Advance(0.01);
    EXPECT_TRUE(loud());
    pool.Pause(stream);
    EXPECT_TRUE(pool.isPaused(stream));
    // Paused far longer than the sound lasts: it is neither heard nor finished.
    device.Advance(1.0);
    EXPECT_FALSE(loud());
    EXPECT_EQ(pool.activeStreamIds(), std::vector<int>{stream});
    pool.Resume(stream);
    EXPECT_FALSE(pool.isPaused(stream));
    device.Advance(0.01);
    EXPECT_TRUE(loud());
    device.Advance(1.0);
    EXPECT_EQ(pool.activeStreams(), 0);
    // The id of a finished stream is still accepted and reads as not paused.
    EXPECT_FALSE(pool.isPaused(stream));
}

TEST_F(SoundPoolTest, UnloadReleaseAndBadFiles) {
    engine::SoundPool pool(2);
    const int a = pool.Load(HitSound(2));
    EXPECT_EQ(pool.Load(testing_support::FixturePath("audio/broken.ogg")), 0);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "broken.ogg"));
    // The 0 from a failed Load can be passed straight to Play, which just returns 0.
    EXPECT_EQ(pool.Play(0, 1.0f), 0);
    EXPECT_TRUE(pool.Unload(a));
    EXPECT_FALSE(pool.Unload(a));
    EXPECT_EQ(pool.Play(a, 1.0f), 0);
    const int b = pool.Load(HitSound(3));
    EXPECT_GT(pool.Play(b, 1.0f), 0);
    pool.Release();
    EXPECT_EQ(pool.activeStreams(), 0);
    // Release drops the loaded sounds as well as the streams, so an id from before it no longer
    // plays.
    EXPECT_EQ(pool.Play(b, 1.0f), 0);
}

}  // namespace
