#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"
#include "engine/audio/AudioMixer.h"
#include "engine/backend/sdl/SdlAudioDevice.h"

namespace {

// SDL's dummy driver stands in for a sound card; the mixer takes the format the device gave.
TEST(SdlAudioDeviceTest, OpensWithASmallBufferAndConfiguresTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::sdl::SdlAudioDevice device;
    ASSERT_TRUE(device.Open({}, engine::AudioMixer::Main()));
    EXPECT_EQ(device.driverName(), "dummy");
    EXPECT_EQ(engine::AudioMixer::Main().sampleRate(), device.sampleRate());
    EXPECT_EQ(engine::AudioMixer::Main().channels(), device.channels());
    EXPECT_GT(device.bufferMilliseconds(), 0.0);
    EXPECT_LE(device.bufferMilliseconds(), 25.0);
    device.Close();
    EXPECT_FALSE(device.isOpen());
}

}  // namespace
