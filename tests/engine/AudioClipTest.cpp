/*
 * Checks that audio files decode to the right length, format and loudness, and that bad files give
 * errors naming the file. The same decoding is tried at once, in steps and asynchronously, against
 * the same small fixtures. The last test needs no file: it writes samples into a clip and reads
 * them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"

using engine::AudioClip;
using engine::AudioDecodeError;
using testing_support::FixturePath;

namespace {

// The sample count is per channel: the stereo file's 24000 at 48000 Hz last 0.5 s, not 0.25 s.
struct DecodeCase {
    const char* file;
    std::size_t samples;
    int channels;
    int frequency;
    float peak;
};

class AudioDecodeTest : public testing::TestWithParam<DecodeCase> {};

// Gapless mp3 (made with lame), ogg and wav of one 3 s tone all decode to its exact length.
TEST_P(AudioDecodeTest, DecodesToTheExactSampleCount) {
    const DecodeCase& c = GetParam();
    auto clip = AudioClip::LoadFromFile(FixturePath(std::string("audio/") + c.file));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), c.samples);
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_NEAR(clip->length(), static_cast<double>(c.samples) / c.frequency, 1e-6);
    // The loudest sample shows the decoder's float scaling.
    float peak = 0.0f;
    for (float v : clip->data()) peak = std::max(peak, std::abs(v));
    // The margin lets lossy formats miss the peak a little: for 0.5, about 0.44 to 0.56 passes.
    // Integer samples left unscaled would be far outside it.
    EXPECT_NEAR(peak, c.peak, 0.06f) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioDecodeTest,
                         testing::Values(DecodeCase{"tone440.mp3", 132300, 1, 44100, 0.5f},
                                         DecodeCase{"tone440.ogg", 132300, 1, 44100, 0.5f},
                                         DecodeCase{"tone440.wav", 132300, 1, 44100, 0.5f},
                                         DecodeCase{"tone440_stereo_f32.wav", 24000, 2, 48000, 0.5f},
                                         DecodeCase{"tone440_pcm8.wav", 2205, 1, 22050, 0.5f},
                                         DecodeCase{"tone440_pcm24.wav", 4410, 2, 44100, 0.5f},
                                         DecodeCase{"click120.mp3", 176400, 1, 44100, 0.9f},
                                         DecodeCase{"click120.ogg", 176400, 1, 44100, 0.9f}),
                         [](const auto& info) {
                             // GoogleTest names allow no dots, so "tone440.mp3" becomes
                             // "tone440_mp3". The extension stays in because names must be unique
                             // and the formats share a base name.
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(AudioClipTest, FilesThatAreNotAudioAreClearErrors) {
    // The list mixes damaged, empty and missing files with a shell script, and all must throw the
    // same error type; another exception would escape the catch and fail the test.
    for (const char* file :
         {"broken.mp3", "broken.ogg", "broken.wav", "empty.ogg", "missing.ogg", "make_fixtures.sh"}) {
        const std::string path = FixturePath(std::string("audio/") + file);
        try {
            AudioClip::LoadFromFile(path);
            ADD_FAILURE() << file << " decoded";
        } catch (const AudioDecodeError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(AudioClipTest, SteppedLoadGivesTheSameClipWithRisingProgress) {
    const std::string path = FixturePath("audio/tone440.ogg");
    engine::AudioClipLoader loader(path);
    // Starting below zero lets a first progress of 0 pass. Step returns true once finished, so the
    // loop counts only the unfinished calls, and more than 10 of them show that the work is really
    // split up.
    float last = -1.0f;
    int steps = 0;
    while (!loader.Step(10000)) {
        EXPECT_GE(loader.progress(), last);
        last = loader.progress();
        ++steps;
    }
    EXPECT_GT(steps, 10);
    EXPECT_EQ(loader.progress(), 1.0f);
    auto stepped = loader.TakeClip();
    auto whole = AudioClip::LoadFromFile(path);
    ASSERT_TRUE(stepped);
    EXPECT_EQ(stepped->data(), whole->data());
    EXPECT_EQ(stepped->name(), "tone440");
}

TEST(AudioClipTest, AsyncLoadDeliversTheClipOrTheError) {
    // Both loads are created before either is waited for. A failed load must also end as done,
    // with no clip and its error in text.
    engine::AsyncAudioClipLoad good(FixturePath("audio/tone440.mp3"));
    engine::AsyncAudioClipLoad bad(FixturePath("audio/broken.mp3"));
    good.Wait();
    bad.Wait();
    ASSERT_TRUE(good.isDone());
    ASSERT_TRUE(good.clip());
    EXPECT_EQ(good.clip()->samples(), 132300u);
    EXPECT_TRUE(good.error().empty());
    ASSERT_TRUE(bad.isDone());
    EXPECT_FALSE(bad.clip());
    EXPECT_NE(bad.error().find("broken.mp3"), std::string::npos);
}

TEST(AudioClipTest, ClipFromSamplesReadsBackAndRefusesRangesOutside) {
    auto clip = AudioClip::Create("copy", 4, 2, 8000);
    const float in[] = {0.1f, 0.2f, 0.3f, 0.4f};
    // The count is in floats but the offset is in samples per channel: offset 2 in a stereo clip
    // starts at float 4, so out[3] stays 0 and the input fills 4 to 7.
    ASSERT_TRUE(clip->SetData(in, 4, 2));
    float out[8] = {};
    ASSERT_TRUE(clip->GetData(out, 8, 0));
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.1f);
    EXPECT_EQ(out[7], 0.4f);
    // Offset 3 starts at float 6, and four more would end at 10 in a clip of 8. Offset 5 is past
    // the clip's 4 samples. Both calls must return false.
    EXPECT_FALSE(clip->SetData(in, 4, 3));
    EXPECT_FALSE(clip->GetData(out, 2, 5));
    EXPECT_EQ(clip->length(), 4.0f / 8000.0f);
}

}  // namespace
